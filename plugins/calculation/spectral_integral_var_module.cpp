/*
 * Runs the integral-variance spectral selection. spectralintegralvarselection reads the settings,
 * then ReadRun fetches and checks the spectrum collections. sivar::Prepare builds the response
 * table, the scaled spectra and the rated candidate order, and RateStart logs the start
 * configuration. The run then searches either sequentially or simply (sivar::Search), or by
 * evolution on a worker thread (SearchByEvolution and RunEvolution). A sivar::Run carries the
 * lists, the table, the candidates and the limits between these steps. At the end the chosen
 * channels are filed as renamed copies in the result group. OwnRangeOf tells the parameter checks
 * which numbers the current switches make the run read.
 */
#include "calculation/spectral_integral_var_module.h"

#include "calculation/spectrum_screening.h"

#include "core/module_interface.h"
#include "platform/prompter.h"
#include "platform/random.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <thread>

namespace {

constexpr char kPrefix[] = "SISpecSel:";
constexpr char kCleanedEmpty[] = "Hinweis: Nach der Bereinigung sind keine Spektren vorhanden. Überprüfen Sie die "
                                 "Eingangsspektrensammlung!";
constexpr char kEvoQuestion[] = "Das evolutionäre Auswahlverfahren erfordert z.T. erhebliche längere Laufzeiten! Soll "
                                "diese Optimierung dennoch durchgeführt werden?";
constexpr char kUserAbort[] = "Hinweis:  Abbruch durch Nutzer. ";
constexpr char kNoMethod[] = "Fehler: Bitte legen Sie in diesem Modus das Auswahlverfahren explizit fest!";
constexpr char kNoGroup[] = "Fehler: Keine Zielgruppe ausgewählt!";
constexpr char kNoSensors[] = "Fehler: Keine Sensorik-Spektren ausgewählt!";
constexpr char kNoTargets[] = "Fehler: Keine primäre spektrale Gewichtung, Target-Spektren ausgewählt!";
constexpr char kDifferentX[] = "Fehler: Spektrensammlungen mit unterschiedlichen Wellenlängen-Werten!";
constexpr char kStartMismatch[] = "Fehler: Startspektrum passt nicht zur Sensorik-Spektrensammlung!";
constexpr char kTargetMismatch[] = "Fehler: Primäre spektrale Wichtung passt nicht zur Sensorik-Spektrensammlung!";
constexpr char kToleranceMismatch[] = "Fehler: Toleranzbeschreibung passt nicht zur Eingangsspektrensammlung!";
constexpr char kTooFewTargets[] = "Fehler: Der Umfang der primären spektralen Wichtungen muss mindestens dem Umfang "
                                  "der Auswahlmenge entsprechen!";
constexpr char kSecondaryMismatch[] = "Fehler: Sekundäre spektrale Wichtung passt nicht zu den anderen "
                                      "Spektrensammlungen!";
constexpr char kNotEvaluable[] = "Fehler: Die Datensituation ist nicht auswertbar. Bitte erhöhen Sie die Auswahlmenge "
                                 "und prüfen Sie, ob diese gleiche oder stark ähnliche Spektren beinhaltet!";
constexpr char kTooSmall[] = "Auswahlmenge zu klein! Bitte überprüfen Sie die Datengrundlage und die Einstellungen!";
constexpr char kNothingChosen[] = "Auswahlverfahren hat zu keiner Auswahl geführt. Bitte überprüfen Sie die "
                                  "Datengrundlage und die Einstellungen!";
// COLORREF keeps red in its low byte, so 0x0000FF is pure red.
constexpr COLORREF kRed = 0x0000FF;

// An empty name string yields an empty list without asking the tree.
SpectrumList Fetch(SpectrumTree& tree, const std::string& names)
{
    SpectrumList list;
    if (!names.empty())
        list = tree.GetInserters(names, false);
    return list;
}

// Same point count and same first x. Two empty spectra match; a spectrum with points never matches
// an empty one.
bool SameStart(const Spectrum& a, const Spectrum& b)
{
    return a.GetPointCount() == b.GetPointCount() && (a.GetPointCount() == 0 || a[0].x == b[0].x);
}

std::vector<double> Ys(const Spectrum& s)
{
    std::vector<double> y(s.GetPointCount());
    s.getYPointsAsArray(y.data());
    return y;
}

// prefix followed by the value as "%6.4f".
std::string FormatValue(const std::string& prefix, double value)
{
    return prefix + platform::Format("%6.4f", value);
}

} // namespace

// Registers every parameter that the form and the run read, with its default and range; the seed
// source is seeded from the clock.
SpectralIntegralVarModule::SpectralIntegralVarModule()
    : calc::CalcModule("SpectralIntegralVarModule")
    , m_seedSource(platform::ClockSeed)
{
    ns_param::Paramora& p = getParameters();
    // All eight name parameters start empty; an empty SpecGroup is later refused by InputError.
    for (const char* name : {"SpecDesc", "SpecDescTol", "WSpecDesc", "StartSpec", "WSpecDesc2", "WSpecDesc2Name",
                             "SpecGroup", "CheckSpecKeywords"})
        p.addStringParameter(name, "", "", "");
    // SpecCount has the range 1..10000 here, but OwnRangeOf lets the run take it as it stands.
    p.addIntParameter("SpecCount", "", 1, 1, 10000, 1);
    // From 50 generations, where the form's arrows start: the run takes what the form offers.
    // Any count of generations and species from 1 on, as the form takes them (the species only
    // as many as fit the memory); the recombination starts at two thirds of the generations.
    p.addIntParameter("EvoCount", "", 500, 1, INT_MAX, 500);
    p.addIntParameter("EvoSpzCount", "", 3, 1, INT_MAX, 3);
    // EvoPopul keeps the range 2..16, while the form writes 4 on each exchange.
    p.addIntParameter("EvoPopul", "", 4, 2, 16, 4);
    // EvoRecomb may be 0; OwnRangeOf marks it RaisedBelow.
    p.addIntParameter("EvoRecomb", "", 500, 0, INT_MAX, 500);
    p.addDoubleParameter("NormVal", "", 10.0, 0.0, 100.0, 10.0);
    p.addDoubleParameter("SIVSpecMaxOverlap", "", 100.0, 0.0, 100.0, 100.0);
    p.addBoolParameter("Overlap", "Überlappung berücksichtigen", false, false);
    p.addBoolParameter("DiscSel", "Auswahl nach Diskriminanzanalyse", true, true);
    p.addBoolParameter("SearchAfter", "SearchAfter", false, false);
    p.addIntParameter("SearchAfterType", "", 0, 0, 1, 0);
    p.addBoolParameter("CheckTolerances", "", false, false);
    p.addBoolParameter("CheckSpecs", "", false, false);
    p.addBoolParameter("NormSpecs", "", false, false);
    p.addBoolParameter("StartSameSens", "", true, true);
    p.addIntParameter("NormType", "", 0, 0, 1, 0);
    p.addIntParameter("SIVMinDist", "", 0, 0, 1000, 0);
    p.addBoolParameter("EvolutionSel", "Evolutionäre Auswahl", false, false);
}

SpectralIntegralVarModule::~SpectralIntegralVarModule() = default;

std::vector<SAutomationPtrList> SpectralIntegralVarModule::GetAutomationPtr()
{
    return {{"spectralintegralvarselection",
             static_cast<SAutomationPtrList::Function>(&SpectralIntegralVarModule::spectralintegralvarselection)}};
}

// Without searchAfter, the key is the text between the first and the last '@' of the short name:
// "A@key@B" gives "key", "A@key" gives "key", and a name without '@' is its own key. With
// searchAfter the name is cut at its last '_': type 0 keeps the underscore and the rest ("abc_def"
// gives "_def"), and type 1 keeps the part up to and including it ("abc_"). A name without '_' is
// its own key.
std::string SpectralIntegralVarModule::ClassKey(const std::string& name, bool searchAfter, int searchAfterType)
{
    const std::string leaf = calc::ShortName(name);
    if (!searchAfter) {
        const auto first = leaf.find('@');
        if (first == std::string::npos)
            return leaf;
        const auto last = leaf.rfind('@');
        if (last == first)
            return leaf.substr(first + 1);
        return leaf.substr(first + 1, last - first - 1);
    }
    const auto last = leaf.rfind('_');
    if (last == std::string::npos)
        return leaf;
    return searchAfterType == 0 ? leaf.substr(last) : leaf.substr(0, last + 1);
}

// Any reason for leaving the spectrum unscaled sets *zero; the factor is then 1.
double SpectralIntegralVarModule::NormFactor(const Spectrum& spectrum, bool* zero)
{
    sivar::Unscaled why = sivar::Unscaled::No;
    const double factor = sivar::NormFactor(spectrum, ReadSettings(), &why);
    if (zero)
        *zero = why != sivar::Unscaled::No;
    return factor;
}

// The settings are copied straight from the parameters without a range check; ReadRun checks the
// ranges afterwards.
sivar::Settings SpectralIntegralVarModule::ReadSettings()
{
    ns_param::Paramora& p = getParameters();
    sivar::Settings s;
    s.specCount = *p.getIntParameter("SpecCount");
    s.maxOverlap = *p.getDoubleParameter("SIVSpecMaxOverlap");
    s.searchAfter = *p.getBoolParameter("SearchAfter");
    s.searchAfterType = *p.getIntParameter("SearchAfterType");
    s.normSpecs = *p.getBoolParameter("NormSpecs");
    s.normType = *p.getIntParameter("NormType");
    s.normVal = *p.getDoubleParameter("NormVal");
    s.minDist = *p.getIntParameter("SIVMinDist");
    s.overlap = *p.getBoolParameter("Overlap");
    s.discSel = *p.getBoolParameter("DiscSel");
    s.evolutionSel = *p.getBoolParameter("EvolutionSel");
    s.startSameSens = *p.getBoolParameter("StartSameSens");
    s.checkTolerances = *p.getBoolParameter("CheckTolerances");
    s.checkSpecs = *p.getBoolParameter("CheckSpecs");
    s.checkKeywords = *p.getStringParameter("CheckSpecKeywords");
    s.group = *p.getStringParameter("SpecGroup");
    // The result group names the normalisation: group "G" with NormType 0 becomes "G_maxnormed",
    // and any other type "G_intnormed". An empty group stays empty, so InputError still refuses
    // it.
    if (s.normSpecs && !s.group.empty())
        s.group += s.normType == 0 ? "_maxnormed" : "_intnormed";
    return s;
}

namespace sivar {

// The maximum starts at 0, so a spectrum without positive values gets divisor 0. Type 1 divides by
// the sum of the values that exceed 0.0001 of the maximum and are not below normVal percent of it.
// For y = {2, 5, 10} with normVal 10, the threshold is 1, so the sum is 17 and the factor is 1/17.
// Any other type divides by the maximum, giving 1/10.
double NormFactor(const Spectrum& spectrum, const Settings& s, Unscaled* why)
{
    if (why)
        *why = Unscaled::No;
    if (!s.normSpecs)
        return 1.0;
    const std::vector<double> y = Ys(spectrum);
    double m = 0.0;
    for (double v : y)
        m = std::max(m, v);
    double divisor = m;
    if (s.normType == 1) {
        divisor = 0;
        for (double v : y)
            if (v > 0.0001 * m && !(v < s.normVal / 100 * m))
                divisor += v;
    }
    // An all-zero spectrum (or one without positive values) cannot be scaled, nor one whose
    // integral leaves the doubles, nor one whose values the factor would take beyond the
    // doubles (a subnormal maximum has an infinite one).
    const double factor = 1.0 / divisor;
    Unscaled cause = Unscaled::No;
    // The negated test also catches a NaN divisor.
    if (!(divisor > 0))
        cause = Unscaled::NoMaximum;
    else if (!std::isfinite(divisor))
        cause = Unscaled::IntegralBeyondDoubles;
    else if (!std::isfinite(factor) || !std::all_of(y.begin(), y.end(), [factor](double v) {
                 // Non-finite input values are left out of this test; only finite values that the
                 // factor would push out of range count.
                 return !std::isfinite(v) || std::isfinite(v * factor);
             }))
        cause = Unscaled::TinyMaximum;
    if (cause != Unscaled::No) {
        if (why)
            *why = cause;
        return 1.0;
    }
    return factor;
}

namespace {

// The technology rows of a choice: the start spectra and the chosen channels.
std::vector<int> TechnologyRows(const Run& run, const std::vector<int>& chosen)
{
    std::vector<int> set;
    for (int s = 0; s < run.startCount; ++s)
        set.push_back(s);
    for (int c : chosen)
        if (c >= 0)
            set.push_back(run.startCount + c);
    return set;
}

// The status line of row r (start spectra first, then sensors): text + "(Start)Spektrum n von
// N" or text + "Spektrum n von N".
std::string RowStatus(const Run& run, const char* text, std::size_t r)
{
    const bool isStart = static_cast<int>(r) < run.startCount;
    const int number = isStart ? static_cast<int>(r) + 1 : static_cast<int>(r) - run.startCount + 1;
    const int count = isStart ? run.startCount : static_cast<int>(run.sensors.size());
    return std::string(text) + (isStart ? "(Start)Spektrum " : "Spektrum ")
           + platform::Format("%d von %d", number, count);
}

// Classes: each target with its secondary spectra (by key) as samples.
std::vector<std::vector<std::vector<double>>> ClassSamples(const Settings& s, const Run& run, int n)
{
    std::vector<std::vector<std::vector<double>>> classSamples;
    for (const Spectrum* target : run.targets) {
        const std::string key = SpectralIntegralVarModule::ClassKey(target->GetName(), s.searchAfter,
                                                                   s.searchAfterType);
        const std::vector<double> t = Ys(*target);
        std::vector<std::vector<double>> samples;
        for (const Spectrum* sec : run.secondary)
            if (calc::ShortName(sec->GetName()).find(key) != std::string::npos) {
                std::vector<double> sample(n);
                for (int k = 0; k < n; ++k)
                    sample[k] = t[k] * (*sec)[k].y;
                samples.push_back(std::move(sample));
            }
        if (samples.empty())
            samples.push_back(t);
        classSamples.push_back(std::move(samples));
    }
    return classSamples;
}

// The user's abort between two spectra: the hint, and true.
bool Aborted(ModuleInterface* host)
{
    if (!host->UserWantsAbort())
        return false;
    calc::LogHint(host, kUserAbort);
    return true;
}

// The responses of the rows (start spectra, then sensors, scaled) to every class sample;
// with tolerances each sample also with every channel raised and lowered by its tolerance.
// False after the user's abort.
bool FillTable(const Settings& s, Run& run, const std::vector<const Spectrum*>& rows,
               const std::vector<double>& factors, ModuleInterface* host)
{
    const int n = run.sensors.front()->GetPointCount();
    const auto classSamples = ClassSamples(s, run, n);
    const int variants = s.checkTolerances ? 3 : 1;
    run.table.classCount = static_cast<int>(classSamples.size());
    for (const auto& samples : classSamples)
        run.table.sampleCounts.push_back(static_cast<int>(samples.size()) * variants);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const bool isStart = static_cast<int>(r) < run.startCount;
        host->SetStatusText(RowStatus(run, "Erfasse prim./sek. Spektrensammlung ", r));
        if (Aborted(host))
            return false;
        const Spectrum* tolerance =
            s.checkTolerances && !isStart ? run.tolerances[static_cast<std::size_t>(r) - run.startCount] : nullptr;
        std::vector<double> responses;
        for (const auto& samples : classSamples)
            for (int variant = 0; variant < variants; ++variant)
                for (const auto& sample : samples) {
                    const double sign = variant == 0 ? 0.0 : (variant == 1 ? 1.0 : -1.0);
                    const auto sumTimes = [&](double scale) {
                        double sum = 0;
                        // The sum stops at the shorter of n and the row's own point count.
                        for (int k = 0; k < n && k < rows[r]->GetPointCount(); ++k) {
                            const double tol =
                                tolerance && k < tolerance->GetPointCount() ? (*tolerance)[k].y : 0.0;
                            sum += scale * ((*rows[r])[k].y + sign * tol) * sample[k];
                        }
                        return sum;
                    };
                    double response = factors[r] * sumTimes(1.0);
                    // Values near the largest double whose factor brings them down: their sum
                    // leaves the doubles before the factor is applied, so it goes into the sum.
                    if (!std::isfinite(response) && factors[r] < 1.0)
                        response = sumTimes(factors[r]);
                    responses.push_back(response);
                }
        run.table.responses.push_back(std::move(responses));
    }
    return true;
}

// The point vectors of the rows, scaled, that the technology value compares. False after the
// user's abort. level gets the largest scaled value.
bool PrepareSpectra(Run& run, const std::vector<const Spectrum*>& rows, const std::vector<double>& factors,
                    ModuleInterface* host, double& level)
{
    const int n = run.sensors.front()->GetPointCount();
    run.spectra.x.resize(n);
    for (int k = 0; k < n; ++k)
        run.spectra.x[k] = (*run.sensors.front())[k].x;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        host->SetStatusText(RowStatus(run, "Datenaufbereitung ", r));
        if (Aborted(host))
            return false;
        std::vector<double> y = Ys(*rows[r]);
        for (double& v : y)
            v *= factors[r];
        for (double v : y)
            level = std::max(level, v);
        run.spectra.y.push_back(std::move(y));
    }
    return true;
}

// The single ratings; a data situation without two classes, without scatter within the
// classes, with a silent channel or with values that are not finite is not evaluable.
bool RateRows(Run& run, int rowCount, ModuleInterface* host)
{
    bool evaluable = run.table.classCount >= 2;
    double withinScatter = 0;
    for (int r = 0; r < rowCount && evaluable; ++r) {
        host->SetStatusText(platform::Format("Summen-Diskriminanzauswertung Spektrum %d von %d", r + 1, rowCount));
        const std::vector<double>& v = run.table.responses[r];
        if (std::all_of(v.begin(), v.end(), [](double x) { return x == 0.0; })
            || !std::all_of(v.begin(), v.end(), [](double x) { return std::isfinite(x); }))
            evaluable = false;
        for (int cls = 0, offset = 0; cls < run.table.classCount && evaluable;
             offset += run.table.sampleCounts[cls], ++cls) {
            double mean = 0;
            for (int k = 0; k < run.table.sampleCounts[cls]; ++k)
                mean += v[offset + k];
            mean /= run.table.sampleCounts[cls];
            for (int k = 0; k < run.table.sampleCounts[cls]; ++k)
                withinScatter += (v[offset + k] - mean) * (v[offset + k] - mean);
        }
        // Each row is rated alone with the Fisher value. Once the data is found not evaluable, the
        // loop stops, and Prepare ends the run with kNotEvaluable.
        const double rating = evaluable ? selection::FisherValue(run.table, {r}) : 0.0;
        if (!std::isfinite(rating))
            evaluable = false;
        run.table.rating.push_back(rating);
    }
    return evaluable && withinScatter > 0;
}

// The rated order of the sensor channels; start channels that are sensors stay out.
void OrderCandidates(const Settings& s, Run& run)
{
    std::vector<std::string> sensorNames, startNames;
    for (const Spectrum* sensor : run.sensors)
        sensorNames.push_back(sensor->GetName());
    for (const Spectrum* start : run.starts)
        startNames.push_back(start->GetName());
    run.startMap = selection::MapByLeafName(sensorNames, startNames);
    for (int c = 0; c < static_cast<int>(run.sensors.size()); ++c)
        run.candidates.push_back(c);
    std::stable_sort(run.candidates.begin(), run.candidates.end(), [&](int a, int b) {
        return run.table.rating[run.startCount + a] > run.table.rating[run.startCount + b];
    });
    // With sensor-internal start on, sensors that are already start spectra become -1:
    // TechnologyRows skips them and EvolutionPool drops them.
    if (s.startSameSens)
        for (int mapped : run.startMap)
            for (int& c : run.candidates)
                if (c == mapped && mapped >= 0)
                    c = -1;
}

} // namespace

// Rows are the start spectra followed by the sensors, and each gets its own norm factor, with a
// hint naming any spectrum left unscaled. The table is filled first, then checked for sums beyond
// the doubles, then rated. After that the scaled spectra, the limits and the candidate order are
// built. Any failure or user abort ends the run with false.
bool Prepare(const Settings& s, Run& run, ModuleInterface* host)
{
    std::vector<const Spectrum*> rows(run.starts.begin(), run.starts.end());
    rows.insert(rows.end(), run.sensors.begin(), run.sensors.end());
    std::vector<double> factors;
    for (const Spectrum* row : rows) {
        Unscaled why = Unscaled::No;
        factors.push_back(NormFactor(*row, s, &why));
        const std::string& name = row->GetName();
        if (why == Unscaled::NoMaximum)
            calc::LogHint(host, "Hinweis: Das Spektrum " + name + " hat kein Maximum über 0 und wird nicht normiert.");
        else if (why == Unscaled::TinyMaximum)
            calc::LogHint(host, "Hinweis: Das Spektrum " + name + " hat ein zu kleines Maximum und wird nicht normiert.");
        else if (why == Unscaled::IntegralBeyondDoubles)
            calc::LogHint(host, "Hinweis: Das Integral des Spektrums " + name
                                    + " liegt außerhalb des Zahlenbereichs; das Spektrum wird nicht normiert.");
    }
    if (!FillTable(s, run, rows, factors, host))
        return false;
    // Values whose sums with the weightings leave the doubles are named with their spectrum,
    // not taken for data too alike to be evaluated.
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const std::vector<double>& v = run.table.responses[r];
        if (!std::all_of(v.begin(), v.end(), [](double x) { return std::isfinite(x); })) {
            calc::LogError(host, "Fehler: Die Summen des Spektrums " + rows[r]->GetName()
                                     + " mit den spektralen Wichtungen liegen außerhalb des Zahlenbereichs!");
            return false;
        }
    }
    if (!RateRows(run, static_cast<int>(rows.size()), host)) {
        calc::LogError(host, kNotEvaluable);
        return false;
    }
    double level = 0;
    if (!PrepareSpectra(run, rows, factors, host, level))
        return false;
    // maxOverlap is stored in percent and becomes a fraction here: 100 gives 1.0.
    run.limits = {level, static_cast<double>(s.minDist), s.maxOverlap / 100};
    OrderCandidates(s, run);
    return true;
}

// Logs the start configuration's discriminance, technology value and decision only when start
// spectra exist. The returned text completes the method's log line.
std::string RateStart(const Settings& s, const Run& run, ModuleInterface* host)
{
    if (run.startCount > 0) {
        host->AddLogColorMessage(kRed, "%s", "Hinweis: Bewertung der Startkonfiguration ohne Auswahl");
        const double d = selection::DiscriminanceValue(run.table, run.startCount, {});
        double t = -1;
        selection::TechnologyValue(run.spectra, TechnologyRows(run, {}), run.limits, &t);
        selection::TechnologyLimits decision = run.limits;
        // The decision flag repeats the technology test with the overlap limit fixed at 0.8
        // instead of the user's limit.
        decision.maxOverlap = 0.8;
        const bool decided = selection::TechnologyValue(run.spectra, TechnologyRows(run, {}), decision);
        host->AddLogMessage("Diskriminanz-Gütekennwert der Startkonfiguration: %6.4f Technologie-Gütekennwert der "
                            "Startkonfiguration: %6.4f Technologieentscheidung %i",
                            d, t, decided ? 1 : 0);
        for (const Spectrum* start : run.starts)
            host->AddLogMessage(" %s", start->GetName().c_str());
    }
    std::string startText = run.startCount == 0 ? ": Auswahl bezüglich diskriminanzstärkster Vorgabe "
                                                 : ": Auswahl bezüglich Startkonfiguration ";
    if (run.startCount > 0 && s.startSameSens)
        startText += "(Sensor-intern) ";
    return startText;
}

// The search works on the rated candidate order; the context gives it the discriminance and the
// technology test of a set. A too-small result returns at once, with nothing chosen and no group.
Outcome Search(const Settings& s, const Run& run, const std::string& startText, ModuleInterface* host)
{
    selection::SearchContext context;
    context.startCount = run.startCount;
    context.wanted = run.wanted;
    context.specCount = run.specCount;
    context.overlap = s.overlap;
    context.discriminance = [&run](const std::vector<int>& set) {
        return selection::DiscriminanceValue(run.table, run.startCount, set);
    };
    const selection::TechnologyRater rater(run.spectra, run.limits);
    // rater is captured by reference and lives until Search returns, by which time the search has
    // finished.
    context.technologyOk = [&](const std::vector<int>& set) { return rater.Value(TechnologyRows(run, set)); };
    context.onStep = [&](int k) { host->SetStatusText(platform::Format("Spektrenauswahl %d von %d", k, run.specCount)); };
    context.onProgress = [host](double percent) { host->SetProgressBarPercentage(percent); };
    std::vector<int> order = run.candidates;
    selection::SearchResult result;
    const char* kind;
    if (s.discSel) {
        host->AddLogMessage("%s", ("Sequentielles Auswahlverfahren" + startText).c_str());
        // The third argument says whether start spectra exist. The fourth holds only with start
        // spectra, sensor-internal start and the overlap check all on.
        result = selection::SequentialSearch(order, context, run.startCount > 0,
                                             run.startCount > 0 && s.startSameSens && s.overlap);
        kind = ":SeqSel";
    } else {
        host->AddLogMessage("%s", ("Einfachauswahlverfahren" + startText).c_str());
        result = selection::SimpleSearch(order, context);
        kind = ":SimpleSeqSel";
    }
    Outcome outcome;
    outcome.tooSmall = result.tooSmall;
    if (result.tooSmall)
        return outcome;
    const double final = selection::DiscriminanceValue(run.table, run.startCount, result.chosen);
    // Example: group "G", the sequential search and a final value of 0.5 give "G:SeqSel_0.5000"; a
    // NaN value gives "G:SeqSel_invalid".
    outcome.group = s.group + kind + (std::isnan(final) ? std::string("_invalid") : FormatValue("_", final));
    outcome.chosen = result.chosen;
    outcome.values = result.stepValues;
    return outcome;
}

} // namespace sivar

namespace {

// The sensor spectra that pass the input check (too weak, too flat or marked ones are set
// aside and filed under "SISpecSel:UnusedSpecs:"), as copies the run owns.
void ScreenSensors(const sivar::Settings& s, sivar::Run& run, SpectrumTree& tree)
{
    double largest = std::numeric_limits<double>::lowest();
    double smallest = std::numeric_limits<double>::max();
    for (const Spectrum* sensor : run.sensors)
        for (int i = 0; i < sensor->GetPointCount(); ++i) {
            largest = std::max(largest, (*sensor)[i].y);
            smallest = std::min(smallest, (*sensor)[i].y);
        }
    const double m = largest - smallest;
    const calc::ScreeningRule rule{0.00025 * m, 0.05 * m, s.checkKeywords, "SISpecSel:UnusedSpecs:", false};
    SpectrumList kept;
    for (const Spectrum* sensor : run.sensors)
        if (calc::ScreenSpectrum(tree, *sensor, rule)) {
            run.screened.push_back(std::make_unique<Spectrum>(*sensor));
            kept.push_back(run.screened.back().get());
        }
    run.sensors = kept;
    if (run.sensors.empty())
        calc::LogHint(run.host, kCleanedEmpty);
}

// The selections against each other; the first failing line or null.
const char* InputError(const sivar::Settings& s, const sivar::Run& run)
{
    if (s.group.empty())
        return kNoGroup;
    if (run.sensors.empty())
        return kNoSensors;
    if (run.targets.empty())
        return kNoTargets;
    if (!run.sensors.SpecsSameXVals() || !run.targets.SpecsSameXVals())
        return kDifferentX;
    const Spectrum& firstSensor = *run.sensors.front();
    if (!run.starts.empty() && (!SameStart(*run.starts.front(), firstSensor) || !run.starts.SpecsSameXVals()))
        return kStartMismatch;
    if (!SameStart(*run.targets.front(), firstSensor))
        return kTargetMismatch;
    if (s.checkTolerances
        && (run.tolerances.size() != run.sensors.size() || !run.tolerances.SpecsSameXVals()
            || !SameStart(*run.tolerances.front(), firstSensor)))
        return kToleranceMismatch;
    if (static_cast<int>(run.targets.size()) < s.specCount)
        return kTooFewTargets;
    // The secondary weighting must also start at the targets' first x. The point-count test keeps
    // the [0] access from reading an empty spectrum.
    if (!run.secondary.empty()
        && (!SameStart(*run.secondary.front(), firstSensor) || !run.secondary.SpecsSameXVals()
            || run.secondary.front()->GetPointCount() == 0
            || (*run.secondary.front())[0].x != (*run.targets.front())[0].x))
        return kSecondaryMismatch;
    return nullptr;
}

// Files copies of the start spectra and of the chosen channels, under names that carry
// their ratings.
void FileChosen(SpectrumTree& tree, const sivar::Run& run, const sivar::Outcome& outcome)
{
    auto store = [&](const Spectrum& source, const std::string& leaf) {
        std::string name = outcome.group + ":" + leaf;
        calc::CleanGroupPath(name);
        auto copy = std::make_unique<Spectrum>(source);
        copy->SetName(name);
        copy->SetColor(source.GetColor());
        copy->SetComment(source.GetComment());
        // A spectrum with the same name is deleted first, so a rerun replaces its earlier result.
        tree.DeleteInserters(name);
        calc::FileSpectrum(tree, std::move(copy));
    };
    for (int s = 0; s < run.startCount; ++s)
        store(*run.starts[s], calc::ShortName(run.starts[s]->GetName())
                                  + platform::Format("_Startauswahl%i_sel_%6.4f", s, run.table.rating[s]));
    for (std::size_t i = 0; i < outcome.chosen.size(); ++i) {
        const Spectrum& source = *run.sensors[outcome.chosen[i]];
        const double value = i < outcome.values.size() ? outcome.values[i] : 0.0;
        store(source, calc::ShortName(source.GetName()) + FormatValue(outcome.namePrefix, value));
    }
}

} // namespace

// The norm's type and the evolution's numbers come before the question, the question and the
// method's line before the other numbers; the screening files what it sets aside, so every
// number is checked before it. The count has its own lines (more than the targets: refused;
// more than the sensors: lowered). OwnRangeOf leaves out what this run does not read.
std::optional<sivar::Run> SpectralIntegralVarModule::ReadRun(const sivar::Settings& s, SpectrumTree& tree)
{
    if (!ParametersInRange({"NormType", "EvoCount", "EvoSpzCount", "EvoPopul", "EvoRecomb"}))
        return std::nullopt;
    ns_param::Paramora& p = getParameters();
    sivar::Run run;
    run.host = GetModuleInterface();
    ModuleInterface* host = run.host;
    run.sensors = Fetch(tree, *p.getStringParameter("SpecDesc"));
    run.tolerances = Fetch(tree, *p.getStringParameter("SpecDescTol"));
    run.targets = Fetch(tree, *p.getStringParameter("WSpecDesc"));
    run.secondary = Fetch(tree, *p.getStringParameter("WSpecDesc2"));
    run.starts = Fetch(tree, *p.getStringParameter("StartSpec"));
    if (s.evolutionSel) {
        const platform::PromptAnswer answer =
            platform::GetPrompter().Prompt(nullptr, QString(), QString::fromUtf8(kEvoQuestion),
                                           platform::PromptIcon::Question, platform::PromptButtons::YesNo);
        if (answer != platform::PromptAnswer::Yes) {
            calc::LogHint(host, kUserAbort);
            return std::nullopt;
        }
    }
    if (!s.discSel && !s.evolutionSel) {
        calc::LogError(host, kNoMethod);
        return std::nullopt;
    }
    // Every remaining parameter is checked except SpecCount, which has its own handling below.
    if (!ParametersInRangeExcept({"SpecCount"}))
        return std::nullopt;
    // Screening replaces run.sensors before InputError, so the checks see only the kept channels.
    if (s.checkSpecs && !run.sensors.empty())
        ScreenSensors(s, run, tree);
    if (const char* line = InputError(s, run)) {
        calc::LogError(host, line);
        return std::nullopt;
    }
    // More asked than there are channels: a rated sorting of all of them.
    run.specCount = s.specCount;
    const int sensorCount = static_cast<int>(run.sensors.size());
    run.startCount = static_cast<int>(run.starts.size());
    // Example: SpecCount 10 with 2 start spectra and 5 sensors asks for 8 > 5 channels. specCount
    // becomes 5, so wanted is 3.
    if (s.specCount - run.startCount > sensorCount) {
        host->AddLogColorMessage(0x000000, "%s",
                                 platform::Format("Hinweis: Anzahl der Auswahlspektren %d ist größer oder gleich der "
                                                  "Anzahl der Spektren %d! Es erfolgt nur eine bewertete Sortierung.",
                                                  s.specCount, sensorCount)
                                     .c_str());
        run.specCount = sensorCount;
    }
    // A count of start spectra or fewer leaves nothing to choose: the start configuration is
    // rated and the search ends with its line.
    run.wanted = std::max(0, run.specCount - run.startCount);
    // The species count must fit the memory, where each species takes a seed, an EvoMember and
    // wanted ints; the size grows with wanted.
    if (s.evolutionSel
        && !CountFitsMemory("EvoSpzCount", *p.getIntParameter("EvoSpzCount"), 1,
                            sizeof(std::uint32_t) + sizeof(selection::EvoMember)
                                + static_cast<double>(run.wanted) * sizeof(int)))
        return std::nullopt;
    return run;
}

// Returns nothing when the application quits during the search. A user stop keeps the best found
// so far and marks the group with "_Nutzerabbruch". The best member by fitness is taken; without
// one, or with a non-finite discriminance, the group is ":EvoSel_invalid_" and nothing is chosen.
std::optional<sivar::Outcome> SpectralIntegralVarModule::SearchByEvolution(const sivar::Settings& s, sivar::Run& run,
                                                                            const std::string& startText)
{
    ModuleInterface* host = run.host;
    host->SetStatusText("Initialisiere Evo-Verfahren ");
    host->AddLogMessage("%s", ("Evolutionäres Auswahlverfahren" + startText).c_str());
    std::vector<selection::EvoMember> best;
    bool stopped = false, quit = false;
    if (!RunEvolution(run, best, stopped, quit) || quit)
        return std::nullopt;
    const std::string suffix = stopped ? "_Nutzerabbruch" : "";
    auto top = std::max_element(best.begin(), best.end(), [](const auto& a, const auto& b) {
        return a.fitness < b.fitness;
    });
    sivar::Outcome outcome;
    if (top == best.end() || !std::isfinite(top->discriminance)) {
        outcome.group = s.group + ":EvoSel_invalid_" + suffix;
    } else {
        outcome.group = s.group + ":EvoSel" + platform::Format("_%6.4f%s", top->discriminance, suffix.c_str());
        outcome.chosen = top->chosen;
    }
    // The values filed with the names are the channels' single ratings, not the step values of the
    // other searches.
    for (int c : outcome.chosen)
        outcome.values.push_back(run.table.rating[run.startCount + c]);
    outcome.namePrefix = "_sel_d_";
    return outcome;
}

// With neither search method on, every parameter counts as unused. Otherwise each parameter is
// marked unused exactly when the switches keep the run from reading it. Example: NormVal is read
// only with normalising on and NormType 1.
calc::OwnRange SpectralIntegralVarModule::OwnRangeOf(const std::string& name)
{
    using calc::OwnRange;
    ns_param::Paramora& p = getParameters();
    // Without a search method the run stops with its own line and reads no number.
    if (!*p.getBoolParameter("DiscSel") && !*p.getBoolParameter("EvolutionSel"))
        return OwnRange::Unused;
    // The evolution's numbers are read by the evolutionary search only (the form hides their
    // fields with the other methods).
    if (name == "EvoCount" || name == "EvoSpzCount" || name == "EvoPopul" || name == "EvoRecomb") {
        if (!*p.getBoolParameter("EvolutionSel"))
            return OwnRange::Unused;
        return name == "EvoRecomb" ? OwnRange::RaisedBelow : OwnRange::None;
    }
    // Any count: one of the start spectra or fewer chooses nothing, one above the sensors is
    // lowered to them, one above the targets has its own line.
    if (name == "SpecCount")
        return OwnRange::AsItStands;
    const bool normSpecs = *p.getBoolParameter("NormSpecs");
    if (name == "NormType")
        return normSpecs ? OwnRange::None : OwnRange::Unused;
    // The level of the integral only; a NormType outside 0 and 1 is refused on its own.
    if (name == "NormVal")
        return normSpecs && *p.getIntParameter("NormType") == 1 ? OwnRange::None : OwnRange::Unused;
    // The class keys are formed only for a secondary weighting, and the type only cuts at the
    // underscore.
    if (name == "SearchAfterType") {
        const bool secondary = !p.getStringParameter("WSpecDesc2")->empty();
        return *p.getBoolParameter("SearchAfter") && secondary ? OwnRange::None : OwnRange::Unused;
    }
    // The technology limits: the evolution's fitness, the overlap test of the other searches
    // and the rating of a start configuration.
    if (name == "SIVSpecMaxOverlap" || name == "SIVMinDist") {
        const bool read = *p.getBoolParameter("EvolutionSel") || *p.getBoolParameter("Overlap")
                          || !p.getStringParameter("StartSpec")->empty();
        return read ? OwnRange::None : OwnRange::Unused;
    }
    return OwnRange::None;
}

// Settings are read once and passed on unchanged. A too-small search strips the first "wi_" from
// each start spectrum's comment in the tree and reports failure. An empty choice is logged but
// still counts as success. Only a real choice is filed and sets the progress to 100.
bool SpectralIntegralVarModule::spectralintegralvarselection()
{
    RunScope scope(*this, Numbers::AfterOwnChecks);
    if (!scope)
        return false;
    SpectrumTree& tree = *scope.spectra;
    const sivar::Settings settings = ReadSettings();
    std::optional<sivar::Run> run = ReadRun(settings, tree);
    if (!run || !sivar::Prepare(settings, *run, run->host))
        return false;
    ModuleInterface* host = run->host;
    const std::string startText = sivar::RateStart(settings, *run, host);
    std::optional<sivar::Outcome> outcome = settings.evolutionSel ? SearchByEvolution(settings, *run, startText)
                                                                  : sivar::Search(settings, *run, startText, host);
    if (!outcome)
        return false;
    if (outcome->tooSmall) {
        // The start spectra lose their "wi_" mark.
        host->AddLogColorMessage(kErrorColour, "%s", kTooSmall);
        for (Spectrum* s : run->starts) {
            std::string comment = s->GetComment();
            const auto at = comment.find("wi_");
            if (at != std::string::npos) {
                comment.erase(at, 3);
                s->SetComment(comment);
            }
        }
        return false;
    }
    if (outcome->chosen.empty()) {
        host->AddLogColorMessage(kErrorColour, "%s", kNothingChosen);
        return true;
    }
    FileChosen(tree, *run, *outcome);
    host->SetProgressBarPercentage(100);
    return true;
}

// Fills the evolution's settings from the parameters and draws one seed per species. The reference
// values d0 and d1 are the smallest and largest discriminance of 100 random subsets of wanted
// candidates. The pool is the shuffled candidate list without the -1 marks.
std::vector<int> SpectralIntegralVarModule::EvolutionPool(sivar::Run& run)
{
    ns_param::Paramora& p = getParameters();
    selection::EvoSettings& evo = run.evo;
    evo.species = *p.getIntParameter("EvoSpzCount");
    evo.cycles = *p.getIntParameter("EvoCount");
    evo.population = *p.getIntParameter("EvoPopul");
    evo.recombination = *p.getIntParameter("EvoRecomb");
    evo.wanted = run.wanted;
    evo.startCount = run.startCount;
    for (int s = 0; s < evo.species; ++s)
        evo.seeds.push_back(m_seedSource());

    // The reference values d0 and d1 from 100 random subsets of the shuffled candidates.
    std::vector<int> shuffled = run.candidates;
    std::uint32_t state = m_seedSource();
    // A zero state is replaced by a fixed non-zero constant before shuffling.
    if (state == 0)
        state = 0x12B9B0A1u;
    selection::Shuffle(shuffled, state);
    evo.d0 = std::numeric_limits<double>::max();
    evo.d1 = 0.0;
    std::vector<int> subset;
    for (int i = 0; i < 100; ++i) {
        selection::RandomSubset(shuffled, run.wanted, subset, m_seedSource());
        const double d = selection::DiscriminanceValue(run.table, run.startCount, subset);
        if (d < evo.d0)
            evo.d0 = d;
        if (d > evo.d1)
            evo.d1 = d;
    }
    std::vector<int> pool = shuffled;
    pool.erase(std::remove(pool.begin(), pool.end(), -1), pool.end());
    return pool;
}

namespace {

// What the evolution's callbacks rate with: the channels' spectra (the overlap filter works on
// channel numbers), their single ratings, and the discriminance and technology raters.
struct EvoRaters {
    explicit EvoRaters(const sivar::Run& run)
        : run(run)
        , ratings(run.table.rating.begin(), run.table.rating.end())
        , discriminance(run.table)
        , rater(run.spectra, run.limits)
    {
        candidateSpectra.x = run.spectra.x;
        for (std::size_t c = 0; c < run.sensors.size(); ++c)
            candidateSpectra.y.push_back(run.spectra.y[run.startCount + c]);
    }

    selection::EvoCallbacks Callbacks() const
    {
        selection::EvoCallbacks callbacks;
        callbacks.spectra = &candidateSpectra;
        callbacks.rating = &ratings;
        callbacks.discriminance = [this](const std::vector<int>& set) {
            return discriminance.Value(run.startCount, set);
        };
        callbacks.technology = [this](const std::vector<int>& set) {
            std::vector<int> rows;
            for (int s = 0; s < run.startCount; ++s)
                rows.push_back(s);
            for (int c : set)
                rows.push_back(run.startCount + c);
            double t = -1;
            rater.Value(rows, &t);
            return t;
        };
        return callbacks;
    }

    const sivar::Run& run;
    selection::SpectraSet candidateSpectra;
    const std::vector<double> ratings;
    const selection::DiscriminanceRater discriminance;
    const selection::TechnologyRater rater;
};

} // namespace

// The search runs on a worker thread while this thread runs a local event loop. A 15 ms timer
// passes the user's abort to shared.stop, and on every 80th tick it copies the status and counter
// under shared.lock. The worker ends the loop with a queued quit. If the application is about to
// quit, quit is set and the search is stopped. The jthread joins when its block ends, so best is
// read only after the worker has finished.
bool SpectralIntegralVarModule::RunEvolution(sivar::Run& run, std::vector<selection::EvoMember>& best, bool& stopped,
                                             bool& quit)
{
    ModuleInterface* host = run.host;
    std::vector<int> pool = EvolutionPool(run);
    const selection::EvoSettings& evo = run.evo;
    const EvoRaters raters(run); // outlives the worker, which rates through its callbacks
    const selection::EvoCallbacks callbacks = raters.Callbacks();

    selection::EvoShared shared;
    // The total is computed in double so that large counts cannot overflow: 3 species, 500 cycles
    // and population 4 give 6000.
    const double total = static_cast<double>(evo.species) * evo.cycles * evo.population;
    QEventLoop loop;
    QTimer timer;
    int pass = 0;
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        if (host->UserWantsAbort())
            shared.stop = true;
        if (pass % 80 == 0) {
            std::string status;
            long long counter = 0;
            {
                std::lock_guard<std::mutex> hold(shared.lock);
                status.swap(shared.status);
                counter = shared.counter;
            }
            if (!status.empty())
                host->SetStatusText(status);
            host->SetProgressBarPercentage(static_cast<double>(counter) * 100 / total);
        }
        ++pass;
    });
    QMetaObject::Connection quitting;
    if (QCoreApplication* app = QCoreApplication::instance())
        quitting = QObject::connect(app, &QCoreApplication::aboutToQuit, &loop, [&] {
            quit = true;
            shared.stop = true;
            loop.quit();
        });
    {
        std::jthread worker([&] {
            best = selection::EvolutionarySearch(pool, evo, callbacks, shared);
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        timer.start(15);
        // The loop is skipped when shared.done is already set.
        if (!shared.done)
            loop.exec();
        timer.stop();
        if (QCoreApplication::closingDown()) {
            quit = true;
            shared.stop = true;
        }
        // Joined here, before any result is read, on every way out of the loop.
    }
    QObject::disconnect(quitting);
    {
        std::lock_guard<std::mutex> hold(shared.lock);
        host->SetProgressBarPercentage(static_cast<double>(shared.counter) * 100 / total);
    }
    // stopped means a user stop only; a stop caused by quitting is reported through quit instead.
    stopped = shared.stop && !quit;
    return true;
}
