// The project reader on its large cases, at document level (no window): a project of
// 1,000,000 one-point spectra and one of a single spectrum of 48,800,000 points (about 1 GiB);
// and one of 4,000,000 one-point spectra (1.65 GB), which the run budget refuses: how soon.
// Each opens under the run budget (arg 0), a budget of 512 MB (arg 512) and one of 4096 MB
// (arg 4096); the load is refused once the parsed document or the spectra to make pass it.
// Run one case per process (--benchmark_filter) for its own op_peak_MB: memory a case before
// freed is reused and does not show.
//
// Counters: file_MB, s (seconds per open), loaded (1 when the project came in whole, 0 when
// it was refused), spectra (how many the project holds after the open), budget_MB, and
// op_peak_MB, the peak resident size the open added to what the process held before it (the
// kernel's high-water mark is reset first). Each case also measures its pace through the
// document's host calls (bench_files::MeasureLoad): the longest stretch without events and how
// long an abort 2 s in takes to end the open, printed beside their targets at the end.

#include "qt_bench_main.h"
#include "bench_files.h"

#include "app/velmont_doc.h"
#include "core/load_budget.h"

#include <benchmark/benchmark.h>

#include <QString>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::string ProjectPath(const std::string& name)
{
    return bench_files::TempPath(name) + ".pxml";
}

// 1,000,000 spectra of one point each, as the program writes them.
const std::string& ManySpectraFile()
{
    static const std::string path = [] {
        const std::string p = ProjectPath("bench_project_many");
        std::ofstream out(p, std::ios::binary);
        bench_files::WriteProjectSpectra(out, 1'000'000);
        return p;
    }();
    return path;
}

// 4,000,000 spectra of one point each, as the program writes them.
const std::string& FourMillionSpectraFile()
{
    static const std::string path = [] {
        const std::string p = ProjectPath("bench_project_four_million");
        std::ofstream out(p, std::ios::binary);
        bench_files::WriteProjectSpectra(out, 4'000'000);
        return p;
    }();
    return path;
}

// One spectrum of 48,800,000 points, about 1 GiB.
const std::string& OneLargeSpectrumFile()
{
    static const std::string path = [] {
        const std::string p = ProjectPath("bench_project_large");
        std::ofstream out(p, std::ios::binary);
        bench_files::WriteProjectHead(out);
        out << "      <group name=\"Spectrum\">\n        <string key=\"SpecName\" comment=\"\">Gross</string>\n";
        bench_files::WriteLargeArrays(out, "        ");
        out << "      </group>\n";
        bench_files::WriteProjectTail(out);
        return p;
    }();
    return path;
}

// Opens path on a document with no window, measured by its pace; what names the file.
void Open(benchmark::State& state, const std::string& path, const char* what)
{
    const double budget = static_cast<double>(state.range(0)) * 1024.0 * 1024.0;
    calc::SetLoadBudget(budget);
    bench_files::LoadFigures figures;
    std::size_t spectra = 0;
    for (auto _ : state) {
        figures = bench_files::MeasureLoad([&](bench_files::LoadPace& pace) {
            bench_files::Paced<CVelmontDoc> doc;
            doc.pace = &pace;
            pace.Start();
            // A refused load leaves the document without a file name.
            const bool loaded = doc.OpenDocumentFile(QString::fromStdString(path)) && !doc.GetPathName().isEmpty();
            pace.End();
            if (pace.Whole())
                spectra = doc.GetSpectrumTree()->GetInserters().size();
            return loaded;
        });
        state.SetIterationTime(figures.seconds);
    }
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
    state.counters["s"] = figures.seconds;
    state.counters["loaded"] = figures.loaded ? 1 : 0;
    state.counters["spectra"] = static_cast<double>(spectra);
    state.counters["budget_MB"] = figures.budgetMegabytes;
    state.counters["op_peak_MB"] = figures.peakMegabytes;
    bench_files::ReportLoad(state, "project", what, path, figures);
    calc::SetLoadBudget(0.0);
}

void BM_ProjectMillionOnePointSpectra(benchmark::State& state)
{
    Open(state, ManySpectraFile(), "1,000,000 one-point spectra");
}
BENCHMARK(BM_ProjectMillionOnePointSpectra)->Arg(0)->Arg(512)->Arg(4096)->Unit(benchmark::kMillisecond)
    ->UseManualTime()->Iterations(1);

void BM_ProjectFourMillionOnePointSpectra(benchmark::State& state)
{
    Open(state, FourMillionSpectraFile(), "4,000,000 one-point spectra");
}
BENCHMARK(BM_ProjectFourMillionOnePointSpectra)->Arg(0)->Unit(benchmark::kMillisecond)->UseManualTime()
    ->Iterations(1);

void BM_ProjectOneSpectrumOf48MPoints(benchmark::State& state)
{
    Open(state, OneLargeSpectrumFile(), "1 spectrum of 48,800,000 points");
}
BENCHMARK(BM_ProjectOneSpectrumOf48MPoints)->Arg(0)->Arg(512)->Arg(4096)->Unit(benchmark::kMillisecond)
    ->UseManualTime()->Iterations(1);

// The generated files go when the program ends.
struct RemoveFiles {
    ~RemoveFiles()
    {
        for (const char* name : {"bench_project_many", "bench_project_large", "bench_project_four_million"})
            std::filesystem::remove(ProjectPath(name));
    }
} g_removeFiles;

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithApplication(argc, argv);
}
