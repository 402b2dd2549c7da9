/*
 * Projects XYZ points onto the CIE 1931 xy chart, or onto the a*b* or DIN99 plane against each
 * point's own white, and maps diagram units to pixels through the view. Adding or removing points
 * and changing the type only flag a refit. The refit runs lazily, in FitIfDue, on the next GetView
 * or view setter, and CheckView then replaces any non-finite or non-positive view with the type's
 * default. MakeBackground and MakeLayout build each frame's geometry and place labels by the
 * TextMetrics set beforehand. The spectral and Planckian helpers at the top supply the loci.
 */
#include "colordiagram/diagram_core.h"

#include "colormath/cie_table.h"
#include "colormath/spectral_colors.h"

#include <colormath/colormath.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace colordiagram {

namespace {

using colormath::kCie1931;
using colormath::kCie1931Count;

// D65 white (CIE 1931 2°, Y = 100): the planes' white when no point gave one.
constexpr double kD65[3] = {95.047, 100.0, 108.883};
// The least span auto-zoom shows, per type.
constexpr double kLeastSpan[3] = {0.02, 5.0, 5.0};
// Scaling each span by 1.2 leaves a 10 % margin on each side of the fitted points.
constexpr double kMargin = 1.2;

std::uint32_t Rgb(double X, double Y, double Z)
{
    const SpectralRgb c = ChromaticityToRgb(X, Y, Z);
    auto ch = [](double v) { return static_cast<std::uint32_t>(std::clamp(v, 0.0, 255.0)); };
    return (ch(c.r) << 16) | (ch(c.g) << 8) | ch(c.b);
}

} // namespace

const std::vector<LocusPoint>& SpectralLocus()
{
    // Built once, on the first call, and keeps only the table rows from 380 to 700 nm.
    static const std::vector<LocusPoint> locus = [] {
        std::vector<LocusPoint> out;
        for (int i = 0; i < kCie1931Count; ++i)
            if (kCie1931[i].nm >= 380 && kCie1931[i].nm <= 700)
                out.push_back({kCie1931[i].nm, kCie1931[i].x, kCie1931[i].y, kCie1931[i].z});
        return out;
    }();
    return locus;
}

// Integrates over every table row, not only 380..700 nm. The result has an arbitrary absolute
// scale: the chromaticity chart ignores the scale, and the planes rescale the result to the
// white's Y.
void PlanckianXYZ(double kelvin, double& X, double& Y, double& Z)
{
    // c1 cancels in every ratio; 1 keeps the sums in range.
    X = Y = Z = 0.0;
    for (int i = 0; i < kCie1931Count; ++i) {
        // nm × 1e-9 converts the wavelength to metres for Planck's law.
        const double e = colormath::Planck(kCie1931[i].nm * 1e-9, kelvin, 1.0, 1.4388e-2) * 1e-30;
        X += e * kCie1931[i].x;
        Y += e * kCie1931[i].y;
        Z += e * kCie1931[i].z;
    }
}

const std::vector<double>& PlanckTemperatures()
{
    static const std::vector<double> t = [] {
        std::vector<double> out;
        // 1000..3900 K in steps of 100 (30 values), 4000..9750 K in steps of 250 (24), and
        // 10000..25000 K in steps of 1000 (16), for 70 temperatures. Every step is exact in
        // double, so the loops hit their bounds exactly.
        for (double k = 1000; k < 4000; k += 100)
            out.push_back(k);
        for (double k = 4000; k < 10000; k += 250)
            out.push_back(k);
        for (double k = 10000; k <= 25000; k += 1000)
            out.push_back(k);
        return out;
    }();
    return t;
}

const std::vector<double>& PlanckMarks()
{
    // The marks are projected separately from the line, so 2856 K, which is not among the line's
    // temperatures, still lands on it between two drawn points.
    static const std::vector<double> marks = {1000, 1500, 2000, 2856, 4000, 5000, 6500, 10000};
    return marks;
}

double TextMetrics::WidthOf(const std::string& text) const
{
    if (width)
        return width(text);
    // Characters, not bytes: UTF-8 continuation bytes add nothing.
    const auto chars = std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; });
    return 7.0 * static_cast<double>(chars);
}

DiagramCore::DiagramCore() = default;

void DiagramCore::SetDiagramType(int type)
{
    // A refit is flagged only on an actual change, so setting the same type again keeps a user's
    // view.
    const int t = type >= 0 && type <= 2 ? type : 0;
    if (t != m_type)
        m_fitDue = true;
    m_type = t;
}

double DiagramCore::BaseSpan(int type)
{
    return type == kLabPlane ? 200.0 : type == kDin99Plane ? 100.0 : 1.0;
}

View DiagramCore::DefaultView(int type)
{
    // The chromaticity chart defaults to (0.5, 0.5, 1, 1); the planes are centred on their origin.
    return type == kChromaticity ? View{} : View{0.0, 0.0, 1.0, 1.0};
}

void DiagramCore::CheckView()
{
    const View& v = m_view;
    // The negated comparisons also catch NaN scales, which neither `> 0` nor `<= 0` would reject.
    if (!std::isfinite(v.middleX) || !std::isfinite(v.middleY) || !(v.scaleX > 0) || !(v.scaleY > 0) ||
        !std::isfinite(v.scaleX) || !std::isfinite(v.scaleY))
        m_view = DefaultView(m_type);
}

View DiagramCore::GetView()
{
    // Fitting comes before checking, so a fit that produced a bad view is still replaced by the
    // default.
    FitIfDue();
    CheckView();
    return m_view;
}

double DiagramCore::GetScaleX() { return GetView().scaleX; }
double DiagramCore::GetScaleY() { return GetView().scaleY; }
double DiagramCore::GetMiddleX() { return GetView().middleX; }
double DiagramCore::GetMiddleY() { return GetView().middleY; }

// A put view replaces a pending refit: the user's (or the project's) view wins.
void DiagramCore::SetScaleX(double v) { FitIfDue(); m_view.scaleX = v; }
void DiagramCore::SetScaleY(double v) { FitIfDue(); m_view.scaleY = v; }
void DiagramCore::SetMiddleX(double v) { FitIfDue(); m_view.middleX = v; }
void DiagramCore::SetMiddleY(double v) { FitIfDue(); m_view.middleY = v; }

void DiagramCore::AddPoint(double X, double Y, double Z, const std::string& name, const std::string& observer,
                           const std::string& illuminant)
{
    // The point stores the current reference white. After the reset, the next point has a zero
    // white unless one is set, and Project then gives no plane coordinates for it; it is still
    // drawn on the chromaticity chart.
    m_points.push_back({X, Y, Z, m_ref.X, m_ref.Y, m_ref.Z, name, observer, illuminant});
    m_ref = {};
    m_fitDue = true;
}

void DiagramCore::RemoveAllPoints()
{
    m_points.clear();
    // Links are cleared along with the points because their indices would otherwise refer to the
    // next points added.
    m_links.clear();
    m_fitDue = true;
}

void DiagramCore::LinkPoints(int from, int to)
{
    m_links.push_back({from, to});
}

std::optional<UV> DiagramCore::Project(double X, double Y, double Z, double Xn, double Yn, double Zn) const
{
    // Chromaticity ignores the white entirely.
    if (m_type == kChromaticity) {
        const auto xy = colormath::ToChromaticity(X, Y, Z);
        if (!xy)
            return std::nullopt;
        return UV{xy->x, xy->y};
    }
    const double all[6] = {X, Y, Z, Xn, Yn, Zn};
    if (!std::all_of(all, all + 6, [](double v) { return std::isfinite(v); }) || !(Xn > 0) || !(Yn > 0) ||
        !(Zn > 0))
        return std::nullopt;
    double L = 0, a = 0, b = 0;
    colormath::XYZToLab(X, Y, Z, Xn, Yn, Zn, L, a, b);
    if (m_type == kDin99Plane) {
        double L99 = 0, a99 = 0, b99 = 0;
        colormath::LabToDIN99(L, a, b, L99, a99, b99);
        return UV{a99, b99};
    }
    return UV{a, b};
}

std::optional<UV> DiagramCore::Coordinates(const DiagramPoint& p) const
{
    return Project(p.X, p.Y, p.Z, p.Xn, p.Yn, p.Zn);
}

void DiagramCore::PlaneWhite(double& Xn, double& Yn, double& Zn) const
{
    // The newest point with a positive, finite white wins; a NaN or infinity in any component
    // makes the sum non-finite and skips that point.
    for (auto it = m_points.rbegin(); it != m_points.rend(); ++it)
        if (it->Xn > 0 && it->Yn > 0 && it->Zn > 0 && std::isfinite(it->Xn + it->Yn + it->Zn)) {
            Xn = it->Xn;
            Yn = it->Yn;
            Zn = it->Zn;
            return;
        }
    Xn = kD65[0];
    Yn = kD65[1];
    Zn = kD65[2];
}

void DiagramCore::FitIfDue()
{
    if (!m_fitDue)
        return;
    m_fitDue = false;
    // The flag is cleared even when auto-zoom is off or there are no points, so turning auto-zoom
    // on later does not refit a restored view.
    if (!m_autoZoom || m_points.empty())
        return;
    double minU = HUGE_VAL, maxU = -HUGE_VAL, minV = HUGE_VAL, maxV = -HUGE_VAL;
    for (const DiagramPoint& p : m_points)
        if (const auto c = Coordinates(p)) {
            minU = std::min(minU, c->u);
            maxU = std::max(maxU, c->u);
            minV = std::min(minV, c->v);
            maxV = std::max(maxV, c->v);
        }
    // No point could be projected: min is still above max, and the view is left unchanged.
    if (minU > maxU)
        return;
    // For example, chromaticity points with u from 0.30 to 0.32 and v from 0.31 to 0.35 give spans
    // 0.024 and 0.048 against a least span of 0.02, so the span is 0.048, the scale 1/0.048 ≈ 20.8
    // and the middle (0.31, 0.33).
    const double span = std::max({(maxU - minU) * kMargin, (maxV - minV) * kMargin, kLeastSpan[m_type]});
    const double scale = BaseSpan(m_type) / span;
    m_view = {(minU + maxU) / 2, (minV + maxV) / 2, scale, scale};
}

void DiagramCore::PixelsPerUnit(int width, int height, double& perU, double& perV)
{
    const View v = GetView();
    // For a 400x300 frame: side 300, margin min(24, 37.5) = 24, span 252, so at scale 1 on the
    // chart there are 252 px per unit. For 80x80 the margin is 10 and the span 60; negative sizes
    // clamp side to 0.
    const double side = std::max(0, std::min(width, height));
    const double margin = std::min(kFrameMargin, side / 8);
    // A frame of no size still maps without dividing by zero.
    const double span = std::max(side - 2 * margin, 1.0);
    const double base = BaseSpan(m_type);
    perU = span * v.scaleX / base;
    perV = span * v.scaleY / base;
}

UV DiagramCore::ToPixel(UV d, int width, int height)
{
    const View v = GetView();
    double perU = 0, perV = 0;
    PixelsPerUnit(width, height, perU, perV);
    // v is flipped because pixel rows grow downward. With middle (0.5, 0.5) and 252 px per unit in
    // 400x300, the point (0.6, 0.7) maps to (225.2, 99.6).
    return {width / 2.0 + (d.u - v.middleX) * perU, height / 2.0 - (d.v - v.middleY) * perV};
}

UV DiagramCore::ToDiagram(UV px, int width, int height)
{
    const View v = GetView();
    double perU = 0, perV = 0;
    PixelsPerUnit(width, height, perU, perV);
    // The exact inverse of ToPixel.
    return {v.middleX + (px.u - width / 2.0) / perU, v.middleY - (px.v - height / 2.0) / perV};
}

void DiagramCore::Pan(double dx, double dy, int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    const View v = GetView();
    double perU = 0, perV = 0;
    PixelsPerUnit(width, height, perU, perV);
    // Dragging right moves the middle left so the content follows the cursor; a downward drag
    // raises the middle because v is flipped.
    m_view.middleX = v.middleX - dx / perU;
    m_view.middleY = v.middleY + dy / perV;
}

UV DiagramCore::PlaceText(UV anchor, double width, double gap, bool below, int frameWidth, int frameHeight) const
{
    const double ascent = m_metrics.ascent, descent = m_metrics.descent;
    // The above baseline keeps the descenders gap pixels above the anchor; the below baseline
    // keeps the ascenders gap pixels below it.
    const double aboveLine = anchor.v - gap - descent;
    const double belowLine = anchor.v + gap + ascent;
    UV at{anchor.u + gap, below ? belowLine : aboveLine};
    const bool inFrame = anchor.u >= 0 && anchor.u <= frameWidth && anchor.v >= 0 && anchor.v <= frameHeight;
    if (!inFrame)
        return at; // a point outside keeps its text beside it, outside too
    if (at.u + width > frameWidth)
        at.u = anchor.u - gap - width;
    at.u = std::clamp(at.u, 0.0, std::max(0.0, frameWidth - width));
    if (below && at.v + descent > frameHeight)
        at.v = aboveLine;
    else if (!below && at.v - ascent < 0)
        at.v = belowLine;
    // With ascent 11, descent 3 and a frame height of 300, the baseline stays within 11..297, so
    // the glyphs remain inside the frame.
    at.v = std::clamp(at.v, ascent, std::max(ascent, frameHeight - descent));
    return at;
}

void DiagramCore::ZoomAt(double factor, double x, double y, int width, int height)
{
    // `!(factor > 0)` also rejects NaN.
    if (width <= 0 || height <= 0 || !(factor > 0))
        return;
    // The diagram point under the cursor before and after scaling differs only through the new
    // scale, and shifting the middle by that difference puts the point back under the cursor.
    const UV before = ToDiagram({x, y}, width, height);
    m_view.scaleX *= factor;
    m_view.scaleY *= factor;
    const UV after = ToDiagram({x, y}, width, height);
    m_view.middleX += before.u - after.u;
    m_view.middleY += before.v - after.v;
}

void DiagramCore::AddMark(Layout& out, UV at, std::string text, int width, int height) const
{
    const double w = m_metrics.WidthOf(text);
    // Marks put their text below and right of the point with a 4 px gap, while point labels go
    // above with a 5 px gap.
    out.marks.push_back({at, std::move(text), PlaceText(at, w, 4, true, width, height), w});
}

Layout DiagramCore::MakeBackground(int width, int height)
{
    Layout out;
    const View v = GetView();
    // Axes through the origin of the planes; the x and y axes of the chart.
    out.axes.push_back({ToPixel({m_type == kChromaticity ? 0.0 : -1e3, 0}, width, height),
                        ToPixel({m_type == kChromaticity ? 1.0 : 1e3, 0}, width, height)});
    out.axes.push_back({ToPixel({0, m_type == kChromaticity ? 0.0 : -1e3}, width, height),
                        ToPixel({0, m_type == kChromaticity ? 1.0 : 1e3}, width, height)});
    (void)v;
    if (m_showSpectral && m_type == kChromaticity) {
        // The horseshoe, closed by the line of purples.
        Layout::Polyline line;
        for (const LocusPoint& p : SpectralLocus()) {
            const auto xy = colormath::ToChromaticity(p.X, p.Y, p.Z);
            if (!xy)
                continue;
            line.points.push_back(ToPixel({xy->x, xy->y}, width, height));
            line.colours.push_back(Rgb(p.X, p.Y, p.Z));
            // Labels 460, 480, …, 640 nm, ten marks; the table is at whole nanometres, so the cast
            // does not cut a fraction.
            if (static_cast<int>(p.nm) % 20 == 0 && p.nm >= 460 && p.nm <= 640)
                AddMark(out, line.points.back(), std::to_string(static_cast<int>(p.nm)), width, height);
        }
        // Repeating the first point closes the horseshoe with the line of purples. Because
        // PaintBackground colours a segment by its end point, that closing segment takes the first
        // point's colour.
        line.points.push_back(line.points.front());
        line.colours.push_back(line.colours.front());
        out.loci.push_back(std::move(line));
    }
    // The Planckian locus is drawn on every diagram type, with the spectral switch having no
    // effect on it.
    if (m_showPlanck) {
        double Xn = 0, Yn = 0, Zn = 0;
        PlaneWhite(Xn, Yn, Zn);
        Layout::Polyline line;
        auto add = [&](double kelvin) -> std::optional<UV> {
            double X = 0, Y = 0, Z = 0;
            PlanckianXYZ(kelvin, X, Y, Z);
            // On the planes the black body has the white's luminance.
            if (m_type != kChromaticity && Y > 0) {
                X *= Yn / Y;
                Z *= Yn / Y;
                Y = Yn;
            }
            const auto c = Project(X, Y, Z, Xn, Yn, Zn);
            return c ? std::optional<UV>(ToPixel(*c, width, height)) : std::nullopt;
        };
        // A temperature that fails to project is skipped, and the line joins its neighbours
        // directly.
        for (double k : PlanckTemperatures())
            if (const auto px = add(k))
                line.points.push_back(*px);
        out.loci.push_back(std::move(line));
        for (double k : PlanckMarks())
            if (const auto px = add(k))
                AddMark(out, *px, std::to_string(static_cast<int>(k)) + " K", width, height);
    }
    return out;
}

Layout DiagramCore::MakeLayout(int width, int height)
{
    // The full layout starts from the background, so the two never disagree within one call.
    Layout out = MakeBackground(width, height);
    out.points.reserve(m_points.size());
    // A pixel position per point index, left empty for points that cannot be drawn; links are
    // resolved through it.
    std::vector<std::optional<UV>> at(m_points.size());
    char text[96];
    for (std::size_t i = 0; i < m_points.size(); ++i) {
        const DiagramPoint& p = m_points[i];
        const auto c = Coordinates(p);
        if (!c)
            continue;
        at[i] = ToPixel(*c, width, height);
        // The original index is kept so that each Layout::Point still refers to the right diagram
        // point when earlier points were skipped.
        out.points.push_back({*at[i], static_cast<int>(i), Rgb(p.X, p.Y, p.Z)});
        if (m_showNames || m_showValues) {
            std::string label = m_showNames ? p.name : std::string();
            if (m_showValues) {
                // Chart values use four decimals and plane values two; snprintf truncates anything
                // longer than the 96-byte buffer.
                std::snprintf(text, sizeof text, m_type == kChromaticity ? "(%.4f, %.4f)" : "(%.2f, %.2f)", c->u,
                              c->v);
                // A space separates the name and values only when there is a name.
                label += (label.empty() ? "" : " ") + std::string(text);
            }
            const double w = m_metrics.WidthOf(label);
            out.texts.push_back({PlaceText(*at[i], w, 5, false, width, height), std::move(label), w});
        }
    }
    const int n = static_cast<int>(m_points.size());
    // A link is drawn only when both ends are in range and both points were projected.
    for (const DiagramLink& l : m_links)
        if (l.from >= 0 && l.from < n && l.to >= 0 && l.to < n && at[l.from] && at[l.to])
            out.links.push_back({*at[l.from], *at[l.to]});
    // The legend: each label pair once, built without a string per point.
    std::vector<const DiagramPoint*> firsts;
    // Points with neither label add nothing to the legend. Pairs keep the order of their first
    // point, and a pair with only one label still gives a line such as "observer / ".
    for (const DiagramPoint& p : m_points) {
        if (p.observer.empty() && p.illuminant.empty())
            continue;
        if (std::none_of(firsts.begin(), firsts.end(), [&](const DiagramPoint* q) {
                return q->observer == p.observer && q->illuminant == p.illuminant;
            }))
            firsts.push_back(&p);
    }
    for (const DiagramPoint* p : firsts)
        out.legend.push_back(p->observer + " / " + p->illuminant);
    return out;
}

} // namespace colordiagram
