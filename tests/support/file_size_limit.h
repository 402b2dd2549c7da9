#pragma once
// While it lives, files of this process cannot grow beyond a number of bytes: a write beyond
// fails with EFBIG, as on a medium that is full for the file. The signal such a write raises
// is ignored by the program and by the tests' main, as it must be for the write to fail
// instead of ending the process: this limit leaves it alone, so that a test sees what the
// program would.
#include <sys/resource.h>

namespace test_support {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit lower = m_old;
        lower.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &lower);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &m_old); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_old{};
};

} // namespace test_support
