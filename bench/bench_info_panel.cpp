// The plot's info panel laid out over N shown one-point spectra with tree-path names, as a
// paint does it: the shown list handed over, every point scanned, the extremes named.
#include "controls/plot_info_panel.h"
#include "core/spectrum.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

void BM_InfoPanel(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    std::vector<std::unique_ptr<Spectrum>> owned;
    std::vector<Spectrum*> shown;
    owned.reserve(count);
    shown.reserve(count);
    for (int i = 0; i < count; ++i) {
        auto s = std::make_unique<Spectrum>();
        s->SetName("Projekt:Gruppe:Spektrum " + std::to_string(i));
        s->AddPoint(SPoint(400 + i % 400, (i * 7919) % 1000));
        shown.push_back(s.get());
        owned.push_back(std::move(s));
    }
    PanelInput in;
    in.client = {0, 0, 1200, 800};
    in.lineHeight = 14;
    in.panelWidth = 168;
    in.measureLight = [](const QString& s) { return static_cast<int>(s.size()) * 7; };
    for (auto _ : state) {
        in.spectra = shown;
        benchmark::DoNotOptimize(LayoutInfoPanel(in));
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_InfoPanel)->Arg(1000000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

} // namespace

BENCHMARK_MAIN();
