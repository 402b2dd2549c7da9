/*
 * Trains a spectral calculation rule, a matrix of coefficients, from either sensor sensitivity
 * spectra or measured sensor response objects, together with target spectra, an optional
 * illumination and an optional error weighting. createinterpolator reads the selections from the
 * parameters and checks them in a fixed order. It splits them into groups when grouped processing
 * is on and calls TrainGroup once per group. TrainGroup derives quantisation factors, builds the
 * library's sets, trains a CAprioriInterpolator while an event handler drives the host's progress
 * bar, files rule and sensor spectra under a result prefix and copies the rule into m_matrix.
 * SaveAsText and FormatRule write m_matrix as text, so saving needs a successful training first.
 */
#include "calculation/create_interpolator_module.h"

#include "calculation/interpolator_common.h"

#include "core/load_stream.h"
#include "core/module_interface.h"
#include "core/plain_text.h"
#include "platform/file_chooser.h"
#include "platform/file_contents.h"
#include "platform/prompter.h"
#include "platform/random.h"

#include <QString>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>

namespace {

// Shown only when "UseGradEstimation" is on; any answer other than Yes ends the run with
// kUserAbort.
constexpr char kQuestion[] = "Die Gradientenapproximation erfordert z.T. erhebliche längere Laufzeiten! Soll die "
                             "Optimierung dennoch durchgeführt werden?";
constexpr char kUserAbort[] = "Hinweis:  Abbruch durch Nutzer. Bitte ändern Sie die Parametrierung.";
// The error texts below are returned by the check helpers and logged by createinterpolator; each
// check returns the first text that applies, or nullptr.
constexpr char kGroupsNeeded[] = "Fehler:  Zur gruppenweisen Verarbeitung bitte Spektrengruppen ';' eingeben.";
constexpr char kNoSingleSpectra[] = "Fehler:  Bitte für die gruppenweise Verarbeitung keine Einzelspektren eingeben.";
constexpr char kTooDeep[] = "Fehler:  Eingabe der spektralen Sensorempfindlichkeiten ist für die gruppenweise "
                            "Verarbeitung zu tief verschachtelt.";
constexpr char kDataGroupsNeeded[] = "Fehler:  Zur gruppenweisen Verarbeitung bitte Datengruppen ';' eingeben.";
constexpr char kResponseGroupsOnly[] =
    "Fehler:  Bitte für die gruppenweise Verarbeitung nur Sensorantwortengruppen eingeben.";
constexpr char kResponsesNotSpectral[] = "Fehler:  Sensorantworten nicht durch spektrale Daten beschreiben!";
constexpr char kSensNotClipboard[] = "Fehler:  Spektrale Sensorbeschreibung ist nicht durch Clipboard-Daten möglich!";
constexpr char kNoSensor[] = "Fehler:  Keine Sensorempfindlichkeiten oder Sensorantworten ausgewählt!";
constexpr char kResponseCount[] = "Fehler:  Zahl der Sensorantworten sollte der Zahl der Spektren entsprechen!";
constexpr char kEitherOr[] =
    "Fehler:  Sensorverhalten entweder durch Sensorempfindlichkeiten oder Sensorantworten beschreiben!";
constexpr char kIlluTargets[] = "Fehler:  Targets und spektrale Gewichtung passen nicht zueinander!";
constexpr char kIlluGroup[] = "Fehler:  Die spektrale Gewichtung kann keine Spektrengruppe sein!";
constexpr char kNoTargets[] = "Fehler: Keine Targets ausgewählt!";
constexpr char kWeightGroup[] = "Fehler: Spektrale Gewichtung kann keine Gruppe sein!";
constexpr char kSensNotEqui[] = "Fehler: Sensorempfindlichkeiten X-Werte sind nicht äquidistant!";
constexpr char kTargetsNotEqui[] = "Fehler: Targets X-Werte sind nicht äquidistant!";
constexpr char kRunning[] = "Hinweis: Optimierungsvorgang läuft...";
constexpr char kDone[] = "Hinweis: Optimierungsvorgang beendet!";
// Starts every line built by StatusLine, followed by optional parameter values and the library's
// status text.
constexpr char kStatusPrefix[] = "Fehler: Verrechnungsvorschrift:";

// Copies the y values into a vector sized to the point count before the raw-pointer fill, so the
// buffer matches what the spectrum holds.
std::vector<double> Ys(const Spectrum& s)
{
    std::vector<double> y(static_cast<std::size_t>(s.GetPointCount()));
    s.getYPointsAsArray(y.data());
    return y;
}

// The axis of equidistant spectra: first x, step, last x of count points.
CSpekContainer::SpekInfo Axis(const Spectrum& s)
{
    // The step comes from the first two points only, which is enough for spectra that passed the
    // equidistance check. Example: 61 points from 400 in steps of 5 give {400, 5, 700}. With a
    // single point the step is 1 and the last x equals the first. At least one point is required.
    const int n = s.GetPointCount();
    const double step = n > 1 ? s[1].x - s[0].x : 1.0;
    return {s[0].x, step, s[0].x + (n - 1) * step};
}

// Whether a tree node is a group of objects only (no subgroups).
template <class Node>
bool FlatGroup(const Node* node)
{
    // A child without data is a subgroup, so any such child makes the group deep. A group with no
    // children counts as flat.
    for (const auto* child : node->GetChildren())
        if (!child->GetData())
            return false;
    return true;
}

} // namespace

// Collects characters until a newline or EOF, then logs the gathered line with a "QSpec: " prefix
// and starts a new one. Without a host the line is dropped. Every other character is appended and
// echoed back as the result.
CreateInterpolatorStreamBuf::int_type CreateInterpolatorStreamBuf::overflow(int_type ch)
{
    if (ch == traits_type::eof() || ch == '\n') {
        if (host)
            host->AddLogMessage("QSpec: %s", m_line.c_str());
        m_line.clear();
    } else {
        m_line.push_back(static_cast<char>(ch));
    }
    return ch;
}

CreateInterpolatorEventHandler::~CreateInterpolatorEventHandler() = default;

// Event 0 starts the training, 1 reports one iteration and 2 ends it. The abort request is checked
// first on every event, so an abort is noticed at the library's next callback.
void CreateInterpolatorEventHandler::OnEvent(int event)
{
    if (!m_host)
        return;
    if (m_host->UserWantsAbort()) {
        // Marks the training as aborted and fills the bar; the other events are not handled once
        // the user has asked to stop.
        SetAbort(true);
        m_host->SetProgressBarPercentage(100);
        m_host->SetStatusText("Bitte Warten! Berechnung wird abgebrochen.");
        return;
    }
    const unsigned n = GetCount();
    switch (event) {
    case 0:
        m_host->SetProgressBarPercentage(0);
        m_host->SetStatusText(platform::Format("Trainiere Verrechnungsvorschrift in %u Iterationen", n));
        break;
    case 1:
        // The iteration share is out of n + 1, so the bar stays below 100 until event 2. Example:
        // n = 10, index 0 gives floor(1/11·100) = 9 and index 9 gives 90.
        m_host->SetProgressBarPercentage(
            std::floor((GetIndex() + 1.0) / (static_cast<double>(n) + 1.0) * 100.0));
        m_host->SetStatusText(
            platform::Format("Trainiere Verrechnungsvorschrift (Iteration %u von %u)", GetIndex() + 1, n));
        break;
    case 2:
        m_host->SetProgressBarPercentage(100);
        m_host->SetStatusText("Erstellung Verrechnungsvorschrift beendet!");
        break;
    default:
        break;
    }
}

// One training's sensor description: the sensitivities or the response objects, and the name
// of its group in grouped processing (empty otherwise).
struct CreateInterpolatorModule::Group {
    SpectrumList sensitivities;
    std::vector<ClipboardObject*> responses;
    std::string name;
    // The sensor configuration text that AutoSave passes to the saved file: the group's short name
    // in grouped mode, otherwise the selection text that chose the sensor description.
    std::string config;
};

// m_seedSource seeds the random numbers of each run in createinterpolator; the seed comes from
// platform::ClockSeed.
CreateInterpolatorModule::CreateInterpolatorModule()
    : calc::CalcModule("CreateInterpolatorModule"), m_seedSource(platform::ClockSeed)
{
    ns_param::Paramora& p = getParameters();
    for (const char* name : {"SpecDescSamples", "SpecDescAsystem", "SpecDescIllu", "SpecDescTargets", "OutFolder",
                             "TargetGroup"})
        p.addStringParameter(name, "", "", "");
    // Iterations run from 1 to 50. ReadTrainSettings also raises anything below 1 to 1.
    p.addIntParameter("IterCount", "", 1, 1, 50, 1);
    p.addDoubleParameter("RegTV", "", 0, 0, 10000, 0);
    p.addDoubleParameter("RegWiener1", "", 0, 0, 1, 0);
    p.addDoubleParameter("RegWiener2", "", 0, 0, 1, 0);
    p.addDoubleParameter("RegI2min", "", 0, 0, 10000, 0);
    p.addDoubleParameter("RegI2max", "", 0, 0, 10000000, 0);
    p.addDoubleParameter("RegPositivity", "", 0, 0, 10000, 0);
    p.addDoubleParameter("RegGauss", "", 0, 0, 1, 0);
    p.addDoubleParameter("MSEStop", "", 0, 0, 10000, 0);
    p.addStringParameter("SpecMSEWeightTarget", "", "", "");
    // Every bit depth the training quantises to, as the form takes it.
    p.addIntParameter("ADMode", "Wertequantisierung simulieren", 0, 0, kMaxAdBits, 0);
    p.addBoolParameter("QuantChan", "kanalweise Quantisierung simulieren", false, false);
    p.addBoolParameter("EvoOpt", "evolutionäre Optimierung", false, false);
    p.addBoolParameter("InterpolPP", "Nachbearbeitung der Verrechnung", false, false);
    p.addBoolParameter("AutoSave", "Automatisch speichern nach Berechnung", false, false);
    p.addDoubleParameter("SimChannelNoise", "", 0, 0, 100, 0);
    p.addBoolParameter("GroupedProcessing", "Gruppen sequentiell prozessieren", false, false);
    p.addBoolParameter("NormedProcessing", "Normalisiert prozessieren", false, false);
    p.addBoolParameter("UseGradEstimation", "Gradientenschätzung verwenden", false, false);
    p.addBoolParameter("ProcOk", "Testvariable", false, false);
    p.addBoolParameter("RandomSign", "Durchlauf zufällig markieren", true, true);
    // Starts with an empty matrix, so SaveAsText refuses to save until a training has filed one.
    m_matrix.CleanUp();
}

CreateInterpolatorModule::~CreateInterpolatorModule() = default;

std::vector<SAutomationPtrList> CreateInterpolatorModule::GetAutomationPtr()
{
    // Makes createinterpolator callable by the automation name "createinterpolator".
    return {{"createinterpolator",
             static_cast<SAutomationPtrList::Function>(&CreateInterpolatorModule::createinterpolator)}};
}

calc::OwnRange CreateInterpolatorModule::OwnRangeOf(const std::string& name)
{
    using calc::OwnRange;
    // Built once on first use. Parameters missing from this table fall back to OwnRange::None.
    static const std::map<std::string, OwnRange, std::less<>> own = {
        {"IterCount", OwnRange::RaisedBelow},  {"RegTV", OwnRange::AsItStands},
        {"RegI2max", OwnRange::Absolute},      {"RegPositivity", OwnRange::AsItStands},
        {"RegGauss", OwnRange::Absolute},      {"RegWiener1", OwnRange::AsItStands},
        {"RegWiener2", OwnRange::AsItStands},  {"MSEStop", OwnRange::AsItStands},
        {"SimChannelNoise", OwnRange::AsItStands}, {"RegI2min", OwnRange::Unused}};
    const auto it = own.find(name);
    return it == own.end() ? OwnRange::None : it->second;
}

double CreateInterpolatorModule::TaperFactor(int j, int n)
{
    // Ramps the first and last m + 1 points linearly, with m = n/20 but at least 1. Example n =
    // 100: m = 5, so j = 0 gives 1/6, j = 5 to 94 give 1 and j = 99 gives 1/6. With n = 10: m = 1,
    // so j = 0 and j = 9 give 0.5.
    const int m = std::max(1, n / 20);
    if (j <= m)
        return (j + 1.0) / (m + 1.0);
    if (j >= n - m - 1)
        return (n - j) / (m + 1.0);
    return 1.0;
}

// The selections of a run: the sensor description (sensitivities or response objects, with
// the texts they were chosen by), the illumination, the targets and the error weight.
struct CreateInterpolatorModule::Selections {
    std::string sensText, responseText;
    SpectrumList sens, illu, targets, weight;
    std::vector<ClipboardObject*> responses;
};

CreateInterpolatorModule::Selections CreateInterpolatorModule::ReadSelections(SpectrumTree& tree,
                                                                              ClipboardTree& clipboard,
                                                                              ns_param::Paramora& p)
{
    // Response objects are kept only where calc::ClpValues yields values. A response text that
    // names only other objects therefore leaves responses empty, which SelectionError reports as
    // kResponsesNotSpectral.
    Selections in;
    in.sensText = *p.getStringParameter("SpecDescAsystem");
    in.responseText = *p.getStringParameter("SpecDescSamples");
    in.sens = tree.GetInserters(in.sensText, false);
    in.illu = tree.GetInserters(*p.getStringParameter("SpecDescIllu"), false);
    in.targets = tree.GetInserters(*p.getStringParameter("SpecDescTargets"), false);
    in.weight = tree.GetInserters(*p.getStringParameter("SpecMSEWeightTarget"), false);
    for (ClipboardObject* o : clipboard.GetInserters(in.responseText, false))
        if (calc::ClpValues(*o))
            in.responses.push_back(o);
    return in;
}

// One group per ";"-entry of the sensitivities' text; each entry must name a group of spectra
// without subgroups.
const char* CreateInterpolatorModule::SensitivityGroups(SpectrumTree& tree, const std::string& text,
                                                        std::vector<Group>& groups)
{
    // Without a ';' the text is not taken as a list of groups, even if it names a single group.
    if (text.find(';') == std::string::npos)
        return kGroupsNeeded;
    for (const std::string& entry : calc::SplitSelection(text)) {
        auto* node = tree.GetNodeByName(entry, false, false);
        // Names not found in the tree are skipped. If every entry is unknown, no group is made and
        // the run trains nothing.
        if (!node)
            continue;
        // An entry that holds data is a single spectrum, not a group.
        if (node->GetData())
            return kNoSingleSpectra;
        if (!FlatGroup(node))
            return kTooDeep;
        Group g;
        g.sensitivities = tree.GetInserters(entry, false);
        g.name = calc::ShortName(entry);
        g.config = g.name;
        groups.push_back(std::move(g));
    }
    return nullptr;
}

// One group per ";"-entry of the responses' text; each entry must name a group of response
// objects without subgroups.
const char* CreateInterpolatorModule::ResponseGroups(ClipboardTree& clipboard, const std::string& text,
                                                     std::vector<Group>& groups)
{
    if (text.find(';') == std::string::npos)
        return kDataGroupsNeeded;
    for (const std::string& entry : calc::SplitSelection(text)) {
        auto* node = clipboard.GetNodeByName(entry, false, false);
        if (!node)
            continue;
        // Rejects single objects and nested groups with the same message. Objects without values
        // are dropped from the group just as in ReadSelections.
        if (node->GetData() || !FlatGroup(node))
            return kResponseGroupsOnly;
        Group g;
        for (ClipboardObject* o : clipboard.GetInserters(entry, false))
            if (calc::ClpValues(*o))
                g.responses.push_back(o);
        g.name = calc::ShortName(entry);
        g.config = g.name;
        groups.push_back(std::move(g));
    }
    return nullptr;
}

const char* CreateInterpolatorModule::MakeGroups(SpectrumTree& tree, ClipboardTree& clipboard, const Selections& in,
                                                 bool grouped, std::vector<Group>& groups)
{
    // Sensitivities take precedence. Responses are grouped only when no sensitivities were
    // selected.
    if (grouped && !in.sens.empty())
        return SensitivityGroups(tree, in.sensText, groups);
    if (grouped && !in.responses.empty() && in.sens.empty())
        return ResponseGroups(clipboard, in.responseText, groups);
    // Ungrouped runs, and grouped runs with neither sensitivities nor responses, get one group
    // holding the whole selection. SelectionError then reports kNoSensor in the second case.
    Group g;
    g.sensitivities = in.sens;
    g.responses = in.responses;
    // Uses the text that actually chose the sensor description, so the saved file names the
    // configuration used.
    g.config = in.sens.empty() ? in.responseText : in.sensText;
    groups.push_back(std::move(g));
    return nullptr;
}

const char* CreateInterpolatorModule::SelectionError(const Selections& in, bool grouped)
{
    // The checks run in this order and the first match wins. A non-empty text that selected
    // nothing is reported before the general "no sensor" error.
    if (!trim(in.responseText, calc::kBlanks).empty() && in.responses.empty())
        return kResponsesNotSpectral;
    if (!trim(in.sensText, calc::kBlanks).empty() && in.sens.empty())
        return kSensNotClipboard;
    if (in.sens.empty() && in.responses.empty())
        return kNoSensor;
    // Each response describes one target, so the counts must agree. In grouped mode each group
    // carries its own responses, so the check is skipped there.
    if (in.sens.empty() && !grouped && in.responses.size() != in.targets.size())
        return kResponseCount;
    if (!in.sens.empty() && !in.responses.empty())
        return kEitherOr;
    // Only the first target's point count is compared with the illumination.
    if (!in.illu.empty() && !in.targets.empty() && in.illu[0]->GetPointCount() != in.targets[0]->GetPointCount())
        return kIlluTargets;
    // The illumination must be a single spectrum; selecting two or more is treated as selecting a
    // group.
    if (in.illu.size() >= 2)
        return kIlluGroup;
    return nullptr;
}

const char* CreateInterpolatorModule::TargetError(const Selections& in)
{
    if (in.targets.empty())
        return kNoTargets;
    if (in.weight.size() >= 2)
        return kWeightGroup;
    return nullptr;
}

const char* CreateInterpolatorModule::GridError(const Selections& in)
{
    // The sensitivities are checked only when present, since response objects have no x axis. The
    // targets are always checked.
    if (!in.sens.empty() && !in.sens.SpecsSameEquiDistant(nullptr, nullptr, nullptr))
        return kSensNotEqui;
    if (!in.targets.SpecsSameEquiDistant(nullptr, nullptr, nullptr))
        return kTargetsNotEqui;
    return nullptr;
}

namespace {

// The result group of a run: "TargetGroup", else "sCALIB", marked with the run's random
// number unless "RandomSign" is off.
std::string ResultPrefix(ns_param::Paramora& p, int runMark)
{
    // An explicit "TargetGroup" is used as it stands, without the run mark. Example: with no
    // target group and RandomSign on, runMark 123 gives "sCALIB_123".
    std::string prefix = *p.getStringParameter("TargetGroup");
    if (prefix.empty()) {
        prefix = "sCALIB";
        if (*p.getBoolParameter("RandomSign"))
            prefix += platform::Format("_%i", runMark);
    }
    return prefix;
}

} // namespace

bool CreateInterpolatorModule::createinterpolator()
{
    // The question and the lines of the selections come in their own order, each before the
    // numbers read after it.
    RunScope run(*this, Numbers::AfterOwnChecks, kSpectra | kClipboard);
    // RunScope has already logged or refused when it converts to false.
    if (!run)
        return false;
    ModuleInterface* host = run.host;
    ns_param::Paramora& p = run.p;
    // Read before the prompt, so the question is asked only after the trees were reached.
    const Selections in = ReadSelections(*run.spectra, *run.clipboard, p);

    if (*p.getBoolParameter("UseGradEstimation")) {
        const platform::PromptAnswer answer =
            platform::GetPrompter().Prompt(nullptr, "Frage", QString::fromUtf8(kQuestion),
                                           platform::PromptIcon::Question, platform::PromptButtons::YesNo);
        if (answer != platform::PromptAnswer::Yes) {
            calc::LogHint(host, kUserAbort);
            return false;
        }
    }

    std::vector<Group> groups;
    const bool grouped = *p.getBoolParameter("GroupedProcessing");
    // Grouping errors are reported before the plain selection checks.
    if (const char* error = MakeGroups(*run.spectra, *run.clipboard, in, grouped, groups)) {
        calc::LogError(host, error);
        return false;
    }
    // The count of iterations and the weights, then the sensors, then the noise and the
    // quantisation, then the targets.
    if (!ParametersInRangeExcept({"SimChannelNoise", "ADMode"}))
        return false;
    if (const char* error = SelectionError(in, grouped)) {
        calc::LogError(host, error);
        return false;
    }
    if (!ParametersInRange({"SimChannelNoise", "ADMode"}))
        return false;
    if (const char* error = TargetError(in)) {
        calc::LogError(host, error);
        return false;
    }
    // Sorting comes before GridError, which checks the equidistance of the sorted lists.
    for (const SpectrumList* list : {&in.sens, &in.targets, &in.illu, &in.weight})
        calc::SortIfNeeded(*list);
    if (const char* error = GridError(in)) {
        calc::LogError(host, error);
        return false;
    }

    // The generator is seeded once per run. runMark is the first value drawn, and later draws give
    // the colours of response-based rule spectra.
    platform::SRand(m_seedSource());
    const int runMark = platform::Rand();
    const std::string prefix = ResultPrefix(p, runMark);
    bool ok = true;
    for (const Group& g : groups) {
        // Each group gets its own result group named after it. Example: prefix "sCALIB_123" and
        // group "A" give "sCALIB_123_A".
        std::string groupPrefix = grouped ? prefix + "_" + g.name : prefix;
        calc::CleanGroupPath(groupPrefix);
        // A failing group does not stop the others; it only makes the overall result false.
        if (!TrainGroup(g, groupPrefix, runMark))
            ok = false;
        // An abort ends the run at once, skipping the remaining groups.
        if (host->UserWantsAbort())
            return false;
    }
    return ok;
}

namespace {

// The numbers of a training.
struct TrainSettings {
    int iterations = 1, adBits = 0;
    bool quantChan = false, normed = false, taper = false, autoSave = false;
    double channelNoise = 0, mseStop = 0;
    // Index 0 is TV, 1 I2max, 2 positivity, 3 the evolutionary flag as 1 or 0, 4 Gauss, 5 and 6
    // the two Wiener weights. StatusLine reads indices 1, 5 and 6 by these positions.
    double reg[7] = {}; // in the order the library takes them
};

TrainSettings ReadTrainSettings(ns_param::Paramora& p)
{
    TrainSettings s;
    // Anything below 1 becomes a single iteration.
    s.iterations = std::max(1, *p.getIntParameter("IterCount"));
    s.adBits = *p.getIntParameter("ADMode");
    s.quantChan = *p.getBoolParameter("QuantChan");
    s.normed = *p.getBoolParameter("NormedProcessing");
    s.taper = *p.getBoolParameter("InterpolPP");
    s.autoSave = *p.getBoolParameter("AutoSave");
    // Noise and most weights are taken as magnitudes, so a negative entry acts like its positive
    // value. The Wiener weights keep their sign.
    s.channelNoise = std::fabs(*p.getDoubleParameter("SimChannelNoise"));
    s.mseStop = *p.getDoubleParameter("MSEStop");
    const double reg[7] = {std::fabs(*p.getDoubleParameter("RegTV")),
                           std::fabs(*p.getDoubleParameter("RegI2max")),
                           std::fabs(*p.getDoubleParameter("RegPositivity")),
                           *p.getBoolParameter("EvoOpt") ? 1.0 : 0.0,
                           std::fabs(*p.getDoubleParameter("RegGauss")),
                           *p.getDoubleParameter("RegWiener1"),
                           *p.getDoubleParameter("RegWiener2")};
    std::copy(std::begin(reg), std::end(reg), std::begin(s.reg));
    return s;
}

// The largest response each channel can give: the sum of its sensitivity, or the largest of
// its given responses.
std::vector<double> LargestResponses(const SpectrumList& sensitivities, const std::vector<ClipboardObject*>& responses)
{
    // The channel count is the number of sensitivities, or the number of values of the first
    // response object. Example: a sensitivity with y values 0.1, 0.5, 0.4 gives 1.0.
    const bool bySens = !sensitivities.empty();
    const std::size_t channels = bySens ? sensitivities.size() : calc::ClpValues(*responses.front())->size();
    std::vector<double> largest(channels, 0.0);
    for (std::size_t c = 0; c < channels; ++c) {
        if (bySens) {
            for (double y : Ys(*sensitivities[c]))
                largest[c] += y;
        } else {
            // A channel that no response object reaches stays at -HUGE_VAL, which
            // QuantisationFactors then leaves unquantised.
            double m = -HUGE_VAL;
            for (ClipboardObject* o : responses) {
                const auto values = calc::ClpValues(*o);
                if (values->size() > c)
                    m = std::max(m, (*values)[c]);
            }
            largest[c] = m;
        }
    }
    return largest;
}

// Quantisation factors: full scale over the largest response, per channel or one for all.
// A channel without a positive largest response gets 0 (not quantised) and its number (0 for
// the one factor of all) goes to unquantised.
std::vector<double> QuantisationFactors(std::vector<double> largest, int adBits, bool quantChan,
                                        std::vector<int>& unquantised)
{
    if (largest.empty())
        return {}; // responses without values: nothing to quantise, the training refuses them
    // Without per-channel quantisation, one factor is taken from the largest value of all
    // channels.
    if (!quantChan)
        largest.assign(1, *std::max_element(largest.begin(), largest.end()));
    // Full scale of adBits bits. Example: 12 bits give 4095, and a largest response of 2.0 gives
    // the factor 2047.5.
    const double full = std::ldexp(1.0, adBits) - 1;
    std::vector<double> factors;
    for (std::size_t c = 0; c < largest.size(); ++c) {
        const double f = full / largest[c];
        // Zero, negative, -HUGE_VAL and non-finite results all end up here. The factor is 0 and
        // the channel is reported with a 1-based number.
        if (!(largest[c] > 0) || !std::isfinite(f)) {
            unquantised.push_back(quantChan ? static_cast<int>(c) + 1 : 0);
            factors.push_back(0.0);
        } else {
            factors.push_back(f);
        }
    }
    return factors;
}

// The library's inputs.
struct TrainingSets {
    CSpekContainer targets, sensors, prior;
    CMBTarget illumination, errorWeight;
};

// The training sets of the sensitivities (with the "Mean" channel when normed) or of the
// given responses; a status other than MB_OK when they do not fit.
tyMBStatus BuildSets(const SpectrumList& sensitivities, const std::vector<ClipboardObject*>& responses,
                     const SpectrumList& illu, const SpectrumList& targets, const SpectrumList& weight, bool normed,
                     TrainingSets& sets)
{
    // The target axis comes from the first target, since all targets passed the same equidistance
    // check.
    const CSpekContainer::SpekInfo targetAxis = Axis(*targets[0]);
    sets.targets.SetSpekInfo(&targetAxis);
    for (Spectrum* t : targets)
        sets.targets.AddSpek(CMBTarget(Ys(*t)), t->GetName());
    sets.illumination = illu.empty() ? CMBTarget() : CMBTarget(Ys(*illu[0]));
    sets.errorWeight = weight.empty() ? CMBTarget() : CMBTarget(Ys(*weight[0]));
    if (sensitivities.empty()) {
        for (ClipboardObject* o : responses)
            if (!sets.sensors.AddSpek(CMBTarget(*calc::ClpValues(*o)), o->GetName()))
                return MB_TARGET_MISMATCH;
        return MB_OK;
    }
    const CSpekContainer::SpekInfo sensAxis = Axis(*sensitivities[0]);
    sets.sensors.SetSpekInfo(&sensAxis);
    for (Spectrum* s : sensitivities)
        if (!sets.sensors.AddSpek(CMBTarget(Ys(*s)), s->GetName()))
            return MB_TARGET_POINTS;
    if (!illu.empty()) {
        const Spectrum& l = *illu[0];
        const Spectrum& s = *sensitivities[0];
        // The illumination must start and end at the same x as the first sensitivity, or the set
        // is rejected with MB_ILLU_RANGE.
        if (l.GetPointCount() > 0 && s.GetPointCount() > 0
            && (l[0].x != s[0].x || l[l.GetPointCount() - 1].x != s[s.GetPointCount() - 1].x))
            return MB_ILLU_RANGE;
    }
    if (normed) {
        const int d = sets.sensors.GetSpekDim();
        // Appended after all sensitivities and built from the dimension d and 1/d. Its position
        // past the last sensitivity is why RuleNameAndColour names the extra rule kNormName and
        // FileSensors does not file it.
        sets.sensors.AddSpek(CMBTarget(d, 1.0 / d), "Mean");
    }
    return MB_OK;
}

std::unique_ptr<CAprioriInterpolator> MakeInterpolator(const TrainingSets& sets, bool bySens, bool normed)
{
    // The two constructors take their arguments in different orders. The sensitivity form also
    // takes an empty CMBTarget.
    if (bySens)
        return std::make_unique<CAprioriInterpolator>(sets.sensors, sets.targets, sets.illumination,
                                                      sets.errorWeight, sets.prior, CMBTarget(), 1, 0);
    auto ip = std::make_unique<CAprioriInterpolator>(sets.sensors, sets.targets, sets.prior, sets.illumination,
                                                     sets.errorWeight, 1, 0);
    // For responses, the normed mode is passed to the interpolator instead of adding a "Mean"
    // channel to the set.
    ip->SetNormedResponses(normed);
    return ip;
}

// Trains the rule with the host's progress, status and abort; the running and done hints
// frame the training itself.
tyMBStatus RunTraining(CAprioriInterpolator& ip, const TrainSettings& s, const std::vector<double>& factors,
                       Module* module, ModuleInterface* host)
{
    // The handler and buffer live on this frame only, so the event handler is cleared from the
    // interpolator before returning.
    CreateInterpolatorEventHandler handler(host);
    ip.SetEventHandler(&handler);
    CreateInterpolatorStreamBuf buffer;
    buffer.module = module;
    buffer.host = host;
    // With no factors (adBits 0) a null pointer and count 0 are passed, together with the bits and
    // noise.
    tyMBStatus status = ip.SetRealSensorParams(factors.empty() ? nullptr : factors.data(),
                                               static_cast<int>(factors.size()), s.adBits, s.channelNoise);
    if (status != MB_OK) {
        // Any rejection of the sensor parameters is reported as MB_BAD_ARGUMENT, not as the
        // library's own status.
        status = MB_BAD_ARGUMENT;
    } else {
        calc::LogHint(host, kRunning);
        status = ip.CalcInterpolSystem(s.iterations, s.reg, 0, 0xFFFFFFFF, true, false, s.mseStop, nullptr, false);
        if (status == MB_OK)
            calc::LogHint(host, kDone);
    }
    // Without this reset the interpolator would keep a pointer to the handler after this frame
    // ends.
    ip.SetEventHandler(nullptr);
    return status;
}

} // namespace

namespace {

// The name and colour of rule spectrum r of rules: those of its sensitivity, or "qSPEC_<r+1>"
// in a random light colour for given responses; the normalisation spectrum is NORMCALIB.
std::pair<std::string, COLORREF> RuleNameAndColour(const SpectrumList& sensitivities, int r, int rules, bool normed)
{
    std::string name;
    COLORREF colour = 0;
    if (!sensitivities.empty()) {
        // Rule indices past the sensitivities belong to the appended "Mean" channel.
        if (r < static_cast<int>(sensitivities.size())) {
            name = calc::ShortName(sensitivities[static_cast<std::size_t>(r)]->GetName());
            colour = sensitivities[static_cast<std::size_t>(r)]->GetColor();
        } else {
            name = calc::kNormName;
        }
    } else {
        // The last rule is the normalisation one only in normed mode. Example: r = 0 gives
        // "qSPEC_1".
        name = normed && r == rules - 1 ? std::string(calc::kNormName) : platform::Format("qSPEC_%d", r + 1);
        for (int byte = 0; byte < 3; ++byte) {
            // Each of the three bytes is scaled into a light range. If Rand gives 0 to 32767, a
            // byte runs from 64 up to 255.
            const auto value = static_cast<COLORREF>(platform::Rand() * (1.0 / 32768.0) * 191 + 64 + 0.5);
            colour |= value << (8 * byte);
        }
    }
    return {name, colour};
}

// Files the rule spectra under prefix:qSPECs on the grid's x values, tapered at the ends when
// asked.
void FileRules(SpectrumTree& tree, const SpectrumList& sensitivities, const std::string& prefix,
               const CSpekContainer& system, const Spectrum& grid, bool normed, bool taper)
{
    // One spectrum per rule, with as many points as the rule has coefficients.
    const int rules = system.GetSpekCount();
    const int points = system.GetSpekDim();
    for (int r = 0; r < rules; ++r) {
        const auto [name, colour] = RuleNameAndColour(sensitivities, r, rules, normed);
        auto spectrum = std::make_unique<Spectrum>();
        std::string full = prefix + ":qSPECs:" + name;
        calc::CleanGroupPath(full);
        spectrum->SetName(full);
        spectrum->SetColor(colour);
        // x values come from the grid, which is the first sensitivity, or the first target for
        // responses. Points stop at the shorter of the rule and the grid.
        for (int j = 0; j < points && j < grid.GetPointCount(); ++j)
            spectrum->AddPoint(calc::ClampedPoint(
                grid[j].x, system[r][j] * (taper ? CreateInterpolatorModule::TaperFactor(j, points) : 1.0)));
        calc::ReplaceSpectrum(tree, std::move(spectrum));
    }
}

// Files the sensor description under prefix:qSens: the sensitivities as the training used
// them, or copies of the response objects.
void FileSensors(SpectrumTree& tree, ClipboardTree& clipboard, const SpectrumList& sensitivities,
                 const std::vector<ClipboardObject*>& responses, const std::string& prefix,
                 const CSpekContainer& sensorSet)
{
    // Files the sensor values the training actually used from the sensor set. The "Mean" channel
    // is never filed, because the loop covers only the given sensitivities.
    for (std::size_t c = 0; c < sensitivities.size(); ++c) {
        const Spectrum& s = *sensitivities[c];
        auto spectrum = std::make_unique<Spectrum>();
        std::string full = prefix + ":qSens:" + calc::ShortName(s.GetName());
        calc::CleanGroupPath(full);
        spectrum->SetName(full);
        spectrum->SetColor(s.GetColor());
        const CMBTarget& used = sensorSet[static_cast<int>(c)];
        for (int j = 0; j < s.GetPointCount() && j < used.GetDim(); ++j)
            spectrum->AddPoint(calc::ClampedPoint(s[j].x, used[j]));
        calc::ReplaceSpectrum(tree, std::move(spectrum));
    }
    // Sensitivities and responses exclude each other here, so response copies are made only when
    // no sensitivities exist.
    if (!sensitivities.empty())
        return;
    for (ClipboardObject* o : responses) {
        auto copy = std::make_unique<ClipboardObject>();
        // The copy takes all parameters of the original and then gets its name under the result
        // group.
        copy->GetParameters() = o->GetParameters();
        std::string full = prefix + ":qSens:" + calc::ShortName(o->GetName());
        calc::CleanGroupPath(full);
        copy->SetName(full);
        calc::ReplaceClipboardObject(clipboard, std::move(copy));
    }
}

// The line of a training that failed: its status text, behind the parameters that gave it
// where a number cannot be taken (its square beyond the doubles, a variance below 0).
std::string StatusLine(tyMBStatus status, const TrainSettings& s)
{
    std::string numbers;
    switch (status) {
    case MB_CHANNEL_NOISE_RANGE:
        numbers = platform::Format(" Parameter 'SimChannelNoise' = %g:", s.channelNoise);
        break;
    case MB_WIENER_RANGE:
        // Example: 0.5 and 0.2 give "… Parameter 'RegWiener1' = 0.5, 'RegWiener2' = 0.2:" before
        // the status text.
        numbers = platform::Format(" Parameter 'RegWiener1' = %g, 'RegWiener2' = %g:", s.reg[5], s.reg[6]);
        break;
    case MB_NEGATIVE_VARIANCE:
        numbers = platform::Format(" Parameter 'RegWiener1' = %g, 'RegWiener2' = %g, 'RegI2max' = %g:", s.reg[5],
                                   s.reg[6], s.reg[1]);
        break;
    default:
        break;
    }
    return kStatusPrefix + numbers + MBStatusText(status);
}

} // namespace

// The run mark argument is ignored. Illumination, targets and weight are read again from the
// parameters for each group.
bool CreateInterpolatorModule::TrainGroup(const Group& g, const std::string& prefix, int)
{
    ModuleInterface* host = GetModuleInterface();
    SpectrumTree& tree = *Spectra();
    ns_param::Paramora& p = getParameters();
    SpectrumList illu, targets, weight;
    illu = tree.GetInserters(*p.getStringParameter("SpecDescIllu"), false);
    targets = tree.GetInserters(*p.getStringParameter("SpecDescTargets"), false);
    weight = tree.GetInserters(*p.getStringParameter("SpecMSEWeightTarget"), false);
    const TrainSettings s = ReadTrainSettings(p);
    const bool bySens = !g.sensitivities.empty();
    auto fail = [&](tyMBStatus status) {
        calc::LogError(host, StatusLine(status, s));
        return false;
    };
    // Reached by a response group whose objects all lacked values.
    if (!bySens && g.responses.empty())
        return fail(MB_EMPTY_INPUT);
    // Range check of the bit depth before it is used as the exponent of the full scale.
    if (s.adBits < 0 || s.adBits > kMaxAdBits) {
        calc::LogError(host, calc::kParameterError);
        return false;
    }
    std::vector<double> factors;
    // A depth of 0 means no quantisation, so no factors are computed and none are passed on.
    if (s.adBits != 0) {
        std::vector<int> unquantised;
        factors = QuantisationFactors(LargestResponses(g.sensitivities, g.responses), s.adBits, s.quantChan,
                                      unquantised);
        for (int c : unquantised)
            calc::LogHint(host, platform::Format("Hinweis: Kanal %d wird nicht quantisiert (Maximalwert <= 0).", c));
    }

    TrainingSets sets;
    if (const tyMBStatus status =
            BuildSets(g.sensitivities, g.responses, illu, targets, weight, s.normed, sets);
        status != MB_OK)
        return fail(status);
    const std::unique_ptr<CAprioriInterpolator> ip = MakeInterpolator(sets, bySens, s.normed);
    if (const tyMBStatus status = RunTraining(*ip, s, factors, this, host); status != MB_OK)
        return fail(status);
    const CSpekContainer& system = ip->GetInterpolSystem();
    // Kept before filing, so a later save writes this group's rule. In grouped runs the last
    // successful group's rule remains.
    KeepMatrix(system);

    FileRules(tree, g.sensitivities, prefix, system, bySens ? *g.sensitivities[0] : *targets[0], s.normed, s.taper);
    // Response copies go to the clipboard tree, sensitivities to the spectrum tree.
    FileSensors(tree, *host->GetClipboardTree(), g.sensitivities, g.responses, prefix, sets.sensors);
    host->RepaintSpecView();
    if (s.autoSave)
        AutoSave(prefix, g.config);
    return true;
}

void CreateInterpolatorModule::KeepMatrix(const CSpekContainer& system)
{
    const int rules = system.GetSpekCount();
    const int points = system.GetSpekDim();
    // The matrix is sized to the rule, one row per rule spectrum and one column per coefficient,
    // replacing any earlier rule.
    m_matrix.CreateMatArray(rules, points);
    for (int r = 0; r < rules; ++r)
        for (int j = 0; j < points; ++j)
            m_matrix[r][j] = system[r][j];
}

void CreateInterpolatorModule::AutoSave(const std::string& prefix, const std::string& config)
{
    std::string file = prefix;
    // Group separators become underscores, so the prefix names a single file. Example:
    // "sCALIB_123_A" is saved as "<folder>/sCALIB_123_A.txt".
    for (char& ch : file)
        if (ch == '/')
            ch = '_';
    // Without a configured folder, the process's current directory is used.
    const std::string folder = m_autoSaveFolder.empty() ? std::filesystem::current_path().string() : m_autoSaveFolder;
    // The result is not checked here; SaveAsText logs its own failures.
    SaveAsText(folder + "/" + file + ".txt", config);
}

bool CreateInterpolatorModule::SaveAsText(const std::string& givenPath, const std::string& configText,
                                          const std::string& proposal)
{
    ModuleInterface* host = GetModuleInterface();
    if (m_matrix.IsEmpty()) {
        calc::LogError(host, "Fehler: Speichern fehlgeschlagen! Ezeugen Sie eine Verrechnungsvorschrift!");
        return false;
    }
    std::string path = givenPath;
    // An empty path means a manual save through the file chooser. Cancelling the chooser returns
    // false without a message.
    const bool manual = path.empty();
    if (manual) {
        path = platform::GetFileChooser().GetSaveFileName(nullptr, QString(), QString::fromStdString(proposal), QString()).toStdString();
        if (path.empty())
            return false;
    }
    const std::string text = FormatRule(m_matrix, configText);
    // The text is written to a FileReplacement and takes effect only when Commit succeeds; a
    // failure is logged with its reason.
    platform::FileReplacement file(path);
    file.Write(text);
    if (!file.Commit()) {
        calc::LogError(host, "Fehler: Speichern fehlgeschlagen! " + path + " " + calc::SaveFailureReason(file.Error(), path));
        return false;
    }
    // The path shown: its first 210 characters.
    calc::LogHint(host, platform::Format(manual ? "Hinweis: Verrechnung wurde manuell gespeichert unter %s ."
                                                : "Hinweis: Verrechnung wurde automatisch gespeichert unter %s .",
                                         CutToCharacters(path, 210).c_str()));
    return true;
}

std::string CreateInterpolatorModule::FormatRule(const TMatrix& matrix, const std::string& configText)
{
    // A configuration text with ':' but no ';' is cut to its last part, colon included. Example:
    // "Sens:Group:RGB" becomes ":RGB". A ';'-list is kept whole.
    std::string config = configText.empty() ? std::string("siehe Filename") : configText;
    if (config.find(':') != std::string::npos && config.find(';') == std::string::npos)
        config = config.substr(config.rfind(':'));

    // Lines end in CRLF. Each rule row gets a 1-based "Kanalantwort" header.
    std::string text = "Sensorkonfiguration: " + config + "\r\n" + "Koeffizienten der spektralen Verrechnung \r\n";
    char field[64];
    for (int r = 0; r < matrix.Rows(); ++r) {
        text += platform::Format("Kanalantwort %d:\r\n", r + 1);
        for (int c = 0; c < matrix.Cols(); ++c) {
            const double v = matrix[r][c];
            // Values below 1e-8 in magnitude are written as 0. Each field is 12 wide in %g form
            // and followed by a tab.
            std::snprintf(field, sizeof field, "%12g\t", std::fabs(v) < 1e-8 ? 0.0 : v);
            text += field;
        }
        text += "\r\n";
    }
    return text;
}
