/*
 * Pure geometry for the spectrum windows: the pixel points of a curve, the columns a sample fills,
 * the cross-hair label texts and boxes, the grid of window cells, which cells meet a view, and the
 * list's scroll range and positions. Each plot keeps a 10-pixel margin on every side. The grid
 * places windows two per column, with one pixel between cells. No function holds state; each works
 * only from the rectangles, counts and positions it is given.
 */
#include "windows/spec_window_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace spec_layout {

namespace {

QString WavelengthText(double nm)
{
    char text[64];
    std::snprintf(text, sizeof text, "%0.1f nm", nm);
    return QString::fromLatin1(text);
}

QString ValueText(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%0.3f", v);
    return QString::fromLatin1(text);
}

// Keeps a pixel coordinate within reach of the window, whatever the value.
int ToPixel(double y, int top, int bottom)
{
    // The span is at least 1. y is clamped to four spans beyond either edge, so a huge or infinite
    // value still fits an int, and NaN goes to the bottom. With top 0 and bottom 100, y = 1e300
    // gives 500.
    const double span = std::max(1, bottom - top);
    const double lo = top - 4.0 * span;
    const double hi = bottom + 4.0 * span;
    if (std::isnan(y))
        return bottom;
    return static_cast<int>(std::trunc(std::clamp(y, lo, hi)));
}

} // namespace

int CurveY(double v, double yMax, int top, int bottom)
{
    // NaN is drawn as zero, on the baseline.
    if (std::isnan(v))
        v = 0.0;
    // v = 0 lands 10 pixels above the bottom, and v = yMax 10 below the top. With top 0 and bottom
    // 120, v = yMax/2 gives 0.5 * 100 + 10 = 60.
    const double y = (1.0 - v / yMax) * (bottom - top - 20) + top + 10;
    return ToPixel(y, top, bottom);
}

std::vector<QPoint> CurvePoints(const double* values, int n, double yMax, const QRect& rect)
{
    std::vector<QPoint> points;
    // Fewer than two values have no spacing, so the result is empty.
    if (n < 2)
        return points;
    const int L = rect.left(), T = rect.top(), R = rect.left() + rect.width(), B = rect.top() + rect.height();
    // For example, a width of 220 and n = 11 give dx = 200 / 10 = 20.
    const double dx = static_cast<double>(R - L - 20) / (n - 1);
    points.reserve(static_cast<std::size_t>(n) + 1);
    // A baseline point at the lower left comes before the n samples, hence the n + 1 reserved.
    points.emplace_back(L + 10, B - 10);
    double x = L + 10;
    for (int i = 0; i < n; ++i) {
        points.emplace_back(static_cast<int>(std::trunc(x)), CurveY(values[i], yMax, T, B));
        x += dx;
    }
    return points;
}

void FillColumns(int i, int n, const QRect& rect, int& first, int& last)
{
    const int L = rect.left(), R = rect.left() + rect.width();
    const double dx = n > 1 ? static_cast<double>(R - L - 20) / (n - 1) : 0.0;
    double x = L + 10;
    // x is summed step by step, as in CurvePoints, so sample i starts at the same truncated x as
    // the curve's point.
    for (int k = 0; k < i; ++k)
        x += dx;
    first = static_cast<int>(std::trunc(x));
    // The column ends one pixel before the next sample's start. With n = 1, dx is 0, so last =
    // first - 1 and the range is empty.
    last = static_cast<int>(std::trunc(x + dx)) - 1;
}

CrossHairLabels CrossHair(int mx, int my, const QRect& rect, double yMax, double start, double end)
{
    const int L = rect.left(), T = rect.top(), R = rect.left() + rect.width(), B = rect.top() + rect.height();
    CrossHairLabels labels;
    // mx = 10 maps to start and mx = width - 10 to end; the text shows the value times 1000.
    const double wm = start + static_cast<double>(mx - 10) / (R - L - 20) * (end - start);
    labels.wavelength = WavelengthText(wm * 1000.0);
    const int h = B - T;
    // Left of the middle, the label sits right of the cursor; otherwise it sits left of the cursor
    // and is right-aligned.
    if (wm < start + (end - start) * 0.5) {
        labels.wavelengthRect = QRect(QPoint(mx + 2, h - 28), QPoint(mx + 102 - 1, h - 10 - 1));
    } else {
        labels.wavelengthRect = QRect(QPoint(mx - 102, h - 28), QPoint(mx - 2 - 1, h - 10 - 1));
        labels.wavelengthRightAligned = true;
    }
    // Measured in the rectangle's height only: my = h - 10 gives 0, and my = 10 gives yMax. Low
    // values put their box above the cursor, high ones below.
    const double vm = static_cast<double>(h - my - 10) / (h - 20) * yMax;
    labels.value = ValueText(vm);
    if (vm < yMax * 0.5)
        labels.valueRect = QRect(QPoint(12, my - 18), QPoint(112 - 1, my - 2 - 1));
    else
        labels.valueRect = QRect(QPoint(12, my + 2), QPoint(112 - 1, my + 18 - 1));
    return labels;
}

namespace {

// The grid's first cell and the size of every cell.
struct GridCells {
    int x0 = 0, y0 = 0, cw = 0, ch = 0;
};

GridCells Cells(int count, const QRect& client, int scrollPosition)
{
    const int L = client.left(), T = client.top(), R = client.left() + client.width(),
              B = client.top() + client.height();
    GridCells c;
    c.x0 = L + 2;
    c.y0 = T - scrollPosition + 2;
    // g runs from the first cell, shifted by the scroll position, to the bottom. A single window
    // fills it; otherwise there are two rows, and the width is split by 2 up to four windows, by 3
    // up to six, and by 4 beyond. Five windows give three columns.
    int g = B - c.y0;
    int w = R - L - 4;
    if (count != 1) {
        g /= 2;
        if (count > 2)
            w /= count <= 4 ? 2 : count <= 6 ? 3 : 4;
    }
    // Minus one pixel for the gap that Cell adds back between neighbours.
    c.cw = w - 1;
    c.ch = g - 1;
    return c;
}

// Window i: two per column, the columns left to right.
QRect Cell(const GridCells& c, int i)
{
    // For example, i = 5 gives column 2, row 1.
    const int column = i / 2, row = i % 2;
    return QRect(c.x0 + column * (c.cw + 1), c.y0 + row * (c.ch + 1), c.cw, c.ch);
}

} // namespace

std::vector<QRect> WindowGrid(int count, const QRect& client, int scrollPosition)
{
    std::vector<QRect> rects;
    if (count <= 0)
        return rects;
    const GridCells c = Cells(count, client, scrollPosition);
    rects.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        rects.push_back(Cell(c, i));
    return rects;
}

QRect WindowCell(int i, int count, const QRect& client, int scrollPosition)
{
    return Cell(Cells(count, client, scrollPosition), i);
}

std::vector<int> ShownWindows(int count, const QRect& client, QPoint shift, const QRect& view)
{
    std::vector<int> shown;
    // Laid out unscrolled; the shift moves the cells instead. No count, no cell size or an empty
    // view gives none.
    const GridCells c = Cells(count, client, 0);
    if (count <= 0 || c.cw <= 0 || c.ch <= 0 || view.isEmpty())
        return shown;
    // The columns whose x range meets the view's: column k spans left + k * pitch .. + cw - 1.
    const long long pitch = c.cw + 1;
    const long long left = static_cast<long long>(c.x0) + shift.x();
    const long long columns = (static_cast<long long>(count) + 1) / 2;
    // The first column that ends right of the view's left edge, the first that starts right of
    // its right edge.
    const auto firstAtOrAfter = [pitch](long long x) { // smallest k with k * pitch >= x
        // Ceiling division for both signs. With pitch 100, x = 150 gives 2 and x = -150 gives -1.
        return x <= 0 ? -((-x) / pitch) : (x + pitch - 1) / pitch;
    };
    // The first column whose right end, left + k * pitch + cw - 1, reaches the view's left edge.
    const long long first = std::max(0LL, firstAtOrAfter(view.left() - c.cw + 1 - left));
    const long long end = std::min(columns, firstAtOrAfter(view.right() + 1 - left));
    for (long long k = first; k < end; ++k)
        for (int row = 0; row < 2; ++row) {
            const long long i = 2 * k + row;
            // Each candidate is still tested against the view, which also drops the missing lower
            // cell of an odd count.
            if (i < count && Cell(c, static_cast<int>(i)).translated(shift).intersects(view))
                shown.push_back(static_cast<int>(i));
        }
    return shown;
}

int ListScrollMaximum(int windows, int page)
{
    // A million windows on a wide page pass int: the range stops at its largest value.
    const long long maximum = static_cast<long long>(windows) * (static_cast<long long>(page) + 1) + 3;
    return static_cast<int>(std::min<long long>(maximum, std::numeric_limits<int>::max()));
}

int ListLastPosition(int windows, int page)
{
    // Never below 0, even when the page is larger than the range.
    return std::max(0, ListScrollMaximum(windows, page) - page);
}

int ListScroll(ScrollCode code, int current, int page, int windows, int thumb)
{
    int position;
    switch (code) {
    // A line step moves a whole page and a page step 0.8 of one: with page 100, kPageDown from 50
    // gives 130.
    case kLineUp: position = current - page; break;
    case kLineDown: position = current + page; break;
    case kPageUp: position = current - static_cast<int>(std::trunc(0.8 * page)); break;
    case kPageDown: position = current + static_cast<int>(std::trunc(0.8 * page)); break;
    case kThumbPosition:
    case kThumbTrack: position = thumb; break;
    case kTop: position = 0; break;
    case kBottom: position = ListLastPosition(windows, page); break;
    // An unknown code returns -1, unclamped, for the caller to ignore.
    default: return -1;
    }
    // Every handled code ends between 0 and the last position.
    return std::clamp(position, 0, ListLastPosition(windows, page));
}

} // namespace spec_layout
