// Scaling of the LED engine's file readers: a parameter-set file of one entry with N keys and
// one of N entries, and a "Speks:" file of N one-point spectra (onto the global grid and onto
// the file's own grid). Time per item should stay flat across the sizes; held_MB is what the
// loaded set keeps, peak_MB the process's peak so far (run one size per process for its own).
// BM_ParamSetLoad_OneKeyEntries: 1,000,000 entries of one key ("Name = L<i>"), file_MB beside
// the set's held_MB and the process's peak_MB: an entry holds a few hundred bytes.
// BM_SpeksLoad_BeyondTheBudget: 4,000,000 one-point spectra onto the global grid of 176
// points would take about 6 GB; the load reads until its spectra would pass the run budget
// (budget_MB) and keeps those read (held_MB), so peak_MB stays within the budget plus what
// the process held before.
// The 1 GiB files (one per process for its own peak; the loads run with a host, so the bar
// and the abort cost what they cost in the program): BM_ParamSetLoad_1GiB, one-key entries
// refused at the budget; BM_SpeksLoad_1GiB, spectra of 176 points as the program writes them,
// loaded whole.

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

using bench_files::PeakMegabytes;
using bench_files::TheFiles;

double HeapMegabytes()
{
    return static_cast<double>(mallinfo2().uordblks) / 1e6;
}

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
    double held = 0;
    std::int64_t count = 0;
    for (auto _ : state) {
        const double before = HeapMegabytes();
        count = load(path, held);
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
    LoadLoop(state, path, [](const std::string& p, double& held) {
        ParamContainerSet set;
        if (!set.LoadFromFile(p))
            std::abort();
        held = HeapMegabytes();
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
    LoadLoop(state, path, [](const std::string& p, double& held) {
        ParamContainerSet set;
        if (!set.LoadFromFile(p))
            std::abort();
        held = HeapMegabytes();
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
    LoadLoop(state, path, [](const std::string& p, double& held) {
        ParamContainerSet set;
        if (!set.LoadFromFile(p))
            std::abort();
        held = HeapMegabytes();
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
    LoadLoop(state, path, [](const std::string& p, double& held) {
        SpectraSet set;
        if (!set.LoadFromFile(p))
            std::abort();
        held = HeapMegabytes();
        return static_cast<std::int64_t>(set.GetCount());
    });
}
BENCHMARK(BM_SpeksLoad_GlobalGrid)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_SpeksLoad_FileGrid(benchmark::State& state)
{
    const std::string& path = SpeksFile(state.range(0));
    LoadLoop(state, path, [](const std::string& p, double& held) {
        SpectraSet set;
        if (!set.LoadFromFileOnFileGrid(p))
            std::abort();
        held = HeapMegabytes();
        return static_cast<std::int64_t>(set.GetCount());
    });
}
BENCHMARK(BM_SpeksLoad_FileGrid)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_SpeksLoad_BeyondTheBudget(benchmark::State& state)
{
    const std::string& path = SpeksFile(state.range(0));
    LoadLoop(state, path, [](const std::string& p, double& held) {
        SpectraSet set;
        if (set.LoadFromFile(p))
            std::abort();
        held = HeapMegabytes();
        return static_cast<std::int64_t>(set.GetCount());
    });
    state.counters["budget_MB"] = SpectraSet::LoadBudget() / 1e6;
}
BENCHMARK(BM_SpeksLoad_BeyondTheBudget)->Arg(4000000)->Unit(benchmark::kMillisecond)->Iterations(1);

constexpr std::int64_t kGiB = std::int64_t(1) << 30;

// Loads with a host as the program gives it to the engine.
template <class Load>
std::int64_t WithHost(Load load)
{
    bench_files::BenchHost host;
    CurrentHost = &host;
    const std::int64_t count = load();
    CurrentHost = nullptr;
    return count;
}

void BM_ParamSetLoad_1GiB(benchmark::State& state)
{
    const std::string& path = TheFiles().Get("param_1gib", [](std::ofstream& out) {
        std::string block;
        for (std::int64_t i = 0, written = 0; written < kGiB; ++i) {
            block += "[BeginEntry]\r\nName = LED" + std::to_string(i) + "\r\n[EndEntry]\r\n\r\n";
            if (block.size() > (1 << 20)) {
                written += static_cast<std::int64_t>(block.size());
                out << block;
                block.clear();
            }
        }
    });
    LoadLoop(state, path, [](const std::string& p, double& held) {
        return WithHost([&] {
            ParamContainerSet set;
            if (set.LoadFromFile(p))
                std::abort(); // beyond the budget
            held = HeapMegabytes();
            return static_cast<std::int64_t>(set.EntryCount());
        });
    });
    state.counters["budget_MB"] = SpectraSet::LoadBudget() / 1e6;
}
BENCHMARK(BM_ParamSetLoad_1GiB)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SpeksLoad_1GiB(benchmark::State& state)
{
    const std::string& path = TheFiles().Get("speks_1gib", [](std::ofstream& out) {
        const int points = GridPointCount();
        std::string spectrum;
        for (int i = 0; i < points; ++i) {
            char value[32];
            std::snprintf(value, sizeof value, "%16.7f", 0.001 * (i % 997));
            spectrum += value;
            if (i % 8 == 7 || i == points - 1)
                spectrum += "\r\n";
        }
        const std::int64_t count = kGiB / static_cast<std::int64_t>(spectrum.size() + 16);
        out << "Speks:" << std::setw(16) << count << std::setw(16) << points << std::setw(16) << 400 << std::setw(16)
            << 750 << std::setw(16) << 2 << "\r\n";
        for (std::int64_t i = 0; i < count; ++i)
            out << "Spektrum " << i << " :\r\n" << spectrum;
    });
    LoadLoop(state, path, [](const std::string& p, double& held) {
        return WithHost([&] {
            SpectraSet set;
            if (!set.LoadFromFile(p))
                std::abort();
            held = HeapMegabytes();
            return static_cast<std::int64_t>(set.GetCount());
        });
    });
}
BENCHMARK(BM_SpeksLoad_1GiB)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
