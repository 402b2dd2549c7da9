// The bounded readers at full size: the XML spectra loader on N one-point spectra and on one
// spectrum of 48,800,000 points (about 1 GB), the two clipboard loaders on N one-value records
// and on about 1 GB of records of 1,000 values, the spectra text loader on two lines of N columns
// and on about 1 GB of two spectra, and the script file reader on a file of N MB. Each case
// reports the file's size (file_MB), the load budget (budget_MB), whether the load was taken
// (loaded), the heap held after it (held_MB) and the process's peak so far (peak_MB: run one
// case per process, e.g. --benchmark_filter=BM_XmlSpectra/1000000, for its own peak). The
// cases with a budget argument set a smaller load budget: the load is refused, and its peak
// stays near that budget. Every case also measures its pace (bench_files::MeasureLoad): the
// time, the peak the load added, the longest stretch without events and how long an abort 2 s
// in takes to end the load, printed beside their targets when the program ends.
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

// The budget of range(1) in MB (0: the run budget) for the case.
double CaseBudget(const benchmark::State& state)
{
    return state.range(1) > 0 ? static_cast<double>(state.range(1)) * 1e6 : 0.0;
}

// Reports the whole load's pace and figures; held is the heap held after it.
void Report(benchmark::State& state, const std::string& file, const char* reader, const std::string& what,
            const bench_files::LoadFigures& figures, double held)
{
    Report(state, file, figures.loaded, held);
    bench_files::ReportLoad(state, reader, what, file, figures);
}

// Measures load(host) with a fresh host per run, under the case's budget.
template <class Load>
void RunPaced(benchmark::State& state, const std::string& file, const char* reader, const std::string& what, Load load)
{
    const calc::LoadBudgetScope budget(CaseBudget(state));
    bench_files::LoadFigures figures;
    double held = 0.0;
    for (auto _ : state) {
        figures = bench_files::MeasureLoad([&](bench_files::LoadPace& pace) {
            BenchHost host;
            host.pace = &pace;
            const bool loaded = load(host);
            if (pace.Whole())
                held = HeapMegabytes();
            return loaded;
        });
        state.SetIterationTime(figures.seconds);
    }
    Report(state, file, reader, what, figures, held);
}

// A Pellitor loader on file with the separator ";".
template <class M>
void RunLoad(benchmark::State& state, const std::string& file, const char* reader, const std::string& what)
{
    RunPaced(state, file, reader, what, [&](BenchHost& host) {
        M loader;
        loader.SetModuleInterface(&host);
        loader.getParameters().setStringParameter("Trennzeichen", ";");
        host.pace->Start();
        const bool loaded = loader.LoadFile(file, "");
        host.pace->End();
        return loaded;
    });
}

// A file of about 1 GB (below the 1 GiB the whole-file readers take): head, then
// piece(text, i) appends the i-th of as many pieces as fit.
template <class Piece>
const std::string& GigabyteFile(const std::string& name, const std::string& head, Piece piece)
{
    return TheFiles().Get(name, [&](std::ofstream& out) {
        constexpr std::size_t kBytes = 1'000'000'000;
        out << head;
        std::size_t written = head.size();
        std::string text;
        for (long i = 0; written + text.size() < kBytes; ++i) {
            piece(text, i);
            if (text.size() >= (std::size_t(1) << 20)) {
                out << text;
                written += text.size();
                text.clear();
            }
        }
        out << text;
    });
}

// n with a comma between groups of three digits ("1,000,000").
std::string Count(long n)
{
    const std::string digits = std::to_string(n);
    std::string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0 && digits[i - 1] != '-')
            text += ',';
        text += digits[i];
    }
    return text;
}

void BM_XmlSpectra(benchmark::State& state)
{
    const long n = state.range(0);
    const std::string& file =
        TheFiles().Get("xml" + std::to_string(n), [n](std::ofstream& out) { bench_files::WriteXmlSpectra(out, n); });
    RunLoad<LoadXMLModule>(state, file, "XML spectra", Count(n) + " one-point spectra");
}

// One spectrum of 48,800,000 points, about 1 GB.
void BM_XmlOneSpectrum(benchmark::State& state)
{
    const std::string& file = TheFiles().Get("xml_one", [](std::ofstream& out) {
        out << bench_files::kXmlHead << "  <group name=\"Spectrums\">\n    <group name=\"Spectrum\">\n"
            << "      <string key=\"SpecName\" comment=\"\">Gross</string>\n";
        bench_files::WriteLargeArrays(out, "      ");
        out << "    </group>\n  </group>\n</xandril>\n";
    });
    RunLoad<LoadXMLModule>(state, file, "XML spectra", "1 spectrum of 48,800,000 points");
}

void BM_ClipSeparated(benchmark::State& state)
{
    const long n = state.range(0);
    const std::string& file =
        TheFiles().Get("clip" + std::to_string(n), [n](std::ofstream& out) { bench_files::WriteClipRecords(out, n); });
    RunLoad<LoadClipASCIIModule>(state, file, "clipboard text", Count(n) + " one-value records");
}

// Records of 1,000 values, about 1 GB in all.
void BM_ClipSeparatedGigabyte(benchmark::State& state)
{
    const std::string& file = GigabyteFile("clip_gb", "", [](std::string& text, long i) {
        text += "R" + std::to_string(i);
        for (int v = 0; v < 1000; ++v)
            text += ";1.5";
        text += "\n";
    });
    RunLoad<LoadClipASCIIModule>(state, file, "clipboard text", "1 GB of 1,000-value records");
}

void BM_OwnClip(benchmark::State& state)
{
    const long n = state.range(0);
    const std::string& file = TheFiles().Get("ovclp" + std::to_string(n), [n](std::ofstream& out) {
        out << "Kopf\n";
        for (long i = 0; i < n; ++i)
            out << "R" << i << ":1.5\n";
    });
    RunLoad<LoadOVClpModule>(state, file, "own clipboard text", Count(n) + " one-value records");
}

// Records of 1,000 values, about 1 GB in all.
void BM_OwnClipGigabyte(benchmark::State& state)
{
    const std::string& file = GigabyteFile("ovclp_gb", "Kopf\n", [](std::string& text, long i) {
        text += "R" + std::to_string(i) + ":";
        for (int v = 0; v < 1000; ++v)
            text += " 1.5";
        text += "\n";
    });
    RunLoad<LoadOVClpModule>(state, file, "own clipboard text", "1 GB of 1,000-value records");
}

void BM_AsciiWideLine(benchmark::State& state)
{
    const long n = state.range(0);
    const std::string& file =
        TheFiles().Get("wide" + std::to_string(n), [n](std::ofstream& out) { bench_files::WriteWideAscii(out, n); });
    RunLoad<LoadASCIIModule>(state, file, "spectra text", "2 lines of " + Count(n) + " columns");
}

// Two spectra on about 1 GB of lines "x;y1;y2".
void BM_AsciiTwoSpectra(benchmark::State& state)
{
    const std::string& file = GigabyteFile("ascii_gb", ";A;B\n", [](std::string& text, long i) {
        char line[64];
        const int n = std::snprintf(line, sizeof line, "%.5f;0.5;0.25\n", 380.0 + static_cast<double>(i) * 1e-5);
        text.append(line, static_cast<std::size_t>(n));
    });
    RunLoad<LoadASCIIModule>(state, file, "spectra text", "1 GB of 2 spectra");
}

void BM_ScriptFile(benchmark::State& state)
{
    const long megabytes = state.range(0);
    const std::string& file = TheFiles().Get("script" + std::to_string(megabytes), [megabytes](std::ofstream& out) {
        const std::string line = "x = 12345; // gr\xfcn \xc3\xa4\r\n";
        for (long written = 0; written < megabytes * 1'000'000; written += static_cast<long>(line.size()))
            out << line;
    });
    RunPaced(state, file, "script file", std::to_string(megabytes) + " MB of short lines", [&](BenchHost& host) {
        std::string text;
        host.pace->Start();
        const bool loaded = script::ReadScriptFile(file, text, &host) == script::ScriptRead::kRead;
        host.pace->End();
        return loaded;
    });
}

// {N, budget MB (0: the run budget)}
BENCHMARK(BM_XmlSpectra)->Args({100'000, 0})->Args({1'000'000, 0})->Args({1'000'000, 500})
    ->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_XmlOneSpectrum)->Args({0, 0})->Args({0, 500})->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_ClipSeparated)->Args({1'000'000, 0})->Args({1'000'000, 200})->Unit(benchmark::kMillisecond)->Iterations(1)
    ->UseManualTime();
BENCHMARK(BM_ClipSeparatedGigabyte)->Args({0, 0})->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_OwnClip)->Args({1'000'000, 0})->Args({1'000'000, 200})->Unit(benchmark::kMillisecond)->Iterations(1)
    ->UseManualTime();
BENCHMARK(BM_OwnClipGigabyte)->Args({0, 0})->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_AsciiWideLine)->Args({2'000'000, 0})->Args({2'700'000, 0})->Args({2'000'000, 200})
    ->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_AsciiTwoSpectra)->Args({0, 0})->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_ScriptFile)->Args({256, 0})->Args({1024, 0})->Args({1024, 1000})->Unit(benchmark::kMillisecond)
    ->Iterations(1)->UseManualTime();

} // namespace

BENCHMARK_MAIN();
