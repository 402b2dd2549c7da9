// The bounded readers at full size: the XML spectra loader on N one-point spectra, the two
// clipboard loaders on N one-value records, the spectra text loader on two lines of N columns
// and on a file of N MB that holds two spectra, and the script file reader on a file of N MB. Each case reports the file's size (file_MB),
// the load budget (budget_MB), whether the load was taken (loaded), the heap held after it
// (held_MB) and the process's peak so far (peak_MB: run one case per process, e.g.
// --benchmark_filter=BM_XmlSpectra/1000000, for its own peak). The cases with a budget
// argument set a smaller load budget: the load is refused, and its peak stays near that budget.
#include "load_clip_ascii_module.h"
#include "load_ovclp_module.h"
#include "load_ascii_module.h"
#include "load_xml_module.h"

#include "core/clipboard_object.h"
#include "core/load_budget.h"
#include "core/module_interface.h"
#include "core/spectrum.h"
#include "script/script_file.h"
#include "bench_files.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

namespace {

using bench_files::BenchHost;
using bench_files::PeakMegabytes;
using bench_files::TheFiles;

// The heap in use: small blocks and mapped large ones.
double HeapMegabytes()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd) / 1e6;
}

void Report(benchmark::State& state, const std::string& file, bool loaded, double held)
{
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(file)) / 1e6;
    state.counters["budget_MB"] = calc::LoadBudget() / 1e6;
    state.counters["loaded"] = loaded ? 1.0 : 0.0;
    state.counters["held_MB"] = held;
    state.counters["peak_MB"] = PeakMegabytes();
}

// Runs load on a fresh host per iteration with the budget of range(1) in MB (0: the run budget).
template <class M>
void RunLoad(benchmark::State& state, const std::string& file, const char* separator)
{
    const calc::LoadBudgetScope budget(state.range(1) > 0 ? static_cast<double>(state.range(1)) * 1e6 : 0.0);
    bool loaded = false;
    double held = 0.0;
    for (auto _ : state) {
        BenchHost host;
        M loader;
        loader.SetModuleInterface(&host);
        loader.getParameters().setStringParameter("Trennzeichen", separator);
        loaded = loader.LoadFile(file, "");
        held = HeapMegabytes();
    }
    Report(state, file, loaded, held);
}

void BM_XmlSpectra(benchmark::State& state)
{
    const long n = state.range(0);
    const std::string& file = TheFiles().Get("xml" + std::to_string(n), [n](std::ofstream& out) {
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xandril version=\"1\">\n  <group name=\"Spectrums\">\n";
        for (long i = 0; i < n; ++i)
            out << "    <group name=\"Spectrum\">\n      <string key=\"SpecName\" comment=\"\">S" << i
                << "</string>\n      <doubles key=\"XVals\" comment=\"\" count=\"1\">380</doubles>\n"
                   "      <doubles key=\"YVals\" comment=\"\" count=\"1\">0.5</doubles>\n    </group>\n";
        out << "  </group>\n</xandril>\n";
    });
    RunLoad<LoadXMLModule>(state, file, ";");
}

void BM_ClipSeparated(benchmark::State& state)
{
    const long n = state.range(0);
    const std::string& file = TheFiles().Get("clip" + std::to_string(n), [n](std::ofstream& out) {
        for (long i = 0; i < n; ++i)
            out << "R" << i << ";1.5\n";
    });
    RunLoad<LoadClipASCIIModule>(state, file, ";");
}

void BM_OwnClip(benchmark::State& state)
{
    const long n = state.range(0);
    const std::string& file = TheFiles().Get("ovclp" + std::to_string(n), [n](std::ofstream& out) {
        out << "Kopf\n";
        for (long i = 0; i < n; ++i)
            out << "R" << i << ":1.5\n";
    });
    RunLoad<LoadOVClpModule>(state, file, ";");
}

void BM_AsciiWideLine(benchmark::State& state)
{
    const long n = state.range(0);
    const std::string& file = TheFiles().Get("wide" + std::to_string(n), [n](std::ofstream& out) {
        for (const char* wavelength : {"380", "390"}) {
            out << wavelength;
            for (long i = 0; i < n; ++i)
                out << ";0.5";
            out << "\n";
        }
    });
    RunLoad<LoadASCIIModule>(state, file, ";");
}

void BM_AsciiTwoSpectra(benchmark::State& state)
{
    const long megabytes = state.range(0);
    const std::string& file = TheFiles().Get("two" + std::to_string(megabytes), [megabytes](std::ofstream& out) {
        char line[64];
        long written = 0;
        for (long row = 0; written < megabytes * (1L << 20); ++row) {
            const int length = std::snprintf(line, sizeof line, "%.6f;%.8f;%.8f\r\n", 380.0 + row * 1e-4,
                                              0.5 + (row % 1000) * 1e-4, 0.25 + (row % 777) * 1e-4);
            out.write(line, length);
            written += length;
        }
    });
    RunLoad<LoadASCIIModule>(state, file, ";");
}

void BM_ScriptFile(benchmark::State& state)
{
    const long megabytes = state.range(0);
    const std::string& file = TheFiles().Get("script" + std::to_string(megabytes), [megabytes](std::ofstream& out) {
        const std::string line = "x = 12345; // gr\xfcn \xc3\xa4\r\n";
        for (long written = 0; written < megabytes * 1'000'000; written += static_cast<long>(line.size()))
            out << line;
    });
    const calc::LoadBudgetScope budget(state.range(1) > 0 ? static_cast<double>(state.range(1)) * 1e6 : 0.0);
    bool loaded = false;
    double held = 0.0;
    for (auto _ : state) {
        BenchHost host;
        std::string text;
        loaded = script::ReadScriptFile(file, text, &host) == script::ScriptRead::kRead;
        held = HeapMegabytes();
    }
    Report(state, file, loaded, held);
}

// {N, budget MB (0: the run budget)}
BENCHMARK(BM_XmlSpectra)->Args({100'000, 0})->Args({1'000'000, 0})->Args({1'000'000, 500})
    ->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ClipSeparated)->Args({1'000'000, 0})->Args({1'000'000, 200})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_OwnClip)->Args({1'000'000, 0})->Args({1'000'000, 200})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_AsciiWideLine)->Args({2'700'000, 0})->Args({2'700'000, 200})->Unit(benchmark::kMillisecond)->Iterations(1);
// {MB of the file, budget MB (0: the run budget)}
BENCHMARK(BM_AsciiTwoSpectra)->Args({1024, 0})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ScriptFile)->Args({256, 0})->Args({1024, 0})->Args({1024, 1000})->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
