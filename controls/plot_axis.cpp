/*
 * Lays out and paints the axes of a plot. LayoutAxis turns an AxisInput (client rectangle,
 * transform, grid, unit and flags) into an AxisLayout in pixels: margin strips, the plot area's
 * top edge, dotted grid lines, zero axes and positioned texts. DrawAxis paints such a layout
 * without any further computation. Y rows are walked from the top down and x lines from the right,
 * and a label that repeats its predecessor's text is dropped. Each text's AxisFont value indexes,
 * by its integer value, the four fonts DrawAxis builds.
 */
#include "controls/plot_axis.h"

#include "platform/colorref_qt.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// The weight is a plain number such as 100 or 300, cast straight to QFont::Weight. The pixel size
// is held at 1 or more, so a zero or negative label height still gives a usable font.
QFont ArialFont(int pixelSize, int weight)
{
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(std::max(1, pixelSize));
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

} // namespace

// For example, a menu font height of 13 in export mode 1 gives 19.
int LabelHeight(int menuFontHeight, int exportMode)
{
    return menuFontHeight + exportMode + 5;
}

// Splits on spaces and hyphens and drops the separators and empty pieces, so "Log-Abs  value"
// gives "Log", "Abs", "value". The clear after each move is needed because a moved-from string's
// contents are unspecified.
std::vector<std::string> TitleWords(const std::string& name)
{
    std::vector<std::string> words;
    std::string word;
    for (char c : name) {
        if (c == ' ' || c == '-') {
            if (!word.empty())
                words.push_back(std::move(word));
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty())
        words.push_back(std::move(word));
    return words;
}

// Measures with the same font as the fourth (x-label) font of DrawAxis: weight 100 for the rotated
// labels of a nonzero unit, else 300.
int XLabelDigitWidth(int labelHeight, int unit)
{
    return QFontMetrics(ArialFont(labelHeight, unit != 0 ? 100 : 300)).horizontalAdvance(QLatin1Char('0'));
}

namespace {

// The y grid from the top row down: grid lines, the axis title beside the second row, "rel."
// (or "D") at the first row with room, value labels below.
void LayoutYGrid(const AxisInput& in, const PlotRect& a, AxisLayout& out)
{
    const PlotTransform& t = in.transform;
    const int P = in.labelHeight;
    const int halfP = P / 2;
    const std::vector<std::string> words = TitleWords(in.yAxisName);
    bool pendingRel = in.percent;
    bool titleDone = false;
    int rowsPassed = 0;
    std::string lastLabel;
    for (int i = in.grid.y.count; i >= 0; --i) {
        const double v = in.grid.y.first + i * in.grid.y.step;
        // In density mode, values below -15 are mapped as -15 before clamping to a pixel.
        const int J = ClampToPixel(t.ScreenYRaw(in.density ? std::max(v, -15.0) : v));
        if (!(a.top < J && J <= a.bottom))
            continue;
        // A row on the bottom edge gets no grid line but is still counted and may be labelled.
        if (J < a.bottom)
            out.gridLines.push_back({QPoint(a.left, J), QPoint(a.right, J)});
        ++rowsPassed;
        // The second row inside the area carries the title instead of a value. At most 3 words (4
        // when exporting) are shown, centred on the row: with L 10 and 3 lines, the first starts
        // at J - 18.
        if (rowsPassed == 2 && !words.empty() && !titleDone) {
            const int L = in.titleFontHeight - 5;
            const int lines = std::min<int>(static_cast<int>(words.size()), in.exportMode ? 4 : 3);
            int y = static_cast<int>(std::trunc(J - lines * L * 0.5 - 3));
            for (int k = 0; k < lines; ++k) {
                out.texts.push_back({words[k], AxisFont::Title, 3, y, false, 44});
                y += L + 1;
            }
            titleDone = true;
            continue;
        }
        // J + halfP > P keeps the label clear of the top: with P 19 and halfP 9, J must exceed 10.
        // In density mode, row 1 always takes "D".
        if ((pendingRel && J + halfP > P) || (in.density && i == 1)) {
            out.texts.push_back({in.density ? "D" : "rel.", AxisFont::Title, 15, J - halfP});
            pendingRel = false;
        } else if (J + halfP > P) {
            // Percent values are shown times 100, except in density mode.
            const double shown = in.percent && !in.density ? v * 100 : v;
            std::string label = FormatValueLabel(shown, in.exportMode != 0, in.density);
            // Lines closer than the label's digits read the same number: it stands once.
            if (label != lastLabel) {
                lastLabel = label;
                out.texts.push_back({std::move(label), AxisFont::Value, 5, J - halfP});
            }
        }
    }
}

// Labels stand on every k-th x line only, k the fewest lines that keep neighbours one label
// height apart beside the widest label (rotated labels need about 1.6 label heights between
// their feet).
int XLabelEvery(const AxisInput& in)
{
    const int P = in.labelHeight;
    const bool rotated = in.unit != 0;
    // Without a measured width, 0.6 label heights rounded is used: P 19 gives 12.
    const int digit = in.xLabelDigitWidth > 0 ? in.xLabelDigitWidth : (P * 6 + 9) / 10;
    // Labels are "%4g" texts drawn from a common offset: the visible width is the digits, and a
    // label with fewer leading blanks than its left neighbour starts up to that many blanks
    // (about half a digit each) earlier.
    std::size_t widest = 2; // "nm"
    std::size_t leastLead = std::string::npos;
    std::size_t mostLead = 0;
    for (int i = 0; i < in.grid.x.count; ++i) {
        const std::string label = FormatXLabel(in.grid.x.first + i * in.grid.x.step, in.unit, in.exportMode != 0);
        // lead counts the leading blanks; an all-blank label counts its whole size.
        const std::size_t lead = std::min(label.size(), label.find_first_not_of(' '));
        widest = std::max(widest, label.size() - lead);
        leastLead = std::min(leastLead, lead);
        mostLead = std::max(mostLead, lead);
    }
    // With leads from 0 to 2 and a digit of 12, labels may start 12 pixels earlier.
    const double leadShift = mostLead > leastLead ? (mostLead - leastLead) * digit * 0.5 : 0.0;
    const double linePixels = std::fabs(in.grid.x.step * in.transform.xs);
    const double needed = rotated ? 1.6 * P : static_cast<double>(widest) * digit + P + leadShift;
    // With widest 4, digit 12, P 19 and a shift of 12, needed is 79; at 30 pixels per line that is
    // ceil(2.63) = 3. A zero step labels every line, and the clamp keeps the cast to int in range.
    return linePixels > 0 ? static_cast<int>(std::clamp(std::ceil(needed / linePixels), 1.0, 1e6)) : 1;
}

// The x grid from the right; the first label with room is replaced by the unit.
void LayoutXGrid(const AxisInput& in, const PlotRect& r, const PlotRect& a, AxisLayout& out)
{
    const PlotTransform& t = in.transform;
    const int P = in.labelHeight;
    const int halfP = P / 2;
    const bool rotated = in.unit != 0;
    const int every = XLabelEvery(in);
    int slot = 0;
    bool unitDone = false;
    std::string lastLabel;
    for (int i = in.grid.x.count - 1; i >= 0; --i) {
        const double v = in.grid.x.first + i * in.grid.x.step;
        const int X = ClampToPixel(t.ScreenX(v));
        // The walk ends at the first line at or left of the plot area's left edge rather than
        // skipping it.
        if (X <= a.left)
            break;
        out.gridLines.push_back({QPoint(X, a.top), QPoint(X, a.bottom)});
        if (!(X + halfP > P))
            continue;
        // Counted from the first line with room, which takes the unit.
        if (slot++ % every != 0)
            continue;
        if (!unitDone) {
            unitDone = true;
            if (in.unit == 0)
                out.texts.push_back({"nm", AxisFont::Unit, X - halfP + 3, r.bottom - 41});
            else
                out.texts.push_back({"1/mm", AxisFont::Unit, X - halfP + 3,
                                     in.exportMode ? r.bottom - 42 : r.bottom - 23, in.exportMode == 0});
            continue;
        }
        const int y = in.unit == 0 ? r.bottom - 41 : (in.exportMode ? r.bottom - 25 : r.bottom - 20);
        // Lines closer than the label's digits (or all near 0 nm) read the same text: it
        // stands once.
        std::string label = FormatXLabel(v, in.unit, in.exportMode != 0);
        if (label == lastLabel)
            continue;
        lastLabel = label;
        out.texts.push_back({std::move(label), AxisFont::XLabel, X - halfP - 5, y, rotated});
    }
}

} // namespace

AxisLayout LayoutAxis(const AxisInput& in)
{
    AxisLayout out;
    const PlotRect& r = in.client;
    const PlotRect a = PlotAreaOf(r);
    // The four strips around the plot area (top, left, bottom, right) are filled with the border
    // colour.
    out.margins[0] = {r.left, r.top, r.right, r.top + kPlotMarginTop};
    out.margins[1] = {r.left, r.top, r.left + kPlotMarginLeft, r.bottom};
    out.margins[2] = {r.left, r.bottom - kPlotMarginBottom, r.right, r.bottom};
    out.margins[3] = {r.right - kPlotMarginRight, r.top, r.right, r.bottom};
    out.topEdge = {QPoint(a.left, a.top), QPoint(a.right, a.top)};
    const PlotTransform& t = in.transform;
    // An invalid transform still gives the margins and the top edge, but no grid, labels or zero
    // axes.
    if (!t.valid)
        return out;

    LayoutYGrid(in, a, out);
    LayoutXGrid(in, r, a, out);

    // Zero axes inside the plot area.
    const QPoint o = t.ToScreen(0, 0);
    // A zero axis is drawn only when it lies strictly inside the plot area, never on its edges.
    if (a.left < o.x() && o.x() < a.right)
        out.zeroAxes.push_back({QPoint(o.x(), a.bottom), QPoint(o.x(), a.top)});
    if (a.top < o.y() && o.y() < a.bottom)
        out.zeroAxes.push_back({QPoint(a.left, o.y()), QPoint(a.right, o.y())});
    return out;
}

void DrawAxis(QPainter& painter, const AxisLayout& layout, int labelHeight, int unit, int exportMode,
              COLORREF borderColor)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const PlotRect& m : layout.margins)
        painter.fillRect(m.ToQRect(), ToQColor(borderColor));

    // The grid is drawn dotted light grey; the caller's pen is then put back, so the top edge is
    // drawn in it.
    const QPen previousPen = painter.pen();
    QPen gridPen(QColor(192, 192, 192), 1, Qt::DotLine);
    painter.setPen(gridPen);
    for (const AxisLine& l : layout.gridLines)
        painter.drawLine(l.from, l.to);
    painter.setPen(previousPen);
    painter.drawLine(layout.topEdge.from, layout.topEdge.to);
    painter.setPen(QPen(QColor(128, 128, 128), 1));
    for (const AxisLine& l : layout.zeroAxes)
        painter.drawLine(l.from, l.to);

    const int P = labelHeight;
    const bool thinUnit = unit != 0 && exportMode == 0;
    // The order matters: the fonts are indexed by AxisFont. Unit text is thin only for a nonzero
    // unit on screen.
    const QFont fonts[] = {
        ArialFont(P, 300),
        ArialFont(P + 2, 300),
        ArialFont(P + 2, thinUnit ? 100 : 300),
        ArialFont(P, unit != 0 ? 100 : 300),
    };
    painter.setPen(Qt::black);
    for (const AxisText& text : layout.texts) {
        const QFont& font = fonts[static_cast<int>(text.font)];
        painter.setFont(font);
        const QFontMetrics fm(font);
        const QString s = QString::fromStdString(text.text);
        // Boxed texts (the title words) are centred and elided to their box width. Rotated texts
        // turn -40 degrees about their anchor. In every case y is the text's top, so the ascent is
        // added to reach the baseline.
        if (text.boxWidth > 0) {
            const QRect box(text.x, text.y, text.boxWidth, fm.height());
            painter.drawText(box, Qt::AlignHCenter | Qt::AlignTop, fm.elidedText(s, Qt::ElideRight, box.width()));
        } else if (text.rotated) {
            painter.save();
            painter.translate(text.x, text.y);
            painter.rotate(-40);
            painter.drawText(0, fm.ascent(), s);
            painter.restore();
        } else {
            painter.drawText(text.x, text.y + fm.ascent(), s);
        }
    }
    painter.restore();
}
