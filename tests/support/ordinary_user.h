#pragma once
// While it lives, a test that runs as root acts as an ordinary user ("nobody"), so that file
// permissions count as they do for the people who use the program: root may write any file,
// whatever its mode. The folder given, and what it holds, is handed to that user first, so
// that files can be made and renamed there as in a folder of one's own. Without root nothing
// changes: the permissions count already.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace test_support {

class OrdinaryUser {
public:
    explicit OrdinaryUser(const std::filesystem::path& folder)
    {
        if (::geteuid() != 0)
            return;
        ::chown(folder.c_str(), kNobody, kNobody);
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
            ::lchown(entry.path().c_str(), kNobody, kNobody);
        m_switched = ::setegid(kNobody) == 0 && ::seteuid(kNobody) == 0;
    }
    ~OrdinaryUser()
    {
        if (m_switched) {
            ::seteuid(0);
            ::setegid(0);
        }
    }
    OrdinaryUser(const OrdinaryUser&) = delete;
    OrdinaryUser& operator=(const OrdinaryUser&) = delete;

    // False when the test runs as root and could not become the ordinary user.
    bool Ok() const { return ::geteuid() != 0; }

private:
    static constexpr uid_t kNobody = 65534;
    bool m_switched = false;
};

} // namespace test_support
