/*
 * Runs the algebraic target selection for the spectrum module and its sensor variant. The two
 * variants differ in their checks, in the screening of weightings and in whether values at the
 * norm threshold count. Run reads the parameters and spectra into a Selection and checks them.
 * svdsel::Select then builds one target per candidate, in spectra mode or sample mode, and lets
 * CAprioriInterpolator choose. The result names a group carrying the mode and the reached value,
 * and FileSelection files copies of the starts, the chosen candidates and their name-matched
 * equivalents into the tree. A failed check logs its line and ends the run with false.
 */
#include "calculation/svd_selection_module.h"

#include "calculation/spectrum_screening.h"
#include "calculation/svd_selection_events.h"

#include "core/module_interface.h"
#include "core/path_names.h"
#include "core/plain_text.h"

#include <embrel/spek_container.h>
#include <embrel/apriori_interpolator.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>

namespace {

constexpr char kNoMoreSelection[] = "Fehler: Keine weitere Auswahl erforderlich!";
constexpr char kNoSpectra[] = "Fehler: Keine Spektren ausgewählt!";
constexpr char kDifferentX[] = "Fehler: Unterschiedliche X-Werte!";
constexpr char kStartX[] = "Fehler: Spektrale Startauswahl hat unterschiedliche X-Werte!";
constexpr char kWeightX[] = "Fehler: Spektrale Wichtung hat unterschiedliche X-Werte!";
constexpr char kSamplesHint[] = "Hinweis: Auswahlmodus \"Samples aus Spektren und Spektrenwichtungen\" ";
constexpr char kSpectraHint[] = "Hinweis: Auswahlmodus \"Spektren\" ";
constexpr char kSensorHint[] = "Hinweis: Auswahlmodus \"Integrale Samples aus Spektren und Spektrenwichtungen\" ";
constexpr char kNoWeights[] = "Fehler: Bitte geben Sie für den Auswahlmodus \"Integrale Samples aus Spektren und "
                              "Spektrenwichtungen\" die Gewichtungen an!";
constexpr char kOneGroup[] = "Fehler: Nur eine Spektrengruppe zur namenssynchronen Auswahl erlaubt!";

SpectrumList Fetch(SpectrumTree& tree, const std::string& names)
{
    SpectrumList list;
    // An empty selection text yields an empty list without the tree being asked.
    if (!names.empty())
        list = tree.GetInserters(names, false);
    return list;
}

// The shortened form of a selection text used in default group names.
std::string Shortened(std::string text)
{
    GroupedStringProc(text, 10);
    SingleStringProc(text, 10);
    return text;
}

std::string TrimmedShort(const std::string& name)
{
    return trim(calc::ShortName(name), calc::kBlanks);
}

std::vector<double> Ys(const Spectrum& s)
{
    std::vector<double> y(s.GetPointCount());
    s.getYPointsAsArray(y.data());
    return y;
}

// Replaces what stands at the name and files a copy of source there.
void StoreCopy(SpectrumTree& tree, const Spectrum& source, std::string name, COLORREF colour)
{
    // The name is cleaned first, so the deletion and the filing use the same path.
    calc::CleanGroupPath(name);
    auto copy = std::make_unique<Spectrum>(source);
    copy->SetName(name);
    copy->SetColor(colour);
    // Removes what stood at that name, so the copy takes its place.
    tree.DeleteInserters(name);
    calc::FileSpectrum(tree, std::move(copy));
}

} // namespace

// The spectrum variant leaves values equal to the integral threshold out.
SVDSelectionModule::SVDSelectionModule()
    : SVDSelectionModule("SVDSelectionModule", svdsel::AtThreshold::Left)
{
}

SVDSelectionModule::SVDSelectionModule(const std::string& typeName, svdsel::AtThreshold atThreshold)
    : calc::CalcModule(typeName)
    , m_atThreshold(atThreshold)
{
    ns_param::Paramora& p = getParameters();
    // Every parameter that the form and the run read is registered here with its default and
    // limits.
    p.addDoubleParameter("NormVal", "", 10, 0, 100, 10);
    p.addStringParameter("SpecDesc", "", "", "");
    p.addStringParameter("AeqSpecDesc", "", "", "");
    p.addStringParameter("RefSpecDesc", "", "", "");
    p.addStringParameter("WSpecDesc", "", "", "");
    p.addStringParameter("TargetGroup", "", "", "");
    p.addStringParameter("CheckSpecKeywords", "", "", "");
    p.addIntParameter("SpecCount", "", 1, 1, 10000, 1);
    p.addDoubleParameter("SpecMinSVDValue", "", 0, 0, 100000, 0);
    p.addBoolParameter("AddSpecs", "", false, false);
    p.addBoolParameter("NormSpecs", "", false, false);
    p.addIntParameter("NormType", "", 0, 0, 1, 0);
}

SVDSelectionModule::~SVDSelectionModule() = default;

std::vector<SAutomationPtrList> SVDSelectionModule::GetAutomationPtr()
{
    // Registers svdselection under its automation name; the form's run button starts the same
    // member.
    return {{"svdselection", static_cast<SAutomationPtrList::Function>(&SVDSelectionModule::svdselection)}};
}

bool SVDSelectionModule::svdselection()
{
    return Run(false);
}

double SVDSelectionModule::GetSpectrumNormValue(const Spectrum& spectrum)
{
    ns_param::Paramora& p = getParameters();
    // Uses the module's own AtThreshold, set by each variant's constructor.
    return svdsel::GetSpectrumNormValue(spectrum, *p.getIntParameter("NormType"), *p.getDoubleParameter("NormVal"),
                                        m_atThreshold);
}

calc::OwnRange SVDSelectionModule::OwnRangeOf(const std::string& name)
{
    ns_param::Paramora& p = getParameters();
    const bool normSpecs = *p.getBoolParameter("NormSpecs");
    if (name == "NormType")
        return normSpecs ? calc::OwnRange::None : calc::OwnRange::Unused;
    // The level of the integral only; a NormType outside 0 and 1 is refused on its own.
    if (name == "NormVal")
        return normSpecs && *p.getIntParameter("NormType") == 1 ? calc::OwnRange::None : calc::OwnRange::Unused;
    return calc::OwnRange::None;
}

namespace svdsel {

// The maximum starts at 0, so a spectrum with no positive value gives 0. NormType 0 returns that
// maximum, and any other type sums the positive values above normVal percent of it. Example: y =
// 2, 5, 10, 1 with normVal 50 gives a threshold of 5, a sum of 10 with Left and 15 with Counted.
double GetSpectrumNormValue(const Spectrum& spectrum, int normType, double normVal, AtThreshold atThreshold)
{
    double m = 0;
    const std::vector<double> y = Ys(spectrum);
    for (double v : y)
        m = std::max(m, v);
    if (normType == 0)
        return m;
    const double threshold = m * normVal / 100;
    double sum = 0;
    for (double v : y)
        if (v > 0 && (v > threshold || (atThreshold == AtThreshold::Counted && v == threshold)))
            sum += v;
    return sum;
}

namespace {

// The divisor of a spectrum's values: 1 without NormSpecs, and 1 for a divisor of 0 (an
// all-zero spectrum) or one that is not finite, which leave the spectrum unscaled.
double Factor(const Settings& s, const Spectrum& spectrum)
{
    if (!s.normSpecs)
        return 1.0;
    const double f = GetSpectrumNormValue(spectrum, s.normType, s.normVal, s.atThreshold);
    return f != 0 && std::isfinite(f) ? f : 1.0;
}

// Spectra mode: each candidate weighted by the summed weighting where the first weighting
// spectrum times the candidate is positive. Fills all with the candidates' targets.
tyMBStatus SelectInSpectraMode(const Settings& s, const SpectrumList& candidates, const SpectrumList& starts,
                               const std::vector<const Spectrum*>& weights, CMBLibEventHandler* handler,
                               CSpekContainer& all, std::vector<int>& indices, double& value, calc::PointPoll* poll)
{
    // Needs candidates that are not empty and share their x values; InputError checks this before
    // a run reaches Select.
    const int n = candidates.front()->GetPointCount();
    const auto points = static_cast<std::size_t>(n);
    std::vector<double> summed(n, 0.0);
    // summed adds up every weighting spectrum point by point, but only the first weighting decides
    // the sign test below.
    for (const Spectrum* w : weights) {
        for (int k = 0; k < n; ++k)
            summed[k] += (*w)[k].y;
        // Each step reports its number of points to the poll, which can end the loop with
        // MB_ABORTED on a user abort.
        if (calc::StepStopped(poll, points))
            return MB_ABORTED;
    }
    // Example with weights 2 and 3 at point k, a candidate value of 4 and a divisor of 2: summed
    // is 5 and 2 * 4 is positive, so t[k] = 5 * 4 / 2 = 10. With -1 as the first weight the point
    // would be 0.
    auto target = [&](const Spectrum& c) {
        const double f = Factor(s, c);
        CMBTarget t(n, 0.0);
        for (int k = 0; k < n; ++k) {
            const double ck = c[k].y;
            // Without weights a target keeps only the positive candidate values, scaled by the
            // norm divisor.
            if (weights.empty())
                t[k] = ck > 0 ? ck / f : 0.0;
            else
                t[k] = (*weights.front())[k].y * ck > 0 ? summed[k] * ck / f : 0.0;
        }
        return t;
    };
    // Start targets are made the same way but kept apart, and are passed to the selection only
    // when there are any.
    CSpekContainer start;
    for (const Spectrum* c : candidates) {
        all.AddSpek(target(*c), c->GetName());
        if (calc::StepStopped(poll, 2 * points))
            return MB_ABORTED;
    }
    for (const Spectrum* st : starts) {
        start.AddSpek(target(*st), st->GetName());
        if (calc::StepStopped(poll, 2 * points))
            return MB_ABORTED;
    }
    // The candidates' targets fill every container argument, and all[0] is the first candidate's
    // target.
    CAprioriInterpolator interpolator(all, all, all[0], CMBTarget(), all, CMBTarget(), 1, 1);
    interpolator.SetEventHandler(handler);
    // indices has specCount slots for the chosen positions; value is passed by address and read
    // back by Select afterwards.
    return interpolator.OptTargetSelection(s.specCount, start.GetSpekCount() > 0 ? &start : nullptr, false,
                                           indices.data(), nullptr, &value);
}

// Sample mode: one value per weighting spectrum, the integral of candidate times weight. A
// start spectrum counts only as the candidate of its full name, with that candidate's sample.
tyMBStatus SelectInSampleMode(const Settings& s, const SpectrumList& candidates, const SpectrumList& starts,
                              const std::vector<const Spectrum*>& weights, CMBLibEventHandler* handler,
                              CSpekContainer& all, std::vector<int>& indices, double& value, calc::PointPoll* poll)
{
    const int n = candidates.front()->GetPointCount();
    CSpekContainer samples, start;
    for (const Spectrum* c : candidates) {
        // Each candidate is divided by its own divisor, both in all and in its samples.
        const double f = Factor(s, *c);
        CMBTarget e(n, 0.0);
        for (int k = 0; k < n; ++k)
            e[k] = (*c)[k].y / f;
        CMBTarget sample(static_cast<int>(weights.size()), 0.0);
        // One sample per weighting spectrum, the sum of the positive products of candidate and
        // weight. Example: a candidate of 1, 2 and a weight of 3, -1 give products 3 and -2, so
        // the sample is 3 before the division by f.
        for (std::size_t w = 0; w < weights.size(); ++w) {
            double sum = 0;
            for (int k = 0; k < n; ++k) {
                const double product = (*c)[k].y * (*weights[w])[k].y;
                if (product > 0)
                    sum += product;
            }
            sample[static_cast<int>(w)] = sum / f;
        }
        samples.AddSpek(sample, c->GetName());
        all.AddSpek(e, c->GetName());
        // A start counts only when its full name equals a candidate's; it then takes that
        // candidate's sample, in candidate order.
        for (const Spectrum* st : starts)
            if (st->GetName() == c->GetName())
                start.AddSpek(sample, c->GetName());
        // A step weighs n points for each of the two passes over the candidate plus one pass per
        // weight.
        if (calc::StepStopped(poll, static_cast<std::size_t>(n) * (2 + weights.size())))
            return MB_ABORTED;
    }
    value = s.minValue;
    // The library chooses among the samples; all keeps the scaled spectra, whose names Select
    // reads afterwards.
    CAprioriInterpolator interpolator(samples, samples, all[0], CMBTarget(), samples, CMBTarget(), 1, 1);
    interpolator.SetEventHandler(handler);
    return interpolator.OptTargetSelection(s.specCount, start.GetSpekCount() > 0 ? &start : nullptr,
                                           indices.data(), nullptr, &value);
}

} // namespace

std::optional<Result> Select(const Settings& s, SpectrumList& candidates, const SpectrumList& starts,
                             const std::vector<const Spectrum*>& weights, CMBLibEventHandler* handler,
                             calc::PointPoll* poll)
{
    // Points are sorted in place in the caller's candidates, which is why the list is not const;
    // the poll can end this before any selection.
    if (!candidates.SpecsSorted())
        for (Spectrum* c : candidates) {
            c->SortPoints();
            if (calc::StepStopped(poll, static_cast<std::size_t>(c->GetPointCount())))
                return std::nullopt;
        }
    // The result group starts from the settings' group and is extended by mode, norm and value.
    Result result{s.group, {}};
    double value = s.minValue;
    CSpekContainer all;
    // One slot per target to choose, -1 until the library fills it.
    std::vector<int> indices(s.specCount, -1);
    // Fewer than two weightings, or AddSpecs, select among weighted spectra; otherwise each
    // candidate becomes a sample with one value per weighting.
    if (weights.size() < 2 || s.addSpecs) {
        if (SelectInSpectraMode(s, candidates, starts, weights, handler, all, indices, value, poll) != MB_OK)
            return std::nullopt;
        if (s.normSpecs)
            result.group += s.normType != 0 ? "_intnormed" : "_maxnormed";
    } else {
        if (SelectInSampleMode(s, candidates, starts, weights, handler, all, indices, value, poll) != MB_OK)
            return std::nullopt;
        result.group += "_SampleMode";
        if (s.normSpecs)
            result.group += "_normed";
    }
    // A reached value that is not finite ends the run without anything being filed.
    if (!std::isfinite(value))
        return std::nullopt;
    // Example: 3.5 formats as "_  3.5000:", and removing the blanks leaves "_3.5000:", whose ':'
    // closes the group path.
    std::string valueText = platform::Format("_%8.4f:", value);
    valueText.erase(std::remove(valueText.begin(), valueText.end(), ' '), valueText.end());
    result.group += valueText;
    all.GetSpeks(s.specCount, indices.data());
    // Names are read from position starts.size() on, so the start positions are skipped;
    // FileSelection files the starts on their own.
    for (int k = static_cast<int>(starts.size()); k < s.specCount; ++k) {
        std::string name;
        all.GetSpekName(k, name);
        result.chosen.push_back(name);
    }
    return result;
}

} // namespace svdsel

namespace {

// The weighting spectra a run works with: copies (screened for the sensor variant). Null,
// with the line logged, when the sensor variant has none or a number breaks the range rule.
// The screening files what it sets aside, so the range rule comes first there.
std::optional<std::vector<std::unique_ptr<Spectrum>>> ReadWeights(SVDSelectionModule& module, bool sensor,
                                                                  const SpectrumList& weightsIn)
{
    // The copies are owned by the Selection that the run builds.
    ModuleInterface* host = module.GetModuleInterface();
    ns_param::Paramora& p = module.getParameters();
    std::vector<std::unique_ptr<Spectrum>> copies;
    bool screen = false;
    if (sensor) {
        // The sensor variant needs weightings, because its samples integrate candidates against
        // them.
        if (weightsIn.empty()) {
            calc::LogError(host, kNoWeights);
            return std::nullopt;
        }
        calc::LogHint(host, kSensorHint);
        // SpecCount is left out here because CheckSelection checks it after lowering it to the
        // number of candidates.
        if (!module.ParametersInRangeExcept({"SpecCount"}))
            return std::nullopt;
        // Screening needs at least two weightings to measure a spread; otherwise every weighting
        // is copied.
        screen = *p.getBoolParameter("CheckSpecs") && weightsIn.size() >= 2;
    }
    if (!screen) {
        for (const Spectrum* w : weightsIn)
            copies.push_back(std::make_unique<Spectrum>(*w));
        return copies;
    }
    const int n = weightsIn.front()->GetPointCount();
    double largest = std::numeric_limits<double>::lowest();
    double smallest = std::numeric_limits<double>::max();
    // Spread over the inner points of all weightings: five points in from each end of the first
    // one's length, and within each spectrum's own length.
    for (const Spectrum* w : weightsIn)
        for (int i = 5; i <= n - 6 && i < w->GetPointCount(); ++i) {
            largest = std::max(largest, (*w)[i].y);
            smallest = std::min(smallest, (*w)[i].y);
        }
    const double d = largest - smallest;
    const std::string keywords = *p.getStringParameter("CheckSpecKeywords");
    // Only the sensor variant screens, and in the shown code Run(true) comes only from
    // SVDSensSelectionModule, which makes the downcast hold.
    auto& sensors = static_cast<SVDSensSelectionModule&>(module);
    for (const Spectrum* w : weightsIn)
        if (sensors.CheckSensorSpectrum(*w, 0.05 * d, 0.00025 * d, keywords))
            copies.push_back(std::make_unique<Spectrum>(*w));
    // Screening can leave fewer than two weightings, which Select then treats in spectra mode.
    return copies;
}

// Everything a selection run works with, read and checked.
struct Selection {
    svdsel::Settings settings;
    SpectrumList candidates, equivalents, starts;
    // Owns the weighting copies; weights points into them, so the copies must outlive every use of
    // weights.
    std::vector<std::unique_ptr<Spectrum>> weightCopies;
    std::vector<const Spectrum*> weights;
};

// The candidates, start spectra and weights against each other; the first failing line.
const char* InputError(const Selection& s)
{
    if (s.candidates.empty())
        return kNoSpectra;
    if (!s.candidates.SpecsSameXVals())
        return kDifferentX;
    const int n = s.candidates.front()->GetPointCount();
    // Only the first start and the first weighting are compared by point count against the first
    // candidate.
    if (!s.starts.empty() && s.starts.front()->GetPointCount() != n)
        return kStartX;
    if (!s.weights.empty() && s.weights.front()->GetPointCount() != n)
        return kWeightX;
    return nullptr;
}

// The checks of a run in the order of the lines of each variant (the selections and the
// count have their own lines before the range rule); they complete the group names and lower
// the count to the candidates. False, with the line logged, when one fails.
bool CheckSelection(SVDSelectionModule& module, Selection& sel, bool sensor, const std::string& specDesc,
                    const std::string& weightDesc, const std::string& aeqDesc)
{
    ModuleInterface* host = module.GetModuleInterface();
    svdsel::Settings& s = sel.settings;
    // Lowers the count to the number of candidates, with a hint: a count of 8 with 5 candidates
    // runs with 5.
    auto capCount = [&] {
        if (!sel.candidates.empty() && s.specCount > static_cast<int>(sel.candidates.size())) {
            s.specCount = static_cast<int>(sel.candidates.size());
            calc::LogHint(host, platform::Format("Hinweis: Anzahl der Spektren wurde auf %d (max) begrenzt!",
                                                 s.specCount));
        }
    };
    auto cutEquivalentGroup = [&] {
        // Keeps the equivalents' selection text up to its first ':' and adds the suffix: "Probe:A"
        // becomes "Probe_SelSortFromAlgSel:".
        if (!s.equivalentGroup.empty()) {
            const auto colon = s.equivalentGroup.find(':');
            if (colon != std::string::npos)
                s.equivalentGroup.erase(colon);
            s.equivalentGroup += "_SelSortFromAlgSel:";
        }
    };
    auto fail = [&](const char* line) {
        calc::LogError(host, line);
        return false;
    };
    if (!sensor) {
        capCount();
        // The default group is built from the shortened selection texts, with the weighting text
        // only when weightings exist.
        if (s.group.empty()) {
            s.group = "AlgebraicSel:" + Shortened(specDesc);
            if (!sel.weights.empty())
                s.group += "_" + Shortened(weightDesc);
        }
        cutEquivalentGroup();
        // With as many starts as targets nothing is left to choose: 3 starts and a count of 3 stop
        // here.
        if (static_cast<int>(sel.starts.size()) >= s.specCount)
            return fail(kNoMoreSelection);
        // The hint judges the mode from the number of weightings alone.
        calc::LogHint(host, sel.weights.size() > 1 ? kSamplesHint : kSpectraHint);
        if (const char* line = InputError(sel))
            return fail(line);
        if (!module.ParametersInRangeExcept({"SpecCount"}))
            return false;
    } else {
        if (s.group.empty())
            s.group = "AlgebraicSpecSel:" + Shortened(specDesc) + "_" + Shortened(weightDesc);
        // The equivalents may name only one group, and a ';' means more than one selection.
        if (aeqDesc.find(';') != std::string::npos)
            return fail(kOneGroup);
        cutEquivalentGroup();
        // The sensor variant lowers the count only after the group checks, so its hint follows
        // them.
        capCount();
        if (static_cast<int>(sel.starts.size()) >= s.specCount)
            return fail(kNoMoreSelection);
        if (const char* line = InputError(sel))
            return fail(line);
    }
    // The count the run takes, lowered to the candidates, still within its range.
    return module.ValueInRange("SpecCount", s.specCount);
}

// The parameters and spectra of a run, read and checked; null, with the line logged, when a
// check fails.
std::optional<Selection> ReadSelection(SVDSelectionModule& module, SpectrumTree& tree, bool sensor)
{
    ns_param::Paramora& p = module.getParameters();
    Selection sel;
    svdsel::Settings& s = sel.settings;
    const std::string specDesc = *p.getStringParameter("SpecDesc");
    const std::string aeqDesc = *p.getStringParameter("AeqSpecDesc");
    const std::string weightDesc = *p.getStringParameter("WSpecDesc");
    // The texts are kept for the default group names and for the single-group check.
    sel.candidates = Fetch(tree, specDesc);
    sel.equivalents = Fetch(tree, aeqDesc);
    const SpectrumList weightsIn = Fetch(tree, weightDesc);
    sel.starts = Fetch(tree, *p.getStringParameter("RefSpecDesc"));
    s.group = *p.getStringParameter("TargetGroup");
    // The equivalents' selection text starts as their target group, and CheckSelection cuts it
    // down.
    s.equivalentGroup = aeqDesc;
    s.normType = *p.getIntParameter("NormType");
    s.normVal = *p.getDoubleParameter("NormVal");
    // The sensor variant counts values equal to the integral threshold, as its constructor's
    // AtThreshold does.
    s.atThreshold = sensor ? svdsel::AtThreshold::Counted : svdsel::AtThreshold::Left;
    s.minValue = *p.getDoubleParameter("SpecMinSVDValue");
    s.addSpecs = *p.getBoolParameter("AddSpecs");
    s.normSpecs = *p.getBoolParameter("NormSpecs");
    s.specCount = *p.getIntParameter("SpecCount");

    // Weightings are read before the checks because InputError compares their point count; a
    // failure here has already logged its line.
    auto weightCopies = ReadWeights(module, sensor, weightsIn);
    if (!weightCopies)
        return std::nullopt;
    sel.weightCopies = std::move(*weightCopies);
    // The pointers are taken after the move, which leaves the owned spectra where they are.
    for (const auto& w : sel.weightCopies)
        sel.weights.push_back(w.get());
    if (!CheckSelection(module, sel, sensor, specDesc, weightDesc, aeqDesc))
        return std::nullopt;
    return sel;
}

// Files copies of the start spectra, the chosen candidates and their equivalents.
void FileSelection(SpectrumTree& tree, const Selection& sel, const svdsel::Result& result)
{
    const std::string& group = result.group;
    const std::string& equivalentGroup = sel.settings.equivalentGroup;
    // The starts are filed first under the result group, each with its index, as in
    // "_Startauswahl0_sel" for the first.
    for (std::size_t i = 0; i < sel.starts.size(); ++i)
        StoreCopy(tree, *sel.starts[i],
                  group + calc::ShortName(sel.starts[i]->GetName()) +
                      platform::Format("_Startauswahl%i_sel", static_cast<int>(i)),
                  sel.starts[i]->GetColor());
    std::vector<const Spectrum*> chosen;
    // Chosen names are matched to candidates by trimmed short name; the first match is taken, and
    // a name with none is skipped.
    for (const std::string& name : result.chosen) {
        const std::string wanted = TrimmedShort(name);
        const auto candidate = std::find_if(sel.candidates.begin(), sel.candidates.end(),
                                            [&](const Spectrum* c) { return TrimmedShort(c->GetName()) == wanted; });
        if (candidate == sel.candidates.end())
            continue;
        chosen.push_back(*candidate);
        // Every equivalent with the same trimmed short name is filed into the equivalents' group
        // in the candidate's colour.
        if (!equivalentGroup.empty())
            for (const Spectrum* e : sel.equivalents)
                if (TrimmedShort(e->GetName()) == wanted)
                    StoreCopy(tree, *e, equivalentGroup + TrimmedShort(e->GetName()), (*candidate)->GetColor());
        StoreCopy(tree, **candidate, group + calc::ShortName((*candidate)->GetName()), (*candidate)->GetColor());
    }
    // A chosen candidate with no equivalent of its name gets a further copy under the result
    // group's "notfound:" part.
    if (!equivalentGroup.empty())
        for (const Spectrum* candidate : chosen) {
            const std::string wanted = TrimmedShort(candidate->GetName());
            const bool matched = std::any_of(sel.equivalents.begin(), sel.equivalents.end(), [&](const Spectrum* e) {
                return TrimmedShort(e->GetName()) == wanted;
            });
            if (!matched)
                StoreCopy(tree, *candidate, group + "notfound:" + calc::ShortName(candidate->GetName()),
                          candidate->GetColor());
        }
}

} // namespace

bool SVDSelectionModule::Run(bool sensor)
{
    // A false scope ends the run before anything is read.
    RunScope scope(*this, Numbers::AfterOwnChecks);
    if (!scope)
        return false;
    SpectrumTree& tree = *scope.spectra;
    std::optional<Selection> sel = ReadSelection(*this, tree, sensor);
    if (!sel)
        return false;
    ModuleInterface* host = scope.host;
    // The handler and the poll live on this stack frame for the whole selection; the library gets
    // only a pointer to the handler.
    SVDSelEventHandler handler(host);
    SVDSelectionStreamBuf logBuffer(host); // kept beside the handler; the selection logs nothing
    // The candidates of millions of points are prepared with the abort asked as the library
    // asks it: through the handler, which logs the abort's line.
    calc::PointPoll poll([&handler] { return handler.AbortWanted(); });
    // A null result comes from an abort, a failed library status or a value that is not finite;
    // nothing is filed then.
    const std::optional<svdsel::Result> result =
        svdsel::Select(sel->settings, sel->candidates, sel->starts, sel->weights, &handler, &poll);
    if (!result)
        return false;
    FileSelection(tree, *sel, *result);
    return true;
}

SVDSensSelectionModule::SVDSensSelectionModule()
    : SVDSelectionModule("SVDSensSelectionModule", svdsel::AtThreshold::Counted)
{
    // Only the sensor module registers CheckSpecs, which is why the form exchanges it only for
    // that variant.
    getParameters().addBoolParameter("CheckSpecs", "", false, false);
}

SVDSensSelectionModule::~SVDSensSelectionModule() = default;

std::vector<SAutomationPtrList> SVDSensSelectionModule::GetAutomationPtr()
{
    return {{"svdsensselection",
             static_cast<SAutomationPtrList::Function>(&SVDSensSelectionModule::svdsensselection)}};
}

bool SVDSensSelectionModule::svdsensselection()
{
    return Run(true);
}

bool SVDSensSelectionModule::CheckSensorSpectrum(const Spectrum& spectrum, double level, double variance,
                                                 const std::string& keywords)
{
    SpectrumTree* tree = Spectra();
    // Full names are used, and the unused group ends in ':' because ScreenSpectrum joins it
    // directly.
    calc::ScreeningRule rule{level, variance, keywords, "AlgebraicSpecSel:UnusedSpecs:", true};
    // With a tree, a rejected spectrum is also filed; without one the rule is only tested. True
    // keeps the spectrum.
    return tree ? calc::ScreenSpectrum(*tree, spectrum, rule) : calc::PassesScreening(spectrum, rule);
}
