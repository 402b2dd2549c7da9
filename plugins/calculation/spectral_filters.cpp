/*
 * Implements the seven spectral filters behind the module's enumeration, each writing a result of
 * y's length into out and returning the divisor that Finish later applies. Apply picks the filter
 * from Settings.filter, runs it and then calls Finish, which divides by d and takes magnitudes
 * unless keepSign is set. The windowed filters report their work to calc::StepStopped and return
 * early once it answers the abort, and Apply then skips Finish. For the continuity filter,
 * RunStepList and StepList can build one list of step positions shared by every curve of a run.
 * Ends a kernel cannot reach are filled by ExtrapolateEnds.
 */
#include "calculation/spectral_filters.h"

#include "calculation/calc_common.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace spectral_filter {

namespace {

// Indexed by the filter number; EntryText returns an empty string for any number outside 0 to
// kFilterCount - 1.
const char* const kEntries[kFilterCount] = {
    "A; kopieren",
    "Mean( A ); Schwach glätten",
    "Mean2( A ); Stark (adaptiv) glätten",
    "Sobel( A ); Kanten erkennen",
    "Laplace( A ); Spots erkennen",
    "Median( A ); Impulsstörungen beseitigen",
    "Continuity( A ); Stufen-Unstetigkeiten beseitigen",
};

// A strict weak order with NaN after every number, so sorting never runs past the data.
bool NanLast(double a, double b)
{
    // Two NaNs compare as equivalent, and any number sorts before a NaN, so NaNs collect at the
    // high end of a window.
    return !std::isnan(a) && (std::isnan(b) || a < b);
}

// The middle value of the window starting at from (window.size() values, odd), NaN after
// every number. Small windows by insertion sort, larger ones by selection.
double MiddleOf(const double* from, std::vector<double>& window)
{
    const std::size_t n = window.size();
    // Each value from the input is inserted into the sorted prefix w[0..k-1], so from is read only
    // once. For n = 3 the middle is w[1].
    if (n <= 15) {
        double* w = window.data();
        for (std::size_t k = 0; k < n; ++k) {
            const double v = from[k];
            std::size_t j = k;
            for (; j > 0 && NanLast(v, w[j - 1]); --j)
                w[j] = w[j - 1];
            w[j] = v;
        }
        return w[n / 2];
    }
    std::copy(from, from + n, window.begin());
    // Only the middle element is guaranteed to be in its sorted place; the rest of window stays
    // partly ordered.
    std::nth_element(window.begin(), window.begin() + static_cast<std::ptrdiff_t>(n / 2), window.end(), NanLast);
    return window[n / 2];
}

double Median3(double a, double b, double c)
{
    // Example a = 5, b = 1, c = 3: min(a, b) = 1, min(max(a, b), c) = min(5, 3) = 3, result 3.
    // std::min and std::max do not order NaN the way NanLast does, so callers use this only on
    // NaN-free data.
    return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

// The middle of five values by seven compare-exchanges (numbers only).
double Median5(const double* from)
{
    double p0 = from[0], p1 = from[1], p2 = from[2], p3 = from[3], p4 = from[4];
    const auto order = [](double& a, double& b) {
        const double lo = std::min(a, b);
        b = std::max(a, b);
        a = lo;
    };
    // After these seven exchanges p2 holds the third smallest of the five, which is the middle
    // value.
    order(p0, p1);
    order(p3, p4);
    order(p0, p3);
    order(p1, p4);
    order(p1, p2);
    order(p2, p3);
    order(p1, p2);
    return p2;
}

int Odd(int width)
{
    // Even widths are raised by one, so 4 gives 5 and 0 gives 1. In AdaptiveMean a width of -2
    // gives -1 and h = -1, so the window is empty and the point keeps its value.
    return width % 2 == 0 ? width + 1 : width;
}

int Size(std::span<const double> y)
{
    return static_cast<int>(y.size());
}

// out[i] = f(y[i-1], y[i], y[i+1]) for the inner points, the two ends extrapolated.
template <class F>
void ThreePoint(std::span<const double> y, std::span<double> out, F f)
{
    const int n = Size(y);
    // Only points 1 to n-2 are written. With fewer than three points ExtrapolateEnds finds no
    // inner points and leaves out untouched.
    for (int i = 1; i + 1 < n; ++i)
        out[i] = f(y[i - 1], y[i], y[i + 1]);
    ExtrapolateEnds(out, 1, 1);
}

} // namespace

const char* EntryText(int filter)
{
    return filter >= 0 && filter < kFilterCount ? kEntries[filter] : "";
}

const char* GroupWord(int filter, bool adaptive)
{
    // The adaptive flag changes only the word for kMean2.
    switch (filter) {
    case kCopy: return "Copy";
    case kBox3: return "Mean_Box3";
    case kMean2: return adaptive ? "Mean_adapt" : "Mean_WBinom";
    case kSobel: return "Sobel";
    case kLaplace: return "Laplace";
    case kMedian: return "Median";
    case kContinuity: return "AMI";
    default: return "";
    }
}

void ExtrapolateEnds(std::span<double> out, int lead, int tail)
{
    const int n = static_cast<int>(out.size());
    // If lead + tail covers the whole span, nothing is written and the ends keep their previous
    // contents.
    const int inner = n - lead - tail;
    if (inner <= 0)
        return;
    if (inner == 1) {
        std::fill(out.begin(), out.begin() + lead, out[lead]);
        std::fill(out.end() - tail, out.end(), out[lead]);
        return;
    }
    // Runs downward so that each new point continues the line from the two already written.
    // Example: out[1] = 4 and out[2] = 6 give out[0] = 2.
    for (int k = lead - 1; k >= 0; --k)
        out[k] = 2 * out[k + 1] - out[k + 2];
    for (int k = n - tail; k < n; ++k)
        out[k] = 2 * out[k - 1] - out[k - 2];
}

double Copy(std::span<const double> y, std::span<double> out)
{
    std::copy(y.begin(), y.end(), out.begin());
    return 1;
}

double Box3(std::span<const double> y, std::span<double> out)
{
    // The sums divided by 3 in the same pass (the division is the cost); the ends come from
    // the undivided sums, as extrapolating before dividing does.
    const int n = Size(y);
    const double* p = y.data();
    for (int i = 1; i + 1 < n; ++i)
        out[i] = (p[i - 1] + p[i] + p[i + 1]) / 3;
    // Since out[1] = S1 / 3 and out[2] = S2 / 3, the linear extrapolation 2 out[1] - out[2] equals
    // (2 S1 - S2) / 3. It reads p[3], so it needs four points; with three both ends take out[1].
    if (n >= 4) {
        out[0] = (2 * (p[0] + p[1] + p[2]) - (p[1] + p[2] + p[3])) / 3;
        out[n - 1] = (2 * (p[n - 3] + p[n - 2] + p[n - 1]) - (p[n - 4] + p[n - 3] + p[n - 2])) / 3;
    } else {
        ExtrapolateEnds(out, 1, 1);
    }
    return 1;
}

double Sobel(std::span<const double> y, std::span<double> out)
{
    ThreePoint(y, out, [](double a, double, double c) { return c - a; });
    return 2;
}

double Laplace(std::span<const double> y, std::span<double> out)
{
    ThreePoint(y, out, [](double a, double b, double c) { return a - 2 * b + c; });
    return 4;
}

double AdaptiveMean(std::span<const double> y, int width, std::span<double> out, calc::PointPoll* poll)
{
    const int n = Size(y);
    const int h = (Odd(width) - 1) / 2;
    // The span of the inner values, the searches starting from a largest value of 0 and a
    // smallest value of 1e7.
    double largest = 0, smallest = 1e7;
    for (int l = 1; l + 1 < n; ++l) {
        largest = y[l] > largest ? y[l] : largest;
        smallest = y[l] < smallest ? y[l] : smallest;
    }
    const double r = largest - smallest;
    for (int i = 0; i < n; ++i) {
        double sum = 0, weights = 0;
        const int from = std::max(0, i - h), to = std::min(n - 1, i + h);
        for (int j = from; j <= to; ++j) {
            // The centre point always weighs r. A neighbour differing from y[i] by more than r is
            // left out. Example: r = 10, y[i] = 5, y[j] = 8 gives w = 7.
            const double w = r - std::fabs(y[j] - y[i]);
            if (w >= 0) {
                sum += w * y[j];
                weights += w;
            }
        }
        // A flat window weighs nothing: the point keeps its value.
        out[i] = weights != 0 ? sum / weights : y[i];
        // The work counted is the window's width. An abort leaves the points after i unwritten.
        if (calc::StepStopped(poll, static_cast<std::size_t>(to - from + 1)))
            return 1;
    }
    return 1;
}

int BinomialPasses(int steps)
{
    // Example: steps 0 gives 2 passes, steps 3 or more gives 4.
    return std::clamp(steps, 1, 3) + 1;
}

double Binomial(std::span<const double> y, int steps, std::span<double> out, calc::PointPoll* poll)
{
    const int n = Size(y);
    const int passes = BinomialPasses(steps);
    std::vector<double> v(y.begin(), y.end());
    double d = 1;
    // Each later pass reads a copy of the previous result, so values are never read after being
    // overwritten. The stride t doubles with each pass, and the pass writes points 2t to n-2t-1.
    for (int pass = 0, t = 1; pass < passes; ++pass, t *= 2) {
        if (pass > 0)
            std::copy(out.begin(), out.end(), v.begin());
        const double* p = v.data();
        for (int l = 2 * t; l < n - 2 * t; ++l)
            out[l] = p[l - 2 * t] + 4 * p[l - t] + 6 * p[l] + 4 * p[l + t] + p[l + 2 * t];
        // With stride t the lead and tail are 2t each. MinimumPoints asks for 4t + 2 points at the
        // last stride, which leaves at least two inner points to extrapolate from.
        ExtrapolateEnds(out, 2 * t, 2 * t);
        // The kernel 1 4 6 4 1 sums to 16, so two passes give d = 256.
        d *= 16;
        if (calc::StepStopped(poll, y.size()))
            return d;
    }
    return d;
}

double Median(std::span<const double> y, int width, bool outlierOnly, double threshold, std::span<double> out,
              calc::PointPoll* poll)
{
    const int n = Size(y);
    const int e = (Odd(width) - 1) / 2;
    std::vector<double> window(static_cast<std::size_t>(2 * e + 1));
    // Without neighbours (width 1) the outlier test sees the inner points only; the ends keep
    // their values.
    const int from = outlierOnly ? std::max(e, 1) : e;
    // The outlier test reads y[i-1] and y[i+1], so i is kept between 1 and n-2 even when e is 0.
    const int to = outlierOnly ? std::min(n - 1 - e, n - 2) : n - 1 - e;
    // Points that are not replaced keep their input values. These are skipped non-outliers and,
    // until they are extrapolated, the ends.
    std::copy(y.begin(), y.end(), out.begin());
    const bool anyNaN = std::any_of(y.begin(), y.end(), [](double v) { return std::isnan(v); });
    // The fixed networks apply only to widths 3 and 5, and only without NaN, where they give the
    // same middle value as MiddleOf.
    if (!outlierOnly && !anyNaN && (e == 1 || e == 2)) {
        // Without NaN a fixed network of minima and maxima gives the same middle value.
        const double* p = y.data();
        for (int i = from; i <= to; ++i)
            out[i] = e == 1 ? Median3(p[i - 1], p[i], p[i + 1]) : Median5(p + i - 2);
    } else {
        for (int i = from; i <= to; ++i) {
            // A NaN second difference fails the comparison, so such a point counts as no outlier
            // and keeps its value.
            if (outlierOnly && !(0.25 * std::fabs(y[i - 1] - 2 * y[i] + y[i + 1]) > threshold)) {
                if (calc::StepStopped(poll, 1))
                    return 1;
                continue;
            }
            out[i] = MiddleOf(y.data() + (i - e), window);
            if (calc::StepStopped(poll, window.size()))
                return 1;
        }
    }
    // In both modes the first and last e values are replaced by extrapolation from the filtered
    // inner points.
    ExtrapolateEnds(out, e, e);
    return 1;
}

double Continuity(std::span<const double> y, int steps, double threshold, int margin, std::span<const int> stepList,
                  std::span<double> out, calc::PointPoll* poll)
{
    const int n = Size(y);
    // Inside means strictly between margin and n - margin. The extremes of values and jumps are
    // taken over these points only.
    const auto inside = [&](int l) { return margin < l && l < n - margin; };
    std::vector<double> values(y.begin(), y.end()), L(static_cast<std::size_t>(n)), D(static_cast<std::size_t>(n), 0.0);

    // m may start at 0 (it is added and taken off again); n starts at the first inner value.
    double m = 0, low = 0;
    bool anyInner = false;
    for (int l = 1; l + 1 < n; ++l) {
        if (!inside(l))
            continue;
        m = values[l] > m ? values[l] : m;
        low = !anyInner || values[l] < low ? values[l] : low;
        anyInner = true;
    }
    for (int l = 1; l + 1 < n; ++l)
        L[l] = 0.25 * (values[l - 1] - 2 * values[l] + values[l + 1]);
    ExtrapolateEnds(L, 1, 1);

    for (double& v : values)
        v += m;

    double dMax = 0, dMin = 0;
    bool anyD = false;
    for (int l = 0; l + 1 < n; ++l) {
        // D[l] is the jump of L between neighbours. D[n-1] stays 0 and is never tested.
        D[l] = std::fabs(L[l + 1] - L[l]);
        if (!inside(l))
            continue;
        dMax = D[l] > dMax ? D[l] : dMax;
        dMin = !anyD || D[l] < dMin ? D[l] : dMin;
        anyD = true;
    }

    std::copy(values.begin(), values.end(), out.begin());
    int left = anyInner && anyD ? steps : 0; // no inner points: no step
    double c = 0;
    bool negative = false;
    // The module passes threshold = 1 - AMIVal + 1e-05, so a larger AMIVal lowers the limit and
    // finds more steps.
    const double limit = (dMax - dMin) * threshold;
    // The listed points marked once: a joint list can hold every point of a flat stretch, and
    // a search of it for each point was quadratic.
    std::vector<char> listed(static_cast<std::size_t>(n), stepList.empty() ? 1 : 0);
    for (const int l : stepList)
        if (l >= 0 && l < n)
            listed[static_cast<std::size_t>(l)] = 1;
    for (int l = 0; l + 1 < n; ++l) {
        // At a step point, c gathers the jump to the next value and the step point itself gets no
        // offset; later points get the sum. Example: 10, 10, 20, 20 with a step at l = 1 gives c =
        // -10 and out[2] = 10.
        if (D[l] > limit && left > 0 && listed[static_cast<std::size_t>(l)]) {
            --left;
            c += values[l] - values[l + 1];
        } else {
            // This records whether any offset value dropped below zero once the shift by m is
            // taken off.
            if (!negative && c != 0 && c + out[l] - m < 0)
                negative = true;
            out[l] += c;
        }
        if (calc::StepStopped(poll, 1))
            return 1;
    }
    // The loop stops at n-2, so the last point continues the line of the two before it.
    if (n >= 3)
        out[n - 1] = 2 * out[n - 2] - out[n - 3];

    if (negative) {
        // Lifted so that the smallest value after the margin lands on the smallest inner input.
        double g = 0;
        bool first = true;
        // g is the smallest output after the margin. Every value is moved by low - g, which puts
        // that smallest output at the smallest inner input.
        for (int k = margin + 1; k < n; ++k) {
            g = first || out[k] < g ? out[k] : g;
            first = false;
        }
        for (double& v : out)
            v = low + (v - g);
    } else {
        for (double& v : out)
            v -= m;
    }
    return 1;
}

std::vector<int> StepList(std::span<const std::span<const double>> curves, int steps, calc::PointPoll* poll)
{
    std::vector<int> list;
    if (curves.empty())
        return list;
    const int n = Size(curves.front());
    std::vector<double> P(static_cast<std::size_t>(n), 1.0), q(static_cast<std::size_t>(n));
    for (std::span<const double> y : curves) {
        if (Size(y) != n)
            continue;
        // Unscaled second differences; curves whose length differs from the first are skipped.
        Laplace(y, q);
        for (int i = 0; i < n; ++i)
            P[i] += std::fabs(q[i]);
        if (calc::StepStopped(poll, y.size()))
            return {};
    }
    std::vector<double> sorted = P;
    // Descending, NaN last.
    std::sort(sorted.begin(), sorted.end(),
              [](double a, double b) { return !std::isnan(a) && (std::isnan(b) || a > b); });
    // After sorting, equal sums lie together, so only distinct sums are ranked.
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    // The count is kept between 0 and the number of distinct sums.
    const int take = std::min(std::max(steps, 0), static_cast<int>(sorted.size()));
    for (int k = 0; k < take; ++k) {
        // Every point whose sum is among the largest is listed, so ties add several indices. b
        // starts at 1, so the smallest listed index is 0.
        for (int b = 1; b < n; ++b)
            if (P[b] == sorted[k])
                list.push_back(b - 1);
        // An abort returns an empty list rather than a partial one.
        if (calc::StepStopped(poll, static_cast<std::size_t>(n)))
            return {};
    }
    return list;
}

int MinimumPoints(int filter, bool adaptive, int steps)
{
    switch (filter) {
    case kBox3:
    case kSobel:
    case kLaplace:
    case kContinuity: return 3;
    case kMean2: return adaptive ? 1 : 4 * (1 << (BinomialPasses(steps) - 1)) + 2;
    // The window (width made odd) plus one. The cap at 2^20 keeps Odd from overflowing int.
    // Example: steps 3 needs 4 points.
    case kMedian: return Odd(std::min(steps, 1 << 20)) + 1;
    default: return 1;
    }
}

int Margin(double minX, double maxX, double x0, double x1)
{
    // Example: x from 400 to 800 with a first spacing of 2 gives 400 × 0.05 / 2 = 10 points. A
    // zero spacing makes the quotient infinite or NaN, which yields 0.
    const double margin = (maxX - minX) * 0.05 / (x1 - x0);
    if (!std::isfinite(margin) || margin >= static_cast<double>(INT_MAX) || margin <= static_cast<double>(INT_MIN))
        return 0;
    return static_cast<int>(margin);
}

void Finish(std::span<double> out, double d, bool keepSign)
{
    // A power of two divides exactly as a product with its reciprocal, which is much faster.
    int exponent = 0;
    // frexp returns a mantissa of exactly 0.5 only for positive powers of two. For example 16 =
    // 0.5 × 2^5, while 3 gives 0.75 and takes the division.
    const bool powerOfTwo = std::frexp(d, &exponent) == 0.5;
    if (d != 1 && powerOfTwo) {
        const double factor = 1 / d;
        for (double& v : out)
            v *= factor;
    } else if (d != 1) {
        for (double& v : out)
            v /= d;
    }
    // By default the result is the magnitude. keepSign keeps negative slopes and curvatures.
    if (!keepSign)
        for (double& v : out)
            v = std::fabs(v);
}

bool Apply(const Settings& s, std::span<const double> y, std::span<const int> stepList, std::span<double> out,
           calc::PointPoll* poll)
{
    double d;
    switch (s.filter) {
    case kCopy: d = Copy(y, out); break;
    case kBox3: d = Box3(y, out); break;
    case kMean2: d = s.adaptive ? AdaptiveMean(y, s.steps, out, poll) : Binomial(y, s.steps, out, poll); break;
    case kSobel: d = Sobel(y, out); break;
    case kLaplace: d = Laplace(y, out); break;
    case kMedian: d = Median(y, s.steps, s.adaptive, s.threshold, out, poll); break;
    case kContinuity: d = Continuity(y, s.steps, s.threshold, s.margin, stepList, out, poll); break;
    // An unknown filter returns before out is written and before the poll is asked.
    default: return false;
    }
    // This counts the finishing pass as work. When the abort has been answered, out is left
    // unfinished and unscaled.
    if (calc::StepStopped(poll, y.size()))
        return true;
    Finish(out, d, s.keepSign);
    return true;
}

std::vector<int> RunStepList(const Settings& settings, bool autoDetect,
                             std::span<const std::span<const double>> curves, calc::PointPoll* poll)
{
    // In every other case the list is empty, so the continuity filter finds each curve's own
    // steps.
    if (settings.filter == kContinuity && autoDetect && curves.size() > 1)
        return StepList(curves, settings.steps, poll);
    return {};
}

} // namespace spectral_filter
