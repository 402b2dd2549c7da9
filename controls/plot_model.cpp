/*
 * Holds the plot's shown spectra and derives axis limits, shown range and grid from them through
 * PlotSettings. ShowSpectra compacts the list in place and scans each spectrum's finite extent
 * once. It hands that extent to the private ResetToMinMax, which sets the limits and applies
 * density logarithms, equal-limit widening, the 5 % margins and the zero floor. ResetToMinMax then
 * writes the Actual* shown range and recomputes the grid. Removal is lazy: RemoveFromShownList
 * only erases from a set built on demand, and Shown compacts the vector on its next read, so
 * readers of the list go through Shown. ApplyButton toggles settings or forces a reset with
 * temporary automatic ranges.
 */
#include "controls/plot_model.h"

#include "core/spectrum.h"
#include "core/tree.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>

namespace {

// Same start value as the fields of Extent. A limit still at plus or minus kFar after a scan saw
// no value.
constexpr double kFar = 1e99;

using Extent = PlotModel::Extent;

Extent ExtentOf(const Spectrum& s)
{
    Extent e;
    const int n = s.GetPointCount();
    for (int i = 0; i < n; ++i) {
        const SPoint p = s[i];
        // Non-finite points are skipped, so a spectrum of only NaNs leaves any false.
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            continue;
        e.any = true;
        e.minX = std::min(e.minX, p.x);
        e.maxX = std::max(e.maxX, p.x);
        e.minY = std::min(e.minY, p.y);
        e.maxY = std::max(e.maxY, p.y);
    }
    return e;
}

// Widens all to hold e.
void Include(Extent& all, const Extent& e)
{
    // An empty extent keeps its start values of plus or minus 1e99 out of all.
    if (!e.any)
        return;
    all.any = true;
    all.minX = std::min(all.minX, e.minX);
    all.maxX = std::max(all.maxX, e.maxX);
    all.minY = std::min(all.minY, e.minY);
    all.maxY = std::max(all.maxY, e.maxY);
}

// limit moved outwards (direction +1 or -1) by 5 % of the span from lo to hi. Finite limits
// stay finite: a span beyond the largest double is taken in parts, and a limit that would
// pass the largest double stops there.
double WidenedLimit(double limit, double lo, double hi, int direction)
{
    double margin = 0.05 * std::fabs(hi - lo);
    // Example: for lo -DBL_MAX and hi DBL_MAX, hi - lo overflows, so the margin is 0.05 * hi -
    // 0.05 * lo, a tenth of DBL_MAX.
    if (std::isinf(margin) && std::isfinite(lo) && std::isfinite(hi))
        margin = std::fabs(0.05 * hi - 0.05 * lo);
    const double moved = limit + direction * margin;
    // DBL_MAX moved up by that margin gives inf, which stops at DBL_MAX with the sign of the move.
    // A limit that was already infinite stays so.
    if (std::isinf(moved) && std::isfinite(limit) && std::isfinite(margin))
        return std::copysign(DBL_MAX, moved);
    return moved;
}

// Restores a pair of limits that a scan without any value left at its start values.
void KeepIfUnscanned(double& lo, double& hi, double oldLo, double oldHi)
{
    if (lo == kFar && hi == -kFar) {
        lo = oldLo;
        hi = oldHi;
    }
}

} // namespace

void WidenEqualLimits(double& lo, double& hi)
{
    if (lo != hi)
        return;
    // Example: 5 and 5 become 4.5 and 5.5, and 0 and 0 become -1 and 1.
    const double d = lo == 0 ? 1.0 : std::fabs(lo) * 0.1;
    lo -= d;
    hi += d;
}

PlotModel::PlotModel() = default;

void PlotModel::SetFromSpectrumList(const std::list<Spectrum*>& list)
{
    ShowSpectra(std::vector<Spectrum*>(list.begin(), list.end()));
}

void PlotModel::ShowSpectra(std::vector<Spectrum*>&& list)
{
    PlotSettings& s = settings;
    const bool autoY = *s.AutoMinMax;
    const bool autoX = *s.AutoXMinMax;
    m_shown.clear();
    m_shownSet.clear();
    // The lookup set is rebuilt only when a removal next asks for it.
    m_shownSetMade = false;
    m_dropped = false;
    if ((autoY || autoX) && list.empty()) {
        // Nothing to show: each automatic axis goes back to the range of a new plot, limits
        // and shown range, instead of keeping the grid of spectra that are gone (after "Neu"
        // the axes of the old project's spectra stood on).
        const PlotRange fresh;
        // Only automatic axes move, and a fixed axis keeps its shown range.
        PlotRange shown = ShownRange();
        if (autoY) {
            *s.MinY = shown.minY = fresh.minY;
            *s.MaxY = shown.maxY = fresh.maxY;
        }
        if (autoX) {
            *s.MinX = shown.minX = fresh.minX;
            *s.MaxX = shown.maxX = fresh.maxX;
        }
        SetShownRange(shown);
        CalculateGrid();
        return;
    }
    // Saved before the limits go to plus or minus kFar, so a list without any usable point can get
    // them back.
    const double old[4] = {*s.MinX, *s.MaxX, *s.MinY, *s.MaxY};
    if (autoY) {
        *s.MinY = kFar;
        *s.MaxY = -kFar;
    }
    if (autoX) {
        *s.MinX = kFar;
        *s.MaxX = -kFar;
    }
    // The list becomes the shown list in place: spectra without points are left out.
    m_shown = std::move(list);
    Extent all;
    // Compacts in place. kept never passes the element being read, so spectra with points move
    // forward in order, and the tail is erased after the loop.
    auto kept = m_shown.begin();
    for (Spectrum* spectrum : m_shown) {
        if (!spectrum || spectrum->GetPointCount() == 0)
            continue;
        *kept++ = spectrum;
        // With both ranges fixed, nothing is scanned and the list is only compacted.
        if (!autoY && !autoX)
            continue;
        const Extent e = ExtentOf(*spectrum);
        if (!e.any)
            continue;
        Include(all, e);
        // These running limits are linear values. They stand when ResetToMinMax cannot rescan
        // because the tree is busy, and yScanned tells it to convert them for density.
        if (autoY) {
            *s.MinY = std::min(*s.MinY, e.minY);
            *s.MaxY = std::max(*s.MaxY, e.maxY);
            // With the zero floor, MinY is put back to 0 after each spectrum.
            if (*s.AutoZeroYMin)
                *s.MinY = 0;
        }
        if (autoX) {
            *s.MinX = std::min(*s.MinX, e.minX);
            *s.MaxX = std::max(*s.MaxX, e.maxX);
        }
    }
    m_shown.erase(kept, m_shown.end());
    if (!autoY && !autoX) {
        CalculateGrid();
        return;
    }
    bool yScanned = false;
    if (autoY) {
        // Tested before KeepIfUnscanned, which would overwrite the start values this test looks
        // for.
        yScanned = !(*s.MinY == kFar && *s.MaxY == -kFar);
        KeepIfUnscanned(*s.MinY, *s.MaxY, old[2], old[3]);
        if (yScanned)
            WidenEqualLimits(*s.MinY, *s.MaxY);
    }
    if (autoX) {
        const bool xScanned = !(*s.MinX == kFar && *s.MaxX == -kFar);
        KeepIfUnscanned(*s.MinX, *s.MaxX, old[0], old[1]);
        if (xScanned)
            WidenEqualLimits(*s.MinX, *s.MaxX);
    }
    // The scanned extent is passed on, so ResetToMinMax does not scan each spectrum a second time.
    ResetToMinMax(yScanned, &all);
}

const std::unordered_set<const Spectrum*>& PlotModel::ShownSet() const
{
    // Built once per list. RemoveFromShownList then erases from it, so it holds only spectra still
    // shown.
    if (!m_shownSetMade) {
        m_shownSet.reserve(m_shown.size());
        m_shownSet.insert(m_shown.begin(), m_shown.end());
        m_shownSetMade = true;
    }
    return m_shownSet;
}

const std::vector<Spectrum*>& PlotModel::Shown() const
{
    // m_dropped is set only after ShownSet has built m_shownSet, so the filter tests against a
    // complete set.
    if (m_dropped) {
        // Every copy of a dropped spectrum goes (a selection of overlapping paths lists one
        // twice).
        std::erase_if(m_shown, [this](const Spectrum* spectrum) { return m_shownSet.count(spectrum) == 0; });
        m_dropped = false;
    }
    return m_shown;
}

bool PlotModel::RemoveFromShownList(const Spectrum* spectrum)
{
    ShownSet();
    // erase returns 0 for a spectrum not in the set, including a second removal of the same one.
    if (m_shownSet.erase(spectrum) == 0)
        return false;
    m_dropped = true;
    return true;
}

void PlotModel::ResetToMinMax()
{
    ResetToMinMax(false, nullptr);
}

void PlotModel::ResetToMinMax(bool yScanned, const Extent* scanned)
{
    PlotSettings& s = settings;
    const bool autoY = *s.AutoMinMax;
    const bool autoX = *s.AutoXMinMax;
    const bool density = *s.ShowDensity;
    // A busy tree or an empty list leaves the limits as they stand, or as the caller has just
    // scanned them.
    const bool canScan = !Shown().empty() && !ns_tree::IsTreeBusy();

    bool freshY = false;
    bool freshX = false;
    if (canScan && (autoY || autoX)) {
        Extent all;
        // Takes the extent from ShowSpectra when given, otherwise scans each shown spectrum once.
        if (scanned) {
            all = *scanned;
        } else {
            for (Spectrum* spectrum : Shown())
                Include(all, ExtentOf(*spectrum));
        }
        if (all.any && autoY) {
            *s.MinY = all.minY;
            *s.MaxY = all.maxY;
            freshY = true;
        }
        if (all.any && autoX) {
            *s.MinX = all.minX;
            *s.MaxX = all.maxX;
            freshX = true;
        }
    }
    // Only values just taken from the spectra are linear; older limits are logarithms already.
    if (density && autoY && (freshY || yScanned)) {
        *s.MinY = std::log10(std::max(*s.MinY, kDensityFloor));
        *s.MaxY = std::log10(std::max(*s.MaxY, kDensityFloor));
    }
    // Density limits are put in order before they are widened and given margins.
    if (density && *s.MinY > *s.MaxY)
        std::swap(*s.MinY, *s.MaxY);
    // Equal limits are widened only when just taken from data. In density mode this also runs
    // after the scan in ShowSpectra, because taking logarithms can make its widened linear values
    // equal again.
    if (freshY || (density && yScanned))
        WidenEqualLimits(*s.MinY, *s.MaxY);
    if (freshX)
        WidenEqualLimits(*s.MinX, *s.MaxX);

    PlotRange r{*s.MinX, *s.MaxX, *s.MinY, *s.MaxY};
    if (autoY) {
        // The lower margin is 5 % of the span already widened by the upper one.
        r.maxY = WidenedLimit(r.maxY, r.minY, r.maxY, 1);
        // Example: y from 0 to 10 gives maxY 10.5, then minY 0 - 0.05 * 10.5 = -0.525.
        r.minY = WidenedLimit(r.minY, r.minY, r.maxY, -1);
    }
    // The zero floor applies only to linear y. It overrides the lower margin, and it is also
    // written into the setting.
    if (!density && *s.AutoZeroYMin) {
        r.minY = 0;
        *s.MinY = 0;
    }
    SetShownRange(r);
    CalculateGrid();
}

void PlotModel::SetClient(const PlotRect& client)
{
    m_client = client;
    // The plot area follows the client, so the grid is recomputed with it.
    CalculateGrid();
}

void PlotModel::CalculateGrid()
{
    m_grid = ::CalculateGrid(PlotArea(), ShownRange(), exportMode != 0);
}

PlotRange PlotModel::ShownRange() const
{
    return {*settings.ActualMinX, *settings.ActualMaxX, *settings.ActualMinY, *settings.ActualMaxY};
}

void PlotModel::SetShownRange(const PlotRange& range)
{
    *settings.ActualMinX = range.minX;
    *settings.ActualMaxX = range.maxX;
    *settings.ActualMinY = range.minY;
    *settings.ActualMaxY = range.maxY;
}

PlotTransform PlotModel::Transform() const
{
    return PlotTransform::For(m_client, ShownRange(), *settings.ShowDensity);
}

bool PlotModel::PercentMode() const
{
    const std::vector<Spectrum*>& shown = Shown();
    return !shown.empty() && shown.front()->GetComment() == "%";
}

ListSignature PlotModel::Signature() const
{
    const std::vector<Spectrum*>& shown = Shown();
    if (shown.empty())
        return {};
    // Identifies the list cheaply by its count and its first and last names, not by every member.
    return {static_cast<int>(shown.size()), shown.front()->GetName(), shown.back()->GetName()};
}

void PlotModel::ApplyButton(PlotButton button)
{
    PlotSettings& s = settings;
    // Switches the given automatic ranges on for one reset, then restores them.
    auto resetWith = [&](bool y, bool x) {
        const bool oldY = *s.AutoMinMax;
        const bool oldX = *s.AutoXMinMax;
        *s.AutoMinMax = oldY || y;
        *s.AutoXMinMax = oldX || x;
        // The public reset scans with the forced flags. The old flags are restored afterwards, so
        // the button does not leave automatic ranges on for later lists.
        ResetToMinMax();
        *s.AutoMinMax = oldY;
        *s.AutoXMinMax = oldX;
    };
    switch (button) {
    case PlotButton::FullSize:
        resetWith(true, true);
        break;
    case PlotButton::XSize:
        resetWith(false, true);
        break;
    case PlotButton::YSize:
        resetWith(true, false);
        break;
    case PlotButton::SpekGraph:
        *s.ShowSpekGraph = !*s.ShowSpekGraph;
        break;
    case PlotButton::Dots:
        *s.ShowGraphDots = !*s.ShowGraphDots;
        break;
    case PlotButton::Info:
        *s.ShowInfoWin = !*s.ShowInfoWin;
        break;
    case PlotButton::Density:
        *s.ShowDensity = !*s.ShowDensity;
        // Switching density changes the y scale between linear and logarithmic, so the y limits
        // are scanned again.
        resetWith(true, false);
        break;
    case PlotButton::DotsOnly:
        *s.ShowGraphDotsOnly = !*s.ShowGraphDotsOnly;
        break;
    case PlotButton::Legend:
        *s.InfoLegende = !*s.InfoLegende;
        break;
    // Saving changes nothing in the model.
    case PlotButton::Save:
        break;
    }
}
