// Colour values of many spectra: the weighted-sum kernel plus xy and L*a*b* on 100,000
// spectra of 401 points (one illuminant, three curves; the peer is bench/peer/numpy_colour.py),
// and the colour module's whole run on 10,000 spectra of a quiet host, with the clipboard
// tree's share.
#include "bench_files.h"
#include "colour/colour_calculation.h"

#include "core/clipboard_object.h"
#include "core/module.h"
#include "core/module_interface.h"
#include "core/spectrum.h"

#include <colormath/colormath.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// Each spectrum, the light and each curve have 401 points at whole wavelengths 380 + i, so i from
// 0 to 400 covers 380 to 780.
constexpr int kPoints = 401;

// Value i of spectrum k is a sine in wavelength with a small shift per spectrum, so the spectra
// differ and all values lie between 0.1 and 0.9.
double SpectrumValue(int k, int i)
{
    return 0.5 + 0.4 * std::sin(0.02 * (380 + i) + 0.001 * k);
}

// All spectra lie in one vector, spectrum k starting at offset k * 401; the light is a cosine
// between 0.5 and 1.5; the curves are three bumps centred at 600, 550 and 450 with width 40.
struct Inputs {
    std::vector<double> spectra, light;
    std::vector<std::vector<double>> curves;
    explicit Inputs(int count)
    {
        spectra.resize(static_cast<std::size_t>(count) * kPoints);
        for (int k = 0; k < count; ++k)
            for (int i = 0; i < kPoints; ++i)
                spectra[static_cast<std::size_t>(k) * kPoints + i] = SpectrumValue(k, i);
        for (int i = 0; i < kPoints; ++i)
            light.push_back(1 + 0.5 * std::cos(0.01 * (380 + i)));
        // Each curve is exp(-((λ - c) / 40)^2): 1 at λ = c, about 0.37 at 40 away from it.
        for (double c : {600.0, 550.0, 450.0}) {
            std::vector<double> curve;
            for (int i = 0; i < kPoints; ++i)
                curve.push_back(std::exp(-std::pow((380 + i - c) / 40.0, 2)));
            curves.push_back(curve);
        }
    }
};

void BM_KernelXyLab(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const Inputs in(count);
    const double* curves[3] = {in.curves[0].data(), in.curves[1].data(), in.curves[2].data()};
    std::vector<double> out(static_cast<std::size_t>(count) * 5);
    for (auto _ : state) {
        double ref[3];
        // The white reference is the light's own weighted sums, with no second weight passed, then
        // scaled so that its middle sum becomes 100.
        colormath::WeightedSums(in.light.data(), nullptr, curves, 3, kPoints, ref);
        // The same factor f scales the reference and every sample, so the samples keep their ratio
        // to the white.
        const double f = 100.0 / ref[1];
        for (double& r : ref)
            r *= f;
        for (int k = 0; k < count; ++k) {
            double v[3];
            // Spectrum k is weighted by the light and the three curves; its three sums then take
            // the same scale as the white.
            colormath::WeightedSums(&in.spectra[static_cast<std::size_t>(k) * kPoints], in.light.data(), curves, 3,
                                    kPoints, v);
            for (double& x : v)
                x *= f;
            const auto xy = colormath::ToChromaticity(v[0], v[1], v[2]);
            double* o = &out[static_cast<std::size_t>(k) * 5];
            // When ToChromaticity gives no value, x and y are stored as 0.
            o[0] = xy ? xy->x : 0;
            o[1] = xy ? xy->y : 0;
            // Each spectrum fills five outputs: x, y and the three L*a*b* values against the
            // scaled white.
            colormath::XYZToLab(v[0], v[1], v[2], ref[0], ref[1], ref[2], o[2], o[3], o[4]);
        }
        benchmark::DoNotOptimize(out.data());
    }
    // One item is one spectrum, so the rate counts spectra per second.
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_KernelXyLab)->Arg(100000)->Unit(benchmark::kMillisecond);

// A host that only holds the trees.
using QuietHost = bench_files::BenchHost;

// The spectrum gets the points (380 + i, y[i]); y must hold at least 401 values.
void AddCurve(SpectrumTree& tree, const std::string& name, const std::vector<double>& y)
{
    auto* s = new Spectrum;
    s->SetName(name);
    for (int i = 0; i < kPoints; ++i)
        s->AddPoint(SPoint(380 + i, y[static_cast<std::size_t>(i)]));
    tree.AddInserter(s);
}

void BM_CalculateColors(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const Inputs in(count);
    QuietHost host;
    // The group parts of the names ("Proben", "Licht", "O") are the strings the module's
    // parameters are set to below; "T" is the target group.
    for (int k = 0; k < count; ++k)
        AddCurve(host.spectra, "Proben:S" + std::to_string(k),
                 std::vector<double>(in.spectra.begin() + static_cast<long>(k) * kPoints,
                                     in.spectra.begin() + static_cast<long>(k + 1) * kPoints));
    AddCurve(host.spectra, "Licht:L", in.light);
    for (int j = 0; j < 3; ++j)
        AddCurve(host.spectra, "O:" + std::to_string(j), in.curves[static_cast<std::size_t>(j)]);
    ColorTessarine module;
    module.SetModuleInterface(&host);
    module.getParameters().setStringParameter("SpecDesc", "Proben");
    module.getParameters().setStringParameter("LightDesc", "Licht");
    module.getParameters().setStringParameter("ObserverDesc", "O");
    module.getParameters().setStringParameter("TargetGroup", "T");
    // Each iteration repeats the whole calculation on the same trees.
    for (auto _ : state)
        benchmark::DoNotOptimize(module.CalculateColors());
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_CalculateColors)->Arg(10000)->Unit(benchmark::kMillisecond);

// The clipboard tree's share: filing and replacing the same objects alone.
void BM_ClipboardFiling(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    ClipboardTree tree;
    const double values[3] = {1, 2, 3};
    for (auto _ : state) {
        // Emptying group T first lets every iteration file the same count of new objects.
        tree.DeleteInserters("T");
        for (int k = 0; k < count; ++k) {
            auto* o = new ClipboardObject;
            o->SetName("T:L:S" + std::to_string(k));
            o->GetParameters().addDouble1DArrayParameter("ClpValues", "", 3, values, 0);
            o->GetParameters().addDouble1DArrayParameter("ClpRefs", "", 3, values, 0);
            // An object the tree does not take is deleted here.
            if (!tree.AddInserter(o))
                delete o;
        }
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ClipboardFiling)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
