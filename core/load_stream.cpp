#include "core/load_stream.h"

#include "core/disposal.h"
#include "core/log_colours.h"
#include "core/module_interface.h"
#include "platform/huge_pages.h"
#include "platform/regular_file.h"
#include "platform/vformat.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace calc {

namespace {

std::atomic<LoadStream::ReadFunction> g_read{nullptr};

} // namespace

std::string ReadFailureReason(int error)
{
    switch (error) {
    case ENOENT: return "Grund: Die Datei gibt es nicht.";
    case EACCES:
    case EPERM: return "Grund: Die Leseberechtigung fehlt.";
    case EISDIR: return "Grund: Unter diesem Namen steht ein Ordner.";
    case ENXIO:
    case ENODEV: return "Grund: Dies ist keine gewöhnliche Datei.";
    case ENOTDIR: return "Grund: Ein Teil des Pfades ist kein Ordner.";
    case ENAMETOOLONG: return "Grund: Der Name ist zu lang.";
    case ELOOP: return "Grund: Der Pfad enthält zu viele Verweise.";
    case EIO: return "Grund: Lesefehler des Datenträgers.";
    default: return platform::Format("Grund: Fehler des Dateisystems (Nummer %d).", error);
    }
}

std::string SaveFailureReason(int error, const std::string& path)
{
    switch (error) {
    case EACCES:
    case EPERM:
        if (::faccessat(AT_FDCWD, path.c_str(), F_OK, AT_EACCESS) == 0 &&
            ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
            return "Grund: Die Datei ist schreibgeschützt.";
        return "Grund: Im Ordner fehlt die Schreibberechtigung.";
    case EROFS: return "Grund: Der Datenträger ist schreibgeschützt.";
    case ENOSPC:
    case EDQUOT: return "Grund: Auf dem Datenträger ist nicht genug Platz frei.";
    // The file system's largest file or the process's file-size limit.
    case EFBIG: return "Grund: Die Datei überschreitet die erlaubte Dateigröße.";
    case EISDIR: return "Grund: Unter diesem Namen gibt es schon einen Ordner.";
    case ENOENT: return "Grund: Den Ordner gibt es nicht.";
    case ENOTDIR: return "Grund: Ein Teil des Pfades ist kein Ordner.";
    case ENAMETOOLONG: return "Grund: Der Name ist zu lang.";
    case EIO: return "Grund: Schreibfehler des Datenträgers.";
    default: return platform::Format("Grund: Fehler des Dateisystems (Nummer %d).", error);
    }
}

std::string SaveFailedLine(const std::string& path, bool oldFileStays, int error)
{
    return platform::Format("Fehler: Die Datei '%s' konnte nicht gespeichert werden!%s %s", path.c_str(),
                            oldFileStays ? " Die bisherige Datei bleibt unverändert." : "",
                            SaveFailureReason(error, path).c_str());
}

LoadStream::LoadStream(ModuleInterface* host, std::string path, const char* what, bool one)
    : m_host(host)
    , m_path(std::move(path))
    , m_what(what)
    , m_one(one)
    , m_lastAsk(std::chrono::steady_clock::now())
{
    // What an aborted load before left to the freeing thread is given back first: the budget
    // counts this load alone. The window's events pass meanwhile.
    WaitForDisposals([host] {
        if (host)
            host->UserWantsAbort();
    });
}

LoadStream::~LoadStream()
{
    Close();
    // What a stopped or failed load made is free by now (its reader keeps its objects in
    // variables made after the stream): the program gives the memory back to the system. The
    // steps taken while the objects were freed (PumpNow) left this last one little to do, so
    // that an aborted load still ends at once.
    if (m_stop != Stop::None || m_readFailed)
        GiveBack();
}

void LoadStream::GiveBack()
{
    const auto start = std::chrono::steady_clock::now();
    platform::ReturnFreedMemory();
    m_lastGiveBack = std::chrono::steady_clock::now();
    m_giveBackTook = m_lastGiveBack - start;
}

void LoadStream::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

LoadStream::ReadFunction LoadStream::SetReadFunction(ReadFunction read) { return g_read.exchange(read); }

bool LoadStream::Open()
{
    Close();
    m_fromText = false;
    m_read = 0;
    m_size = 0;
    m_atEnd = false;
    m_readFailed = false;
    m_notRegular = false;
    m_error = 0;
    platform::FileRefusal refusal = platform::FileRefusal::None;
    const int fd = platform::OpenRegularFile(m_path.c_str(), &refusal);
    if (fd < 0) {
        m_error = errno;
        m_notRegular = refusal == platform::FileRefusal::NotRegular;
        m_atEnd = true;
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size > 0)
        m_size = static_cast<std::uint64_t>(st.st_size);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    m_fd = fd;
    return AskNow();
}

void LoadStream::OpenText(std::string_view text)
{
    Close();
    m_fromText = true;
    m_text = text;
    m_size = text.size();
    m_read = 0;
    m_atEnd = false;
    m_readFailed = false;
    m_error = 0;
    AskNow();
}

std::string_view LoadStream::Next()
{
    if (m_stop != Stop::None || m_atEnd)
        return {};
    std::string_view block;
    if (m_fromText) {
        const std::size_t offset = static_cast<std::size_t>(m_read);
        block = m_text.substr(offset, std::min(kBlockBytes, m_text.size() - offset));
    } else {
        if (!m_block)
            m_block.reset(new char[kBlockBytes]);
        const ReadFunction replaced = g_read.load();
        ssize_t got = 0;
        do
            got = replaced ? replaced(m_fd, m_block.get(), kBlockBytes) : ::read(m_fd, m_block.get(), kBlockBytes);
        while (got < 0 && errno == EINTR);
        if (got < 0) {
            m_error = errno;
            m_readFailed = true;
            Close();
        } else {
            block = std::string_view(m_block.get(), static_cast<std::size_t>(got));
        }
    }
    if (block.empty()) {
        m_atEnd = true;
        Close();
        return {};
    }
    m_read += block.size();
    ShowBytes(m_read);
    if (!Ask(false))
        return {};
    return block;
}

void LoadStream::ShowBytes(std::uint64_t bytes)
{
    if (!m_host || m_size == 0)
        return;
    const std::uint64_t shown = std::min(bytes, m_size);
    ShowPosition(static_cast<int>(static_cast<double>(shown) * 1000.0 * m_readShare / static_cast<double>(m_size)));
}

void LoadStream::ShowFiled(std::size_t filed, std::size_t count)
{
    if (!m_host || m_size == 0 || m_readShare >= 1.0 || count == 0)
        return;
    const double share = m_readShare + (1.0 - m_readShare) * static_cast<double>(std::min(filed, count)) /
                                           static_cast<double>(count);
    ShowPosition(static_cast<int>(share * 1000.0));
}

void LoadStream::ShowPosition(int position)
{
    // Only a changed position reaches the host: a report per object costs a comparison.
    if (position != m_shown) {
        m_shown = position;
        m_host->SetProgressBarPercentage(position / 10.0);
    }
}

void LoadStream::ShowShare(double share)
{
    if (m_size > 0)
        ShowBytes(static_cast<std::uint64_t>(std::clamp(share, 0.0, 1.0) * static_cast<double>(m_size)));
}

void LoadStream::Done()
{
    if (m_host && m_size > 0)
        ShowPosition(static_cast<int>(1000.0 * m_readShare));
}

bool LoadStream::Ask(bool now)
{
    m_calls = 0;
    if (m_stop != Stop::None)
        return false;
    if (!m_host)
        return true;
    const auto clock = std::chrono::steady_clock::now();
    if (!now && clock - m_lastAsk < kAskEvery)
        return true;
    m_lastAsk = clock;
    if (m_host->UserWantsAbort())
        return Abort();
    return true;
}

void LoadStream::PumpNow(bool giveBack)
{
    m_calls = 0;
    if (!m_host)
        return;
    const auto clock = std::chrono::steady_clock::now();
    if (clock - m_lastAsk < kAskEvery)
        return;
    m_lastAsk = clock;
    // While a stopped load frees what it made, the memory goes back to the system in steps
    // between the events: giving it back at the end in one go takes seconds after millions of
    // objects. A step costs what was freed since the last one and a walk over what is free;
    // after a step the freeing goes on at least as long as the step took, so that the steps
    // take at most half the time however large the heap (a step at every pass of events would
    // walk a large heap over and over).
    if (giveBack && (m_stop != Stop::None || m_readFailed) && clock - m_lastGiveBack >= m_giveBackTook)
        GiveBack();
    m_host->UserWantsAbort(); // lets the events through; a stopped load stays as it is
}

bool LoadStream::Take(double bytes)
{
    if (m_stop != Stop::None)
        return false;
    if (m_holding.Take(bytes))
        return true;
    return Refuse();
}

bool LoadStream::Refuse()
{
    if (m_stop != Stop::None)
        return false;
    m_stop = Stop::Budget;
    Close();
    if (m_host && !m_keepsRead)
        m_host->AddLogColorMessage(kErrorColour, m_one ? kOverBudgetLineOne : kOverBudgetLine, m_what, m_path.c_str(),
                                   m_holding.BudgetMegabytes());
    return false;
}

bool LoadStream::Abort()
{
    if (m_stop != Stop::None)
        return false;
    m_stop = Stop::Abort;
    Close();
    if (m_host && !m_keepsRead)
        m_host->AddLogColorMessage(kHintColour, kLoadAbortedLine, m_path.c_str());
    return false;
}

void LoadStream::LogStop(const std::string& kept) const
{
    if (!m_host)
        return;
    if (m_stop == Stop::Budget)
        m_host->AddLogColorMessage(kErrorColour, kOverBudgetKeptLine, m_what, m_path.c_str(), m_holding.BudgetMegabytes(),
                                   kept.c_str());
    else if (m_stop == Stop::Abort)
        m_host->AddLogColorMessage(kHintColour, kLoadAbortedKeptLine, m_path.c_str(), kept.c_str());
}

} // namespace calc
