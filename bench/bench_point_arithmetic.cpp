// The point-wise arithmetic on 10,000 A spectra of 401 points (380..780 nm in 1 nm): its
// kernels (A * 2, A - B, A / (B + s), statistics, log10) and the module's "calculate" end to
// end with a constant and pairwise 10,000 x 10,000 by name, filing new results and replacing
// the last run's. Reports spectra per second.
// The peer is bench/peer/numpy_arith.py on the same curves.
#include "calculation/point_arithmetic.h"
#include "calculation/rem_trans_spec_module.h"

#include "peer_curves.h"
#include "support/recording_host.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <span>
#include <string>
#include <vector>

namespace {

using peer_curves::Curves;
using peer_curves::Data;
using peer_curves::kPoints;
using peer_curves::kSpectra;

// Counts one item per A spectrum on every pass (iterations × kSpectra), so each case reports
// spectra per second, including BM_Statistics, where one pass covers all curves at once.
void Report(benchmark::State& state)
{
    state.SetItemsProcessed(state.iterations() * kSpectra);
}

void BM_ConstantMult(benchmark::State& state)
{
    const Data& d = Curves();
    // The output buffer is made once outside the loop and reused for every curve, so only the
    // kernel is timed.
    std::vector<double> out(kPoints);
    for (auto _ : state) {
        for (const auto& a : d.y) {
            point_arith::Combine(point_arith::kMult, a, 2.0, point_arith::kConstantDivShift, out);
            // Keeps the compiler from dropping the Combine calls, whose result is otherwise never
            // read.
            benchmark::DoNotOptimize(out.data());
        }
    }
    Report(state);
}

void BM_PairwiseDiff(benchmark::State& state)
{
    const Data& d = Curves();
    std::vector<double> out(kPoints);
    for (auto _ : state) {
        for (int k = 0; k < kSpectra; ++k) {
            // d.B(k) is the curve paired with A curve k, and the shift argument is 0 here, where
            // the division case passes PairwiseDivShift(b).
            point_arith::Combine(point_arith::kDiff, d.y[k], d.B(k), 0, out);
            benchmark::DoNotOptimize(out.data());
        }
    }
    Report(state);
}

void BM_PairwiseDiv(benchmark::State& state)
{
    const Data& d = Curves();
    std::vector<double> out(kPoints);
    for (auto _ : state) {
        for (int k = 0; k < kSpectra; ++k) {
            const std::vector<double>& b = d.B(k);
            // The shift is worked out from b on every call, so its cost is part of the measured
            // time.
            point_arith::Combine(point_arith::kDiv, d.y[k], b, point_arith::PairwiseDivShift(b), out);
            benchmark::DoNotOptimize(out.data());
        }
    }
    Report(state);
}

void BM_Statistics(benchmark::State& state)
{
    const Data& d = Curves();
    // The spans are built once before the loop and view d.y's vectors without copying them.
    std::vector<std::span<const double>> curves(d.y.begin(), d.y.end());
    for (auto _ : state) {
        point_arith::Statistics s = point_arith::ComputeStatistics(curves);
        benchmark::DoNotOptimize(s.sigma.data());
    }
    Report(state);
}

void BM_Log10(benchmark::State& state)
{
    const Data& d = Curves();
    std::vector<double> out(kPoints);
    for (auto _ : state) {
        for (const auto& a : d.y) {
            // One ApplyFunction call per point, 401 per curve, so the per-point call cost is part
            // of the figure.
            for (int j = 0; j < kPoints; ++j)
                point_arith::ApplyFunction(point_arith::kLog10, a[j], out[j]);
            benchmark::DoNotOptimize(out.data());
        }
    }
    Report(state);
}

// A host holding the A spectra under "A:" and, when asked, the same leaves under "B:".
struct Project {
    RecordingHost host;
    RemTransSpecModule module;

    // Files kSpectra spectra per group, named like "A:s0" and "B:s0", with x from d.x and y from
    // d.y[k], so the B leaves carry the same values under matching names; with B it picks SpecDesc
    // "B", selector 1 and same-name pairing, and otherwise "2" and selector 2.
    explicit Project(bool withB)
    {
        const Data& d = Curves();
        for (const char* group : {"A:", "B:"}) {
            // "B:" comes last in the list, so breaking here just leaves out the second group.
            if (group[0] == 'B' && !withB)
                break;
            for (int k = 0; k < kSpectra; ++k) {
                auto* s = new Spectrum;
                s->SetName(group + std::string("s") + std::to_string(k));
                for (int j = 0; j < kPoints; ++j)
                    s->AddPoint(SPoint(d.x[j], d.y[k][j]));
                host.spectra.AddInserter(s);
            }
        }
        module.SetModuleInterface(&host);
        module.getParameters().setStringParameter("LightSpecDesc", "A");
        module.getParameters().setStringParameter("SpecDesc", withB ? "B" : "2");
        module.getParameters().setIntParameter("AritmetikfuncSel", withB ? 1 : 2);
        module.getParameters().setBoolParameter("CalcOnlySameNames", withB);
    }
};

// A run that files new results (the last run's are removed outside the timing) or replaces
// them.
void Calculate(benchmark::State& state, bool withB, bool replacing)
{
    // The project is built once outside the loop, so filling the spectra is not timed.
    Project p(withB);
    for (auto _ : state) {
        if (!replacing) {
            state.PauseTiming();
            // The previous pass's "ResSpec" results are deleted with timing paused, so the run
            // files new ones; in the replacing case they stay and the run replaces them.
            p.host.spectra.DeleteInserters("ResSpec");
            state.ResumeTiming();
        }
        // The host's recorded texts, progress, calls and log are cleared each pass so they don't
        // grow across iterations.
        p.host.statusTexts.clear();
        p.host.progressHistory.clear();
        p.host.calls.clear();
        p.host.log.clear();
        benchmark::DoNotOptimize(p.module.calculate());
    }
    Report(state);
}

void BM_CalculateConstant(benchmark::State& state)
{
    Calculate(state, false, false);
}

void BM_CalculatePairwiseByName(benchmark::State& state)
{
    Calculate(state, true, false);
}

void BM_CalculatePairwiseByNameReplacing(benchmark::State& state)
{
    Calculate(state, true, true);
}

} // namespace

// All cases report in milliseconds.
BENCHMARK(BM_ConstantMult)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PairwiseDiff)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PairwiseDiv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Statistics)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Log10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CalculateConstant)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CalculatePairwiseByName)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CalculatePairwiseByNameReplacing)->Unit(benchmark::kMillisecond);

// Supplies main, which runs every case registered above.
BENCHMARK_MAIN();
