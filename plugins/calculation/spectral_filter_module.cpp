#include "calculation/spectral_filter_module.h"

#include "calculation/spectral_filters.h"

#include "core/module_interface.h"
#include "core/path_names.h"

#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace {

constexpr char kNoSpectra[] = "Fehler: Es wurden keine Spektren ausgewählt!";
constexpr char kDifferentX[] = "Fehler: Spektrensammlung mit unterschiedlichen Wellenlängen-Werten!";
constexpr char kTooShort[] = "Fehler: Zu wenige Spektralpunkte für diesen Filter!";

} // namespace

SpectralFilterModule::SpectralFilterModule()
    : calc::CalcModule("SpectralFilterModule")
{
    for (int f = 0; f < spectral_filter::kFilterCount; ++f)
        m_filters.addEntry(spectral_filter::EntryText(f));

    ns_param::Paramora& p = getParameters();
    p.addStringParameter("SpecDesc", "", "", "");
    p.addStringParameter("SpecGroup", "", "", "");
    p.addBoolParameter("FilterPostProc_Abs", "FilterPostProc_Abs", false, false);
    p.addBoolParameter("FilterAdaptiv", "FilterAdaptiv", false, false);
    p.addBoolParameter("AutoDetect", "AutoDetect", false, false);
    p.addDoubleParameter("AMIVal", "", 0.1, 0, 1000, 0.1);
    p.addIntParameter("AMISteps", "", 3, 1, 63, 1);
    p.addEnumParameter("Filter", "", m_filters, nullptr);
    p.addIntParameter("FilterSel", "", 0, 0, 6, 0);
}

SpectralFilterModule::~SpectralFilterModule() = default;

std::vector<SAutomationPtrList> SpectralFilterModule::GetAutomationPtr()
{
    return {{"SpectralFilter", static_cast<SAutomationPtrList::Function>(&SpectralFilterModule::SpectralFilter)}};
}

calc::OwnRange SpectralFilterModule::OwnRangeOf(const std::string& name)
{
    using calc::OwnRange;
    using namespace spectral_filter;
    if (name != "AMISteps" && name != "AMIVal")
        return OwnRange::None;
    ns_param::Paramora& p = getParameters();
    // The number decides the filter; one outside the list is refused on its own.
    const int filter = *p.getIntParameter("FilterSel");
    if (filter < 0 || filter >= kFilterCount)
        return OwnRange::None;
    const bool adaptive = *p.getBoolParameter("FilterAdaptiv");
    if (name == "AMISteps") {
        // Passes or width of filter 2, width of the median, steps of the continuity filter.
        if (filter == kMean2 && !adaptive)
            return OwnRange::Clamped;
        // The adaptive smoothing's window is cut at the spectrum's ends, so any width works
        // (one below 1 leaves the values as they are).
        if (filter == kMean2)
            return OwnRange::AsItStands;
        return filter == kMedian || filter == kContinuity ? OwnRange::None : OwnRange::Unused;
    }
    // The sensitivity: any threshold of the median's outlier test; the continuity filter's
    // share of 0 to 1 (the form's range).
    if (filter == kMedian && adaptive)
        return OwnRange::AsItStands;
    return filter == kContinuity ? OwnRange::None : OwnRange::Unused;
}

bool SpectralFilterModule::ReadSettings(ModuleInterface* host, ns_param::Paramora& p, Settings& settings)
{
    spectral_filter::Settings& f = settings.filter;
    f.filter = calc::SyncEnumFromSel(p, "Filter");
    f.keepSign = *p.getBoolParameter("FilterPostProc_Abs");
    f.adaptive = *p.getBoolParameter("FilterAdaptiv");
    settings.autoDetect = *p.getBoolParameter("AutoDetect");
    const std::string specGroup = *p.getStringParameter("SpecGroup");
    f.steps = *p.getIntParameter("AMISteps");
    const double value = *p.getDoubleParameter("AMIVal");
    std::string selection = *p.getStringParameter("SpecDesc");
    GroupedStringProc(selection, 16);
    SingleStringProc(selection, 16);

    // The median needs a window; the adaptive smoothing cuts its window at the ends, so a
    // width below 1 leaves the values as they are.
    if (f.filter < 0 || (f.filter == spectral_filter::kMedian && f.steps < 1)) {
        calc::LogError(host, calc::kParameterError);
        return false;
    }
    settings.group = !specGroup.empty()
                         ? specGroup + ":"
                         : "FilteredSpecs:" + selection + "_" + spectral_filter::GroupWord(f.filter, f.adaptive) + ":";
    f.threshold = f.filter == spectral_filter::kContinuity ? 1 - value + 1e-05 : value;
    return true;
}

bool SpectralFilterModule::ReadRun(RunScope& run, Settings& settings, std::vector<Input>& inputs)
{
    const std::list<Spectrum*> found = run.spectra->GetInserters(*run.p.getStringParameter("SpecDesc"), false);
    if (found.empty()) {
        calc::LogError(run.host, kNoSpectra);
        return false;
    }
    SpectrumList spectra;
    spectra = found;
    if (!spectra.SpecsSameXVals()) {
        calc::LogError(run.host, kDifferentX);
        return false;
    }
    if (!ParametersInRange() || !ReadSettings(run.host, run.p, settings))
        return false;
    // Sorted in place, as the inputs are shown from then on.
    if (!spectra.SpecsSorted())
        for (Spectrum* s : spectra)
            s->SortPoints();

    // Every input is read before the first result is filed: a result may replace an input.
    inputs.reserve(spectra.size());
    for (const Spectrum* s : spectra) {
        Input in{s->GetName(), s->GetColor(), {}, {}};
        in.x.resize(static_cast<std::size_t>(s->GetPointCount()));
        in.y.resize(in.x.size());
        s->getXPointsAsArray(in.x.data());
        s->getYPointsAsArray(in.y.data());
        inputs.push_back(std::move(in));
    }
    const Input& first = inputs.front();
    spectral_filter::Settings& f = settings.filter;
    if (static_cast<int>(first.y.size()) < spectral_filter::MinimumPoints(f.filter, f.adaptive, f.steps)) {
        calc::LogError(run.host, kTooShort);
        return false;
    }
    if (first.x.size() >= 2) {
        const auto [lo, hi] = std::minmax_element(first.x.begin(), first.x.end());
        f.margin = spectral_filter::Margin(*lo, *hi, first.x[0], first.x[1]);
    }
    return true;
}

void SpectralFilterModule::File(SpectrumTree& tree, const Settings& settings, const Input& input,
                                std::span<const double> result, calc::PointPoll& poll)
{
    std::string name = settings.group + calc::ShortName(input.name);
    calc::CleanGroupPath(name);
    auto filed = std::make_unique<Spectrum>();
    filed->SetName(name);
    filed->SetColor(input.colour);
    filed->ReservePoints(static_cast<int>(result.size()));
    for (std::size_t i = 0; i < result.size(); ++i) {
        if (poll.At(i))
            return; // nothing half-made is filed
        filed->AddPoint(calc::ClampedPoint(input.x[i], result[i]));
    }
    calc::FileSpectrum(tree, std::move(filed));
}

bool SpectralFilterModule::SpectralFilter()
{
    // The selection has its own lines before the range rule.
    RunScope run(*this, Numbers::AfterOwnChecks);
    if (!run)
        return false;
    Settings settings;
    std::vector<Input> inputs;
    if (!ReadRun(run, settings, inputs))
        return false;
    std::vector<std::span<const double>> curves;
    curves.reserve(inputs.size());
    for (const Input& in : inputs)
        curves.emplace_back(in.y);
    // Asked while the joint steps are found, before each spectrum, within its filter and while
    // a result of many points is filed; an abort keeps the results filed before it.
    calc::PointPoll poll(run.host);
    const std::vector<int> stepList =
        spectral_filter::RunStepList(settings.filter, settings.autoDetect, curves, &poll);

    std::vector<double> out(inputs.front().y.size());
    for (std::size_t k = 0; k < inputs.size() && !poll.Now(); ++k) {
        run.host->SetStatusText(platform::Format("Filtere Spektrum %zu von %zu", k + 1, inputs.size()));
        spectral_filter::Apply(settings.filter, inputs[k].y, stepList, out, &poll);
        if (!poll.Stopped())
            File(*run.spectra, settings, inputs[k], out, poll);
    }
    if (poll.Stopped())
        calc::LogHint(run.host, calc::kAborted);
    return true;
}
