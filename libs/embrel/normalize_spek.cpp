#include "embrel/normalize_spek.h"
#include <simd/vectors.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>


NormalizeSpek::NormalizeSpek(IpolBase* interpolator, EpolBase* extrapolator)
    : m_ipol(interpolator), m_epol(extrapolator)
{
    if (!m_ipol || !m_epol)
        throw std::invalid_argument("NormalizeSpek: interpolator and extrapolator are required");
}

namespace {

using simd::Quad;
using simd::QuadMask;

// True when all n points are finite and x strictly increases. With x(0) and x(n-1) finite,
// a strictly increasing x is finite throughout; (x(i) - x(i-1)) + (y(i) - y(i)) > 0 then
// checks the step and, through the NaN that y - y gives for inf and NaN, the value.
SIMD_EXACT_CLONES
bool IsClean(const double* x, const double* y, std::size_t n)
{
    if (n == 0)
        return true;
    if (!std::isfinite(x[0]) || !std::isfinite(x[n - 1]) || !std::isfinite(y[0]))
        return false;
    // Eight points at a time in two independent masks: this check is most of the work of a
    // linear resampling beside the interpolation itself.
    QuadMask ok0 = ~QuadMask{}, ok1 = ~QuadMask{};
    std::size_t i = 1;
    for (; i + 8 <= n; i += 8) {
        const Quad y0 = simd::Load(y + i), y1 = simd::Load(y + i + 4);
        ok0 &= (simd::Load(x + i) - simd::Load(x + i - 1)) + (y0 - y0) > 0;
        ok1 &= (simd::Load(x + i + 4) - simd::Load(x + i + 3)) + (y1 - y1) > 0;
    }
    const QuadMask ok = ok0 & ok1;
    bool clean = (ok[0] & ok[1] & ok[2] & ok[3]) != 0;
    for (; i < n; ++i)
        clean &= (x[i] - x[i - 1]) + (y[i] - y[i]) > 0;
    return clean;
}

} // namespace

void NormalizeSpek::Clean(const double* x, const double* y, std::size_t n)
{
    m_order.clear();
    for (std::size_t i = 0; i < n; ++i)
        if (std::isfinite(x[i]) && std::isfinite(y[i]))
            m_order.push_back(i);
    std::stable_sort(m_order.begin(), m_order.end(), [x](std::size_t a, std::size_t b) { return x[a] < x[b]; });
    m_x.clear();
    m_y.clear();
    for (std::size_t k = 0; k < m_order.size();) {
        const double xk = x[m_order[k]];
        double sum = 0;
        std::size_t j = k;
        for (; j < m_order.size() && x[m_order[j]] == xk; ++j)
            sum += y[m_order[j]];
        m_x.push_back(xk);
        m_y.push_back(sum / static_cast<double>(j - k));
        k = j;
    }
}

bool NormalizeSpek::MakeGrid(const CSpekContainer::SpekInfo& info, std::size_t count)
{
    if (m_grid.size() == count && m_gridInfo.start == info.start && m_gridInfo.step == info.step)
        return true;
    // Made in blocks with the stop between them: the first touch of a large grid's pages is
    // most of its cost.
    m_grid.clear();
    m_grid.reserve(count);
    for (std::size_t k = 0; k < count; ++k) {
        if (k > 0 && k % kStopBlock == 0 && Stopped()) {
            m_grid.clear(); // not a grid of info
            return false;
        }
        m_grid.push_back(info.GetX(k));
    }
    m_gridInfo = info;
    return true;
}

std::vector<double> NormalizeSpek::Zeros(std::size_t count)
{
    std::vector<double> zeros;
    zeros.reserve(count);
    for (std::size_t from = 0; from < count && !(from > 0 && Stopped()); from += kStopBlock)
        zeros.resize(std::min(count, from + kStopBlock), 0.0);
    return zeros;
}

NormalizeSpek::Ends NormalizeSpek::Interpolate(const double* x, const double* y, std::size_t n, double* out)
{
    Ends e;
    e.xFirst = x[0];
    e.xLast = x[n - 1];
    m_ipol->Fit(x, y, n);
    // The grid ascends: [lo, hi) lies inside the curve's range.
    e.lo = static_cast<std::size_t>(std::lower_bound(m_grid.begin(), m_grid.end(), e.xFirst) - m_grid.begin());
    e.hi = static_cast<std::size_t>(std::upper_bound(m_grid.begin(), m_grid.end(), e.xLast) - m_grid.begin());
    // A large grid in blocks, with the stop asked between them.
    for (std::size_t from = e.lo; from < e.hi && !(from > e.lo && Stopped()); from += kEvalBlock) {
        const std::size_t block = m_stop ? std::min(kEvalBlock, e.hi - from) : e.hi - from;
        m_ipol->Eval(m_grid.data() + from, block, out + from);
    }
    // End values and outward slopes through the interpolant at the two outermost points.
    auto slope = [](double rise, double width) {
        const double s = rise / width;
        return std::isfinite(s) ? s : 0.0; // an overflowing slope is taken as flat
    };
    const double firstX[2] = {x[0], x[1]};
    const double lastX[2] = {x[n - 2], x[n - 1]};
    double first[2], last[2];
    m_ipol->Eval(firstX, 2, first);
    m_ipol->Eval(lastX, 2, last);
    e.vFirst = first[0];
    e.vLast = last[1];
    e.sFirst = slope(first[0] - first[1], firstX[1] - firstX[0]);
    e.sLast = slope(last[1] - last[0], lastX[1] - lastX[0]);
    return e;
}

bool NormalizeSpek::Stopped()
{
    if (!m_stopped && m_stop && *m_stop && (*m_stop)())
        m_stopped = true;
    return m_stopped;
}

CMBTarget NormalizeSpek::run(std::span<const double> x, std::span<const double> y,
                             const CSpekContainer::SpekInfo& info, double offset, double scale, int count,
                             const std::function<bool()>& stop)
{
    m_stop = stop ? &stop : nullptr;
    m_stopped = false;
    CMBTarget result = Resample(x, y, info, offset, scale, count);
    m_stop = nullptr;
    if (m_stopped)
        return CMBTarget();
    return result; // moved: a grid of millions of values is not copied on its way
}

CMBTarget NormalizeSpek::Resample(std::span<const double> x, std::span<const double> y,
                                  const CSpekContainer::SpekInfo& info, double offset, double scale, int count)
{
    if (x.size() != y.size())
        throw std::invalid_argument("NormalizeSpek::run: x and y differ in length");
    const std::size_t gridCount = info.GetCount();
    if (gridCount == 0 || !std::isfinite(offset) || !std::isfinite(scale))
        return CMBTarget();
    if (!MakeGrid(info, gridCount))
        return CMBTarget();
    std::vector<double> out = Zeros(gridCount);
    if (m_stopped)
        return CMBTarget();

    std::size_t n = x.size();
    if (count > 0 && static_cast<std::size_t>(count) < n)
        n = static_cast<std::size_t>(count);

    // Most curves are clean. They are interpolated as they stand and checked afterwards,
    // when their values are in the cache; the interpolators are safe on any input, and an
    // unclean curve is interpolated again once cleaned.
    Ends ends;
    bool done = false;
    if (n >= 2 && std::isfinite(x[0]) && std::isfinite(x[n - 1]) && x[0] < x[n - 1]) {
        ends = Interpolate(x.data(), y.data(), n, out.data());
        done = IsClean(x.data(), y.data(), n);
    }
    if (!done) {
        Clean(x.data(), y.data(), n);
        if (m_x.size() >= 2) {
            ends = Interpolate(m_x.data(), m_y.data(), m_x.size(), out.data());
        } else if (m_x.size() == 1) {
            // One point: its value there, the extrapolator with slope 0 elsewhere.
            ends.xFirst = ends.xLast = m_x[0];
            ends.vFirst = ends.vLast = m_y[0];
            ends.lo = static_cast<std::size_t>(std::lower_bound(m_grid.begin(), m_grid.end(), m_x[0]) - m_grid.begin());
            ends.hi = static_cast<std::size_t>(std::upper_bound(m_grid.begin(), m_grid.end(), m_x[0]) - m_grid.begin());
            for (std::size_t k = ends.lo; k < ends.hi; ++k)
                out[k] = m_y[0];
        } else {
            ends.hi = gridCount; // no points: 0 everywhere
        }
    }
    const auto stopsAt = [this](std::size_t done) { return done > 0 && done % kStopBlock == 0 && Stopped(); };
    for (std::size_t k = 0; k < ends.lo && !stopsAt(k); ++k)
        out[k] = m_epol->Value(ends.vFirst, ends.sFirst, ends.xFirst - m_grid[k]);
    for (std::size_t k = ends.hi; k < gridCount && !stopsAt(k - ends.hi); ++k)
        out[k] = m_epol->Value(ends.vLast, ends.sLast, m_grid[k] - ends.xLast);
    if (m_stopped)
        return CMBTarget();

    if (offset != 0.0 || scale != 1.0)
        for (double& v : out)
            v = offset + scale * v;
    return CMBTarget(std::move(out));
}
