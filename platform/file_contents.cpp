/*
 * Reads a whole regular file into page-mapped memory (FileBytes) and replaces a file by writing a
 * temporary file and renaming it over the target (FileReplacement, ReplaceFileContents). Read
 * sizes the buffer from fstat, then keeps reading and growing until end of file or until more than
 * maxBytes are held. FileReplacement keeps buffered text in m_text and writes it to the temporary
 * file through Flush. Check records the first failed step in m_ok and m_error, and each later step
 * is skipped once one has failed. Commit is the only path that renames the file; the destructor
 * removes a temporary file that was never committed.
 */
#include "platform/file_contents.h"

#include "platform/huge_pages.h"
#include "platform/regular_file.h"
#include "platform/temporary_file.h"

#include <algorithm>
#include <cstdint>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <utility>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// write may take fewer bytes than asked, so this loops until all are written. It retries on EINTR;
// on any other error it returns false and leaves errno as write set it.
bool WriteAll(int fd, std::string_view content)
{
    const char* p = content.data();
    std::size_t left = content.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

namespace platform {

FileBytes::~FileBytes() { Release(); }

FileBytes::FileBytes(FileBytes&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr))
    , m_size(std::exchange(other.m_size, 0))
    , m_capacity(std::exchange(other.m_capacity, 0))
    , m_tooLarge(std::exchange(other.m_tooLarge, false))
    , m_notRegular(std::exchange(other.m_notRegular, false))
{
}

FileBytes& FileBytes::operator=(FileBytes&& other) noexcept
{
    if (this != &other) {
        // Releases its own mapping before taking the other's so it does not leak. The self check
        // keeps it from unmapping memory it is about to keep.
        Release();
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_capacity = std::exchange(other.m_capacity, 0);
        m_tooLarge = std::exchange(other.m_tooLarge, false);
        m_notRegular = std::exchange(other.m_notRegular, false);
    }
    return *this;
}

// UnmapPages does nothing for null or zero capacity, so an empty or moved-from object can be
// released. m_tooLarge and m_notRegular are left alone so callers can still read them after a
// failed Read.
void FileBytes::Release()
{
    UnmapPages(m_data, m_capacity);
    m_data = nullptr;
    m_size = 0;
    m_capacity = 0;
}

bool FileBytes::Grow(std::size_t capacity)
{
    // RemapHugePages maps fresh memory while m_data is null. On failure the old mapping and fields
    // stay unchanged.
    capacity = RoundUpTo(capacity, kPageBytes);
    char* memory = RemapHugePages(m_data, m_capacity, capacity);
    if (!memory)
        return false;
    m_data = memory;
    m_capacity = capacity;
    return true;
}

bool FileBytes::Read(const std::string& path, std::size_t maxBytes)
{
    Release();
    m_tooLarge = false;
    FileRefusal refusal = FileRefusal::None;
    const int fd = OpenRegularFile(path.c_str(), &refusal);
    // Set before the fd check, so NotRegularFile() reports the refusal even though Read returns
    // false.
    m_notRegular = refusal == FileRefusal::NotRegular;
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    // The size is compared as uintmax_t so a size beyond size_t cannot wrap before the comparison.
    m_tooLarge = ok && static_cast<std::uintmax_t>(st.st_size) > maxBytes;
    // The one extra byte leaves room after the fstat size. For example, 10 bytes ask for 11 and
    // get 4096, so the read at end of file returns 0 without another Grow. An empty file still
    // gets one page.
    ok = ok && !m_tooLarge && Grow(static_cast<std::size_t>(st.st_size) + 1);
    while (ok) {
        // The file may have grown since fstat: read until its end, but no more than one byte
        // beyond maxBytes.
        if (m_size > maxBytes) {
            m_tooLarge = true;
            ok = false;
            break;
        }
        // Doubling is capped at maxBytes + 1, so the buffer does not grow far past the limit. The
        // check above then refuses the file once it holds more than maxBytes.
        if (m_size == m_capacity && !Grow(std::min(2 * m_capacity, maxBytes + 1))) {
            ok = false;
            break;
        }
        const ssize_t n = ::read(fd, m_data + m_size, m_capacity - m_size);
        if (n < 0 && errno == EINTR)
            continue;
        // A read of 0 bytes is end of file and counts as success; any other error fails the read.
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        m_size += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (!ok)
        Release();
    return ok;
}

bool ReplaceFileContents(const std::string& path, const std::string& content)
{
    FileReplacement file(path);
    file.Write(content);
    return file.Commit();
}

FileReplacement::FileReplacement(const std::string& path)
    : m_path(path)
{
    // An empty path creates nothing and reports ENOENT; otherwise the errno left by
    // CreateTemporaryFile is kept.
    if (!path.empty())
        m_fd = CreateTemporaryFile(path, m_tmpPath);
    if (m_fd < 0)
        m_error = path.empty() ? ENOENT : errno;
    // Room for what stays after a spill and the piece that follows it.
    if (m_fd >= 0)
        m_text.reserve(2 * kBlock);
}

FileReplacement::~FileReplacement()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        std::remove(m_tmpPath.c_str());
    }
}

// The bytes are dropped even after a failure, so the text does not keep growing once writing has
// stopped working.
void FileReplacement::Flush(std::size_t bytes)
{
    if (Ok())
        Check(WriteAll(m_fd, std::string_view(m_text).substr(0, bytes)));
    m_text.erase(0, bytes);
}

void FileReplacement::Write(std::string_view bytes)
{
    Flush(m_text.size());
    if (Ok())
        Check(WriteAll(m_fd, bytes));
}

bool FileReplacement::Check(bool ok)
{
    // Only the first failure is kept, with errno read right after the call that failed.
    if (!ok && m_ok) {
        m_ok = false;
        m_error = errno;
    }
    return ok;
}

bool FileReplacement::Commit()
{
    Flush(m_text.size());
    if (m_fd < 0)
        return false;
    // A replaced file keeps its permissions.
    struct stat st {};
    // When the target does not exist yet, the temporary file keeps the mode it was created with.
    // The mask 07777 drops the file type bits.
    if (m_ok && ::stat(m_path.c_str(), &st) == 0)
        Check(::fchmod(m_fd, st.st_mode & 07777) == 0);
    if (m_ok)
        Check(::fsync(m_fd) == 0);
    // The descriptor is closed even after a failure. Setting m_fd to -1 keeps the destructor from
    // closing it again or removing the file.
    Check(::close(m_fd) == 0);
    m_fd = -1;
    if (m_ok)
        Check(std::rename(m_tmpPath.c_str(), m_path.c_str()) == 0);
    if (!m_ok)
        std::remove(m_tmpPath.c_str());
    return m_ok;
}

} // namespace platform
