/*
 * Picks a wanted number of channels from a candidate list in which -1 marks a used or blocked
 * slot, using greedy, plain-order or evolutionary search. Sequential and simple searches share a
 * SearchContext of callbacks and consume candidates in place. The evolutionary search runs
 * independent species, each with its own shuffled order and xorshift seed stream. Each species
 * keeps a small population of the fittest members, and late cycles draw from the overlap
 * neighbourhood of the front member. Callers read status and a member counter from EvoShared under
 * its lock and can end the run through its stop flag.
 */
#include "calculation/selection_search.h"

#include <algorithm>
#include <numeric>
#include <optional>
#include <random>
#include <sstream>

namespace selection {

// A xorshift step with shifts 13, 17 and 5 that updates the caller's state in place. A zero state
// stays zero for ever, which is why every seed used below is replaced when it is zero.
std::uint32_t XorShift(std::uint32_t& state)
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

void Shuffle(std::vector<int>& list, std::uint32_t& state)
{
    // Walks forward and swaps each element with a random earlier or equal slot. Lists of size 0 or
    // 1 are left unchanged and the state is not advanced.
    for (std::size_t i = 1; i < list.size(); ++i)
        std::swap(list[i], list[XorShift(state) % (i + 1)]);
}

namespace {

// Number of distinct values other than -1.
std::size_t DistinctValid(const std::vector<int>& candidates)
{
    int largest = -1;
    bool negative = false;
    for (int c : candidates) {
        largest = std::max(largest, c);
        negative = negative || (c < -1);
    }
    // A flag vector is used when all values are -1 or greater and the largest is below 2^20.
    // Otherwise the values are sorted and deduplicated. In both paths every value other than -1
    // counts once.
    if (!negative && largest < (1 << 20)) {
        std::vector<char> seen(static_cast<std::size_t>(largest) + 1, 0);
        std::size_t count = 0;
        for (int c : candidates)
            if (c >= 0 && !seen[static_cast<std::size_t>(c)]) {
                seen[static_cast<std::size_t>(c)] = 1;
                ++count;
            }
        return count;
    }
    std::vector<int> valid;
    for (int c : candidates)
        if (c != -1)
            valid.push_back(c);
    std::sort(valid.begin(), valid.end());
    return static_cast<std::size_t>(std::unique(valid.begin(), valid.end()) - valid.begin());
}

} // namespace

void RandomSubset(const std::vector<int>& candidates, int count, std::vector<int>& out, std::uint32_t seed)
{
    out.clear();
    const std::size_t n = candidates.size();
    // Never more draws than distinct valid candidates: otherwise the redraw would not end.
    const std::size_t draws = std::min<std::size_t>(count > 0 ? count : 0, DistinctValid(candidates));
    std::mt19937 generator(seed);
    while (out.size() < draws) {
        const std::uint32_t u = static_cast<std::uint32_t>(generator());
        // Scales u from [0, 2^32) to [0, n). For example, u = 2^31 with n = 10 gives index 5. The
        // next line catches rounding up to n. When n is 0, draws is 0, so this loop never runs.
        std::size_t index = static_cast<std::size_t>(static_cast<double>(u) / 4294967296.0 * static_cast<double>(n));
        index = std::min(index, n - 1);
        const int value = candidates[index];
        // Rejection sampling: blocked slots and values already drawn are redrawn. Duplicate values
        // in candidates therefore raise their chance of being drawn but still yield one entry
        // each.
        if (value == -1 || std::find(out.begin(), out.end(), value) != out.end())
            continue;
        out.push_back(value);
    }
    std::sort(out.begin(), out.end());
}

void OrderCandidates(std::vector<int>& candidates, const std::vector<double>& rating, int offset)
{
    // Sorts by rating[offset + value] in descending order, and on equal ratings the larger value
    // comes first. For example, 7 comes before 3 when both are rated 0.5.
    std::sort(candidates.begin(), candidates.end(), [&](int a, int b) {
        const double ra = rating[offset + a];
        const double rb = rating[offset + b];
        return ra != rb ? ra > rb : a > b;
    });
}

bool IsDistinct(const std::vector<int>& list)
{
    std::vector<int> sorted = list;
    std::sort(sorted.begin(), sorted.end());
    return std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
}

namespace {

// The overlaps of single spectra with every spectrum of a set, each row made when first asked:
// the evolutionary search filters by the rows of its best member's channels again and again.
class OverlapRows {
public:
    // One empty row is reserved per spectrum. Row fills a row on first use, so a spectrum never
    // used as a chosen channel costs nothing.
    explicit OverlapRows(const SpectraSet& spectra) : m_scaled(spectra), m_rows(spectra.y.size()) {}

    const std::vector<double>& Row(int c)
    {
        std::vector<double>& row = m_rows[static_cast<std::size_t>(c)];
        if (row.empty()) {
            row.resize(m_rows.size());
            for (int k = 0; k < m_scaled.Count(); ++k)
                row[static_cast<std::size_t>(k)] = m_scaled.Overlap(c, k);
        }
        return row;
    }
    bool Empty() const { return m_rows.empty(); }

private:
    ScaledSpectra m_scaled;
    std::vector<std::vector<double>> m_rows;
};

// Appends to excluded every candidate whose overlap with any chosen channel exceeds the threshold,
// without clearing what excluded already holds. Values present beforehand are marked first, so
// repeated calls with lower thresholds only add new ones.
void FilterByRows(const std::vector<int>& candidates, OverlapRows& rows, const std::vector<int>& chosen,
                  std::vector<int>& excluded, double threshold)
{
    // With nothing chosen or no spectra there is nothing to compare, so the whole candidate list
    // is the result.
    if (chosen.empty() || rows.Empty()) {
        excluded = candidates;
        return;
    }
    std::vector<char> isExcluded;
    auto mark = [&](int k) {
        if (k >= 0) {
            if (static_cast<std::size_t>(k) >= isExcluded.size())
                isExcluded.resize(static_cast<std::size_t>(k) + 1, 0);
            isExcluded[static_cast<std::size_t>(k)] = 1;
        }
    };
    auto marked = [&](int k) {
        // Non-negative values use the flag vector. Other negative values fall back to a linear
        // search of excluded.
        return k >= 0 ? static_cast<std::size_t>(k) < isExcluded.size() && isExcluded[static_cast<std::size_t>(k)]
                      : std::find(excluded.begin(), excluded.end(), k) != excluded.end();
    };
    for (int k : excluded)
        mark(k);
    for (int c : chosen) {
        if (c < 0)
            continue;
        const std::vector<double>& row = rows.Row(c);
        for (int k : candidates) {
            // Blocked slots, the chosen channel itself and values already in the result are
            // skipped.
            if (k == -1 || k == c || marked(k))
                continue;
            if (row[static_cast<std::size_t>(k)] > threshold) {
                excluded.push_back(k);
                mark(k);
            }
        }
    }
}

} // namespace

void OverlapFilter(const std::vector<int>& candidates, const SpectraSet& spectra, const std::vector<int>& chosen,
                   std::vector<int>& excluded, double threshold)
{
    if (chosen.empty() || spectra.y.empty()) {
        excluded = candidates;
        return;
    }
    OverlapRows rows(spectra);
    FilterByRows(candidates, rows, chosen, excluded, threshold);
}

namespace {

std::string Leaf(const std::string& name)
{
    // The text after the last colon, or the whole name when it has no colon. For example, "a:b:x"
    // gives "x".
    const auto colon = name.rfind(':');
    return colon == std::string::npos ? name : name.substr(colon + 1);
}

bool AllUsed(const std::vector<int>& candidates)
{
    return std::all_of(candidates.begin(), candidates.end(), [](int c) { return c == -1; });
}

std::vector<int> With(std::vector<int> selection, int candidate)
{
    selection.push_back(candidate);
    return selection;
}

} // namespace

// For each entry of others, gives the index of the first name with the same leaf, or -1 if there
// is none. The matching is quadratic in the two sizes.
std::vector<int> MapByLeafName(const std::vector<std::string>& names, const std::vector<std::string>& others)
{
    std::vector<int> out(others.size(), -1);
    for (std::size_t j = 0; j < others.size(); ++j) {
        const std::string leaf = Leaf(others[j]);
        for (std::size_t i = 0; i < names.size(); ++i)
            if (Leaf(names[i]) == leaf) {
                out[j] = static_cast<int>(i);
                break;
            }
    }
    return out;
}

// Greedy forward selection. Each step adds the candidate that raises discriminance the most and
// marks its slot -1. Without a start set, the first free candidate is taken as the first pick
// without rating.
SearchResult SequentialSearch(std::vector<int>& candidates, const SearchContext& context, bool withStart,
                              bool startTestAlone)
{
    SearchResult result;
    auto progress = [&] {
        // Percent of all spectra covered. For example, startCount 2 with 3 chosen and specCount 10
        // gives 50.
        if (context.onProgress && context.specCount > 0)
            context.onProgress(static_cast<double>(context.startCount + static_cast<int>(result.chosen.size())) * 100
                               / context.specCount);
    };
    if (!withStart && context.wanted > 0) {
        for (int& c : candidates)
            if (c != -1) {
                if (context.onStep)
                    context.onStep(context.startCount + 1);
                result.chosen.push_back(c);
                result.stepValues.push_back(context.discriminance(result.chosen));
                c = -1;
                progress();
                break;
            }
    }
    // Drops candidates that fail the technology check against the current picks. When a start set
    // is given, this early pass runs only if startTestAlone is set.
    if (context.overlap && (!withStart || startTestAlone))
        for (int& c : candidates)
            if (c != -1 && !context.technologyOk(With(result.chosen, c)))
                c = -1;
    // Reported as too small only when the candidates ran out before the wanted count was reached.
    if (AllUsed(candidates) && static_cast<int>(result.chosen.size()) < context.wanted) {
        result.tooSmall = true;
        return result;
    }
    while (static_cast<int>(result.chosen.size()) < context.wanted && !AllUsed(candidates)) {
        if (context.onStep)
            context.onStep(context.startCount + static_cast<int>(result.chosen.size()) + 1);
        if (context.overlap && !result.chosen.empty())
            for (int& c : candidates)
                if (c != -1 && !context.technologyOk(With(result.chosen, c)))
                    c = -1;
        // The best value starts at zero, so a candidate whose discriminance is zero or less is
        // never picked.
        double best = 0.0;
        int bestPosition = -1;
        for (std::size_t p = 0; p < candidates.size(); ++p) {
            if (candidates[p] == -1)
                continue;
            const double value = context.discriminance(With(result.chosen, candidates[p]));
            if (value > best) {
                best = value;
                bestPosition = static_cast<int>(p);
            }
        }
        // A step that adds nothing would change nothing when repeated: the search ends.
        if (bestPosition < 0)
            break;
        result.chosen.push_back(candidates[bestPosition]);
        result.stepValues.push_back(best);
        candidates[bestPosition] = -1;
        progress();
    }
    return result;
}

// Takes free candidates in list order without rating them and stops at the wanted count. Every
// visited slot is set to -1 whether or not its value was taken.
SearchResult SimpleSearch(std::vector<int>& candidates, const SearchContext& context)
{
    SearchResult result;
    for (std::size_t p = 0; p < candidates.size() && static_cast<int>(result.chosen.size()) < context.wanted; ++p) {
        if (candidates[p] == -1)
            continue;
        if (context.onStep)
            context.onStep(context.startCount + static_cast<int>(result.chosen.size()) + 1);
        if (!context.overlap || result.chosen.empty()) {
            result.chosen.push_back(candidates[p]);
        } else {
            // With overlap checking on, the first candidate from the front that passes the
            // technology test is taken instead of p. Each candidate that fails on the way is
            // discarded.
            for (std::size_t q = 0; q < candidates.size(); ++q) {
                if (candidates[q] == -1)
                    continue;
                if (context.technologyOk(With(result.chosen, candidates[q]))) {
                    result.chosen.push_back(candidates[q]);
                    candidates[q] = -1;
                    break;
                }
                candidates[q] = -1;
            }
        }
        if (!result.chosen.empty())
            result.stepValues.push_back(context.discriminance(result.chosen));
        candidates[p] = -1;
        if (context.onProgress && context.specCount > 0)
            context.onProgress(static_cast<double>(context.startCount + static_cast<int>(result.chosen.size())) * 100
                               / context.specCount);
    }
    return result;
}

// Blends discriminance, scaled linearly from d0 to d1, with the technology value by weight, and
// floors the result at zero. For example, weight 0.5, d0 0, d1 2, d 1 and t 0.4 give 0.25 + 0.2 =
// 0.45.
double Fitness(const EvoSettings& settings, double d, double t)
{
    const double technology = (1.0 - settings.weight) * t;
    // When d1 does not exceed d0, scaling is not possible and only the technology term counts.
    if (!(settings.d1 > settings.d0))
        return std::max(0.0, technology);
    const double f = settings.weight * (d - settings.d0) / (settings.d1 - settings.d0) + technology;
    return f > 0 ? f : 0.0;
}

namespace {

// Per member: the next seed of the species' own xorshift sequence.
class SeedStream {
public:
    // A zero seed is replaced by a fixed non-zero state, because xorshift would otherwise return
    // only zeros.
    explicit SeedStream(std::uint32_t seed) : m_state(seed ? seed : 0x12B9B0A1u) {}
    std::uint32_t Next() { return XorShift(m_state); }

private:
    std::uint32_t m_state;
};

int ValidCount(const std::vector<int>& list)
{
    return static_cast<int>(std::count_if(list.begin(), list.end(), [](int c) { return c != -1; }));
}

void SortByFitness(std::vector<EvoMember>& population)
{
    // The sort is stable, so members with equal fitness keep their insertion order.
    std::stable_sort(population.begin(), population.end(),
                     [](const EvoMember& a, const EvoMember& b) { return a.fitness > b.fitness; });
}

// The pool of a recombining cycle: the channels of order that overlap the best member by
// more than a threshold rising from the lower to the upper bound over the recombining
// cycles. While fewer than three times the wanted channels pass, the threshold drops by a
// tenth of that span, at most five times and not below the lower bound; order itself when
// fewer than the wanted channels pass even so.
std::vector<int> NeighbourhoodPool(const std::vector<int>& order, const std::vector<int>& bestChosen,
                                   const EvoSettings& settings, int cycle, int recombStart, OverlapRows& overlaps)
{
    // The span is at least 1, so the division below cannot be by zero even when recombination
    // starts at or after the last cycle.
    const int span = std::max(1, settings.cycles - recombStart);
    // For example, with low 0.2, high 0.8, 100 cycles, recombStart 66 and cycle 83, the threshold
    // is 0.2 + 0.6 × 17 / 34 = 0.5.
    double threshold =
        settings.lowOverlap + (settings.highOverlap - settings.lowOverlap) * (cycle - recombStart) / span;
    std::vector<int> excluded;
    FilterByRows(order, overlaps, bestChosen, excluded, threshold);
    for (int tries = 0;
         tries < 5 && static_cast<int>(excluded.size()) < 3 * settings.wanted && threshold > settings.lowOverlap;
         ++tries) {
        threshold = std::max(settings.lowOverlap, threshold - (settings.highOverlap - settings.lowOverlap) / 10);
        // Lowering the threshold only adds entries, because FilterByRows appends and skips what is
        // already present.
        FilterByRows(order, overlaps, bestChosen, excluded, threshold);
    }
    return ValidCount(excluded) >= settings.wanted ? excluded : order;
}

// A recombined member: the better rated half of the best member's channels, the rest drawn
// anew from the other channels of order (up to 50 draws until all are distinct), sorted.
std::vector<int> Recombined(const std::vector<int>& order, const std::vector<int>& bestChosen,
                            const EvoSettings& settings, const std::vector<double>& rating, SeedStream& seeds)
{
    std::vector<int> kept = bestChosen;
    OrderCandidates(kept, rating, settings.startCount);
    // Keeps the better-rated half, rounded down. For example, 5 channels keep 2, and the rest is
    // drawn.
    kept.resize(kept.size() / 2);
    const int rest = settings.wanted - static_cast<int>(kept.size());
    std::vector<int> drawn;
    for (int redraw = 0; redraw < 50; ++redraw) {
        std::vector<int> others = order;
        for (int& c : others)
            if (std::find(kept.begin(), kept.end(), c) != kept.end())
                c = -1;
        RandomSubset(others, rest, drawn, seeds.Next());
        std::vector<int> joined = kept;
        joined.insert(joined.end(), drawn.begin(), drawn.end());
        if (IsDistinct(joined))
            break;
    }
    std::vector<int> chosen = kept;
    chosen.insert(chosen.end(), drawn.begin(), drawn.end());
    std::sort(chosen.begin(), chosen.end());
    return chosen;
}

} // namespace

std::vector<EvoMember> EvolutionarySearch(const std::vector<int>& candidates, const EvoSettings& settings,
                                          const EvoCallbacks& callbacks, EvoShared& shared)
{
    std::vector<EvoMember> best;
    // The default start is two thirds of the cycles, computed in long long so that large cycle
    // counts do not overflow. For example, 300 cycles start recombining at cycle 200.
    const int recombStart = settings.recombination < 1
                                ? static_cast<int>(static_cast<long long>(settings.cycles) * 2 / 3)
                                : settings.recombination;
    for (int species = 0; species < settings.species && !shared.stop; ++species) {
        std::vector<int> order = candidates;
        // Species without their own seed, or with a zero seed, fall back to the fixed non-zero
        // state. Each species's seed stream continues from the state left after its shuffle.
        std::uint32_t state = species < static_cast<int>(settings.seeds.size()) ? settings.seeds[species] : 0;
        if (state == 0)
            state = 0x12B9B0A1u;
        Shuffle(order, state);
        SeedStream seeds(XorShift(state));
        std::vector<EvoMember> population;
        std::optional<OverlapRows> overlaps;
        bool stopped = false;
        // Stop is polled once per cycle. A stopped species still gives its best member so far, and
        // no later species starts.
        for (int cycle = 0; cycle < settings.cycles; ++cycle) {
            if (shared.stop) {
                stopped = true;
                break;
            }
            {
                std::lock_guard<std::mutex> hold(shared.lock);
                std::ostringstream text;
                text << "Sensorkanalauswahl Spezie " << species + 1 << " E-Zyklus " << cycle + 1 << " / "
                     << settings.cycles;
                shared.status = text.str();
            }
            // Past the start of recombination the pool is the neighbourhood of the best member.
            std::vector<int> pool = order;
            // Recombination needs a front member to centre the neighbourhood on, so it waits until
            // a population exists.
            const bool recombining = cycle >= recombStart && !population.empty();
            if (recombining && callbacks.spectra) {
                // Overlap rows are built on first need and reused for the rest of this species.
                if (!overlaps)
                    overlaps.emplace(*callbacks.spectra);
                pool = NeighbourhoodPool(order, population.front().chosen, settings, cycle, recombStart, *overlaps);
            }
            for (int step = 0; step < settings.population; ++step) {
                EvoMember member;
                for (int attempt = 0; attempt < 50; ++attempt) {
                    // Only cycles divisible by 500 recombine the front member, and only when
                    // ratings are given. All other draws sample the pool at random.
                    if (recombining && cycle % 500 == 0 && callbacks.rating)
                        member.chosen =
                            Recombined(order, population.front().chosen, settings, *callbacks.rating, seeds);
                    else
                        RandomSubset(pool, settings.wanted, member.chosen, seeds.Next());
                    const bool repeated = std::any_of(population.begin(), population.end(),
                                                      [&](const EvoMember& m) { return m.chosen == member.chosen; });
                    // Up to 50 tries to avoid a set already present. After that, a repeated set is
                    // accepted.
                    if (!repeated)
                        break;
                }
                member.discriminance = callbacks.discriminance(member.chosen);
                member.technology = callbacks.technology(member.chosen);
                member.fitness = Fitness(settings, member.discriminance, member.technology);
                population.push_back(std::move(member));
                // Once the population reaches its size, it is sorted and cut to the two fittest.
                // New members then accumulate until the size is reached again.
                if (static_cast<int>(population.size()) >= settings.population) {
                    SortByFitness(population);
                    population.resize(std::min<std::size_t>(2, population.size()));
                }
                std::lock_guard<std::mutex> hold(shared.lock);
                // Counts evaluated members for progress display, under the same lock as the status
                // text.
                ++shared.counter;
            }
        }
        SortByFitness(population);
        if (!population.empty())
            best.push_back(population.front());
        if (stopped)
            break;
    }
    // Set after the loop even when stopped, so that waiting callers always see completion.
    shared.done = true;
    return best;
}

} // namespace selection
