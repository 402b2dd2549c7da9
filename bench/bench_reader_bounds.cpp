// The bounded readers at full size: the XML spectra loader on N one-point spectra and on one
// spectrum of N points, the two clipboard loaders on N one-value records, the spectra text
// loader on one line of N columns, and the script file reader on a file of N MB. Each case reports the file's size (file_MB),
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

#include <charconv>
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

double HeapMegabytes() { return static_cast<double>(mallinfo2().uordblks) / 1e6; }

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

// One spectrum of N points (48,800,000: about 1 GiB), as the XML saver writes it.
void BM_XmlOneSpectrum(benchmark::State& state)
{
    const long n = state.range(0);
    const std::string& file = TheFiles().Get("xmlone" + std::to_string(n), [n](std::ofstream& out) {
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xandril version=\"1\">\n  <group name=\"Spectrums\">\n"
               "    <group name=\"Spectrum\">\n      <string key=\"SpecName\" comment=\"\">Gross</string>\n";
        char number[32];
        std::string block;
        for (int key = 0; key < 2; ++key) {
            out << "      <doubles key=\"" << (key ? "YVals" : "XVals") << "\" comment=\"\" count=\"" << n << "\">";
            for (long i = 0; i < n; ++i) {
                const double value = key ? 0.5 + static_cast<double>(i % 1000) * 1.0e-3 : 380.0 + static_cast<double>(i) * 1.0e-5;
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
        out << "    </group>\n  </group>\n</xandril>\n";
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
        out << "380";
        for (long i = 0; i < n; ++i)
            out << ";0.5";
        out << "\n";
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
BENCHMARK(BM_XmlOneSpectrum)->Args({48'800'000, 0})->Args({48'800'000, 500})->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_ClipSeparated)->Args({1'000'000, 0})->Args({1'000'000, 200})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_OwnClip)->Args({1'000'000, 0})->Args({1'000'000, 200})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_AsciiWideLine)->Args({2'000'000, 0})->Args({2'000'000, 200})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ScriptFile)->Args({256, 0})->Args({1024, 0})->Args({1024, 1000})->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
