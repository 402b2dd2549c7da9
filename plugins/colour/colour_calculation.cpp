/*
 * Reads a colour-calculation run's parameters and resolves its spectrum, weight and observer
 * selections. colour::Compute then works out the values, and File stores them: one clipboard
 * object per spectrum and weight in the target group, plus response spectra and ranked observer
 * copies in the spectrum tree. ColorTessarine and IntTessarine run this same procedure. The
 * integral flag decides the default of IsColorValue, whether SortResponses is honoured, and
 * whether more than three curves draws a hint. Calculate calls ReadRun, Compute and File in that
 * order, so every refusal happens before the target group is deleted; one PointPoll shared by
 * Compute and File carries the user's abort.
 */
#include "colour/colour_calculation.h"

#include "core/clipboard_object.h"
#include "core/module_interface.h"
#include "core/path_names.h"
#include "core/spectrum.h"
#include "platform/vformat.h"

#include <algorithm>
#include <cmath>
#include <list>
#include <memory>
#include <vector>

namespace {

// Messages for ReadRun's checks, shown to the user; the last one is logged only as a hint and does
// not stop the run.
constexpr char kNoSpectra[] = "Fehler: Es wurden keine Spektren angegeben!";
constexpr char kOneWeightOnly[] = "Fehler: In diesem Modus ist maximal ein Wichtungsspektrum möglich!";
constexpr char kNoColourCurves[] = "Fehler: Es wurden keine Beobachter-Spektralwertkurven angegeben!";
constexpr char kNoWeightCurves[] = "Fehler: Es wurden keine Beobachter-Wichtungsfunktionen angegeben!";
constexpr char kTooManyCurves[] =
    "Hinweis: Es sind nicht mehr als 3 Beobachter-Spektralwertkurven für die colorimetrische Auswertung erlaubt!";

// The part after the last ':', or the whole path when there is none: "a:b:c" gives "c".
std::string Leaf(const std::string& path)
{
    const auto colon = path.rfind(':');
    return colon == std::string::npos ? path : path.substr(colon + 1);
}

// The part after the first ':': "a:b:c" gives "b:c". This keeps deeper group levels in
// feature-vector names.
std::string AfterFirstColon(const std::string& path)
{
    const auto colon = path.find(':');
    return colon == std::string::npos ? path : path.substr(colon + 1);
}

// The text up to the first c, or all of it: find gives npos, and substr(0, npos) takes the whole
// string.
std::string BeforeFirst(const std::string& text, char c)
{
    return text.substr(0, text.find(c));
}

// Every '%' is removed before the name becomes part of a clipboard object name.
std::string WithoutPercent(std::string name)
{
    name.erase(std::remove(name.begin(), name.end(), '%'), name.end());
    return name;
}

// The selected spectra are copied into a vector so File can index them by position.
std::vector<Spectrum*> Resolve(SpectrumTree& tree, const std::string& selection)
{
    const std::list<Spectrum*> found = tree.GetInserters(selection, false);
    return {found.begin(), found.end()};
}

} // namespace

ColorCalculationModule::ColorCalculationModule(const char* typeName, bool integral)
    : calc::CalcModule(typeName)
    , m_integral(integral)
{
    // IsColorValue starts true only in the colour module; SortResponses is stored by both modules
    // but read only by the integral one.
    ns_param::Paramora& p = getParameters();
    p.addBoolParameter("SaveObserverResponse", "", false, false);
    p.addBoolParameter("ObserverIsQE", "", false, false);
    p.addBoolParameter("IsColorValue", "", !integral, !integral);
    p.addBoolParameter("IsIntegralValue", "", false, false);
    p.addBoolParameter("SortResponses", "", false, false);
    p.addStringParameter("SpecDesc", "", "", "");
    p.addStringParameter("LightDesc", "", "", "");
    p.addStringParameter("ObserverDesc", "", "", "");
    p.addStringParameter("TargetGroup", "", "", "");
}

ColorCalculationModule::~ColorCalculationModule() = default;

std::string ColorCalculationModule::DerivedTargetGroup(const std::string& specDesc, const std::string& observerDesc)
{
    // With ";" the first entry of each selection names the group; each is then cut before
    // its first ":" (the group the selection lies in).
    const std::string a = BeforeFirst(BeforeFirst(specDesc, ';'), ':');
    const std::string b = BeforeFirst(BeforeFirst(observerDesc, ';'), ':');
    // Example: "Specs:red;Specs:blue" and "Obs:x" give "Specs" and "Obs", so the group is
    // "Specs_Clp_from_Obs".
    return a + "_Clp" + "_from_" + b;
}

bool ColorCalculationModule::ReadRun(RunScope& run, colour::Settings& set, colour::Inputs& in)
{
    ns_param::Paramora& p = run.p;
    set.integral = m_integral;
    set.saveResponse = *p.getBoolParameter("SaveObserverResponse");
    set.isQE = *p.getBoolParameter("ObserverIsQE");
    set.colourMode = *p.getBoolParameter("IsColorValue");
    set.integralWords = *p.getBoolParameter("IsIntegralValue");
    // Sorting is ignored in the colour module, whatever the stored flag says.
    set.sort = m_integral && *p.getBoolParameter("SortResponses");

    in.specs = Resolve(*run.spectra, *p.getStringParameter("SpecDesc"));
    if (in.specs.empty()) {
        calc::LogError(run.host, kNoSpectra);
        return false;
    }
    in.lights = Resolve(*run.spectra, *p.getStringParameter("LightDesc"));
    // Ranking works against at most one weight, so zero or one weight passes this check.
    if (set.sort && in.lights.size() >= 2) {
        calc::LogError(run.host, kOneWeightOnly);
        return false;
    }
    in.observers = Resolve(*run.spectra, *p.getStringParameter("ObserverDesc"));
    if (in.observers.empty()) {
        calc::LogError(run.host, set.colourMode ? kNoColourCurves : kNoWeightCurves);
        return false;
    }
    // Only a hint: the colour module still computes with every curve.
    if (!m_integral && in.observers.size() > 3)
        calc::LogHint(run.host, kTooManyCurves);

    set.target = *p.getStringParameter("TargetGroup");
    // The derived name comes from the raw selection texts, not from the resolved spectra.
    if (set.target.empty())
        set.target = DerivedTargetGroup(*p.getStringParameter("SpecDesc"), *p.getStringParameter("ObserverDesc"));
    // GridError checks the resolved inputs together; a non-null message stops the run before
    // anything is computed.
    if (const char* error = colour::GridError(in)) {
        calc::LogError(run.host, error);
        return false;
    }
    return true;
}

int ColorCalculationModule::File(RunScope& run, const colour::Settings& set, const colour::Inputs& in,
                                 const colour::Values& v, calc::PointPoll& poll)
{
    // An abort before the delete leaves the old group untouched; 0 is returned and nothing is
    // filed.
    if (poll.Now())
        return 0;
    // A large target group goes in steps with the window's events between them.
    run.clipboard->DeleteInserters(set.target, calc::PassEvents(GetModuleInterface()));
    // The status text prefix follows the mode and the wording flag.
    const char* prefix = set.colourMode ? (set.integralWords ? "Erzeuge Farbwert " : "Erzeuge Farbvalenz ")
                                        : (set.integralWords ? "Erzeuge Integralwert " : "Erzeuge Merkmalvektor ");
    const int n = static_cast<int>(v.curves);
    const int total = static_cast<int>(v.values.size());
    for (int c = 0; c < total; ++c) {
        // Each object is whole; an abort keeps those filed before it.
        if (c > 0 && poll.Now())
            return c;
        // The values run spectra-fastest. With 3 spectra and 2 weights, c = 4 gives weight 4 / 3 =
        // 1 and spectrum 4 % 3 = 1.
        const std::size_t l = static_cast<std::size_t>(c) / in.specs.size();
        const std::string& spec = in.specs[static_cast<std::size_t>(c) % in.specs.size()]->GetName();
        // The name is target, then the weight's leaf when weights were given, then the spectrum.
        // Colour mode uses the spectrum's leaf; otherwise everything after its first ':' is kept.
        std::string name = set.target + ":" + (in.lights.empty() ? "" : Leaf(in.lights[l]->GetName()) + ":") +
                           WithoutPercent(set.colourMode ? Leaf(spec) : AfterFirstColon(spec));
        NormColons(name);
        auto object = std::make_unique<ClipboardObject>();
        object->SetName(name);
        // Each array holds n = v.curves entries. ClpRefs is the reference of weight l, shared by
        // every spectrum under that weight.
        object->GetParameters().addDouble1DArrayParameter("ClpValues", "", n, v.values[static_cast<std::size_t>(c)].data(), 0.0);
        object->GetParameters().addDouble1DArrayParameter("ClpRefs", "", n, v.refs[l].data(), 0.0);
        // The object is released only when the clipboard accepted it; on false the unique_ptr
        // deletes it at the end of the iteration.
        if (run.clipboard->AddInserter(object.get()))
            object.release();
        run.host->SetStatusText(platform::Format("%s%d von %d", prefix, c + 1, total));
        // With total = 4, the bar reads 25, 50, 75 and 100.
        run.host->SetProgressBarPercentage((c + 1) * 100.0 / total);
    }
    // The responses and the ranked curves follow the last object.
    if (poll.Now())
        return total;
    // Response j belongs to observer j and takes its colour. "Obs:x" is named "Obs_resp:x"; a name
    // without ':' gets "_resp:" in front.
    for (std::size_t j = 0; j < v.responses.size(); ++j) {
        const Spectrum& o = *in.observers[j];
        const std::string& oname = o.GetName();
        const auto colon = oname.find(':');
        auto response = std::make_unique<Spectrum>();
        for (const SPoint& point : v.responses[j])
            response->AddPoint(point);
        response->SetName(colon == std::string::npos ? "_resp:" + oname
                                                     : oname.substr(0, colon) + "_resp:" + oname.substr(colon + 1));
        response->SetColor(o.GetColor());
        if (run.spectra->AddInserter(response.get()))
            response.release();
    }

    int rank = 1;
    // v.order lists observer indices best first. Each copy gets "_sortobs:", a rank from 1, the
    // observer's leaf and best[j] in %g form, e.g. "_sortobs:1_x_0.5".
    for (const std::size_t j : v.order) {
        auto copy = std::make_unique<Spectrum>(*in.observers[j]);
        copy->SetName(platform::Format("_sortobs:%d_%s_%g", rank++, Leaf(in.observers[j]->GetName()).c_str(),
                                       v.best[j]));
        if (run.spectra->AddInserter(copy.get()))
            copy.release();
    }
    // Responses and ranked curves do not count here: the return is the number of clipboard
    // objects.
    return total;
}

bool ColorCalculationModule::Calculate()
{
    RunScope run(*this, Numbers::Read, kSpectra | kClipboard);
    if (!run)
        return false;
    colour::Settings settings;
    colour::Inputs inputs;
    if (!ReadRun(run, settings, inputs))
        return false;
    // Every check comes before anything is deleted or filed, so a refused run keeps the
    // earlier results.
    // "Abbrechen" is answered while the values are worked out (nothing is deleted or filed
    // then) and between whole results while they are filed (those filed stay, and are named).
    calc::PointPoll poll(run.host);
    colour::Values values;
    const char* error = nullptr;
    if (!colour::Compute(settings, inputs, values, error, &poll)) {
        // A failed Compute after an abort gets the abort hint instead of Compute's error, since
        // nothing was deleted or filed then.
        if (poll.Stopped()) {
            calc::LogHint(run.host, calc::kAborted);
            return false;
        }
        calc::LogError(run.host, error);
        return false;
    }
    const int filed = File(run, settings, inputs, values, poll);
    if (poll.Stopped()) {
        calc::LogHint(run.host, calc::kAborted);
        // Example: an abort after 3 of 8 objects logs "3 von 8" with the group's name and returns
        // true, because results were filed.
        if (filed > 0)
            calc::LogHint(run.host, platform::Format("Hinweis: %d von %d Ergebnissen in '%s' abgelegt.", filed,
                                                     static_cast<int>(values.values.size()), settings.target.c_str()));
        return filed > 0;
    }
    return true;
}

// The colour module: integral false, colour values by default.
ColorTessarine::ColorTessarine()
    : ColorCalculationModule("Color_ColorCalculation", false)
{
}

std::vector<SAutomationPtrList> ColorTessarine::GetAutomationPtr()
{
    // The automation name "calculate_colors" maps to CalculateColors.
    return {{"calculate_colors", static_cast<SAutomationPtrList::Function>(&ColorTessarine::CalculateColors)}};
}

bool ColorTessarine::CalculateColors()
{
    return Calculate();
}

// The integral module: integral true, which also enables sorting.
IntTessarine::IntTessarine()
    : ColorCalculationModule("Color_IntCalculation", true)
{
}

std::vector<SAutomationPtrList> IntTessarine::GetAutomationPtr()
{
    // The automation name "calculate_integrals" maps to CalculateIntegrals.
    return {{"calculate_integrals", static_cast<SAutomationPtrList::Function>(&IntTessarine::CalculateIntegrals)}};
}

bool IntTessarine::CalculateIntegrals()
{
    return Calculate();
}
