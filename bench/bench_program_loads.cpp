// The loads as the program runs them: each file loaded through the program's document with its
// main frame and panes shown (offscreen), as "LADEN" of a load form and the project commands run
// them. The pace is what the window lives through: a timer of the window's event loop marks
// every pass of events (so a stretch without events is one the window really had, whatever
// the load calls), "Abbrechen" is pressed through the frame at the first pass of events after
// the press time, and a load ends when its command returns (the panes filled, the trees
// emptied, the memory given back).
//
// Cases (run one per process for its own peak, e.g. --benchmark_filter=BM_ProgramProject/0):
// - BM_ProgramAsciiWide/t: the spectra text file of two lines of 2,700,000 columns; t = 0:
//   the whole load and one aborted 2 s in, t > 0: only the load aborted t s in.
// - BM_ProgramProject/k: a project of 1,000,000 one-point spectra (k = 0, whole and aborted
//   2 s in); a small project opened over it (k = 1); "Datei > Neu" over it (k = 2); a project
//   of one-point spectra of 1 GiB (k = 3, whole and aborted 2 s in).
// - BM_ProgramXmlTopLevel and BM_ReaderXmlTopLevel: an XML file of 1,000,000 one-point spectra
//   loaded to the top level in the program and by the reader alone (no window).
// - BM_ProgramClipRecords: 1,000,000 separated clipboard records, whole and aborted 2 s in.
// Counters beside bench_files::ReportLoad's: kept (objects in the trees after the load; an
// aborted or refused load keeps none of its own), freed_after_s (the longest time, after a load
// ended, until the freeing thread had freed what it took back and given the memory back) and,
// where the command has one, its time limit (time_limit_s).
#include "qt_bench_main.h"
#include "bench_files.h"
#include "program_bench.h"

#include "load_ascii_module.h"
#include "load_clip_ascii_module.h"
#include "load_xml_module.h"

#include "app/velmont_doc.h"
#include "core/disposal.h"
#include "core/run_bracket.h"
#include "ui/main_frame.h"

#include <QCoreApplication>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>

namespace {

using bench_files::LoadPace;
using bench_files::TheFiles;
using program_bench::g_freedAfter;
using program_bench::NoPreparation;
using program_bench::Program;
using program_bench::RunInProgram;

// A load form's "LADEN" of one file with loader M: one run of the document.
template <class M>
bool LoadWithForm(Program& program, const std::string& file, const char* separator = ";")
{
    M loader;
    loader.SetModuleInterface(&program.doc);
    loader.getParameters().setStringParameter("Trennzeichen", separator);
    const RunBracket run(&program.doc);
    return loader.Load(file, "");
}

void Report(benchmark::State& state, const std::string& file, const std::string& what,
            const bench_files::LoadFigures& figures, std::size_t kept)
{
    state.counters["kept"] = static_cast<double>(kept);
    state.counters["freed_after_s"] = g_freedAfter;
    bench_files::ReportLoad(state, "program", what, file, figures);
}

// Measures command on fresh programs: the whole command and one aborted abortAfter into it
// (negative: none), or with onlyAborted only the aborted one.
template <class Prepare, class Command>
void Measure(benchmark::State& state, const std::string& file, const std::string& what, Prepare prepare,
             Command command, double abortAfter = bench_files::kAbortAfter, bool onlyAborted = false)
{
    bench_files::LoadFigures figures;
    std::size_t kept = 0;
    const auto run = [&](LoadPace& pace) { return RunInProgram(pace, kept, prepare, command); };
    for (auto _ : state) {
        figures = onlyAborted ? bench_files::MeasureAbortedLoad(run, abortAfter) : bench_files::MeasureLoad(run, abortAfter);
        state.SetIterationTime(figures.seconds);
    }
    Report(state, file, what, figures, kept);
}

const std::string& WideAsciiFile()
{
    return TheFiles().Get("program_wide", [](std::ofstream& out) { bench_files::WriteWideAscii(out, 2'700'000); });
}

void BM_ProgramAsciiWide(benchmark::State& state)
{
    const auto press = static_cast<double>(state.range(0));
    const std::string& file = WideAsciiFile();
    const std::string what = press > 0 ? "2 x 2,700,000 columns, abort " + std::to_string(state.range(0)) + " s"
                                       : "2 x 2,700,000 columns";
    Measure(state, file, what, NoPreparation,
            [&](Program& program) { return LoadWithForm<LoadASCIIModule>(program, file); },
            press > 0 ? press : bench_files::kAbortAfter, press > 0);
}
BENCHMARK(BM_ProgramAsciiWide)->Arg(0)->Arg(1)->Arg(3)->Arg(6)->Unit(benchmark::kMillisecond)->Iterations(1)
    ->UseManualTime();

const std::string& ManySpectraProject()
{
    return TheFiles().Get("program_many.pxml",
                          [](std::ofstream& out) { bench_files::WriteProjectSpectra(out, 1'000'000); });
}

const std::string& SmallProject()
{
    return TheFiles().Get("program_small.pxml", [](std::ofstream& out) { bench_files::WriteProjectSpectra(out, 10); });
}

const std::string& GibibyteProject()
{
    return TheFiles().Get("program_gib.pxml", [](std::ofstream& out) {
        bench_files::WriteProjectSpectra(out, 0, std::uint64_t(1) << 30);
    });
}

bool OpenProject(Program& program, const std::string& file)
{
    // A refused project leaves the document without a file name.
    return program.doc.OpenDocumentFile(QString::fromStdString(file)) && !program.doc.GetPathName().isEmpty();
}

void BM_ProgramProject(benchmark::State& state)
{
    const auto openMany = [](Program& program) { OpenProject(program, ManySpectraProject()); };
    switch (state.range(0)) {
    case 0:
        Measure(state, ManySpectraProject(), "project 1,000,000 spectra", NoPreparation,
                [](Program& program) { return OpenProject(program, ManySpectraProject()); });
        break;
    case 1:
        Measure(state, SmallProject(), "small project over 1,000,000", openMany,
                [](Program& program) { return OpenProject(program, SmallProject()); }, -1.0);
        state.counters["time_limit_s"] = 2.0;
        break;
    case 2:
        Measure(state, ManySpectraProject(), "Datei > Neu over 1,000,000", openMany,
                [](Program& program) {
                    program.doc.OnFileNew();
                    return true;
                },
                -1.0);
        state.counters["time_limit_s"] = 2.0;
        break;
    default:
        Measure(state, GibibyteProject(), "project 1 GiB one-point", NoPreparation,
                [](Program& program) { return OpenProject(program, GibibyteProject()); });
        state.counters["time_limit_s"] = 60.0;
        break;
    }
}
BENCHMARK(BM_ProgramProject)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(1)
    ->UseManualTime();

const std::string& XmlSpectraFile()
{
    return TheFiles().Get("program_xml", [](std::ofstream& out) { bench_files::WriteXmlSpectra(out, 1'000'000); });
}

void BM_ProgramXmlTopLevel(benchmark::State& state)
{
    const std::string& file = XmlSpectraFile();
    Measure(state, file, "XML 1,000,000 spectra", NoPreparation,
            [&](Program& program) { return LoadWithForm<LoadXMLModule>(program, file); });
}
BENCHMARK(BM_ProgramXmlTopLevel)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

// The same file by the reader alone, on a host with bare trees.
void BM_ReaderXmlTopLevel(benchmark::State& state)
{
    const std::string& file = XmlSpectraFile();
    bench_files::LoadFigures figures;
    for (auto _ : state) {
        figures = bench_files::MeasureLoad(
            [&](LoadPace& pace) {
                bench_files::BenchHost host;
                host.pace = &pace;
                LoadXMLModule loader;
                loader.SetModuleInterface(&host);
                pace.Start();
                const bool loaded = loader.Load(file, "");
                pace.End();
                return loaded;
            },
            -1.0);
        state.SetIterationTime(figures.seconds);
    }
    bench_files::ReportLoad(state, "reader alone", "XML 1,000,000 spectra", file, figures);
}
BENCHMARK(BM_ReaderXmlTopLevel)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

void BM_ProgramClipRecords(benchmark::State& state)
{
    const std::string& file =
        TheFiles().Get("program_clip", [](std::ofstream& out) { bench_files::WriteClipRecords(out, 1'000'000); });
    Measure(state, file, "clipboard 1,000,000 records", NoPreparation,
            [&](Program& program) { return LoadWithForm<LoadClipASCIIModule>(program, file); });
}
BENCHMARK(BM_ProgramClipRecords)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithApplication(argc, argv);
}
