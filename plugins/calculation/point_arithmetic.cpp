/*
 * Implements the per-point arithmetic behind the spectrum calculation on plain spans of doubles. A
 * table gives each op its list entry and name ending. WithOp turns ops 1 .. 8 into a function
 * object that Combine and CombineFinite run in a tight loop: Combine writes the results,
 * CombineFinite only tests them. ProvenFinite, LargestMagnitude and SmallestDivisor let a caller
 * settle finiteness from bounds before running any such loop. The statistics take two passes over
 * the curves with an optional abort poll, and NormalDeviates feeds RandomConstant with normal
 * draws made in pairs.
 */
#include "calculation/point_arithmetic.h"

#include "calculation/calc_common.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace point_arith {

namespace {

struct OpText {
    const char* entry;
    const char* suffix;
};

// Indexed by op - 1, so row k belongs to the enumeration value k + 1; the row order has to follow
// the Op enumeration.
const OpText kOps[kOpCount] = {
    {"A + B; Summe", "_sum"},
    {"A - B; Differenz", "_diff"},
    {"A * B; Produkt", "_mult"},
    {"A / B; Quotient", "_div"},
    {"min(A , B)", "_min"},
    {"max(A , B)", "_max"},
    {"A U B; A-bezogene Vereinigung", "_U"},
    {"A < B; wenn JA dann A = 0", "_<"},
    {"µ( A ); Mittelwert", "_mean"},
    {"s( A ); Streuung", "_sigma"},
    {"µ( A ) +/- s( A ); Mittelwert +/- Streubereich", "_mean_cov_"},
    {"min( A ); Minimum", "_min"},
    {"max( A ); Maximum", "_max"},
    {"log10( A ); Logarithmus zur Basis 10", "_log10"},
    {"ln( A ); natürlicher Logarithmus", "_ln"},
    {"10^( A ); Potenz zur Basis 10", "_10^"},
    {"e^( A ); Potenz zur Basis e", "_e^"},
};


// The binary operation of op as a function object; the loops below are instantiated per op,
// so the compiler sees a plain expression in each.
template <class Visit>
bool WithOp(int op, double divShift, Visit visit)
{
    // visit is called once with the chosen lambda, or not at all for ops beyond kLess, which the
    // caller learns from the false result. kMin and kMax prefer a on a tie, and when either value
    // is NaN the comparison fails and b is returned. kUnion takes b only where a is exactly 0, and
    // kLess zeroes a where it lies below b.
    switch (op) {
    case kSum: visit([](double a, double b) { return a + b; }); return true;
    case kDiff: visit([](double a, double b) { return a - b; }); return true;
    case kMult: visit([](double a, double b) { return a * b; }); return true;
    case kDiv: visit([divShift](double a, double b) { return a / (b + divShift); }); return true;
    case kMin: visit([](double a, double b) { return a <= b ? a : b; }); return true;
    case kMax: visit([](double a, double b) { return a >= b ? a : b; }); return true;
    case kUnion: visit([](double a, double b) { return a == 0 ? b : a; }); return true;
    case kLess: visit([](double a, double b) { return a < b ? 0.0 : a; }); return true;
    default: return false;
    }
}

} // namespace

const char* EntryText(int op)
{
    // Ops outside 1 .. kOpCount give an empty text instead of reading past the table.
    return op >= 1 && op <= kOpCount ? kOps[op - 1].entry : "";
}

const char* Suffix(int op)
{
    return op >= 1 && op <= kOpCount ? kOps[op - 1].suffix : "";
}

double PairwiseDivShift(std::span<const double> b)
{
    double largest = 0;
    for (double v : b)
        largest = std::max(largest, std::fabs(v));
    // Example: a curve whose largest |value| is 250 gives a shift of 0.25; an empty curve gives 0.
    return largest / 1000;
}

bool Combine(int op, std::span<const double> a, double b, double divShift, std::span<double> out)
{
    // Only the common length is written, so the tail of a longer a or out is left untouched. out
    // may be a, because each point is read before it is written at the same index.
    const std::size_t n = std::min(a.size(), out.size());
    return WithOp(op, divShift, [&](auto f) {
        const double* in = a.data();
        double* to = out.data();
        for (std::size_t j = 0; j < n; ++j)
            to[j] = f(in[j], b);
    });
}

bool Combine(int op, std::span<const double> a, std::span<const double> b, double divShift, std::span<double> out)
{
    const std::size_t n = std::min({a.size(), b.size(), out.size()});
    return WithOp(op, divShift, [&](auto f) {
        const double* x = a.data();
        const double* y = b.data();
        double* to = out.data();
        for (std::size_t j = 0; j < n; ++j)
            to[j] = f(x[j], y[j]);
    });
}

bool ProvenFinite(int op, double aLargest, double bLargest, double divisorSmallest)
{
    // An infinite bound, as LargestMagnitude reports for a NaN or an infinity, is never proven.
    if (!std::isfinite(aLargest) || !std::isfinite(bLargest))
        return false;
    // |a + b| and |a - b| never exceed aLargest + bLargest, and |a b| never exceeds aLargest
    // bLargest, so one finite bound covers every pair. For A / B the quotient is bounded by
    // aLargest / divisorSmallest, which needs a divisor bound above 0.
    switch (op) {
    case kSum:
    case kDiff: return std::isfinite(aLargest + bLargest);
    case kMult: return std::isfinite(aLargest * bLargest);
    case kDiv: return divisorSmallest > 0 && std::isfinite(aLargest / divisorSmallest);
    default: return true; // the others give a, b or 0
    }
}

double LargestMagnitude(std::span<const double> v)
{
    double largest = 0;
    for (double x : v) {
        // The early infinity makes ProvenFinite refuse the curve.
        if (!std::isfinite(x))
            return std::numeric_limits<double>::infinity();
        largest = std::max(largest, std::fabs(x));
    }
    return largest;
}

double SmallestDivisor(std::span<const double> b, double divShift)
{
    double smallest = std::numeric_limits<double>::infinity();
    for (double x : b) {
        const double d = std::fabs(x + divShift);
        // A NaN divisor returns 0 so that ProvenFinite's divisorSmallest > 0 test fails. An empty
        // b leaves infinity, which proves the empty case.
        if (std::isnan(d))
            return 0;
        smallest = std::min(smallest, d);
    }
    return smallest;
}

bool CombineFinite(int op, std::span<const double> a, double b, double divShift)
{
    bool finite = true;
    WithOp(op, divShift, [&](auto f) {
        // The loop stops at the first non-finite result. For an op outside 1 .. 8 WithOp runs no
        // loop, and the result stays true.
        for (std::size_t j = 0; j < a.size() && finite; ++j)
            finite = std::isfinite(f(a[j], b));
    });
    return finite;
}

bool CombineFinite(int op, std::span<const double> a, std::span<const double> b, double divShift)
{
    bool finite = true;
    const std::size_t n = std::min(a.size(), b.size());
    WithOp(op, divShift, [&](auto f) {
        for (std::size_t j = 0; j < n && finite; ++j)
            finite = std::isfinite(f(a[j], b[j]));
    });
    return finite;
}

Statistics ComputeStatistics(std::span<const std::span<const double>> curves, calc::PointPoll* poll)
{
    Statistics s;
    if (curves.empty())
        return s;
    // The first curve sets the length. A shorter curve adds only to its leading points, yet every
    // mean is still divided by the number of curves. Minimum and maximum start from the first
    // curve's values, so comparing that curve with itself changes nothing.
    const std::size_t n = curves.front().size();
    s.mean.assign(n, 0.0);
    s.sigma.assign(n, 0.0);
    s.minimum.assign(curves.front().begin(), curves.front().end());
    s.maximum = s.minimum;
    for (std::span<const double> y : curves) {
        const std::size_t count = std::min(n, y.size());
        for (std::size_t j = 0; j < count; ++j) {
            const double v = y[j];
            s.mean[j] += v;
            s.minimum[j] = v < s.minimum[j] ? v : s.minimum[j];
            s.maximum[j] = v > s.maximum[j] ? v : s.maximum[j];
        }
        // On an abort the partial sums are returned as they stand.
        if (calc::StepStopped(poll, count))
            return s;
    }
    const double m = static_cast<double>(curves.size());
    for (double& mean : s.mean)
        mean /= m;
    // The deviation from the squared distances to the mean: the sum of squares less the
    // squared mean cancels to noise for large values with a small spread, and can go negative.
    for (std::span<const double> y : curves) {
        const std::size_t count = std::min(n, y.size());
        for (std::size_t j = 0; j < count; ++j) {
            const double d = y[j] - s.mean[j];
            s.sigma[j] += d * d;
        }
        if (calc::StepStopped(poll, count))
            return s;
    }
    // Population deviation, divided by the count and not by count - 1. Example: the values 1 and 3
    // give a mean of 2, squared distances 1 + 1 = 2, and sqrt(2 / 2) = 1.
    for (double& sigma : s.sigma)
        sigma = std::sqrt(sigma / m);
    return s;
}

bool ApplyFunction(int op, double a, double& value)
{
    switch (op) {
    case kLog10:
    case kLn:
        // The negated test also refuses NaN, which a test of a <= 0 would let through.
        if (!(a > 0))
            return false;
        value = op == kLog10 ? std::log10(a) : std::log(a);
        return true;
    // value is written even when an overflow makes the result false.
    case kPow10: value = std::pow(10.0, a); return std::isfinite(value);
    case kExp: value = std::exp(a); return std::isfinite(value);
    default: return false;
    }
}

COLORREF BandColour(COLORREF colour)
{
    const int c[3] = {GetRValue(colour), GetGValue(colour), GetBValue(colour)};
    // g is the integer mean of the three channels.
    const int g = (c[0] + c[1] + c[2]) / 3;
    int out[3];
    const bool equal = c[0] == c[1] && c[1] == c[2];
    for (int i = 0; i < 3; ++i) {
        if ((equal && g < 32) || g == 0) {
            // Dark grey, or too dark to scale (a mean of 0 with unequal channels): lifted.
            out[i] = c[i] + 64;
        } else {
            // A bright colour moves its mean 64 down and any other moves it 64 up, with each
            // channel scaled by t / g to keep its proportion. Example: (100, 50, 0) has g = 50 and
            // t = 114, giving (228, 114, 0), and a grey of 240 gives 176. A grey of 16 is lifted
            // to 80 by the other branch.
            const int t = g > 191 ? g - 64 : g + 64;
            out[i] = static_cast<int>(static_cast<double>(c[i]) * t / g);
        }
        // Only the upper end needs a clamp: t is at least 128 when g > 191, and g + 64 is
        // positive.
        out[i] = std::min(out[i], 255);
    }
    return RGB(static_cast<std::uint8_t>(out[0]), static_cast<std::uint8_t>(out[1]), static_cast<std::uint8_t>(out[2]));
}

double NormalDeviates::Uniform()
{
    // mt19937 yields 0 .. 2^32 - 1. Dividing by 2^31 gives 0 up to just under 2, and the shift
    // puts the value in [-1, 1).
    return static_cast<double>(m_generator()) / 2147483648.0 - 1.0;
}

double NormalDeviates::Next()
{
    // The second value of the last pair is spent before a new pair is drawn.
    if (m_hasKept) {
        m_hasKept = false;
        return m_kept;
    }
    double u, v, r2;
    do {
        u = Uniform();
        v = Uniform();
        r2 = u * u + v * v;
    } while (r2 >= 1 || r2 == 0);
    const double factor = std::sqrt(-2 * std::log(r2) / r2);
    m_kept = v * factor;
    m_hasKept = true;
    return u * factor;
}

double RandomConstant(double b, NormalDeviates& deviates)
{
    // An infinite or NaN b is returned unchanged, since its sigma and bounds would not be finite.
    if (!std::isfinite(b))
        return b;
    const double sigma = 0.025 * std::fabs(b);
    // min and max put the bounds in order for a negative b: b = -200 gives -220 .. -180. For b = 0
    // sigma is 0 and both bounds are 0, so the first draw, exactly 0, is returned.
    const double low = std::min(0.9 * b, 1.1 * b);
    const double high = std::max(0.9 * b, 1.1 * b);
    // Four sigma each side: the loop ends after a few draws.
    for (;;) {
        const double drawn = deviates.Next() * sigma + b;
        if (drawn >= low && drawn <= high)
            return drawn;
    }
}

} // namespace point_arith
