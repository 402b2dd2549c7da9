/*
 * Runs the point-wise arithmetic on spectra selected in the tree: C = A op B against a number or a
 * second selection, statistics over A, or a function of A. calculate reads the settings and inputs
 * through ReadRun, whose ReadB must run before ReadA because A's grid is compared with B's. For
 * ops 1 .. 8, NotFinite then refuses the run before anything is filed, and last one of four filing
 * paths writes the results. The inputs are copied into Curve values first, because a result may
 * replace an input spectrum in the tree. A PointPoll carries the user's abort through the long
 * passes.
 */
#include "calculation/rem_trans_spec_module.h"

#include "calculation/point_arithmetic.h"
#include "calculation/spectrum_screening.h"

#include "core/module_interface.h"
#include "core/number_text.h"
#include "core/plain_text.h"
#include "platform/random.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <set>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

constexpr char kNoSpectra[] = "Fehler: Es wurden keine Spektren ausgewählt!";
constexpr char kEmptyB[] = "Fehler: Eingabefeld B ist leer!";
constexpr char kBNumber[] = "Hinweis: Eingabefeld B als Zahl interpretiert! Prüfen Sie, ob die Zahl richtig "
                            "(Dezimalpunkt, nur ein Vorzeichen) eingegeben wurde.";
constexpr char kBRandom[] = "Hinweis: Eingabefeld B als Zahl interpretiert und randomisiert verwendet! Prüfen Sie, "
                            "ob die Zahl richtig (Dezimalpunkt, nur ein Vorzeichen) eingegeben wurde und der "
                            "Anwendungsmodus passt.";
constexpr char kBSpectra[] = "Hinweis: Eingabefeld B als Spektrum interpretiert! ";
constexpr char kBNotEqui[] = "Fehler: Spektrenauswahl 2 nicht äquidistant. Bitte führen Sie eine Normalisierung aus!";
constexpr char kANotEqui[] = "Fehler: Spektrenauswahl 1 nicht äquidistant. Bitte führen Sie eine Normalisierung aus!";
constexpr char kGridsDiffer[] = "Fehler: Spektrenauswahl 1 und 2 haben ungleiche Defintionsbereiche. Bitte führen Sie "
                                "eine Normalisierung aus!";
constexpr char kRecursionA[] = "Fehler: Diese Rekursion ist nicht erlaubt";
constexpr char kRecursionB[] = "Fehler: Rekursion ist hier nicht erlaubt";
// Filled by platform::Format with the text NotFinite returns: one A name or an "A / B" pair.
constexpr char kNotFinite[] = "Fehler: Ergebnis nicht endlich (Division durch 0 oder Zahlenüberlauf) bei Spektrum "
                             "%s! Es wurden keine Ergebnisse abgelegt.";
// Takes the spectrum name and WavelengthInt's value for %d.
constexpr char kBadArgument[] = "Hinweis:  Ungültiges Argument bei Spektrum %s und Wellenlänge %d!";
constexpr char kUnusedGroup[] = "ResSpec:UnusedSpecs";
// Passed to ScreenSpectrum as its keyword text, together with the group in kUnusedGroup.
constexpr char kNoKeywords[] = "12345678910";
// Group of the results when no target group is set; see ResultGroup.
constexpr char kResultGroup[] = "ResSpec:";

using Curve = RemTransSpecModule::Curve;
using Settings = RemTransSpecModule::Settings;

// Copies the name, the colour and all points, so the curve outlives any later change to the
// spectrum in the tree.
Curve CurveOf(const Spectrum& s)
{
    Curve c{s.GetName(), s.GetColor(), {}, {}};
    c.x.resize(static_cast<std::size_t>(s.GetPointCount()));
    c.y.resize(c.x.size());
    s.getXPointsAsArray(c.x.data());
    s.getYPointsAsArray(c.y.data());
    return c;
}

// One grid for all: sorted and equidistant (a spectrum of one point has the step 0). The
// grid's first step, first and last x go to the outputs.
bool SameGrid(const std::vector<Spectrum*>& list, double& step, double& minX, double& maxX)
{
    SpectrumList spectra;
    spectra.assign(list.begin(), list.end());
    return spectra.SpecsSameEquiDistant(&step, &minX, &maxX);
}

// The wavelength as the hint prints it.
int WavelengthInt(double x)
{
    // Values outside the int range, and NaN or infinity, print as 0 rather than being cast, which
    // would be undefined.
    return std::isfinite(x) && x > INT_MIN && x < INT_MAX ? static_cast<int>(x) : 0;
}

std::unique_ptr<Spectrum> MakeResult(std::string name, COLORREF colour, const std::vector<double>& x,
                                     const std::vector<double>& y)
{
    calc::CleanGroupPath(name);
    auto result = std::make_unique<Spectrum>();
    result->SetName(name);
    result->SetColor(colour);
    result->ReservePoints(static_cast<int>(x.size()));
    // Points are added up to the shorter of x and y.
    for (std::size_t j = 0; j < x.size() && j < y.size(); ++j)
        result->AddPoint(calc::ClampedPoint(x[j], y[j]));
    return result;
}

// The paths of a ";"-selection as the tree resolves them: trimmed, a trailing ":*" off, tidied.
std::vector<std::string> SelectionPaths(const std::string& selection)
{
    std::vector<std::string> paths;
    std::size_t start = 0;
    for (;;) {
        // find gives npos after the last ';', and the clamp to the size both ends the last piece
        // and stops the loop. Example: "A:* ; B" gives "A" and "B", and an empty selection gives
        // no path.
        const std::size_t end = std::min(selection.find(';', start), selection.size());
        std::string path = trim(selection.substr(start, end - start), calc::kBlanks);
        if (path.size() >= 2 && path.compare(path.size() - 2, 2, ":*") == 0)
            path.resize(path.size() - 2);
        calc::CleanGroupPath(path);
        if (!path.empty())
            paths.push_back(path);
        if (end == selection.size())
            return paths;
        start = end + 1;
    }
}

bool Inside(const std::string& path, const std::string& group)
{
    // Strictly below group: "G:a" is inside "G", while "G" itself and "GX:a" are not.
    return path.size() > group.size() && path.compare(0, group.size(), group) == 0 && path[group.size()] == ':';
}

} // namespace

RemTransSpecModule::RemTransSpecModule()
    : calc::CalcModule("Calculation_RemTransSpec")
    , m_seedSource(platform::ClockSeed)
{
    // The enumeration's entries come in op order, so entry index + 1 is the op number.
    // AritmetikfuncSel's range 0 .. 16 covers the 17 entries.
    for (int op = 1; op <= point_arith::kOpCount; ++op)
        m_functions.addEntry(point_arith::EntryText(op));

    ns_param::Paramora& p = getParameters();
    p.addStringParameter("LightSpecDesc", "", "", "");
    p.addStringParameter("SpecDesc", "", "", "");
    p.addStringParameter("TargetGroup", "", "", "");
    p.addBoolParameter("UseInputNamesForGroups", "", true, false);
    p.addBoolParameter("CalcOnlySameNames", "", false, false);
    p.addBoolParameter("AutoName", "", false, false);
    p.addBoolParameter("CheckSpecs", "", false, false);
    p.addBoolParameter("GroupedProc", "", false, false);
    p.addBoolParameter("AddArithToNames", "", false, false);
    p.addBoolParameter("RandomCalc", "", false, false);
    p.addEnumParameter("Aritmetikfunc", "", m_functions, nullptr);
    p.addIntParameter("AritmetikfuncSel", "", 0, 0, 16, 0);
}

RemTransSpecModule::~RemTransSpecModule() = default;

std::vector<SAutomationPtrList> RemTransSpecModule::GetAutomationPtr()
{
    return {{"calculate", static_cast<SAutomationPtrList::Function>(&RemTransSpecModule::calculate)}};
}

std::string RemTransSpecModule::PairShortName(const std::string& name, bool grouped)
{
    // Without grouping the result is the leaf, with grouping the last two levels. Example: "R:G:s"
    // gives "s", or "G:s" when grouped; "G:s" grouped has no earlier ':' and stays whole.
    const auto last = name.rfind(':');
    if (last == std::string::npos)
        return trim(name, calc::kBlanks);
    if (!grouped)
        return trim(name.substr(last + 1), calc::kBlanks);
    // A name starting with ':' has no earlier level, so last - 1 is never searched.
    const auto before = last == 0 ? std::string::npos : name.rfind(':', last - 1);
    return trim(before == std::string::npos ? name : name.substr(before + 1), calc::kBlanks);
}

std::string RemTransSpecModule::StatisticsName(const std::string& selection, const std::string& firstName)
{
    // A selection of several paths has no single group to name it after. Otherwise the first
    // spectrum's top group is used: "Lamps:a" gives "Lamps", and a name without ':' stays whole.
    if (selection.find(';') != std::string::npos)
        return "variousSpecs";
    return trim(firstName.substr(0, firstName.find(':')), calc::kBlanks);
}

std::string RemTransSpecModule::FunctionName(const std::string& name)
{
    if (name.find(':') == std::string::npos)
        return trim(name, calc::kBlanks);
    std::string shortened = name;
    // A name containing "ResSpec" anywhere loses its first eight characters, the length of
    // "ResSpec:". If more than one ':' is left, only the last two levels stay. Example:
    // "ResSpec:G:H:s" becomes "G:H:s" and then "H:s".
    if (shortened.find("ResSpec") != std::string::npos)
        shortened.erase(0, std::min<std::size_t>(8, shortened.size()));
    if (std::count(shortened.begin(), shortened.end(), ':') > 1) {
        const auto last = shortened.rfind(':');
        shortened.erase(0, shortened.rfind(':', last - 1) + 1);
    }
    return trim(shortened, calc::kBlanks);
}

bool RemTransSpecModule::IsRecursion(const std::string& targetGroup, const std::string& selection)
{
    // The target is trimmed and tidied first, so it compares like the selection paths.
    std::string target = trim(targetGroup, calc::kBlanks);
    calc::CleanGroupPath(target);
    if (target.empty())
        return false;
    // The run counts as a recursion when a selected path lies below the target or the target lies
    // below a selected path. Equal paths do not count, since Inside is strict. Example: target "R"
    // with selection "R:a" is refused.
    for (const std::string& path : SelectionPaths(selection))
        if (Inside(path, target) || Inside(target, path))
            return true;
    return false;
}

namespace {

// Step, first x and last x of a selection's grid, as SameGrid reports them.
struct Grid {
    double step = 0, min = 0, max = 0;
};

// B: a constant or a second selection, copied before anything is filed (a result may
// replace a B spectrum).
bool ReadB(ModuleInterface* host, SpectrumTree& tree, Settings& set, std::vector<Curve>& b, Grid& grid)
{
    // Ops above kLess work on A alone: B stays unread and set.pairwise stays false.
    if (set.op > point_arith::kLess)
        return true;
    // Only a fully empty field ends here; the number test below works on the trimmed text.
    if (set.specDesc.empty()) {
        calc::LogError(host, kEmptyB);
        return false;
    }
    const std::string text = trim(set.specDesc, calc::kBlanks);
    if (isNumber(text)) {
        calc::LogHint(host, set.randomCalc ? kBRandom : kBNumber);
        // isNumber takes texts that are no number ("1.2.3", "5-", "-"): such a text is
        // refused, not read as its start.
        const char* end = nullptr;
        set.constant = number_text::ToDouble(text.c_str(), &end);
        if (end != text.c_str() + text.size()) {
            calc::LogError(host, "Fehler: Eingabefeld B: '" + number_text::ShownField(text) + "' ist keine Zahl!");
            return false;
        }
        return true;
    }
    calc::LogHint(host, kBSpectra);
    // From here on, B counts as a selection even when nothing matches. An empty B list is refused
    // later in ReadA by the grid comparison.
    set.pairwise = true;
    const std::list<Spectrum*> found = tree.GetInserters(set.specDesc, false);
    std::vector<Spectrum*> list(found.begin(), found.end());
    // An empty list skips the grid test and leaves grid at zeros.
    if (!list.empty() && !SameGrid(list, grid.step, grid.min, grid.max)) {
        calc::LogError(host, kBNotEqui);
        return false;
    }
    for (const Spectrum* s : list)
        b.push_back(CurveOf(*s));
    return true;
}

// The working list of A, screened for the statistics on request. Screening files copies in
// the tree, which may replace inputs: it works on copies. Otherwise nothing is filed before
// the curves are taken, and the inputs are read where they stand.
bool ReadA(ModuleInterface* host, SpectrumTree& tree, const Settings& set, const std::list<Spectrum*>& found,
           const RemTransSpecModule::Inputs& in, const Grid& bGrid, std::vector<Curve>& a)
{
    std::vector<Spectrum> copies;
    std::vector<Spectrum*> work;
    // Screening applies only to the mean, deviation and band statistics. copies has to live until
    // the curves are taken, because work points into it.
    if (set.checkSpecs && set.op >= point_arith::kMean && set.op <= point_arith::kMeanSigma) {
        copies.reserve(found.size());
        for (const Spectrum* s : found)
            copies.emplace_back(*s);
        bool any = false;
        double largest = 0, smallest = 0;
        for (const Spectrum& s : copies) {
            // The range skips five points at each end of every copy, so a copy of fewer than 11
            // points adds nothing. Example: values spanning 0 .. 2 give a threshold of 0.0005.
            for (int j = 5; j <= s.GetPointCount() - 6; ++j) {
                const double y = s[j].y;
                largest = !any || y > largest ? y : largest;
                smallest = !any || y < smallest ? y : smallest;
                any = true;
            }
        }
        const double threshold = 0.00025 * (largest - smallest);
        for (Spectrum& s : copies)
            if (calc::ScreenSpectrum(tree, s, threshold, kNoKeywords, kUnusedGroup))
                work.push_back(&s);
        // If screening keeps no copy, all copies are used instead, so the statistics never run on
        // an empty list.
        if (work.empty())
            for (Spectrum& s : copies)
                work.push_back(&s);
    } else {
        work.assign(found.begin(), found.end());
    }
    Grid aGrid;
    // Every A spectrum must share one sorted, equidistant grid.
    if (!SameGrid(work, aGrid.step, aGrid.min, aGrid.max)) {
        calc::LogError(host, kANotEqui);
        return false;
    }
    // With a B selection, A's step, first x and last x must equal B's exactly; an empty B fails
    // here as well.
    if (set.pairwise && (in.b.empty() || aGrid.step != bGrid.step || aGrid.min != bGrid.min || aGrid.max != bGrid.max)) {
        calc::LogError(host, kGridsDiffer);
        return false;
    }
    const std::string& target = set.targetGroup;
    // Each recursion test is skipped when the target text has the same length as the selection
    // text.
    if (!target.empty() && !set.lightDesc.empty() && target.size() != set.lightDesc.size()
        && RemTransSpecModule::IsRecursion(target, set.lightDesc)) {
        calc::LogError(host, kRecursionA);
        return false;
    }
    if (set.pairwise && !target.empty() && target.size() != set.specDesc.size()
        && RemTransSpecModule::IsRecursion(target, set.specDesc)) {
        calc::LogError(host, kRecursionB);
        return false;
    }
    a.reserve(work.size());
    for (const Spectrum* s : work)
        a.push_back(CurveOf(*s));
    return true;
}

// B's spectra for the pairs: trimmed leaves, division shifts and the partners of an A
// spectrum (all, or those of its short name).
struct Pairing {
    // byLeaf and all start as the identity order 0 .. size - 1.
    Pairing(const std::vector<Curve>& b, bool sameNames)
        : sameNames(sameNames)
        , byLeaf(b.size())
        , all(b.size())
    {
        for (std::size_t k = 0; k < b.size(); ++k) {
            leaves.push_back(calc::TrimmedShortName(b[k].name));
            shifts.push_back(point_arith::PairwiseDivShift(b[k].y));
            byLeaf[k] = all[k] = k;
        }
        // Indices sorted by leaf, equal leaves in selection order.
        std::stable_sort(byLeaf.begin(), byLeaf.end(), [&](std::size_t x, std::size_t y) { return leaves[x] < leaves[y]; });
    }
    std::span<const std::size_t> PartnersOf(const std::string& shortName) const
    {
        if (!sameNames)
            return all;
        // equal_range calls the comparator both as (element, name) and as (name, element); the if
        // constexpr picks the side that holds an index into leaves. The returned span points into
        // byLeaf, so it is valid only as long as the Pairing lives.
        const auto [from, to] =
            std::equal_range(byLeaf.begin(), byLeaf.end(), shortName, [&](const auto& x, const auto& y) {
                if constexpr (std::is_same_v<std::decay_t<decltype(x)>, std::size_t>)
                    return leaves[x] < y;
                else
                    return x < leaves[y];
            });
        return std::span<const std::size_t>(byLeaf.data() + (from - byLeaf.begin()), to - from);
    }

    bool sameNames;
    std::vector<std::string> leaves;
    std::vector<double> shifts;
    std::vector<std::size_t> byLeaf, all;
};

std::string ResultGroup(const Settings& set)
{
    // With no target the results go under "ResSpec:", otherwise under the target with a ':'
    // appended.
    return set.targetGroup.empty() ? std::string(kResultGroup) : set.targetGroup + ":";
}

std::string ArithSuffix(const Settings& set)
{
    // The name ending is added only on request; FileFunctions appends its own ending regardless.
    return set.addArith ? point_arith::Suffix(set.op) : std::string();
}

void FileConstant(ModuleInterface* host, SpectrumTree& tree, const Settings& set, const std::vector<Curve>& a,
                  const std::vector<double>& constants)
{
    const std::string group = ResultGroup(set), arithSuffix = ArithSuffix(set);
    // n is at least 1 because ReadRun refuses an empty A selection, so the percentage below never
    // divides by 0.
    const std::size_t n = a.size();
    std::vector<double> out;
    for (std::size_t k = 0; k < n; ++k) {
        host->SetStatusText(platform::Format("Verrechne Spektrum %zu von %zu", k + 1, n));
        out.resize(a[k].y.size());
        // The result of Combine is not checked: constant mode runs only ops 1 .. 8, which Combine
        // always handles.
        point_arith::Combine(set.op, a[k].y, constants[k], point_arith::kConstantDivShift, out);
        calc::FileSpectrum(tree, MakeResult(group + calc::TrimmedShortName(a[k].name) + arithSuffix, a[k].colour,
                                            a[k].x, out));
        host->SetProgressBarPercentage(static_cast<double>(k + 1) * 100.0 / static_cast<double>(n));
        // The abort is asked only after a result is filed, so every result filed so far stays and
        // none is left half made.
        if (host->UserWantsAbort())
            break;
    }
}

// Files a batch of pair results. What stands under a result's name is removed first, for the
// whole batch at once: the tree walks all its objects for every removal.
void FlushBatch(SpectrumTree& tree, std::vector<std::unique_ptr<Spectrum>>& batch)
{
    // The last result of a name wins, as when each replaced the one before it.
    std::set<std::string> later;
    // Walking backwards, the first insert of a name marks its last occurrence. Example: the names
    // x, y, x give keep = false, true, true.
    std::vector<bool> keep(batch.size());
    for (std::size_t r = batch.size(); r-- > 0;)
        keep[r] = later.insert(batch[r]->GetName()).second;
    std::string standing;
    // Only the kept names that already stand in the tree go into the removal list.
    for (std::size_t r = 0; r < batch.size(); ++r) {
        const std::string& name = batch[r]->GetName();
        // A name holding ";" cannot go into the list; the tree replaces it on filing.
        if (!keep[r] || name.find(';') != std::string::npos || !tree.GetNodeByName(name, false, false))
            continue;
        if (!standing.empty())
            standing += ';';
        standing += name;
    }
    // One DeleteInserters call takes the whole ';'-joined list.
    if (!standing.empty())
        tree.DeleteInserters(standing);
    for (std::size_t r = 0; r < batch.size(); ++r)
        if (keep[r])
            calc::FileSpectrum(tree, std::move(batch[r]));
    // The batch is emptied for reuse, together with its moved-from and skipped entries.
    batch.clear();
}

void FilePairwise(ModuleInterface* host, SpectrumTree& tree, const Settings& set, const RemTransSpecModule::Inputs& in)
{
    const Pairing pairing(in.b, set.sameNames);
    const std::string group = ResultGroup(set), arithSuffix = ArithSuffix(set);
    const std::size_t n = in.a.size(), m = in.b.size();
    // The percentage counts all n × m pairs even with same-name matching, where an A spectrum
    // meets only some of B; the pairs it skips are simply passed over in the count.
    const double total = static_cast<double>(n) * static_cast<double>(m);
    long long shownPercent = -1;
    // Status and progress only when the shown percent changes, and at the last pair.
    const auto report = [&](std::size_t pair) {
        // Example: n = 3 and m = 4 give 12 pairs, and pair 6 shows 50 %. Pairs that fall within
        // the same whole percent cause no further update.
        const double percent = static_cast<double>(pair) * 100.0 / total;
        const auto shown = static_cast<long long>(percent);
        if (shown == shownPercent && static_cast<double>(pair) != total)
            return;
        shownPercent = shown;
        host->SetStatusText(platform::Format("Verrechne Spektren %zu von %zu", pair, n * m));
        host->SetProgressBarPercentage(percent);
    };
    constexpr std::size_t kBatch = 1024;
    std::vector<std::unique_ptr<Spectrum>> batch;
    std::vector<double> out;
    bool aborted = false;
    for (std::size_t i = 0; i < n && !aborted; ++i) {
        const Curve& a = in.a[i];
        const std::string shortName = RemTransSpecModule::PairShortName(a.name, set.grouped);
        out.resize(a.y.size());
        for (std::size_t k : pairing.PartnersOf(shortName)) {
            const Curve& b = in.b[k];
            // The pair number follows the full A × B order, i * m + k + 1, whichever partners are
            // actually taken.
            report(i * m + k + 1);
            std::string name = group + shortName;
            // With several B spectra and no name matching, each B leaf becomes a level under A's
            // short name, so the results of one A do not share a name.
            if (m > 1 && !set.sameNames)
                name += ":" + pairing.leaves[k];
            name += arithSuffix;
            calc::CleanGroupPath(name);
            point_arith::Combine(set.op, a.y, b.y, pairing.shifts[k], out);
            // The colour comes from A when B has fewer spectra than A, otherwise from B.
            batch.push_back(MakeResult(name, m < n ? a.colour : b.colour, a.x, out));
            // Filing in batches of 1024 limits the number of removal passes over the tree.
            if (batch.size() >= kBatch)
                FlushBatch(tree, batch);
            if (host->UserWantsAbort()) {
                aborted = true;
                break;
            }
        }
        if (!aborted) {
            report((i + 1) * m);
            aborted = host->UserWantsAbort();
        }
    }
    // The last flush also files the pairs made before an abort.
    FlushBatch(tree, batch);
}

// Files nothing once poll answers the abort while the figures are computed.
void FileStatistics(SpectrumTree& tree, const Settings& set, const std::vector<Curve>& curves, calc::PointPoll& poll)
{
    std::vector<std::span<const double>> ys;
    for (const Curve& c : curves)
        ys.emplace_back(c.y);
    const point_arith::Statistics stats = point_arith::ComputeStatistics(ys, &poll);
    if (poll.Stopped())
        return;
    // curves is not empty, because ReadA keeps at least one A curve, and all curves share the
    // first one's x.
    const Curve& first = curves.front();
    const std::string name = ResultGroup(set) + RemTransSpecModule::StatisticsName(set.lightDesc, first.name) +
                             ArithSuffix(set);
    const auto file = [&](const std::string& resultName, COLORREF colour, const std::vector<double>& values) {
        calc::FileSpectrum(tree, MakeResult(resultName, colour, first.x, values));
    };
    switch (set.op) {
    case point_arith::kMean: file(name, first.colour, stats.mean); break;
    case point_arith::kSigma: file(name, first.colour, stats.sigma); break;
    case point_arith::kMinimum: file(name, first.colour, stats.minimum); break;
    case point_arith::kMaximum: file(name, first.colour, stats.maximum); break;
    // The mean is filed first, then the bands mean + 2 sigma and mean - 2 sigma in a colour set
    // off from the mean's. Without AddArithToNames the bands are named "<name>_mean_psigma" and
    // "<name>_mean_msigma"; with it, name already carries the op's ending.
    case point_arith::kMeanSigma: {
        file(name, first.colour, stats.mean);
        const COLORREF band = point_arith::BandColour(first.colour);
        std::vector<double> upper(stats.mean.size()), lower(stats.mean.size());
        for (std::size_t j = 0; j < stats.mean.size(); ++j) {
            upper[j] = stats.mean[j] + 2 * stats.sigma[j];
            lower[j] = stats.mean[j] - 2 * stats.sigma[j];
        }
        file(name + (set.addArith ? "_psigma" : "_mean_psigma"), band, upper);
        file(name + (set.addArith ? "_msigma" : "_mean_msigma"), band, lower);
        break;
    }
    default: break;
    }
}

// poll is asked before each curve and within its points; an abort keeps the results filed
// before it and files no half-made one.
void FileFunctions(ModuleInterface* host, SpectrumTree& tree, const Settings& set, const std::vector<Curve>& curves,
                   calc::PointPoll& poll)
{
    // The function's ending is always appended, unlike the ending from ArithSuffix.
    const std::string group = ResultGroup(set), suffix = point_arith::Suffix(set.op);
    for (const Curve& a : curves) {
        if (poll.Now())
            return;
        std::vector<double> x, y;
        x.reserve(a.x.size());
        y.reserve(a.y.size());
        for (std::size_t j = 0; j < a.y.size(); ++j) {
            if (poll.At(j))
                return;
            double value = 0;
            // A point whose function fails, such as the log of a value <= 0 or an overflow, is
            // left out with a hint. A result can therefore be shorter than its input, or even
            // empty.
            if (!point_arith::ApplyFunction(set.op, a.y[j], value)) {
                calc::LogHint(host, platform::Format(kBadArgument, a.name.c_str(), WavelengthInt(a.x[j])));
                continue;
            }
            x.push_back(a.x[j]);
            y.push_back(value);
        }
        calc::FileSpectrum(tree, MakeResult(group + RemTransSpecModule::FunctionName(a.name) + suffix, a.colour, x, y));
    }
}

} // namespace

bool RemTransSpecModule::ReadRun(RunScope& run, Settings& set, Inputs& in)
{
    ns_param::Paramora& p = run.p;
    set.sameNames = *p.getBoolParameter("CalcOnlySameNames");
    set.checkSpecs = *p.getBoolParameter("CheckSpecs");
    set.grouped = *p.getBoolParameter("GroupedProc");
    set.addArith = *p.getBoolParameter("AddArithToNames");
    set.randomCalc = *p.getBoolParameter("RandomCalc");
    set.lightDesc = *p.getStringParameter("LightSpecDesc");
    set.specDesc = *p.getStringParameter("SpecDesc");
    set.targetGroup = *p.getStringParameter("TargetGroup");

    const std::list<Spectrum*> found = run.spectra->GetInserters(set.lightDesc, false);
    // The A selection is resolved first; when nothing is found, the run stops with its own error
    // line.
    if (found.empty()) {
        calc::LogError(run.host, kNoSpectra);
        return false;
    }
    if (!ParametersInRange())
        return false;
    // A negative index from SyncEnumFromSel refuses the run; otherwise op = index + 1, as in the
    // function list.
    const int index = calc::SyncEnumFromSel(p, "Aritmetikfunc");
    if (index < 0) {
        calc::LogError(run.host, calc::kParameterError);
        return false;
    }
    set.op = index + 1;
    Grid bGrid;
    // ReadB runs first: it sets pairwise and fills in.b, and ReadA compares against both.
    return ReadB(run.host, *run.spectra, set, in.b, bGrid) &&
           ReadA(run.host, *run.spectra, set, found, in, bGrid, in.a);
}

std::string RemTransSpecModule::NotFinite(const Settings& set, const Inputs& in, const std::vector<double>& constants,
                                          calc::PointPoll* poll)
{
    // Every pass below walks whole curves: the abort is asked after each.
    // The bounds prove most runs finite without a pass over the pairs.
    double aLargest = 0;
    // One bound, aLargest, covers all A curves, since a single bound serves every pair.
    for (const Curve& a : in.a) {
        aLargest = std::max(aLargest, point_arith::LargestMagnitude(a.y));
        if (calc::StepStopped(poll, a.y.size()))
            return {};
    }
    if (!set.pairwise) {
        for (std::size_t k = 0; k < in.a.size(); ++k) {
            const double b = constants[k];
            // Example: op kMult with aLargest = 1e300 and b = 1e10 overflows the bound, so
            // CombineFinite walks that curve point by point.
            if (!point_arith::ProvenFinite(set.op, aLargest, std::fabs(b), std::fabs(b + point_arith::kConstantDivShift))
                && !point_arith::CombineFinite(set.op, in.a[k].y, b, point_arith::kConstantDivShift))
                return in.a[k].name;
            if (calc::StepStopped(poll, in.a[k].y.size()))
                return {};
        }
        return {};
    }
    // The pairing is built as FilePairwise builds it, so the same shifts and partners are checked.
    const Pairing pairing(in.b, set.sameNames);
    std::vector<bool> proven(in.b.size());
    for (std::size_t k = 0; k < in.b.size(); ++k) {
        proven[k] = point_arith::ProvenFinite(set.op, aLargest, point_arith::LargestMagnitude(in.b[k].y),
                                              point_arith::SmallestDivisor(in.b[k].y, pairing.shifts[k]));
        // Twice the points, because LargestMagnitude and SmallestDivisor each walk the curve.
        if (calc::StepStopped(poll, 2 * in.b[k].y.size()))
            return {};
    }
    // Pairs are walked only when some B curve is not proven, and then only the pairs with those B
    // curves.
    if (std::find(proven.begin(), proven.end(), false) != proven.end())
        for (const Curve& a : in.a)
            for (std::size_t k : pairing.PartnersOf(PairShortName(a.name, set.grouped))) {
                if (!proven[k] && !point_arith::CombineFinite(set.op, a.y, in.b[k].y, pairing.shifts[k]))
                    return a.name + " / " + in.b[k].name;
                if (!proven[k] && calc::StepStopped(poll, a.y.size()))
                    return {};
            }
    // An empty text means either all results are finite or the check was aborted; the caller asks
    // poll to tell the two apart.
    return {};
}

bool RemTransSpecModule::calculate()
{
    // An empty A selection has its own line before the range rule.
    RunScope run(*this, Numbers::AfterOwnChecks);
    if (!run)
        return false;
    Settings set;
    Inputs in;
    if (!ReadRun(run, set, in))
        return false;
    // Constant mode is a two-operand op with a number in B.
    const bool constantMode = set.op <= point_arith::kLess && !set.pairwise;
    std::vector<double> constants;
    if (constantMode) {
        constants.assign(in.a.size(), set.constant);
        if (set.randomCalc)
            for (double& b : constants) {
                point_arith::NormalDeviates deviates(m_seedSource());
                b = point_arith::RandomConstant(set.constant, deviates);
            }
    }
    // A result that is not finite (a divisor of 0, an overflow) refuses the run before
    // anything is filed.
    // The check and the statistics walk every curve before anything is filed; an abort there
    // files nothing.
    calc::PointPoll poll(run.host);
    if (set.op <= point_arith::kLess) {
        const std::string names = NotFinite(set, in, constants, &poll);
        // An abort during the check ends the run as done, with nothing filed.
        if (poll.Stopped())
            return true;
        if (!names.empty()) {
            calc::LogError(run.host, platform::Format(kNotFinite, names.c_str()));
            return false;
        }
    }
    // Dispatch order: constant, B selection, statistics ops 9 .. 13, then the functions 14 .. 17.
    if (constantMode)
        FileConstant(run.host, *run.spectra, set, in.a, constants);
    else if (set.pairwise)
        FilePairwise(run.host, *run.spectra, set, in);
    else if (set.op <= point_arith::kMaximum)
        FileStatistics(*run.spectra, set, in.a, poll);
    else
        FileFunctions(run.host, *run.spectra, set, in.a, poll);
    return true;
}
