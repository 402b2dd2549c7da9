#pragma once
// Reads of CCharStream that fail with EIO once a given number of bytes was handed out: a
// disk that breaks in the middle of a file, for the readers' tests.
#include "core/char_stream.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <unistd.h>

namespace test_support {

class FailingReads {
public:
    // Every stream's reads hand out at most bytesBeforeFailure bytes in all, then fail.
    explicit FailingReads(std::size_t bytesBeforeFailure)
    {
        Left().store(bytesBeforeFailure);
        m_previous = CCharStream::SetReadFunction(&Read);
    }
    ~FailingReads() { CCharStream::SetReadFunction(m_previous); }
    FailingReads(const FailingReads&) = delete;
    FailingReads& operator=(const FailingReads&) = delete;

private:
    static std::atomic<std::size_t>& Left()
    {
        static std::atomic<std::size_t> left{0};
        return left;
    }

    static ssize_t Read(int fd, void* buffer, std::size_t bytes)
    {
        const std::size_t left = Left().load();
        if (left == 0) {
            errno = EIO;
            return -1;
        }
        const ssize_t got = ::read(fd, buffer, bytes < left ? bytes : left);
        if (got > 0)
            Left().fetch_sub(static_cast<std::size_t>(got));
        return got;
    }

    CCharStream::ReadFunction m_previous = nullptr;
};

} // namespace test_support
