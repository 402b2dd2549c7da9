/*
 * Searches a LED database for a good combination of LEDCount LEDs with a genetic loop. Run builds
 * ProposalCount arrays of LEDs with distinct names, then each generation fits the not yet
 * evaluated arrays against targets, keeps the better half with Reduce and refills with Mutate,
 * which copies a random survivor and replaces one LED. A score of 1.0 marks an array as not yet
 * evaluated; a fit turns it into a score of 0 or less, so each array is fitted once. With
 * correlation on, BuildProbabilities makes a D×D matrix from the spectra, and PickLED leans on its
 * rows more as the generations advance. Per-entry prototypes hold prebuilt models that are copied
 * into arrays.
 */
#include "engine/led_selector.h"

#include "engine/engine_log.h"
#include "engine/grid.h"
#include "engine/led_db.h"
#include "engine/led_fitter.h"
#include "engine/led_model.h"
#include "platform/random.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// trunc(r x count) limited to count - 1.
int UniformIndex(int count)
{
    // The min catches a product that reaches count; for count 3 and r 0.9 the result is trunc(2.7)
    // = 2.
    return std::min(static_cast<int>(platform::RandUnit() * count), count - 1);
}

// The dot product of x and y (n values) as four interleaved partial sums, added as
// (p0 + p1) + (p2 + p3), then the rest one by one: a fixed order, so that the correlation
// matrix does not depend on the processor.
double Dot(const double* x, const double* y, int n)
{
    // For n = 6, the four partial sums take elements 0 to 3 and the tail loop adds 4 and 5.
    double part[4] = {0, 0, 0, 0};
    int j = 0;
    for (; j + 4 <= n; j += 4)
        for (int l = 0; l < 4; ++l)
            part[l] += x[j + l] * y[j + l];
    double s = (part[0] + part[1]) + (part[2] + part[3]);
    for (; j < n; ++j)
        s += x[j] * y[j];
    return s;
}

// The database index a model was built from (its fixed parameter "OrigDBIdx").
int OrigDBIndex(const LEDModel& model)
{
    // strtod followed by the cast truncates toward zero, so "12.7" gives index 12.
    return static_cast<int>(std::strtod(model.params.FindValue("OrigDBIdx").second.c_str(), nullptr));
}

// Whether a model built from a equals one built from b: the same pairs in the same order and
// the same handler for derived values.
bool SameRecord(const ParamContainer& a, const ParamContainer& b)
{
    if (a.Count() != b.Count() || a.GetEventHandler() != b.GetEventHandler())
        return false;
    for (int i = 0; i < a.Count(); ++i)
        if (a.KeyAt(i) != b.KeyAt(i) || a.ValueAt(i) != b.ValueAt(i))
            return false;
    return true;
}

// Picks before falling back to a uniform choice among the unused names.
constexpr int kPickTries = 100;
// Refill attempts in a row that add nothing before the refill ends.
constexpr int kRefillTries = 100;

} // namespace

LEDSelector::LEDSelector() = default;

LEDSelector::~LEDSelector() = default;

void LEDSelector::SetCounts(int ledCount, int proposalCount, bool correlationFlag)
{
    LEDCount = ledCount;
    ProposalCount = proposalCount;
    correlation = correlationFlag;
}

// Probabilities and prototypes are indexed by database entry, so they are dropped with the old
// database and rebuilt on demand.
void LEDSelector::SetDatabase(LedDB* db)
{
    database = db;
    probabilities.reset();
    prototypes.clear();
}

int LEDSelector::DatabaseSize() const
{
    return database ? database->EntryCount() : 0;
}

int LEDSelector::PickLED(int row)
{
    const int D = DatabaseSize();
    if (D <= 0)
        return -1;
    int n = 0;
    // The draw blends a uniform choice with row `row` of the matrix, weighted by gamma =
    // currentGeneration / generationCount. The bias toward correlated LEDs grows over the run, and
    // gamma is 0 while Run builds the first population.
    if (correlation && probabilities) {
        row = std::clamp(row, 0, D - 1);
        const double r = platform::RandUnit();
        const double gamma = generationCount > 0 ? static_cast<double>(currentGeneration) / generationCount : 0.0;
        const double* P = probabilities.get() + static_cast<std::size_t>(row) * D;
        n = D;
        double sum = 0.0;
        // Walking down from the last index, n is the first index at which the running sum reaches
        // r. With D = 4 and gamma 0, each step adds 0.25, so r = 0.6 stops at n = 1 after sums of
        // 0.25, 0.5 and 0.75. If rounding keeps the sum below r, n ends at 0.
        while (sum < r && n > 0) {
            --n;
            sum += (1.0 - gamma) / D + gamma * P[n];
        }
    } else {
        // Uniform branch; the min at the return covers a product that reaches D.
        n = static_cast<int>(platform::RandUnit() * D);
    }
    return std::min(n, D - 1);
}

bool LEDSelector::AddUnusedLED(LEDArray& array, int row)
{
    const auto nameOf = [this](int i) { return database->EntryAt(i).FindValue("Name").second; };
    int n = -1;
    // Tries PickLED's (possibly biased) choice first and rejects any entry whose name the array
    // already holds.
    for (int tries = 0; tries < kPickTries; ++tries) {
        const int pick = PickLED(row);
        if (pick < 0)
            return false;
        if (!array.ContainsName(nameOf(pick))) {
            n = pick;
            break;
        }
    }
    // After kPickTries picks that were all duplicates, scans every entry so an unused name is
    // still found when one exists.
    if (n < 0) {
        std::vector<int> unused;
        for (int i = 0; i < DatabaseSize(); ++i)
            if (!array.ContainsName(nameOf(i)))
                unused.push_back(i);
        if (unused.empty()) {
            EngineLog("Keine LED mit unbenutztem Namen mehr in der Datenbank - das Array bleibt bei %d LEDs",
                      array.GetCount());
            return false;
        }
        n = unused[static_cast<std::size_t>(UniformIndex(static_cast<int>(unused.size())))];
    }
    AddModelOf(array, database->EntryAt(n), n);
    return true;
}

LEDModel* LEDSelector::Prototype(int i, const ParamContainer& record)
{
    const int D = DatabaseSize();
    if (i < 0 || i >= D)
        return nullptr;
    if (static_cast<int>(prototypes.size()) != D) {
        prototypes.clear();
        prototypes.resize(static_cast<std::size_t>(D));
    }
    std::unique_ptr<LEDModel>& prototype = prototypes[static_cast<std::size_t>(i)];
    // A cached prototype is reused only while the record passed in equals the one it was built
    // from.
    if (prototype && SameRecord(prototype->record, record))
        return prototype.get();
    const ParamContainer& entry = database->EntryAt(i);
    // A record that differs from entry i gets no prototype, so AddModelOf builds the model from
    // that record directly.
    if (&record != &entry && !SameRecord(record, entry))
        return nullptr;
    prototype.reset(BuildLEDModel(entry, i));
    if (prototype) {
        // Sampling each channel on the current grid at 298.15 fills the prototype's per-channel
        // caches through GetGridSamples. LEDModel's copy constructor carries those samples into
        // any copy.
        LSMatrixHandle work(GridPointCount(), 1);
        for (int c = 0; c < prototype->GetChannelCount(); ++c)
            prototype->SampleChannel(work, XStart, XEnd, XStep, 298.15, c);
    }
    return prototype.get();
}

void LEDSelector::AddModelOf(LEDArray& array, const ParamContainer& record, int index)
{
    const LEDModel* prototype = Prototype(index, record);
    // Falls back to building from the record when there is no prototype or the copy is refused.
    if (!prototype || !array.AddLEDCopy(*prototype))
        array.AddLED(record, index);
}

void LEDSelector::Evaluate(LEDArray& array)
{
    LEDFitter fitter;
    fitter.SetEventHandler(fitterEventHandler);
    if (fitterSettings)
        fitter.SetSettings(fitterSettings);
    fitter.Setup(&array, targets, nullptr);
    const double ss = fitter.Fit();
    // A failed fit (-1) ranks below every real one.
    const double score = ss < 0.0 ? -1e99 : -ss;
    // The result is -ss or -1e99, never above 0, so Run's score > 0 test skips this array in later
    // generations.
    array.score = score;
    // Only strict improvements reach the handler; Run resets bestScore, so the first real fit of a
    // run always counts.
    if (score > bestScore) {
        if (eventHandler)
            eventHandler->OnNewCombination(this, &fitter, &array);
        bestScore = score;
    }
}

void LEDSelector::Reduce(int k)
{
    if (population.empty())
        return;
    // The clamp keeps at least one array; a population of 10 with k = 5 keeps the best 5.
    k = std::clamp(k, 0, static_cast<int>(population.size()) - 1);
    // Ascending sort then reverse puts the best first, so each pop_back drops the current lowest
    // score.
    population.sort([](const LEDArray& a, const LEDArray& b) { return a.score < b.score; });
    population.reverse();
    for (int i = 0; i < k; ++i) {
        // Freeing many arrays takes a while; the run ends on an abort anyway.
        if (i % kBuildReportStep == kBuildReportStep - 1 && EngineUserWantsAbort())
            return;
        population.pop_back();
    }
}

void LEDSelector::Mutate()
{
    if (population.empty()) {
        EngineLog("Keine Arrays zur Erstellung der Mutationen gefunden!!!");
        return;
    }
    // The parents are the survivors of Reduce, listed before any child is added, so a child is
    // never a parent within the same refill.
    std::vector<const LEDArray*> parents;
    bool anyLED = false;
    for (const LEDArray& a : population) {
        parents.push_back(&a);
        anyLED = anyLED || a.GetCount() > 0;
    }
    if (!anyLED) {
        EngineLog("Leeres LED-Array beim Erstellen der Mutationen gefunden");
        return;
    }
    const int D = DatabaseSize();
    int failures = 0;
    int made = 0;
    // failures counts only empty copies and resets after each child, so the loop stops after
    // kRefillTries empty rebuilds in a row.
    while (static_cast<int>(population.size()) < ProposalCount && failures < kRefillTries) {
        if (made % kBuildReportStep == 0 && EngineUserWantsAbort())
            return;
        // The parent rebuilt from its records and indices, as Assign does, from the
        // prototypes where the records are unchanged; then LED i is replaced.
        const LEDArray& parent = *parents[static_cast<std::size_t>(UniformIndex(static_cast<int>(parents.size())))];
        LEDArray copy;
        for (int k = 0; k < parent.GetCount(); ++k)
            AddModelOf(copy, parent.GetLED(k)->record, OrigDBIndex(*parent.GetLED(k)));
        if (copy.GetCount() == 0) {
            EngineLog("Leeres LED-Array beim Erstellen der Mutationen gefunden");
            ++failures;
            continue;
        }
        const int i = UniformIndex(copy.GetCount());
        // The index of the removed LED becomes the PickLED row, so with correlation on, its
        // replacement tends to be an LED with a correlated spectrum.
        int f = OrigDBIndex(*copy.GetLED(i));
        if (f < 0 || f >= D) {
            EngineLog("LED-Index liegt ausserhalb des zulässigen Bereiches: %d - wird auf 0 gesetzt", f);
            f = 0;
        }
        copy.RemoveLED(i);
        AddUnusedLED(copy, f);
        // Marks the child as not yet evaluated for the next generation.
        copy.score = 1.0;
        population.push_back(std::move(copy));
        failures = 0;
        ++made;
    }
}

void LEDSelector::BuildProbabilities()
{
    const int D = DatabaseSize();
    probabilities.reset();
    if (D <= 0)
        return;
    EngineLog("Erstelle Korrelationsmatrix...");
    const int N = GridPointCount();
    // Each LED's unit spectrum (the sum of its channels), then centred in place.
    LSMatrixHandle centred(D, N), work(N, 1), P(D, D);
    if (!centred || !work || !P) {
        EngineLog("Zu wenig Speicher für die Korrelationsmatrix - die LEDs werden gleichverteilt gewählt");
        return;
    }
    // Zeroed because channels are added into the rows; an entry without a prototype keeps a zero
    // row, its sd is 0 and so are all its correlations.
    MatZero(centred);
    for (int i = 0; i < D; ++i) {
        // On an abort, probabilities stays empty, so PickLED falls back to uniform picks.
        if (i % kBuildReportStep == kBuildReportStep - 1 && EngineUserWantsAbort())
            return;
        LEDModel* model = Prototype(i, database->EntryAt(i));
        if (!model)
            continue;
        double* row = centred.get() + static_cast<std::size_t>(i) * N;
        for (int c = 0; c < model->GetChannelCount(); ++c) {
            model->SampleChannel(work, XStart, XEnd, XStep, 298.15, c);
            for (int j = 0; j < N; ++j)
                row[j] += work[j];
        }
    }
    // Mean, standard deviation (from the raw sums) and centred values of each spectrum.
    std::vector<double> sd(static_cast<std::size_t>(D));
    for (int i = 0; i < D; ++i) {
        double* x = centred.get() + static_cast<std::size_t>(i) * N;
        double s = 0, s2 = 0;
        for (int j = 0; j < N; ++j) {
            s += x[j];
            s2 += x[j] * x[j];
        }
        const double m = s / N;
        // Population variance from the raw sums; a small negative value from rounding becomes an
        // sd of 0.
        const double v = s2 / N - m * m;
        sd[static_cast<std::size_t>(i)] = v > 0.0 ? std::sqrt(v) : 0.0;
        for (int j = 0; j < N; ++j)
            x[j] -= m;
    }
    // Pearson's r of every pair, the upper triangle first.
    for (int i = 0; i < D; ++i) {
        EngineLog("Berechne LED %d von %d", i + 1, D);
        if (EngineUserWantsAbort())
            return;
        const double sdi = sd[static_cast<std::size_t>(i)];
        const double* x = centred.get() + static_cast<std::size_t>(i) * N;
        double* out = P.get() + static_cast<std::size_t>(i) * D;
        // out[k] first holds the raw dot product and is then replaced by r = (dot / N) / (sdi ×
        // sdk). A constant spectrum gets 0 against every other.
        for (int k = i; k < D; ++k)
            out[k] = sdi > 0.0 ? Dot(x, centred.get() + static_cast<std::size_t>(k) * N, N) : 0.0;
        for (int k = i; k < D; ++k) {
            const double sdk = sd[static_cast<std::size_t>(k)];
            out[k] = sdi > 0.0 && sdk > 0.0 ? (out[k] / N) / (sdi * sdk) : 0.0;
        }
    }
    // Mirrors the upper triangle so every row is complete before it is normalised.
    for (int i = 0; i < D; ++i)
        for (int k = 0; k < i; ++k)
            P(i, k) = P(k, i);
    EngineLog("Berechne Wahrscheinlichkeiten");
    for (int i = 0; i < D; ++i) {
        double* row = P.get() + static_cast<std::size_t>(i) * D;
        // c ends as the row minimum and d as the row maximum, but d never goes below 0.999.
        double c = 1e99, d = 0.999;
        for (int k = 0; k < D; ++k) {
            c = std::min(c, row[k]);
            d = std::max(d, row[k]);
        }
        double sum = 0.0;
        for (int k = 0; k < D; ++k) {
            // Entries above 0.999 (the diagonal and near-identical spectra) become 0; the rest
            // scale linearly, so with c = -0.2 and d = 1 an entry of 0.4 becomes 0.5.
            row[k] = row[k] > 0.999 || !(d > c) ? 0.0 : (row[k] - c) / (d - c);
            sum += row[k];
        }
        // A row without any candidate picks uniformly.
        for (int k = 0; k < D; ++k)
            row[k] = sum > 0.0 && std::isfinite(sum) ? row[k] / sum : 1.0 / D;
    }
    probabilities = std::move(P);
}

void LEDSelector::Run(int generations)
{
    // Counters, population and bestScore start over each run, while probabilities and prototypes
    // persist until SetDatabase.
    generationCount = generations;
    currentGeneration = 0;
    currentArray = 0;
    generationPending = 0;
    generationEvaluated = 0;
    population.clear();
    bestScore = -1e99;
    if (DatabaseSize() == 0) {
        EngineLog("Die LED-Datenbank ist leer - Auswahl wird abgebrochen");
        if (eventHandler)
            eventHandler->OnProgress(this, 1);
        return;
    }
    const auto progress = [this](int flag) {
        if (eventHandler)
            eventHandler->OnProgress(this, flag);
    };
    // The matrix is built once per database and reused by later runs.
    if (correlation && !probabilities) {
        BuildProbabilities();
        if (EngineUserWantsAbort()) {
            progress(1);
            return;
        }
    }
    for (int i = 0; i < ProposalCount; ++i) {
        LEDArray array;
        // An array stays shorter than LEDCount when the database runs out of unused names.
        for (int k = 0; k < LEDCount; ++k)
            if (!AddUnusedLED(array, 0))
                break;
        array.score = 1.0;
        population.push_back(std::move(array));
        if ((i + 1) % kBuildReportStep == 0) {
            if (eventHandler)
                eventHandler->OnBuildProgress(this, i + 1);
            // Arrays never evaluated are no result.
            if (EngineUserWantsAbort()) {
                population.clear();
                progress(1);
                return;
            }
        }
    }
    for (int g = 1; g <= generations; ++g) {
        currentGeneration = g;
        currentArray = 1;
        generationEvaluated = 0;
        // Only arrays still at a positive score, that is new ones, are counted and then fitted.
        generationPending = static_cast<int>(
            std::count_if(population.begin(), population.end(), [](const LEDArray& a) { return a.score > 0.0; }));
        progress(0);
        bool abort = false;
        for (LEDArray& array : population) {
            if (array.score > 0.0) {
                Evaluate(array);
                ++generationEvaluated;
            }
            progress(0);
            ++currentArray;
            if (EngineUserWantsAbort()) {
                abort = true;
                break;
            }
        }
        if (abort || EngineUserWantsAbort())
            break;
        // Undoes the last increment so currentArray equals the number of arrays visited.
        --currentArray;
        // Keeps the better half (at least one array), then Mutate refills the population to
        // ProposalCount.
        Reduce(ProposalCount / 2);
        Mutate();
        progress(0);
        // A refill the user ended is the run's end.
        if (EngineUserWantsAbort())
            break;
    }
    progress(1);
}
