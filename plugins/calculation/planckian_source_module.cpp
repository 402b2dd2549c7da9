#include "calculation/planckian_source_module.h"

#include "core/module_interface.h"

#include <embrel/spek_container.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <locale>
#include <memory>
#include <sstream>
#include <utility>

namespace {

constexpr char kTooManyWavelengths[] = "Fehler: Zu viele Wellenlängen!";
constexpr char kSwapped[] = "Startwellenlänge ist größer / gleich der Endwellenlänge! Wellenlängen werden vertauscht. "
                            "Bitte überprüfen Sie die Eingabe!";
constexpr char kStatus[] = "Berechne Plancksche-Strahlungsverteilung...";

// The temperature as a standard stream writes a double: six significant digits, no
// trailing zeros ("2892", "1e+06").
std::string TemperatureText(double temperature)
{
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << temperature;
    return text.str();
}

} // namespace

PlanckianSourceModule::PlanckianSourceModule()
    : calc::CalcModule("Calculation_PlanckianSource")
{
    ns_param::Paramora& p = getParameters();
    // The run takes what the form takes: any grid the grid rule can count (its own line
    // refuses one of too many points), and temperatures up to the hottest it can compute.
    p.addDoubleParameter("Temperature", "", 2892, 0, kMaxTemperature, 2892);
    p.addDoubleParameter("XStart", "", 380, 0, DBL_MAX, 380);
    p.addDoubleParameter("XEnd", "", 780, 0, DBL_MAX, 780);
    p.addDoubleParameter("XStep", "", 2, 0.01, DBL_MAX, 2);
    p.addStringParameter("TargetGroup", "", "", "");
    p.addIntParameter("IntPrec", "", 0, 0, 8, 0);
    p.addBoolParameter("MaximumNormalize", "", true, true);
    p.addBoolParameter("WLNormalize", "", false, false);
    p.addIntParameter("NormLambda", "", 0, 0, 1000000, 0);
    // Any value at the wavelength: the spectrum is scaled by it, and refused where that
    // leaves the doubles.
    p.addDoubleParameter("NormValue", "", 1, -DBL_MAX, DBL_MAX, 1);
}

PlanckianSourceModule::~PlanckianSourceModule() = default;

std::vector<SAutomationPtrList> PlanckianSourceModule::GetAutomationPtr()
{
    return {{"calculate", static_cast<SAutomationPtrList::Function>(&PlanckianSourceModule::calculate)}};
}

calc::OwnRange PlanckianSourceModule::OwnRangeOf(const std::string& name)
{
    ns_param::Paramora& p = getParameters();
    const bool wlNormalize = *p.getBoolParameter("WLNormalize");
    if (name == "NormLambda")
        return wlNormalize ? calc::OwnRange::AsItStands : calc::OwnRange::Unused;
    if (name == "NormValue")
        return wlNormalize && *p.getIntParameter("NormLambda") != 0 ? calc::OwnRange::None : calc::OwnRange::Unused;
    return calc::OwnRange::None;
}

double PlanckianSourceModule::Exitance(double wavelengthNm, double temperature)
{
    if (!(wavelengthNm > 0))
        return 0.0;
    const double L = wavelengthNm * 1e-9;
    const double value = kC1 / std::pow(L, 5) / std::expm1(kC2 / (L * temperature * kBoltzmann)) * 1e-9;
    return std::isfinite(value) ? value : 0.0;
}

bool PlanckianSourceModule::calculate()
{
    RunScope run(*this);
    if (!run)
        return false;
    SpectrumTree* tree = run.spectra;
    ModuleInterface* host = run.host;

    ns_param::Paramora& p = run.p;
    const double temperature = *p.getDoubleParameter("Temperature");
    const double step = *p.getDoubleParameter("XStep");
    const calc::GridRounding onGrid = calc::GridRounding::Of(
        *p.getIntParameter("IntPrec"), *p.getDoubleParameter("XStart"), step, *p.getDoubleParameter("XEnd"));
    const bool maximumNormalize = *p.getBoolParameter("MaximumNormalize");
    const bool wlNormalize = *p.getBoolParameter("WLNormalize");
    const int normLambda = *p.getIntParameter("NormLambda");
    const double normValue = *p.getDoubleParameter("NormValue");
    double start = onGrid(*p.getDoubleParameter("XStart"));
    double end = onGrid(*p.getDoubleParameter("XEnd"));

    // Every number the run reads is finite and inside its registered range: the run scope
    // refused the run otherwise.
    std::string group = *p.getStringParameter("TargetGroup");
    if (!group.empty())
        group += ':';
    std::string name = group + "Planckian_" + TemperatureText(temperature);
    calc::CleanGroupPath(name);
    if (!ns_tree::IsValidPath(name)) {
        calc::LogError(host, calc::kParameterError);
        return false;
    }
    if (start > end) {
        calc::LogError(host, kSwapped);
        std::swap(start, end);
    }
    // Wavelengths start + k step, as many as the grid rule gives (the end point included).
    const CSpekContainer::SpekInfo grid{start, step, end};
    const std::size_t count = grid.GetCount();
    if (count == 0 || static_cast<double>(count) > calc::kMaxGridPoints) {
        calc::LogError(host, kTooManyWavelengths);
        return false;
    }

    auto spectrum = std::make_unique<Spectrum>();
    spectrum->SetName(name);
    spectrum->ReservePoints(static_cast<int>(count));

    host->SetStatusText(kStatus);
    host->SetProgressBarPercentage(0);
    double maximum = 1e-99;
    // A grid of millions of points answers the abort; nothing is filed before the end, so an
    // abort leaves the tree as it was.
    calc::PointPoll poll(host);
    for (std::size_t k = 0; k < count; ++k) {
        if (poll.At(k)) {
            calc::LogHint(host, calc::kAborted);
            return false;
        }
        const double wavelength = grid.GetX(k);
        const double value = Exitance(wavelength, temperature);
        spectrum->AddPoint(calc::ClampedPoint(onGrid(wavelength), value));
        if (value > maximum)
            maximum = value;
        if ((k + 1) % 10 == 0)
            host->SetProgressBarPercentage(static_cast<double>(k + 1) / static_cast<double>(count) * 100);
    }

    const int n = spectrum->GetPointCount();
    auto rewrite = [&](auto value) {
        for (int i = 0; i < n; ++i) {
            const SPoint point = (*spectrum)[i];
            spectrum->SetPoint(i, onGrid(point.x), value(point.y));
        }
    };
    if (maximumNormalize && maximum != 0)
        rewrite([maximum](double y) { return y / maximum; });
    if (wlNormalize && normLambda != 0) {
        // The first point strictly nearest to NormLambda; point 0 when none lies within 10000 nm.
        double best = 10000;
        int nearest = 0;
        for (int i = 0; i < n; ++i) {
            const double distance = std::fabs((*spectrum)[i].x - normLambda);
            if (distance < best) {
                best = distance;
                nearest = i;
            }
        }
        const double at = (*spectrum)[nearest].y;
        const double by = normValue / at;
        double largest = 0;
        for (int i = 0; i < n; ++i)
            largest = std::max(largest, std::fabs((*spectrum)[i].y));
        if (at != 0 && !std::isfinite(largest * by)) {
            // The scaled values would leave the doubles: nothing is filed.
            calc::LogError(host, calc::kParameterError);
            return false;
        }
        if (at == 0)
            calc::LogHint(host, "Hinweis: Der Wert bei " + std::to_string(normLambda)
                                    + " nm ist 0. Die Normierung auf die Wellenlänge entfällt.");
        else
            rewrite([by](double y) { return y * by; });
    }

    return calc::FileSpectrum(*tree, std::move(spectrum));
}
