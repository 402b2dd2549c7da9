/*
 * Prepares and draws the digitising dialog's picture. LoadDigitiserPicture reads the diagram file,
 * refusing an empty picture and explaining why. DigitiserCanvas scales the picture's layout source
 * rectangle once onto a white background of the area's size; Render then copies that background
 * for each call and draws on the copy the stage hint, or, once the calibration wants points, the
 * axes, the frame to the corner, the axis marks, the instructions and the clicked curve.
 */
#include "digitiser_canvas.h"

#include "core/load_stream.h"
#include "platform/picture_file.h"

#include <QPainter>
#include <QPen>

namespace {

const QColor kHintGreen(0, 239, 0);
const QColor kAxisGreen(0, 255, 0);
const QColor kMarkGrey(127, 127, 127);
const QColor kCurveRed(255, 0, 0);

// A text at a wanted top-left position, moved into the area where it would not fit.
void DrawText(QPainter& p, QPoint wanted, const QString& text, const QColor& colour)
{
    const QFontMetrics metrics(p.font());
    const QSize size(metrics.horizontalAdvance(text), metrics.height());
    // The area is the painted device's size; without a device the text's own size is used, so it
    // stays at the wanted place.
    const QPoint at = ClampIntoArea(wanted, size, p.device() ? QSize(p.device()->width(), p.device()->height()) : size);
    p.setPen(colour);
    // The wanted position is the text's top-left corner, and drawText expects the baseline, hence
    // the ascent added.
    p.drawText(at.x(), at.y() + metrics.ascent(), text);
}

} // namespace

QImage LoadDigitiserPicture(const std::string& path, std::string* reason)
{
    int error = 0;
    const QImage picture = platform::ReadPictureFile(path, &error);
    // A picture of zero width or height is refused like an unreadable one.
    if (!picture.isNull() && picture.width() >= 1 && picture.height() >= 1)
        return picture;
    if (reason)
        *reason = error != 0 ? calc::ReadFailureReason(error)
                             : std::string("Grund: Die Datei enthält kein lesbares Bild (BMP, JPEG oder PNG) oder ist zu groß.");
    return {};
}

DigitiserCanvas::DigitiserCanvas(const QImage& picture, QSize area, double border)
    : m_layout(LayoutPicture(picture.size(), area, border))
    , m_background(area, QImage::Format_ARGB32_Premultiplied)
{
    m_background.fill(Qt::white);
    // An empty layout target leaves a plain white background.
    if (m_layout.target.isEmpty())
        return;
    const QImage crop = picture.copy(m_layout.source).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The crop is stretched to the target exactly, ignoring its aspect ratio, with
    // nearest-neighbour sampling.
    const QImage scaled = crop.scaled(m_layout.target.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    QPainter p(&m_background);
    p.drawImage(m_layout.target.topLeft(), scaled);
}

const char* DigitiserCanvas::StageHint(int stage)
{
    switch (stage) {
    case DigitiserCalibration::kWantOrigin:
        return "Diagrammursprung mit Maus festlegen!";
    case DigitiserCalibration::kWantXEnd:
        return "Endpunkt x-Koordinate mit Maus festlegen!";
    case DigitiserCalibration::kWantYEnd:
        return "Endpunkt y-Koordinate mit Maus festlegen!";
    default:
        // The points stage and any other value have no hint.
        return "";
    }
}

QImage DigitiserCanvas::Render(const DigitiserCalibration& cal, const std::vector<DigitiserPoint>& rawPoints) const
{
    QImage image = m_background;
    QPainter p(&image);
    const int height = image.height();
    // Stored positions count y upward; the image counts it downward from its top.
    const auto at = [height](DigitiserPoint position) { return QPointF(position.x, height - position.y); };

    if (cal.GetStage() != DigitiserCalibration::kWantPoints) {
        DrawText(p, {500, 300}, QString::fromUtf8(StageHint(cal.GetStage())), kHintGreen);
        return image;
    }

    const QPointF origin = at(cal.GetOrigin());
    const QPointF xEnd = at(cal.GetXEnd());
    const QPointF yEnd = at(cal.GetYEnd());
    const QPointF corner = at(cal.GetCorner());
    p.setPen(QPen(kAxisGreen, 2));
    p.drawLine(origin, xEnd);
    p.drawLine(origin, yEnd);
    p.setPen(QPen(kAxisGreen, 1, Qt::DashLine));
    // Dashed lines close the frame between the axis ends and the corner.
    p.drawLine(xEnd, corner);
    p.drawLine(yEnd, corner);

    const QPen grey(kMarkGrey, 2);
    p.setPen(grey);
    p.setBrush(Qt::white);
    // Origin and axis ends get 4×4 grey circles filled white.
    for (const QPointF& mark : {origin, xEnd, yEnd})
        p.drawEllipse(QRectF(mark.x() - 2, mark.y() - 2, 4, 4));

    p.setBrush(Qt::NoBrush);
    // With more than four clicked points the instructions move near the top of the area.
    const bool many = rawPoints.size() > 4;
    DrawText(p, many ? QPoint(500, 30) : QPoint(500, 300),
             QString::fromUtf8("Bitte Spektrenpunkte durch Mausklick erfassen!"), Qt::black);
    DrawText(p, many ? QPoint(470, 60) : QPoint(470, 330),
             QString::fromUtf8("Achten Sie auf gleichmäßige Verteilung der Spektrenpunkte."), Qt::black);

    // A curve needs two points; its axis pixels are turned back into picture positions, joined by
    // a red dotted line and marked with unfilled grey circles.
    if (rawPoints.size() > 1) {
        QPolygonF curve;
        curve.reserve(static_cast<int>(rawPoints.size()));
        for (const DigitiserPoint& raw : rawPoints)
            curve << at(cal.FromAxisPixels(raw));
        p.setPen(QPen(kCurveRed, 1, Qt::DotLine));
        p.drawPolyline(curve);
        p.setPen(grey);
        for (const QPointF& point : curve)
            p.drawEllipse(QRectF(point.x() - 2, point.y() - 2, 4, 4));
    }
    return image;
}
