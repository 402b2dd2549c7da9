#pragma once
// One load of a file, the one mechanism of every reader: the file in blocks (no whole-file
// copy), the bytes read for the host's bar, the host asked for the abort (which lets the
// window's events through) at least every few hundredths of a second of work, and the budget of
// what the load holds. Readers count what their objects really allocate (HeapBytes and the
// HeapBytesOf helpers), while the objects grow and before each large allocation, so a load is
// refused before it passes the budget, whatever the shape of the file.
#include "core/disposal.h"
#include "core/load_budget.h"
#include "platform/heap_bytes.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>
#include <sys/types.h>

class ModuleInterface;

namespace calc {

// What an allocation really takes (platform/heap_bytes.h), for the readers' counts.
using platform::HeapBytes;
using platform::HeapBytesOf;

// Why a file could not be opened or read, as the sentence the reader's line ends with:
// "Grund: Die Datei gibt es nicht." and so on.
std::string ReadFailureReason(int error);
// Why the file at path could not be written, from the error number of the step that failed (no
// permission, a full disk, a folder of that name, ...), as the sentence a save's line ends with.
// A missing permission is told apart by path: the file's own (it stands there and this process
// may not write it) or the folder's.
std::string SaveFailureReason(int error, const std::string& path);
// The line of a save whose file was made but not written to its end (a full medium, ...): the
// file, whether an old file of that name stays, and why.
std::string SaveFailedLine(const std::string& path, bool oldFileStays, int error);

// The refusal line in the singular ("Skript in Datei ... braucht ..."), beside the plural
// kOverBudgetLine.
inline constexpr char kOverBudgetLineOne[] =
    "Fehler: %s in Datei '%s' braucht mehr als %.0f MB Speicher - nichts geladen.";

class LoadStream {
public:
    enum class Stop { None, Budget, Abort };

    // Bytes read per block.
    static constexpr std::size_t kBlockBytes = std::size_t(1) << 20;
    // Work between two questions to the host: it lets events through and answers the abort.
    static constexpr std::chrono::milliseconds kAskEvery{20};

    // A load of the file at path for host (null: no bar, no line, no abort). what names what
    // the file holds in the refusal line ("Spektren"); one chooses the singular line.
    LoadStream(ModuleInterface* host, std::string path, const char* what, bool one = false);
    // After a refused, aborted or failed load the freed memory goes back to the system: a
    // reader makes its stream before the objects it reads into, so they are gone by then.
    ~LoadStream();
    LoadStream(const LoadStream&) = delete;
    LoadStream& operator=(const LoadStream&) = delete;

    // Opens the file and asks the host once (an abort pressed before the load stops it at
    // once). False when the file cannot be opened (Error() tells why: ENOENT, EACCES, EISDIR
    // for a folder, ENXIO for a pipe, device or socket, which are never waited on) or when the
    // load stopped. A read error later is ReadFailed() with its Error().
    bool Open();
    // Reads what a reader of memory holds instead of a file (tests, the clipboard): the same
    // blocks, bar, abort and budget. The text must outlive the stream.
    void OpenText(std::string_view text);
    int Error() const { return m_error; }
    bool NotRegular() const { return m_notRegular; }
    // The reason of a failed open or read, for the reader's line.
    std::string FailureReason() const { return ReadFailureReason(m_error); }
    // The file's size at Open (0 when unknown).
    std::uint64_t Size() const { return m_size; }
    const std::string& Path() const { return m_path; }

    // The next block, at most kBlockBytes; empty at the end of the file, after a read error
    // and once the load stopped. Each block moves the bar and may ask the host. The block
    // stays valid until the next call.
    std::string_view Next();
    bool AtEnd() const { return m_atEnd; }
    bool ReadFailed() const { return m_readFailed; }
    std::uint64_t BytesRead() const { return m_read; }

    // A point of work between two blocks (a line, an object, a few thousand values): asks the
    // host when kAskEvery has passed since it was last asked. False once the load stopped.
    bool Poll()
    {
        if (m_stop != Stop::None)
            return false;
        if (++m_calls < kCallsPerClock)
            return true;
        return Ask(false);
    }
    // Asks the host now whatever the time (before a phase that is not interrupted).
    bool AskNow() { return m_stop == Stop::None && Ask(true); }
    // A point of work while a reader gives back what it no longer keeps (freeing millions of
    // objects takes seconds), also after the load stopped: lets the window's events through
    // as Poll does (the answer to the abort is not asked for), and once the load stopped gives
    // what was freed back to the system in steps.
    void Pump()
    {
        if (++m_calls >= kCallsPerClock)
            PumpNow(true);
    }
    // The same without the steps of giving back: for work that frees little itself (the
    // freeing thread frees what it hands over, and gives it back then).
    void PumpEvents()
    {
        if (++m_calls >= kCallsPerClock)
            PumpNow(false);
    }
    // Moves the bar to a share of the file's bytes (0..1) for a phase after reading it.
    void ShowShare(double share);
    // The bar at its end (the file read); the host is still asked by Poll. A load that files
    // afterwards stands at the end of its reading share.
    void Done();

    // For a reader that files its objects once the file is read (calc::LoadFiling): the bytes
    // read move the bar over its first kReadShare, the objects filed over the rest, so that the
    // bar and the remaining time move while a load of millions of objects files them.
    static constexpr double kReadShare = 0.5;
    void FilesAfterReading() { m_readShare = kReadShare; }
    // The bar after filed of count objects (the end of the bar once all are filed).
    void ShowFiled(std::size_t filed, std::size_t count);

    // The budget: bytes more the load will hold; false, after the refusal line, when they pass
    // it. Fits tells without counting.
    bool Take(double bytes);
    bool Fits(double bytes) const { return m_stop == Stop::None && m_holding.Fits(bytes); }
    // Gives back what the load let go of.
    void Give(double bytes) { m_holding.Give(bytes); }
    double Held() const { return m_holding.Held(); }
    double Budget() const { return m_holding.Budget(); }

    // Stops the load for its budget (with the refusal line) or for the user (with the abort
    // line); the first reason stays. Always false, for a reader's return.
    bool Refuse();
    bool Abort();

    // A reader that keeps what it read before a stop words the stop's line itself with
    // LogStop; Refuse and Abort then log nothing.
    void KeepsWhatItRead() { m_keepsRead = true; }
    // The stop's line (refused or aborted) ending in kept ("die 3 vorher gelesenen Spektren
    // bleiben erhalten.") instead of "nichts geladen."; nothing while the load runs.
    void LogStop(const std::string& kept) const;

    Stop Stopped() const { return m_stop; }
    bool Aborted() const { return m_stop == Stop::Abort; }
    bool Refused() const { return m_stop == Stop::Budget; }

    ModuleInterface* Host() const { return m_host; }

    // Tests: every stream reads through this function (::read unless replaced); it returns the
    // one it replaced, null gives ::read back. The character stream's readers share it.
    using ReadFunction = ssize_t (*)(int fd, void* buffer, std::size_t bytes);
    static ReadFunction SetReadFunction(ReadFunction read);

private:
    static constexpr std::uint32_t kCallsPerClock = 32;

    bool Ask(bool now);
    void PumpNow(bool giveBack);
    // Gives freed memory back to the system: a stopped load while it frees (PumpNow) and at
    // its end.
    void GiveBack();
    void ShowBytes(std::uint64_t bytes);
    void ShowPosition(int position);
    void Close();

    ModuleInterface* m_host;
    std::string m_path;
    const char* m_what;
    bool m_one;
    LoadHolding m_holding;

    int m_fd = -1;
    std::string_view m_text; // OpenText's text
    bool m_fromText = false;
    std::unique_ptr<char[]> m_block;
    std::uint64_t m_size = 0;
    std::uint64_t m_read = 0;
    bool m_atEnd = false;
    bool m_readFailed = false;
    bool m_notRegular = false;
    int m_error = 0;

    std::uint32_t m_calls = 0;
    std::chrono::steady_clock::time_point m_lastAsk;
    std::chrono::steady_clock::time_point m_lastGiveBack{}; // the end of the last GiveBack
    std::chrono::steady_clock::duration m_giveBackTook{};   // and how long it took
    int m_shown = -1; // the bar's position shown, in tenths of a percent
    double m_readShare = 1.0; // the bar's share that the bytes read move
    Stop m_stop = Stop::None;
    bool m_keepsRead = false;
};

// True for a std::unique_ptr to a tree object.
template <class Element>
struct IsOwnedTreeObject : std::false_type {};
template <class X>
struct IsOwnedTreeObject<std::unique_ptr<X>> : std::is_base_of<ns_tree::Inserter, X> {};

// Room for room elements in values, counted against load before the vector grows (the old
// elements lie beside the new room while they move; the old room is given back then). False,
// with values unchanged, once the load stopped. ReserveOneMore makes room for a push_back as
// the vector itself would: twice its capacity.
template <class T>
bool Reserve(LoadStream& load, std::vector<T>& values, std::size_t room)
{
    if (room <= values.capacity())
        return true;
    const std::size_t old = HeapBytesOf(values);
    if (!load.Take(static_cast<double>(HeapBytes(room * sizeof(T)))))
        return false;
    values.reserve(room);
    load.Give(static_cast<double>(old));
    return true;
}

template <class T>
bool ReserveOneMore(LoadStream& load, std::vector<T>& values)
{
    return values.size() < values.capacity() || Reserve(load, values, values.capacity() == 0 ? 1 : 2 * values.capacity());
}

// Frees the objects a load made and keeps no longer (a stopped load's, or the ones a whole load
// replaced), newest first, letting the window's events through between them: millions of
// objects take seconds to free. Tree objects go to the freeing thread instead (core/disposal.h),
// so that the load ends at once. The one way a reader lets go of many objects.
template <class Objects>
void FreeWithEvents(LoadStream& load, Objects& objects)
{
    using Element = typename Objects::value_type;
    if constexpr (IsOwnedTreeObject<Element>::value) {
        Disposal gone;
        gone.objects.reserve(objects.size());
        for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
            if (*it)
                gone.objects.push_back(it->release());
        }
        objects.clear();
        DisposeLater(std::move(gone));
    } else {
        while (!objects.empty()) {
            objects.pop_back();
            load.Pump();
        }
    }
}

// FreeWithEvents of a reader's objects when the scope ends, on every way out: made right after
// the objects (and so after the load), it frees them before the load ends.
template <class Objects>
class FreedWithEvents {
public:
    FreedWithEvents(LoadStream& load, Objects& objects)
        : m_load(load)
        , m_objects(objects)
    {
    }
    ~FreedWithEvents() { FreeWithEvents(m_load, m_objects); }
    FreedWithEvents(const FreedWithEvents&) = delete;
    FreedWithEvents& operator=(const FreedWithEvents&) = delete;

private:
    LoadStream& m_load;
    Objects& m_objects;
};

} // namespace calc
