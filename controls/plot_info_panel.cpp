/*
 * Builds the texts that the plot's info panel, pointer read-out and tool-tip draw, from the shown
 * spectra and an injected text measure. LayoutInfoPanel runs ScanSpectra once over every point to
 * get the x range, the y extremes and the sums, and StatisticsOf turns those sums into a mean and
 * a deviation. A single spectrum gets a block of eight lines. Several spectra get a block that
 * also names the spectra holding the extremes, plus an optional legend. Names pass through
 * ProcessSpecName and then ShrinkSpecName, which shortens them against the measured width. The
 * read-out and tool-tip functions are separate layout helpers with no shared state.
 */
#include "controls/plot_info_panel.h"

#include "controls/plot_geometry.h"
#include "core/plain_text.h"
#include "core/spectrum.h"
#include "platform/vformat.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

namespace {

// Start of every running minimum in Extremes (negated for maxima). A value still equal to it means
// no finite point was seen.
constexpr double kStart = 1e99;
// What the panel shows for an unset extreme, or for one at or beyond this size.
constexpr double kShownStart = 9e99;
constexpr COLORREF kText = RGB(0, 0, 0);

std::string Trim(const std::string& s)
{
    return trim(s, " \t\r\n");
}

// Cuts n characters off the end (not past the start); false when nothing was left to cut.
bool CutEnd(QString& s, int n)
{
    // An empty string makes this return false, which ends the shrinking loops in ShrinkSpecName.
    if (s.isEmpty())
        return false;
    s.chop(std::min<qsizetype>(n, s.size()));
    return true;
}

// Over all points of all spectra: x range, y extremes with where they are, sums.
struct Extremes {
    double minX = kStart, maxX = -kStart;
    double minY = kStart, minYAt = 0, maxY = -kStart, maxYAt = 0;
    std::string minYName, maxYName;
    long double sum = 0, sumOfSquares = 0;
    long long count = 0;
};

// The name a line of the panel shows for a spectrum.
std::string ShownName(const Spectrum& s)
{
    return ProcessSpecName(Trim(s.GetName()));
}

// Names are made only for the two spectra that hold the extremes: a scan over a million shown
// spectra makes none for the others.
Extremes ScanSpectra(std::span<Spectrum* const> spectra, bool density)
{
    Extremes e;
    const Spectrum* minYOf = nullptr;
    const Spectrum* maxYOf = nullptr;
    for (const Spectrum* s : spectra) {
        const int n = s->GetPointCount();
        for (int i = 0; i < n; ++i) {
            const SPoint p = (*s)[i];
            const double x = p.x;
            // In density mode the extremes and the sums are taken over DensityValue(y), so they
            // match the Y(D) lines.
            const double y = density ? DensityValue(p.y) : p.y;
            // Non-finite points are skipped entirely, count included, so one NaN cannot spoil the
            // sums or the mean.
            if (!std::isfinite(x) || !std::isfinite(y))
                continue;
            e.minX = std::min(e.minX, x);
            e.maxX = std::max(e.maxX, x);
            // The comparisons are strict, so on a tie the first spectrum in the list that reached
            // the value keeps the name.
            if (y < e.minY) {
                e.minY = y;
                e.minYAt = x;
                minYOf = s;
            }
            if (y > e.maxY) {
                e.maxY = y;
                e.maxYAt = x;
                maxYOf = s;
            }
            e.sum += y;
            e.sumOfSquares += static_cast<long double>(y) * y;
            ++e.count;
        }
    }
    if (minYOf)
        e.minYName = ShownName(*minYOf);
    if (maxYOf)
        e.maxYName = ShownName(*maxYOf);
    return e;
}

// A working minimum as shown: its start value stays hidden behind 9e99.
double ShownMin(double v)
{
    // Example: with no finite point, e.minX stays 1e99 and the panel reads 9e99. A real 1e100 is
    // also shown as 9e99.
    return v != kStart && v < kShownStart ? v : kShownStart;
}
double ShownMax(double v)
{
    return v != -kStart && v > -kShownStart ? v : -kShownStart;
}

std::string XLine(const char* label, double x, int unit)
{
    // A non-zero unit shows wavenumbers: x = 500 nm gives 1e6 / 500 = 2000 1/mm.
    if (unit != 0)
        return platform::Format("%s X: %.4g 1/mm", label, 1e6 / x);
    return platform::Format("%s X: %.8g nm", label, x);
}

std::string YLine(const char* label, double y, double at, bool density)
{
    return platform::Format(density ? "%s Y(D): %.6g at %.8g nm" : "%s Y: %.6g at %.8g nm", label, y, at);
}

std::string StatisticsLine(const Extremes& e, bool density)
{
    const ValueStatistics st = StatisticsOf(e.sum, e.sumOfSquares, e.count);
    return std::string(density ? "Y(D) " : "Y ") + "\u00B5 / \u03C3" + platform::Format(": %.6g / %.6g", st.mean, st.deviation);
}

} // namespace

std::string ProcessSpecName(const std::string& name)
{
    const auto colons = std::count(name.begin(), name.end(), ':');
    if (colons < 2)
        return name;
    std::string out = name.substr(0, name.find(':')) + ":";
    // There are colons - 1 inner levels, and each is replaced by one "...:".
    for (long i = 1; i < colons; ++i)
        out += "...:";
    out += name.substr(name.rfind(':') + 1, 10000);
    return out;
}

std::string ShrinkSpecName(const std::string& name, int maxWidth, const TextMeasure& measure, bool tailOnly)
{
    const auto first = name.find(':');
    if (first == std::string::npos)
        return name;
    QString head = QString::fromStdString(name.substr(0, first));
    QString tail = QString::fromStdString(name.substr(name.rfind(':') + 1));
    // With one colon, head and tail stay joined by it. With more, the inner levels collapse into
    // ":...:".
    const QString joint = name.find(':', first + 1) == std::string::npos ? QStringLiteral(":") : QStringLiteral(":...:");
    QString text = tailOnly ? tail : head + joint + tail;
    // n grows each round and is cut again from what is left, so the cuts add up to 1, 3, 6, ...
    // characters after one, two, three rounds. The text is measured once per round.
    for (int n = 1; measure(text) >= maxWidth; ++n) {
        if (tailOnly) {
            if (!CutEnd(tail, n))
                break;
            text = tail + "~";
            continue;
        }
        bool cut = false;
        // A part of 7 characters or fewer is not cut. One of 8 can still drop to 5 when n is 3.
        if (head.size() > 7)
            cut = CutEnd(head, n);
        // CutEnd stands first, so the tail is cut even when the head already was.
        if (tail.size() > 7)
            cut = CutEnd(tail, n) || cut;
        if (!cut)
            break;
        // After any cut, both parts carry "~", even a part too short to be cut.
        text = head + "~" + joint + tail + "~";
    }
    return text.toStdString();
}

// Squares of doubles need about twice the double exponent range. The extra 64 bits leave room to
// add as many squares as a long long count can hold.
static_assert(std::numeric_limits<long double>::max_exponent >= 2 * std::numeric_limits<double>::max_exponent + 64,
              "the sums of squares of doubles need a wider exponent range");

ValueStatistics StatisticsOf(long double sum, long double sumOfSquares, long long count)
{
    if (count <= 0)
        return {};
    const long double n = static_cast<long double>(count);
    const long double mean = sum / n;
    // The variance is the mean of squares minus the squared mean. Rounding can make it slightly
    // negative, hence the floor at 0. Example: values 1 and 3 give 10 / 2 - 2 * 2 = 1, so the
    // deviation is 1.
    const long double variance = std::max(0.0L, sumOfSquares / n - mean * mean);
    // Both lie within the values' range; the clamp only catches the last rounding.
    auto finite = [](long double v) { return static_cast<double>(std::clamp<long double>(v, -DBL_MAX, DBL_MAX)); };
    return {finite(mean), finite(std::sqrt(variance))};
}

std::optional<InfoPanelLayout> LayoutInfoPanel(const PanelInput& in)
{
    if (in.spectra.empty() || in.lineHeight <= 0)
        return std::nullopt;
    const int h = in.lineHeight;
    const int w = in.panelWidth;
    const PlotRect& c = in.client;
    InfoPanelLayout out;
    // By default the panel is right-aligned, from c.right - w - 45 to c.right - 49, which makes it
    // w - 4 pixels wide. Its bottom is set below, per case.
    out.rect = {c.right - w - 45, c.top + 15, c.right - 49, 0};
    if (in.leftPos)
        out.rect = out.rect.Offset(c.left + 54 - out.rect.left, 0);

    const Extremes e = ScanSpectra(in.spectra, in.density);
    const double minX = ShownMin(e.minX), maxX = ShownMax(e.maxX);
    const double minY = ShownMin(e.minY), maxY = ShownMax(e.maxY);
    auto add = [&](int index, std::string text, COLORREF colour = kText, bool bold = false) {
        out.lines.push_back({index, std::move(text), colour, bold});
    };
    const TextMeasure& measure = in.measureLight;

    if (in.spectra.size() == 1) {
        Spectrum& s = *in.spectra.front();
        // Eight lines, indices 0 to 7.
        out.rect.bottom = c.top + 21 + 8 * h;
        add(0, ShrinkSpecName(ShownName(s), w - 6, measure, false), s.GetColor(), true);
        add(1, XLine("min", minX, in.unit));
        add(2, XLine("max", maxX, in.unit));
        add(3, YLine("min", minY, e.minYAt, in.density));
        add(4, YLine("max", maxY, e.maxYAt, in.density));
        add(5, StatisticsLine(e, in.density));
        add(6, platform::Format("Stützstellen: %d", s.GetPointCount()));
        double step = 0;
        // step is read only when IsEquiDistant reports equal spacing.
        if (s.IsEquiDistant(&step, nullptr, nullptr))
            add(7, platform::Format("Schrittweite: %.8g nm", step));
        else
            add(7, "Schrittweite: nicht äquidistant", RGB(255, 0, 0));
        return out;
    }

    // 72 pixels of the client height stay free, and the fixed block needs nine line heights.
    const int room = c.Height() - 72;
    if (room < 9 * h)
        return std::nullopt;
    int L = room / h - 9; // lines left for the legend
    const int n = static_cast<int>(in.spectra.size());
    int height = 9 * h;
    if (in.legend) {
        if (L >= n) {
            height += (n + 1) * h;
        } else {
            const int X = L < 1 ? 0 : L;
            height += X * h - 10;
            L = X - 1;
        }
    }
    out.rect.bottom = c.top + height + 12;

    const char* minLabel = in.density ? "minY(D)-Spec: " : "minY-Spec: ";
    const char* maxLabel = in.density ? "maxY(D)-Spec: " : "maxY-Spec: ";
    add(0, platform::Format("%d Spektren", n), kText, true);
    add(1, XLine("min", minX, in.unit));
    add(2, XLine("max", maxX, in.unit));
    add(3, YLine("min", minY, e.minYAt, in.density));
    // The name gets the panel width minus the measured width of its label, and only its part after
    // the last colon is kept.
    add(4, minLabel + ShrinkSpecName(e.minYName, w - 6 - measure(QString::fromLatin1(minLabel)), measure, true));
    add(5, YLine("max", maxY, e.maxYAt, in.density));
    add(6, maxLabel + ShrinkSpecName(e.maxYName, w - 6 - measure(QString::fromLatin1(maxLabel)), measure, true));
    add(7, StatisticsLine(e, in.density));
    if (in.legend && L != 0) {
        // Legend entries go to index 8 + k, so they start at index 9 and index 8 stays empty.
        for (int k = 1; k <= n; ++k) {
            if (k >= L) {
                if (L >= 2)
                    add(8 + k, "...", RGB(20, 20, 20));
                break;
            }
            const Spectrum& s = *in.spectra[k - 1];
            add(8 + k, ShrinkSpecName(ShownName(s), w - 6, measure, false), s.GetColor());
        }
    }
    return out;
}

std::string ReadoutText(double x, double y, int unit, bool density)
{
    std::string text;
    if (unit != 0)
        text = platform::Format(density ? " (%g 1/mm:%g(D)) " : " (%g 1/mm:%g) ", 1e6 / x, y);
    else
        text = platform::Format(density ? " (%g nm:%g(D)) " : " (%g nm:%g) ", x, y);
    // size counts bytes of the std::string, so the cut is at 40 bytes.
    if (text.size() > 40)
        text.resize(40);
    return text;
}

int ReadoutLeft(int pointX, int textWidth, const PlotRect& client)
{
    // Example: point at 700, text 120 wide, right edge 800. 822 is not left of 800, so the text
    // ends at the point and starts at 580.
    return pointX + 2 + textWidth < client.right ? pointX + 2 : pointX - textWidth;
}

ToolTipBox LayoutToolTip(int px, int py, int cx, int cy)
{
    ToolTipBox t;
    // The box lies left of the tip, cx + 19 wide, with its top 6 pixels above py. The text starts
    // 10 pixels inside its left edge and 5 below its top.
    t.box = {px - cx - 21, py - 6, px - 2, py + cy + 5};
    t.shadow = t.box;
    // Example with cx 140 and cy 15: the shadow's top moves down 5, and its left edge moves 140 /
    // 14 - 9 = 1 pixel right.
    t.shadow.top += (cy + 5) / 4;
    t.shadow.left += cx / 14 - 9;
    t.textPos = QPoint(px - cx - 11, py - 1);
    return t;
}
