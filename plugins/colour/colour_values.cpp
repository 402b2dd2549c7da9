/*
 * Works out colour values, integrals or feature vectors from spectra, illuminants and observer
 * curves. GridError is meant to be checked first. Compute then copies each observer and illuminant
 * into plain rows of the first observer's point count. Outside colour mode it can convert the
 * curves to quantum efficiency (QeCurves); in colour mode it derives reference sums and a
 * normalising factor per illuminant (References). It then weights each spectrum by each curve, and
 * for the integral module SortCurves orders the curves at the end. The QE, reference, main and
 * sorting loops ask the poll before each curve's, round's or spectrum's worth of points, so an
 * abort returns false with no error line.
 */
#include "colour/colour_values.h"

#include <colormath/colormath.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace colour {
namespace {

constexpr char kSpectraGrid[] =
    "Fehler: Spektren sind nicht äquidistant oder haben nicht den gleichen Definitionsbereich!";
constexpr char kLightGrid[] =
    "Fehler: Beleuchtungs-Spektren sind nicht äquidistant oder haben nicht den gleichen Definitionsbereich!";
constexpr char kObserverGrid[] =
    "Fehler: Beobachter-Spektren sind nicht äquidistant oder haben nicht den gleichen Definitionsbereich!";
constexpr char kStepMismatch[] = "Fehler: Schrittweiten stimmen nicht überein";
constexpr char kRangeMismatch[] = "Fehler: Definitionsbereiche stimmen nicht überein";
constexpr char kNoNormalisation[] = "Fehler: Normierung nicht möglich, Bezugssumme ist 0!";
constexpr char kNoQeConversion[] = "Fehler: Quanteneffizienz-Umrechnung nicht möglich!";

// Filled by SameGrid and compared field by field with ==, so two selections must report exactly
// equal steps and bounds to pass.
struct Grid {
    double step = 0, start = 0, end = 0;
};

// The pointers are copied into a SpectrumList only to use its equidistance check, which writes the
// step and bounds through the pointers into grid.
bool SameGrid(const std::vector<Spectrum*>& spectra, Grid& grid)
{
    SpectrumList list;
    list.assign(spectra.begin(), spectra.end());
    return list.SpecsSameEquiDistant(&grid.step, &grid.start, &grid.end);
}

// The y values of a spectrum, exactly points long (0 past its own points).
std::vector<double> YValues(const Spectrum& s, int points)
{
    // Zero-filled first, so a short spectrum is padded: asking for 3 points of a 2-point spectrum
    // gives {y0, y1, 0}.
    std::vector<double> y(static_cast<std::size_t>(points), 0.0);
    for (int i = 0; i < points && i < s.GetPointCount(); ++i)
        y[static_cast<std::size_t>(i)] = s[i].y;
    return y;
}

} // namespace

const char* GridError(const Inputs& in)
{
    Grid specGrid, lightGrid, observerGrid;
    if (!SameGrid(in.specs, specGrid))
        return kSpectraGrid;
    if (!SameGrid(in.lights, lightGrid))
        return kLightGrid;
    if (!SameGrid(in.observers, observerGrid))
        return kObserverGrid;
    // The illuminant grid is compared only when illuminants exist; with none, only the spectra and
    // the observers must agree.
    const bool lights = !in.lights.empty();
    if (observerGrid.step != specGrid.step || (lights && lightGrid.step != specGrid.step))
        return kStepMismatch;
    // The first observer's point count is the reference for every selection, so observers must not
    // be empty here or in Compute.
    const int P = in.observers.front()->GetPointCount();
    auto rangeDiffers = [&](const Grid& g) { return g.start != specGrid.start || g.end != specGrid.end; };
    auto countDiffers = [P](const std::vector<Spectrum*>& list) {
        return std::any_of(list.begin(), list.end(), [P](const Spectrum* s) { return s->GetPointCount() != P; });
    };
    // Equal ranges and steps within the equidistance tolerance can still differ by a point:
    // no spectrum is read past its own points.
    if (rangeDiffers(observerGrid) || (lights && rangeDiffers(lightGrid)) || countDiffers(in.specs) ||
        countDiffers(in.lights) || countDiffers(in.observers))
        return kRangeMismatch;
    return nullptr;
}

namespace {

// The curves, the illuminants and the points of a run as plain rows.
struct Rows {
    int P = 0;
    std::size_t n = 0;
    std::vector<std::vector<double>> curves, lights;
    // Taken from curves only once that list is complete, because a later push_back to curves could
    // move the rows and leave these pointers dangling.
    std::vector<const double*> curvePointers;
};

// Quantum-efficiency conversion: the curves times lambda, scaled by g_j = M1_j / M2_j.
bool QeCurves(const Inputs& in, const Rows& rows, std::vector<double>& scale, std::vector<std::vector<double>>& qe,
              calc::PointPoll* poll)
{
    // Per curve: weighted[i] = lambda_i * y_i, m1 is the largest y and m2 the largest lambda*y, so
    // m2 * g equals m1. For example, y = 1 at 400 and 0.9 at 600 gives m1 = 1, m2 = 540 and g ≈
    // 0.00185.
    for (std::size_t j = 0; j < rows.n; ++j) {
        if (calc::StepStopped(poll, static_cast<std::size_t>(rows.P)))
            return false;
        double m1 = 0.0, m2 = 0.0;
        std::vector<double> weighted(static_cast<std::size_t>(rows.P));
        for (int i = 0; i < rows.P; ++i) {
            const double y = rows.curves[j][static_cast<std::size_t>(i)];
            const double xy = (*in.observers[j])[i].x * y;
            weighted[static_cast<std::size_t>(i)] = xy;
            m1 = std::max(m1, y);
            m2 = std::max(m2, xy);
        }
        scale[j] = m1 / m2;
        // The division comes first and this check catches its result: an all-zero curve (m2 stays
        // 0) or a non-finite g fails the whole conversion.
        if (!(m2 > 0.0) || !std::isfinite(scale[j]))
            return false;
        qe.push_back(std::move(weighted));
    }
    return true;
}

// Colour mode: the reference sums and the factor per illuminant (or once without).
bool References(const Settings& set, const Rows& rows, std::size_t rounds, Values& out, std::vector<double>& factors,
                calc::PointPoll* poll)
{
    // The integral module, or exactly three curves, normalise by the illuminant. Otherwise a run
    // with illuminants keeps factor 1.
    const bool normaliseWithLight = set.integral || rows.n == 3;
    const std::vector<double> ones(static_cast<std::size_t>(rows.P), 1.0);
    for (std::size_t l = 0; l < rounds; ++l) {
        if (calc::StepStopped(poll, static_cast<std::size_t>(rows.P) * rows.n))
            return false;
        std::vector<double> k(rows.n);
        // Without illuminants the weight is a row of ones, so k is the plain sum of each curve.
        // Round l uses illuminant l.
        colormath::WeightedSums(rows.lights.empty() ? ones.data() : rows.lights[l].data(), nullptr,
                                rows.curvePointers.data(), rows.n, static_cast<std::size_t>(rows.P), k.data());
        double f = 1.0;
        // Without a second curve there is no reference sum to normalise by: factor 1.
        if ((rows.lights.empty() || normaliseWithLight) && rows.n >= 2) {
            // f brings the second curve's sum to 100: k[1] = 250 gives f = 0.4, every k is scaled
            // by it, and refs[l][1] becomes 100. A zero k[1] gives an infinite f and fails.
            f = 100.0 / k[1];
            if (!std::isfinite(f))
                return false;
        }
        for (double& v : k)
            v *= f;
        out.refs.push_back(std::move(k));
        factors.push_back(f);
    }
    return true;
}

// The largest response of each curve over the spectra (without f or g), ascending, stable.
bool SortCurves(const Inputs& in, const Rows& rows, Values& out, calc::PointPoll* poll)
{
    // Starts at -HUGE_VAL so that any response, even a negative one, replaces it. With no spectra,
    // every best stays -HUGE_VAL and the order stays 0..n-1.
    out.best.assign(rows.n, -HUGE_VAL);
    std::vector<double> values(rows.n);
    // Only the first illuminant weights the sort, however many rounds there are.
    const double* w = rows.lights.empty() ? nullptr : rows.lights.front().data();
    for (const Spectrum* s : in.specs) {
        if (calc::StepStopped(poll, static_cast<std::size_t>(rows.P) * rows.n))
            return false;
        const std::vector<double> sy = YValues(*s, rows.P);
        colormath::WeightedSums(sy.data(), w, rows.curvePointers.data(), rows.n, static_cast<std::size_t>(rows.P),
                                values.data());
        for (std::size_t j = 0; j < rows.n; ++j)
            out.best[j] = std::max(out.best[j], values[j]);
    }
    out.order.resize(rows.n);
    std::iota(out.order.begin(), out.order.end(), 0);
    // Stable, so curves with equal maxima keep their order: best {5, 2, 5} gives order {1, 0, 2}.
    std::stable_sort(out.order.begin(), out.order.end(),
                     [&](std::size_t a, std::size_t b) { return out.best[a] < out.best[b]; });
    return true;
}

} // namespace

bool Compute(const Settings& set, const Inputs& in, Values& out, const char*& error, calc::PointPoll* poll)
{
    error = nullptr;
    Rows rows;
    rows.n = in.observers.size();
    rows.P = in.observers.front()->GetPointCount();
    for (const Spectrum* o : in.observers)
        rows.curves.push_back(YValues(*o, rows.P));
    for (const auto& c : rows.curves)
        rows.curvePointers.push_back(c.data());
    for (const Spectrum* l : in.lights)
        rows.lights.push_back(YValues(*l, rows.P));
    const std::size_t n = rows.n, points = static_cast<std::size_t>(rows.P);
    // Reset only after the rows are built. On a failure below, out keeps whatever was filled up to
    // that point.
    out = Values{};
    out.curves = n;
    out.rounds = in.lights.empty() ? 1 : in.lights.size();

    out.scale.assign(n, 1.0);
    std::vector<std::vector<double>> qeCurves;
    std::vector<const double*> qePointers;
    // A failure counts as an error only when it was not the poll's abort.
    if (!set.colourMode && set.isQE && !QeCurves(in, rows, out.scale, qeCurves, poll)) {
        if (!(poll && poll->Stopped()))
            error = kNoQeConversion;
        return false;
    }
    for (const auto& c : qeCurves)
        qePointers.push_back(c.data());
    std::vector<double> factors;
    if (set.colourMode && !References(set, rows, out.rounds, out, factors, poll)) {
        if (!(poll && poll->Stopped()))
            error = kNoNormalisation;
        return false;
    }
    // Outside colour mode the refs are ones per round, so callers can read refs the same way in
    // both modes.
    if (!set.colourMode)
        out.refs.assign(out.rounds, std::vector<double>(n, 1.0));

    // Values are round-major: round l, spectrum s sits at l * specs.size() + s.
    for (std::size_t l = 0; l < out.rounds; ++l) {
        const double* w = rows.lights.empty() ? nullptr : rows.lights[l].data();
        for (const Spectrum* s : in.specs) {
            if (calc::StepStopped(poll, points * n))
                return false;
            const std::vector<double> sy = YValues(*s, rows.P);
            std::vector<double> values(n);
            const bool qe = !set.colourMode && set.isQE;
            colormath::WeightedSums(sy.data(), w, qe ? qePointers.data() : rows.curvePointers.data(), n, points,
                                    values.data());
            for (std::size_t j = 0; j < n; ++j)
                values[j] *= set.colourMode ? factors[l] : out.scale[j];
            out.values.push_back(std::move(values));
        }
    }

    // The saved responses use each observer's own points and y values, not the padded rows.
    if (!set.colourMode && set.saveResponse && set.isQE)
        for (std::size_t j = 0; j < n; ++j) {
            const Spectrum& o = *in.observers[j];
            out.responses.emplace_back();
            for (int i = 0; i < o.GetPointCount(); ++i)
                out.responses.back().emplace_back(o[i].x, o[i].x * o[i].y * out.scale[j]);
        }
    // Sorting runs last, and an abort there returns false with error still null.
    return !set.sort || SortCurves(in, rows, out, poll);
}

} // namespace colour
