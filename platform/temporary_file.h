#pragma once
// The temporary file of a write that replaces a file: it stands beside the target as
// "<target>.tmp-<host>-<pid>-<n>" (host: 8 hex digits of the machine's name, pid: the writing
// process, n: a count of the process), so that a file left behind by a process that died in
// the middle of a write can be told from one that a running process still writes. Every
// writer of the program and its libraries makes its temporary file here, and in doing so
// removes the leftovers of earlier writes to the same target whose process no longer runs on
// this machine: never a file of a live process, of another machine, of another target or of
// another name pattern. Header only and POSIX only, so that the libraries below Corvane
// (Xandril) use the same rule.

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace platform {

namespace temporary_file_detail {

// 8 hex digits of the machine's name (FNV-1a): a folder on a shared disk may hold the
// temporary files of processes on other machines, whose ids say nothing here.
inline std::string HostTag()
{
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        name[0] = '\0';
    std::uint32_t hash = 2166136261u;
    for (const char* c = name; *c; ++c)
        hash = (hash ^ static_cast<unsigned char>(*c)) * 16777619u;
    char text[9];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(hash));
    return text;
}

// Digits only, at least one, at most ten; the value in number.
inline bool ReadDigits(std::string_view text, std::uint64_t& number)
{
    if (text.empty() || text.size() > 10)
        return false;
    for (const char c : text)
        if (c < '0' || c > '9')
            return false;
    return std::from_chars(text.data(), text.data() + text.size(), number).ec == std::errc();
}

// The process id of a temporary name's tail "<host>-<pid>-<n>" written on this machine;
// 0 for any other text.
inline pid_t WriterOf(std::string_view tail, const std::string& host)
{
    if (tail.size() < host.size() + 4 || tail.substr(0, host.size()) != host || tail[host.size()] != '-')
        return 0;
    tail.remove_prefix(host.size() + 1);
    const std::size_t dash = tail.find('-');
    std::uint64_t pid = 0;
    std::uint64_t count = 0;
    if (dash == std::string_view::npos || !ReadDigits(tail.substr(0, dash), pid) ||
        !ReadDigits(tail.substr(dash + 1), count) || pid == 0 || pid > 0x7fffffff)
        return 0;
    return static_cast<pid_t>(pid);
}

// A process of that id runs (one of another user, which may not be signalled, runs too).
inline bool ProcessRuns(pid_t pid)
{
    return ::kill(pid, 0) == 0 || errno != ESRCH;
}

} // namespace temporary_file_detail

// The start of every temporary name of target: "<target>.tmp-".
inline std::string TemporaryPrefix(const std::string& target)
{
    return target + ".tmp-";
}

// Removes the temporary files of earlier writes to target whose process no longer runs on this
// machine: regular files named by the rule above, written by another process than this one.
inline void RemoveStaleTemporaries(const std::string& target)
{
    using namespace temporary_file_detail;
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    const std::string prefix = TemporaryPrefix(slash == std::string::npos ? target : target.substr(slash + 1));
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    const std::string host = HostTag();
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix)
            continue;
        const pid_t pid = WriterOf(name.substr(prefix.size()), host);
        if (pid == 0 || pid == ::getpid() || ProcessRuns(pid))
            continue;
        struct stat st {};
        if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            ::unlinkat(dirFd, entry->d_name, 0);
    }
    ::closedir(dir);
}

// Creates the temporary file of a write to target (0666 less the umask, like any new file)
// after removing the stale ones of earlier writes; its name goes to tmpPath. -1, with errno
// set, when it cannot be made, and when a file stands under target's name that this process
// may not write: opening that file for writing would fail, and the rename would replace it
// all the same, since only the folder's permission counts for a rename.
inline int CreateTemporaryFile(const std::string& target, std::string& tmpPath)
{
    static std::atomic<unsigned> counter{0};
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT)
        return -1;
    RemoveStaleTemporaries(target);
    const std::string stem =
        TemporaryPrefix(target) + temporary_file_detail::HostTag() + "-" + std::to_string(::getpid()) + "-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        tmpPath = stem + std::to_string(counter++);
        const int fd = ::open(tmpPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

} // namespace platform
