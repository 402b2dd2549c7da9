/*
 * Turns mouse clicks on a diagram picture into axis values. SetPosition takes the clicks in stages
 * (origin, end of the x axis, end of the y axis) and then keeps the x axis direction as a cosine
 * and sine. ToAxisPixels and FromAxisPixels use them to rotate between picture positions and axis
 * pixels, whose first coordinate runs along the x axis from the origin. Digitise maps axis pixels
 * onto the axes' value ranges, linearly or in log10 space, clamps the result into them and rounds
 * it for display and for storage.
 */
#include "digitiser_calibration.h"

#include "core/number_text.h"
#include "core/rounding.h"

#include <algorithm>
#include <cmath>

DigitiserCalibration::DigitiserCalibration(const DigitiserAxes& axes)
    : m_axes(axes)
{
}

DigitiserCalibration::Click DigitiserCalibration::SetPosition(DigitiserPoint position)
{
    // Measured from the current origin; the origin stage ignores it.
    const double distance = std::hypot(position.x - m_origin.x, position.y - m_origin.y);
    switch (m_stage) {
    case kWantOrigin:
        m_origin = position;
        m_stage = kWantXEnd;
        return Click::Taken;
    case kWantXEnd:
        // An x end left of the origin, or a y end below it, is refused and the stage does not
        // advance.
        if (position.x < m_origin.x)
            return Click::Mirrored;
        if (distance < kMinAxisLength)
            return Click::TooClose;
        m_xEnd = position;
        m_xAxisLength = distance;
        // Unit vector of the x axis: for an axis from (10,10) to (110,10), distance is 100, cos 1
        // and sin 0.
        m_cos = (m_xEnd.x - m_origin.x) / distance;
        m_sin = (m_xEnd.y - m_origin.y) / distance;
        m_stage = kWantYEnd;
        return Click::Taken;
    case kWantYEnd:
        if (position.y < m_origin.y)
            return Click::Mirrored;
        if (distance < kMinAxisLength)
            return Click::TooClose;
        m_yEnd = position;
        m_yAxisLength = distance;
        m_stage = kWantPoints;
        return Click::Taken;
    default:
        return Click::Taken;
    }
}

DigitiserPoint DigitiserCalibration::ToAxisPixels(DigitiserPoint p) const
{
    const double dx = p.x - m_origin.x;
    const double dy = p.y - m_origin.y;
    // Inverse rotation by the x axis angle: with cos 1 and sin 0, the point (60,30) against origin
    // (10,10) gives (50,20).
    return {dx * m_cos + dy * m_sin, dy * m_cos - dx * m_sin};
}

DigitiserPoint DigitiserCalibration::FromAxisPixels(DigitiserPoint uv) const
{
    return {m_origin.x + uv.x * m_cos - uv.y * m_sin, m_origin.y + uv.x * m_sin + uv.y * m_cos};
}

// The fourth corner of the frame: the x end's distance along the x axis and the y end's distance
// across it, turned back into picture pixels.
DigitiserPoint DigitiserCalibration::GetCorner() const
{
    return FromAxisPixels({ToAxisPixels(m_xEnd).x, ToAxisPixels(m_yEnd).y});
}

namespace {

double Span(double start, double end, bool log)
{
    // In log mode the span is counted in decades: 1 to 100 gives 2.
    return log ? std::log10(end) - std::log10(start) : end - start;
}

// The axis value at a distance along an axis of the given pixel length.
double AxisValue(double start, double span, bool log, double distance, double length)
{
    // Linear example: start 400, span 400, distance 50 along an axis of 100 pixels gives 600. Log
    // example: start 1, span 2, distance 50 of 100 gives 10^1 = 10.
    const double value = (log ? std::log10(start) : start) + distance * span / length;
    return log ? std::pow(10.0, value) : value;
}

} // namespace

double DigitiserCalibration::GetXSpan() const
{
    return Span(m_axes.xStart, m_axes.xEnd, m_axes.xLog);
}

double DigitiserCalibration::GetYSpan() const
{
    return Span(m_axes.yStart, m_axes.yEnd, m_axes.yLog);
}

DigitisedPoint DigitiserCalibration::Digitise(DigitiserPoint position) const
{
    const DigitiserPoint uv = ToAxisPixels(position);
    DigitisedPoint point;
    // Axis pixels in hundredths; x never below 0.
    point.raw = {std::max(RoundToScale(uv.x, 100), 0.0), RoundToScale(uv.y, 100)};

    double x = AxisValue(m_axes.xStart, GetXSpan(), m_axes.xLog, uv.x, m_xAxisLength);
    double y = AxisValue(m_axes.yStart, GetYSpan(), m_axes.yLog, uv.y, m_yAxisLength);
    // Clicks beyond the axis ends give the end values.
    x = std::min(std::max(x, m_axes.xStart), m_axes.xEnd);
    y = std::min(std::max(y, m_axes.yStart), m_axes.yEnd);

    point.line = DigitiserPointLine(x, y, m_axes.valueDecimals);
    // Stored values keep tenths for x (never below 0) and thousandths for y.
    point.calibrated = {std::max(RoundToScale(x, 10), 0.0), RoundToScale(y, 1000)};
    return point;
}

double RoundToScale(double value, double scale)
{
    // Scales up, rounds with runden, and scales back: scale 100 keeps two decimals.
    return runden(value * scale) / scale;
}

std::string DigitiserPointLine(double x, double y, int valueDecimals)
{
    // Fixed notation with two decimals is what "%.2f" gives, at any length.
    return doubleToString(x, 2) + "     " + doubleToString(y, valueDecimals + 1) + "\r\n";
}
