#pragma once
// While it lives, a test that runs as root acts as an ordinary user ("nobody"), so that file
// permissions count as they do for the people who use the program: root may write any file,
// whatever its mode. The folder given, and what it holds, is handed to that user first, so
// that files can be made and renamed there as in a folder of one's own. Without root nothing
// changes: the permissions count already.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <utility>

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

// While it lives, file is read-only (its owner's write permission taken) and the test acts as
// the ordinary user in folder; afterwards the test is itself again and the permission is back.
class ReadOnlyForOrdinaryUser {
public:
    ReadOnlyForOrdinaryUser(const std::filesystem::path& file, const std::filesystem::path& folder)
        : m_taken(file)
        , m_user(folder)
    {
    }

    // False when the test runs as root and could not become the ordinary user.
    bool Ok() const { return m_user.Ok(); }

private:
    struct WriteTaken {
        explicit WriteTaken(std::filesystem::path file)
            : path(std::move(file))
        {
            std::filesystem::permissions(path, std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::remove);
        }
        ~WriteTaken()
        {
            std::filesystem::permissions(path, std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::add);
        }
        WriteTaken(const WriteTaken&) = delete;
        WriteTaken& operator=(const WriteTaken&) = delete;
        std::filesystem::path path;
    };
    WriteTaken m_taken; // made first, so it ends after the user
    OrdinaryUser m_user;
};

} // namespace test_support
