#pragma once
// What the benchmarks of readers and writers share: a host with the two trees, files in the
// temporary folder (unique per process, removed at exit), the process's memory figures, and
// the pace of a load as the program's window lives through it (LoadPace, MeasureLoad,
// ReportLoad: time, peak memory, the longest stretch without events, how soon an abort ends
// the load, each beside its target).
#include "core/clipboard_object.h"
#include "core/load_budget.h"
#include "core/module_interface.h"
#include "core/spectrum.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace bench_files {

// A load as the program's window lives through it. The window lets events through (paints,
// the abort button) only when the load calls its host: progress, status text or the abort
// question. A pace times the load from Start (its first byte) to End (its return, the last
// object filed) and keeps the longest stretch between two such calls, the start and the end
// counting as ends of a stretch. Given an abort time, it answers the abort question "pressed"
// from that time into the load on, and tells how long the load went on after the press.
class LoadPace {
public:
    using Clock = std::chrono::steady_clock;

    // abortAfter: seconds into the load at which "Abbrechen" is pressed; negative: never.
    explicit LoadPace(double abortAfter = -1.0)
        : m_abortAfter(abortAfter)
    {
    }

    void Start()
    {
        m_start = m_last = m_end = Clock::now();
        m_longest = Clock::duration::zero();
    }
    // A host call that lets events through; true once "Abbrechen" is pressed.
    bool Event()
    {
        const Clock::time_point now = Clock::now();
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
        return m_abortAfter >= 0.0 && SecondsTo(now) >= m_abortAfter;
    }
    void End()
    {
        Event();
        m_end = m_last;
    }

    // No abort is pressed in this load.
    bool Whole() const { return m_abortAfter < 0.0; }
    double Seconds() const { return SecondsTo(m_end); }
    double LongestStretch() const { return std::chrono::duration<double>(m_longest).count(); }
    // From the press of "Abbrechen" to the load's return; negative when the load returned before.
    double AbortSeconds() const
    {
        return m_abortAfter >= 0.0 && Seconds() >= m_abortAfter ? Seconds() - m_abortAfter : -1.0;
    }

private:
    double SecondsTo(Clock::time_point t) const { return std::chrono::duration<double>(t - m_start).count(); }

    double m_abortAfter;
    Clock::time_point m_start{};
    Clock::time_point m_last{};
    Clock::time_point m_end{};
    Clock::duration m_longest{};
};

// Host with every call that lets events through told to pace (when one is set); the abort
// question answers "pressed" when the pace or Host says so.
template <class Host>
class Paced : public Host {
public:
    using Host::Host;

    void SetProgressBarPercentage(double percent) override
    {
        Note();
        Host::SetProgressBarPercentage(percent);
    }
    void SetStatusText(const std::string& text) override
    {
        Note();
        Host::SetStatusText(text);
    }
    bool UserWantsAbort() override
    {
        const bool pressed = Note();
        return Host::UserWantsAbort() || pressed;
    }

    LoadPace* pace = nullptr;

private:
    bool Note() { return pace && pace->Event(); }
};

// A module host with the trees modules load into and save from, and nothing else: progress,
// status and log calls cost what the base class's empty ones cost, and a pace's clock when
// one is set.
class TreesHost : public ModuleInterface {
public:
    SpectrumTree* GetSpectrumTree() override { return &spectra; }
    ClipboardTree* GetClipboardTree() override { return &clipboard; }
    SpectrumTree spectra;
    ClipboardTree clipboard;
};
using BenchHost = Paced<TreesHost>;

// A file name in the temporary folder, unique per process.
inline std::string TempPath(const std::string& stem)
{
    return (std::filesystem::temp_directory_path() / (stem + "_" + std::to_string(getpid()))).string();
}

// Files written once per name (by fill) and removed at exit.
class Files {
public:
    ~Files()
    {
        for (const auto& [name, path] : m_paths)
            std::filesystem::remove(path);
    }
    template <class Fill>
    const std::string& Get(const std::string& name, Fill fill)
    {
        auto it = m_paths.find(name);
        if (it != m_paths.end())
            return it->second;
        const std::string path = TempPath("bench_" + name);
        std::ofstream out(path, std::ios::binary);
        fill(out);
        return m_paths.emplace(name, path).first->second;
    }

private:
    std::map<std::string, std::string> m_paths;
};

inline Files& TheFiles()
{
    static Files files;
    return files;
}

// The arrays "XVals" and "YVals" of the one large spectrum the XML readers' benchmarks load:
// 48,800,000 points each, about 1 GB of text; each array on a line starting with indent.
inline constexpr int kLargeSpectrumPoints = 48'800'000;
inline void WriteLargeArrays(std::ostream& out, const std::string& indent)
{
    char number[32];
    std::string block;
    for (int key = 0; key < 2; ++key) {
        out << indent << "<doubles key=\"" << (key ? "YVals" : "XVals") << "\" comment=\"\" count=\""
            << kLargeSpectrumPoints << "\">";
        for (int i = 0; i < kLargeSpectrumPoints; ++i) {
            const double value = key ? 0.5 + (i % 1000) * 1.0e-3 : 380.0 + i * 1.0e-5;
            const auto end = std::to_chars(number, number + sizeof number, value, std::chars_format::fixed, 5);
            if (i)
                block += ' ';
            block.append(number, end.ptr);
            if (block.size() > (1u << 20)) {
                out << block;
                block.clear();
            }
        }
        out << block << "</doubles>\n";
        block.clear();
    }
}

// The files the load benchmarks share, as the program writes or reads them.
inline constexpr char kXmlHead[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xandril version=\"1\">\n";

// An XML spectra file of n one-point spectra "S<i>" (names without a group).
inline void WriteXmlSpectra(std::ostream& out, long n)
{
    out << kXmlHead << "  <group name=\"Spectrums\">\n";
    for (long i = 0; i < n; ++i)
        out << "    <group name=\"Spectrum\">\n      <string key=\"SpecName\" comment=\"\">S" << i
            << "</string>\n      <doubles key=\"XVals\" comment=\"\" count=\"1\">380</doubles>\n"
               "      <doubles key=\"YVals\" comment=\"\" count=\"1\">0.5</doubles>\n    </group>\n";
    out << "  </group>\n</xandril>\n";
}

// Separated clipboard records "R<i>;1.5", n lines.
inline void WriteClipRecords(std::ostream& out, long n)
{
    for (long i = 0; i < n; ++i)
        out << "R" << i << ";1.5\n";
}

// A spectra text file of two lines (380 and 390 nm) of n columns ";0.5" each.
inline void WriteWideAscii(std::ostream& out, long n)
{
    for (const char* wavelength : {"380", "390"}) {
        out << wavelength;
        for (long i = 0; i < n; ++i)
            out << ";0.5";
        out << "\n";
    }
}

// A project's head and tail around its spectra.
inline void WriteProjectHead(std::ostream& out)
{
    out << kXmlHead << "  <group name=\"VelmontEnvironment\">\n    <group name=\"Spectrums\">\n";
}
inline void WriteProjectTail(std::ostream& out)
{
    out << "    </group>\n  </group>\n</xandril>\n";
}

// A project of one-point spectra "Serie:S<i>" as the program writes them: n of them, or as
// many as make the file at least minBytes long when minBytes is given.
inline void WriteProjectSpectra(std::ostream& out, long n, std::uint64_t minBytes = 0)
{
    WriteProjectHead(out);
    std::uint64_t written = 0;
    for (long i = 0; minBytes > 0 ? written < minBytes : i < n; ++i) {
        char text[512];
        const int length = std::snprintf(text, sizeof text,
                                         "      <group name=\"Spectrum\">\n"
                                         "        <string key=\"SpecName\" comment=\"\">Serie:S%ld</string>\n"
                                         "        <string key=\"SpecComment\" comment=\"\"></string>\n"
                                         "        <int key=\"SpecColor\" comment=\"\" min=\"0\" max=\"16777215\">0</int>\n"
                                         "        <doubles key=\"XVals\" comment=\"\" count=\"1\">380</doubles>\n"
                                         "        <doubles key=\"YVals\" comment=\"\" count=\"1\">0.5</doubles>\n"
                                         "        <int key=\"SpecID\" comment=\"\">12345</int>\n      </group>\n",
                                         i);
        out.write(text, length);
        written += static_cast<std::uint64_t>(length);
    }
    WriteProjectTail(out);
}

// The process's peak resident size so far, in MB.
inline double PeakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// A figure of /proc/self/status ("VmRSS", "VmHWM", given in KiB) in decimal MB.
inline double StatusMegabytes(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0)
            return std::stod(line.substr(field.size() + 1)) * 1024.0 / 1e6;
    return 0;
}

// The peak resident size one operation adds to what the process holds before it.
class OperationPeak {
public:
    OperationPeak()
    {
        std::ofstream("/proc/self/clear_refs") << "5"; // resets the high-water mark
        m_before = StatusMegabytes("VmRSS");
    }
    double Megabytes() const { return StatusMegabytes("VmHWM") - m_before; }

private:
    double m_before = 0;
};

// The targets of every load: peak memory at most the load budget plus 10%, no stretch
// without events longer than 0.5 s, an abort that ends the load within 0.5 s of its press
// 2 s into the load.
inline constexpr double kPeakAllowance = 1.10;
inline constexpr double kStretchTarget = 0.5;
inline constexpr double kAbortTarget = 0.5;
inline constexpr double kAbortAfter = 2.0;

// One reader on one file.
struct LoadFigures {
    bool loaded = false;
    double seconds = 0.0;         // the whole load
    double peakMegabytes = 0.0;   // the peak resident size the whole load added
    double budgetMegabytes = 0.0; // the load budget it ran under
    double stretch = 0.0;         // the longest stretch of the whole load without events
    double abortSeconds = -1.0;   // from the press 2 s in to the return; negative: not measured
    double abortRunSeconds = 0.0; // the whole load that had the press, when it was made
};

// A whole load, then, when that took longer than abortAfter (kAbortAfter unless given;
// negative: no second load), one with "Abbrechen" pressed abortAfter into it (pace.Whole()
// tells them apart). load(pace) makes a fresh host with that pace, calls pace.Start() right
// before the reader and pace.End() right after it, and returns whether the file loaded. A
// benchmark that runs it as its iteration (UseManualTime) is given the whole load's time.
template <class Load>
LoadFigures MeasureLoad(Load load, double abortAfter = kAbortAfter)
{
    LoadFigures figures;
    figures.budgetMegabytes = calc::LoadBudget() / 1e6;
    {
        LoadPace pace;
        const OperationPeak peak;
        figures.loaded = load(pace);
        figures.peakMegabytes = peak.Megabytes();
        figures.seconds = pace.Seconds();
        figures.stretch = pace.LongestStretch();
    }
    if (abortAfter >= 0.0 && figures.seconds > abortAfter) {
        LoadPace pace(abortAfter);
        load(pace);
        figures.abortSeconds = pace.AbortSeconds();
        figures.abortRunSeconds = pace.Seconds();
    }
    return figures;
}

// Only the load with "Abbrechen" pressed abortAfter into it: its time, peak and longest
// stretch (the time after the press included) and the time from the press to its end.
template <class Load>
LoadFigures MeasureAbortedLoad(Load load, double abortAfter)
{
    LoadFigures figures;
    figures.budgetMegabytes = calc::LoadBudget() / 1e6;
    LoadPace pace(abortAfter);
    const OperationPeak peak;
    figures.loaded = load(pace);
    figures.peakMegabytes = peak.Megabytes();
    figures.seconds = pace.Seconds();
    figures.stretch = pace.LongestStretch();
    figures.abortSeconds = pace.AbortSeconds();
    figures.abortRunSeconds = pace.Seconds();
    return figures;
}

// The lines of every load reported, printed beside their targets when the program ends.
class LoadTable {
public:
    LoadTable() = default;
    LoadTable(const LoadTable&) = delete;
    LoadTable& operator=(const LoadTable&) = delete;
    ~LoadTable()
    {
        if (m_lines.empty())
            return;
        std::printf("\nLoads beside their targets: peak <= budget + 10%%, stretch without events <= %.1f s, "
                    "abort %.0f s in ends the load within %.1f s (\"!\" misses a target, \"-\" not measured: "
                    "the load took less than %.0f s, \"< t\": the load with the press ended after t s, "
                    "before the press)\n",
                    kStretchTarget, kAbortAfter, kAbortTarget, kAbortAfter);
        std::printf("%-22s %-34s %9s %6s %8s %8s %9s %10s %9s\n", "reader", "file", "file_MB", "loaded", "time_s",
                    "peak_MB", "limit_MB", "stretch_s", "abort_s");
        for (const std::string& line : m_lines)
            std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }
    void Add(std::string line) { m_lines.push_back(std::move(line)); }

private:
    std::vector<std::string> m_lines;
};

inline LoadTable& TheLoadTable()
{
    static LoadTable table;
    return table;
}

// The figures of reader on file (a few words naming it; its path for the size) as counters of
// the benchmark and as a line of the table.
inline void ReportLoad(benchmark::State& state, const std::string& reader, const std::string& file,
                       const std::string& path, const LoadFigures& f)
{
    std::error_code noThrow;
    const double fileMegabytes = static_cast<double>(std::filesystem::file_size(path, noThrow)) / 1e6;
    const double limit = f.budgetMegabytes * kPeakAllowance;
    state.counters["time_s"] = f.seconds;
    state.counters["load_peak_MB"] = f.peakMegabytes;
    state.counters["limit_MB"] = limit;
    state.counters["stretch_s"] = f.stretch;
    state.counters["abort_s"] = f.abortSeconds;
    // The targets, for tables that set a figure beside its target.
    state.counters["peak_allowed_MB"] = limit;
    state.counters["stretch_target_s"] = kStretchTarget;
    state.counters["abort_target_s"] = kAbortTarget;
    const auto mark = [](bool missed) { return missed ? " !" : "  "; };
    // "-": the whole load took less than the press; "<": the load with the press ended before it.
    char abort[32] = "        -  ";
    if (f.abortSeconds >= 0.0)
        std::snprintf(abort, sizeof abort, "%9.2f%s", f.abortSeconds, mark(f.abortSeconds > kAbortTarget));
    else if (f.abortRunSeconds > 0.0)
        std::snprintf(abort, sizeof abort, "  <%6.2f  ", f.abortRunSeconds);
    char line[512];
    std::snprintf(line, sizeof line, "%-22s %-34s %9.1f %6s %8.2f %6.0f%s %9.0f %8.2f%s %s", reader.c_str(),
                  file.c_str(), fileMegabytes, f.loaded ? "yes" : "no", f.seconds, f.peakMegabytes,
                  mark(f.peakMegabytes > limit), limit, f.stretch, mark(f.stretch > kStretchTarget), abort);
    TheLoadTable().Add(line);
}

} // namespace bench_files
