// Scaling of the LED engine's file readers: a parameter-set file of one entry with N keys and
// one of N entries, and a "Speks:" file of N one-point spectra (onto the global grid and onto
// the file's own grid). Time per item should stay flat across the sizes; held_MB is what the
// loaded set keeps (the resident memory it added, its mapped blocks too, once free memory went
// back), peak_MB the process's peak so far (run one size per process for its own).
// BM_ParamSetLoad_OneKeyEntries: 1,000,000 entries of one key ("Name = L<i>"), file_MB beside
// the set's held_MB and the process's peak_MB: an entry holds a few hundred bytes.
// BM_SpeksLoad_BeyondTheBudget: 4,000,000 one-point spectra onto the global grid of 176
// points would take about 6 GB; the load reads until its spectra would pass the run budget
// (budget_MB) and keeps those read (held_MB), so peak_MB stays within the budget plus what
// the process held before.
// BM_ParamSetPaceOneEntry reads one entry of 40,000,000 keys (refused at the budget) at the
// same pace. BM_ParamSetPace and BM_SpeksPace measure the pace of the readers as the program drives
// them, with a host as the engine's host of the running operation (CurrentHost): on the
// 1,000,000-object files and on files of about 1 GB, the time, the peak the load added, the
// longest stretch without events and how long an abort 2 s in takes to end the load, printed
// beside their targets when the program ends.

#include "engine/engine_log.h"
#include "engine/grid.h"
#include "engine/param_container_set.h"
#include "engine/spectra_set.h"
#include "bench_files.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <map>
#include <string>

namespace {

using bench_files::BenchHost;
using bench_files::PeakMegabytes;
using bench_files::TheFiles;

// What the process holds in anonymous memory once the allocator gave back what is free: the
// heap in use beside the blocks the readers map of their own (a set's vectors from 4 MiB on),
// which the allocator's own figures never see. Untimed.
class HeldMeter {
public:
    explicit HeldMeter(benchmark::State& state)
        : m_state(state)
    {
    }
    double Megabytes()
    {
        m_state.PauseTiming();
        ::malloc_trim(0);
        const double held = bench_files::StatusMegabytes("RssAnon");
        m_state.ResumeTiming();
        return held;
    }

private:
    benchmark::State& m_state;
};

void Report(benchmark::State& state, std::int64_t items, double heldMegabytes, const std::string& path)
{
    std::error_code ec;
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(path, ec)) / 1e6;
    state.counters["items"] = static_cast<double>(items);
    state.counters["s_per_item"] = benchmark::Counter(static_cast<double>(items),
                                                      benchmark::Counter::kIsIterationInvariantRate |
                                                          benchmark::Counter::kInvert);
    state.counters["held_MB"] = heldMegabytes;
    state.counters["peak_MB"] = PeakMegabytes();
}

template <class Load>
void LoadLoop(benchmark::State& state, const std::string& path, Load load)
{
    HeldMeter meter(state);
    double held = 0;
    std::int64_t count = 0;
    for (auto _ : state) {
        const double before = meter.Megabytes();
        count = load(path, meter, held);
        held -= before;
        benchmark::DoNotOptimize(count);
    }
    // What the load made: entries, keys or spectra.
    Report(state, count, held, path);
}

void BM_ParamSetLoad_OneEntryOfNKeys(benchmark::State& state)
{
    const std::int64_t n = state.range(0);
    const std::string& path = TheFiles().Get("keys_" + std::to_string(n), [n](std::ofstream& out) {
        out << "[BeginEntry]\r\n";
        for (std::int64_t i = 0; i < n; ++i)
            out << "Key" << i << " = " << i * 0.5 << "\r\n";
        out << "[EndEntry]\r\n\r\n";
    });
    LoadLoop(state, path, [](const std::string& p, HeldMeter& meter, double& held) {
        ParamContainerSet set;
        if (!set.LoadFromFile(p))
            std::abort();
        held = meter.Megabytes();
        return static_cast<std::int64_t>(set.EntryAt(0).Count());
    });
}
BENCHMARK(BM_ParamSetLoad_OneEntryOfNKeys)->Arg(10000)->Arg(40000)->Arg(160000)->Unit(benchmark::kMillisecond);

void BM_ParamSetLoad_NEntries(benchmark::State& state)
{
    const std::int64_t n = state.range(0);
    const std::string& path = TheFiles().Get("entries_" + std::to_string(n), [n](std::ofstream& out) {
        for (std::int64_t i = 0; i < n; ++i)
            out << "[BeginEntry]\r\nName = LED" << i << "\r\nOwn" << i << " = 1\r\n[EndEntry]\r\n\r\n";
    });
    LoadLoop(state, path, [](const std::string& p, HeldMeter& meter, double& held) {
        ParamContainerSet set;
        if (!set.LoadFromFile(p))
            std::abort();
        held = meter.Megabytes();
        return static_cast<std::int64_t>(set.GetKeys().size());
    });
}
BENCHMARK(BM_ParamSetLoad_NEntries)->Arg(10000)->Arg(40000)->Arg(160000)->Unit(benchmark::kMillisecond);

void BM_ParamSetLoad_OneKeyEntries(benchmark::State& state)
{
    const std::int64_t n = state.range(0);
    const std::string& path = TheFiles().Get("one_key_" + std::to_string(n), [n](std::ofstream& out) {
        for (std::int64_t i = 0; i < n; ++i)
            out << "[BeginEntry]\r\nName = L" << i << "\r\n[EndEntry]\r\n\r\n";
    });
    LoadLoop(state, path, [](const std::string& p, HeldMeter& meter, double& held) {
        ParamContainerSet set;
        if (!set.LoadFromFile(p))
            std::abort();
        held = meter.Megabytes();
        return static_cast<std::int64_t>(set.EntryCount());
    });
}
BENCHMARK(BM_ParamSetLoad_OneKeyEntries)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

const std::string& SpeksFile(std::int64_t n)
{
    return TheFiles().Get("speks_" + std::to_string(n), [n](std::ofstream& out) {
        out << "Speks: " << n << " 1 500 500 1\r\n";
        for (std::int64_t i = 0; i < n; ++i)
            out << "S" << i << " :\r\n 1.5\r\n";
    });
}

void BM_SpeksLoad_GlobalGrid(benchmark::State& state)
{
    const std::string& path = SpeksFile(state.range(0));
    LoadLoop(state, path, [](const std::string& p, HeldMeter& meter, double& held) {
        SpectraSet set;
        if (!set.LoadFromFile(p))
            std::abort();
        held = meter.Megabytes();
        return static_cast<std::int64_t>(set.GetCount());
    });
}
BENCHMARK(BM_SpeksLoad_GlobalGrid)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_SpeksLoad_FileGrid(benchmark::State& state)
{
    const std::string& path = SpeksFile(state.range(0));
    LoadLoop(state, path, [](const std::string& p, HeldMeter& meter, double& held) {
        SpectraSet set;
        if (!set.LoadFromFileOnFileGrid(p))
            std::abort();
        held = meter.Megabytes();
        return static_cast<std::int64_t>(set.GetCount());
    });
}
BENCHMARK(BM_SpeksLoad_FileGrid)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_SpeksLoad_BeyondTheBudget(benchmark::State& state)
{
    const std::string& path = SpeksFile(state.range(0));
    LoadLoop(state, path, [](const std::string& p, HeldMeter& meter, double& held) {
        SpectraSet set;
        if (set.LoadFromFile(p))
            std::abort();
        held = meter.Megabytes();
        return static_cast<std::int64_t>(set.GetCount());
    });
    state.counters["budget_MB"] = SpectraSet::LoadBudget() / 1e6;
}
BENCHMARK(BM_SpeksLoad_BeyondTheBudget)->Arg(4000000)->Unit(benchmark::kMillisecond)->Iterations(1);

// Measures load(path, pace) with a paced host as the engine's host.
template <class Load>
void RunPaced(benchmark::State& state, const std::string& path, const char* reader, const std::string& what,
              Load load)
{
    bench_files::LoadFigures figures;
    for (auto _ : state) {
        figures = bench_files::MeasureLoad([&](bench_files::LoadPace& pace) {
            BenchHost host;
            host.pace = &pace;
            CurrentHost = &host;
            const bool loaded = load(path, pace);
            CurrentHost = nullptr;
            return loaded;
        });
        state.SetIterationTime(figures.seconds);
    }
    bench_files::ReportLoad(state, reader, what, path, figures);
}

// Loads path into a fresh set, the reader alone between pace.Start() and pace.End().
template <class Set>
bool LoadInto(const std::string& path, bench_files::LoadPace& pace)
{
    Set set;
    pace.Start();
    const bool loaded = set.LoadFromFile(path);
    pace.End();
    return loaded;
}

// A parameter-set file of one entry with 40,000,000 keys, refused at the budget: its lookups
// grow while it is read, and the refused entry is freed.
void BM_ParamSetPaceOneEntry(benchmark::State& state)
{
    const std::string& path = TheFiles().Get("pace_keys_40m", [](std::ofstream& out) {
        std::string text = "[BeginEntry]\r\n";
        for (std::int64_t i = 0; i < 40'000'000; ++i) {
            text += "Key" + std::to_string(i) + " = " + std::to_string(i % 1000) + "\r\n";
            if (text.size() >= (std::size_t(1) << 20)) {
                out << text;
                text.clear();
            }
        }
        out << text << "[EndEntry]\r\n";
    });
    RunPaced(state, path, "LED parameter set", "1 entry of 40,000,000 keys", LoadInto<ParamContainerSet>);
}
BENCHMARK(BM_ParamSetPaceOneEntry)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

// A parameter-set file: 1,000,000 one-key entries (arg 0) or about 1 GB of them (arg 1).
void BM_ParamSetPace(benchmark::State& state)
{
    const bool gigabyte = state.range(0) == 1;
    const std::string& path = TheFiles().Get(gigabyte ? "pace_entries_gb" : "pace_entries", [&](std::ofstream& out) {
        std::string text;
        std::size_t written = 0;
        for (std::int64_t i = 0; gigabyte ? written < 1'000'000'000 : i < 1'000'000; ++i) {
            text += "[BeginEntry]\r\nName = L" + std::to_string(i) + "\r\n[EndEntry]\r\n\r\n";
            if (text.size() >= (std::size_t(1) << 20)) {
                out << text;
                written += text.size();
                text.clear();
            }
        }
        out << text;
    });
    RunPaced(state, path, "LED parameter set", gigabyte ? "1 GB of one-key entries" : "1,000,000 one-key entries",
             LoadInto<ParamContainerSet>);
}
BENCHMARK(BM_ParamSetPace)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

// A "Speks:" file: 1,000,000 one-point spectra (arg 0) or 1,000 spectra of 56,000 points,
// about 1 GB (arg 1), onto the global grid.
void BM_SpeksPace(benchmark::State& state)
{
    const bool gigabyte = state.range(0) == 1;
    const std::string& path = gigabyte ? TheFiles().Get("pace_speks_gb", [](std::ofstream& out) {
        constexpr int kSpectra = 1000;
        constexpr int kPoints = 56'000;
        char field[32];
        std::string text = "Speks: 1000 56000 1 56000 1\r\n";
        for (int s = 0; s < kSpectra; ++s) {
            text += "S" + std::to_string(s) + " :\r\n";
            for (int i = 0; i < kPoints; ++i) {
                const int n = std::snprintf(field, sizeof field, "%16.7f", 0.5 + (i % 1000) * 1e-4);
                text.append(field, static_cast<std::size_t>(n));
                if (i % 8 == 7 || i + 1 == kPoints)
                    text += "\r\n";
            }
            if (text.size() >= (std::size_t(1) << 20)) {
                out << text;
                text.clear();
            }
        }
        out << text;
    })
                                         : SpeksFile(1'000'000);
    RunPaced(state, path, "Speks", gigabyte ? "1,000 spectra of 56,000 points" : "1,000,000 one-point spectra",
             LoadInto<SpectraSet>);
}
BENCHMARK(BM_SpeksPace)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

} // namespace

BENCHMARK_MAIN();
