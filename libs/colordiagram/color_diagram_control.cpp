/*
 * A Qt widget that shows a DiagramCore and turns user input into core calls. Each setter forwards
 * to the core and then schedules a repaint. Render caches the background (axes, loci, marks, type
 * name) in a pixmap and repaints it only when the diagram type, frame size, view, locus switches
 * or plane white change. Points, links, texts and the legend are drawn fresh from the core's
 * layout on every paint. A left-button drag pans the view, and the mouse wheel zooms about the
 * cursor.
 */
#include "colordiagram/color_diagram_control.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <cmath>

namespace {

// Indexed by the core's diagram type, which SetDiagramType keeps in 0..2, so the index stays in
// range.
constexpr const char* kTypeNames[] = {"Normfarbtafel", "a*-b*-Ebene", "a99-b99-Ebene"};

// Maps u to the x pixel and v to the y pixel; the core's pixel coordinates already have v growing
// downward.
QPointF P(colordiagram::UV p)
{
    return {p.u, p.v};
}

} // namespace

ColorDiagramControl::ColorDiagramControl(QWidget* parent)
    : QWidget(parent)
{
    setMinimumSize(100, 100);
    // It grows into all the room a layout offers.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // With tracking off, Qt sends mouseMoveEvent only while a button is held, which is all the
    // drag needs.
    setMouseTracking(false);
}

ColorDiagramControl::~ColorDiagramControl() = default;

// update() only schedules a paint, so a burst of setter calls leads to a single repaint.
void ColorDiagramControl::Changed()
{
    update();
}

// The core's view setters first apply any pending auto-zoom refit, so a value set here is not
// overwritten by a later fit.
void ColorDiagramControl::SetDiagramType(int type) { m_core.SetDiagramType(type); Changed(); }
void ColorDiagramControl::SetScaleX(double v) { m_core.SetScaleX(v); Changed(); }
void ColorDiagramControl::SetScaleY(double v) { m_core.SetScaleY(v); Changed(); }
void ColorDiagramControl::SetMiddleX(double v) { m_core.SetMiddleX(v); Changed(); }
void ColorDiagramControl::SetMiddleY(double v) { m_core.SetMiddleY(v); Changed(); }
void ColorDiagramControl::SetShowSpectralColors(bool on) { m_core.SetShowSpectralColors(on); Changed(); }
void ColorDiagramControl::SetShowPlanckianLocus(bool on) { m_core.SetShowPlanckianLocus(on); Changed(); }
void ColorDiagramControl::SetShowNames(bool on) { m_core.SetShowNames(on); Changed(); }
void ColorDiagramControl::SetShowColorValues(bool on) { m_core.SetShowColorValues(on); Changed(); }
void ColorDiagramControl::SetAutoZoom(bool on) { m_core.SetAutoZoom(on); Changed(); }

void ColorDiagramControl::AddPoint(double X, double Y, double Z, const std::string& name,
                                   const std::string& observerLabel, const std::string& illuminantLabel)
{
    // The core gives the new point the reference white set on it beforehand, then clears that
    // white for the next point.
    m_core.AddPoint(X, Y, Z, name, observerLabel, illuminantLabel);
    Changed();
}

void ColorDiagramControl::RemoveAllPoints()
{
    m_core.RemoveAllPoints();
    Changed();
}

void ColorDiagramControl::LinkPoints(int from, int to)
{
    // Links are stored unchecked; MakeLayout drops any link whose ends are out of range or not
    // drawable.
    m_core.LinkPoints(from, to);
    Changed();
}

// Draws into the cached pixmap, so it must draw only what the cache key covers.
void ColorDiagramControl::PaintBackground(QPainter& painter, int width, int height)
{
    const colordiagram::Layout bg = m_core.MakeBackground(width, height);
    painter.fillRect(0, 0, width, height, Qt::white);
    painter.setPen(QPen(QColor(160, 160, 160), 1));
    for (const auto& axis : bg.axes)
        painter.drawLine(P(axis.first), P(axis.second));
    for (const auto& locus : bg.loci) {
        for (std::size_t i = 1; i < locus.points.size(); ++i) {
            // Segment i takes the colour of its end point, locus.colours[i]; a polyline without
            // colours, such as the Planckian locus, is drawn dark grey.
            const QColor colour = locus.colours.empty() ? QColor(80, 80, 80) : QColor::fromRgb(locus.colours[i]);
            painter.setPen(QPen(colour, 2));
            painter.drawLine(P(locus.points[i - 1]), P(locus.points[i]));
        }
    }
    painter.setPen(Qt::darkGray);
    for (const auto& mark : bg.marks) {
        painter.drawEllipse(P(mark.at), 2, 2);
        painter.drawText(P(mark.textAt), QString::fromStdString(mark.text));
    }
    painter.setPen(Qt::black);
    painter.drawText(QPointF(6, 16), kTypeNames[m_core.GetDiagramType()]);
}

// The metrics must be handed to the core before GetView, MakeBackground or MakeLayout run, because
// PlaceText measures and places every label by them.
void ColorDiagramControl::Render(QPainter& painter, int width, int height)
{
    // Texts are placed by the metrics of the font they are drawn in.
    const QFontMetricsF metrics(painter.font());
    // The lambda captures the metrics by value, because the core keeps the function after this
    // call returns.
    m_core.SetTextMetrics({[metrics](const std::string& text) {
                               return metrics.horizontalAdvance(QString::fromStdString(text));
                           },
                           metrics.ascent(), metrics.descent()});
    const colordiagram::View view = m_core.GetView();
    double white[3];
    // The plane white is part of the key because on the a*b* and a99b99 planes the Planckian locus
    // is projected against it.
    m_core.PlaneWhite(white[0], white[1], white[2]);
    // The view is read through GetView, so a pending refit has already happened; doubles are
    // compared exactly, so any change, however small, repaints the background.
    const bool sameKey = m_key.type == m_core.GetDiagramType() && m_key.width == width && m_key.height == height &&
                         m_key.view.middleX == view.middleX && m_key.view.middleY == view.middleY &&
                         m_key.view.scaleX == view.scaleX && m_key.view.scaleY == view.scaleY &&
                         m_key.spectral == m_core.ShowSpectralColors() && m_key.planck == m_core.ShowPlanckianLocus() &&
                         m_key.white[0] == white[0] && m_key.white[1] == white[1] && m_key.white[2] == white[2];
    // isNull covers the first paint, before any pixmap exists.
    if (!sameKey || m_background.isNull()) {
        m_background = QPixmap(width, height);
        QPainter bg(&m_background);
        PaintBackground(bg, width, height);
        m_key = {m_core.GetDiagramType(), width, height, view, m_core.ShowSpectralColors(),
                 m_core.ShowPlanckianLocus(), {white[0], white[1], white[2]}};
    }
    painter.drawPixmap(0, 0, m_background);

    // MakeLayout rebuilds the background parts as well, but only its points, links, texts and
    // legend are drawn here; the pixmap supplies the rest.
    const colordiagram::Layout layout = m_core.MakeLayout(width, height);
    // Links in one batch; points as small filled squares with a dark rim, all without
    // allocating per point.
    painter.setPen(QPen(QColor(90, 90, 90), 1));
    m_lines.clear();
    for (const auto& link : layout.links)
        m_lines.append(QLineF(P(link.first), P(link.second)));
    painter.drawLines(m_lines);
    for (const auto& point : layout.points) {
        // A 7x7 square centred on the rounded pixel: u = 10.4 rounds to 10, so x = 7 and the
        // square covers 7..13. The inner 5x5 fill leaves a one-pixel dark rim.
        const int x = static_cast<int>(std::lround(point.at.u)) - 3;
        const int y = static_cast<int>(std::lround(point.at.v)) - 3;
        painter.fillRect(x, y, 7, 7, QColor(40, 40, 40));
        painter.fillRect(x + 1, y + 1, 5, 5, QColor::fromRgb(point.colour));
    }
    painter.setBrush(Qt::NoBrush);
    for (const auto& text : layout.texts)
        painter.drawText(P(text.at), QString::fromStdString(text.text));
    // Stacks the labels upward from the bottom-left at 14 px per line, so the last baseline is
    // height − 6; for height 300 and two labels the baselines are 280 and 294.
    int y = height - 6 - 14 * static_cast<int>(layout.legend.size());
    for (const std::string& label : layout.legend) {
        y += 14;
        painter.drawText(QPointF(6, y), QString::fromStdString(label));
    }
}

void ColorDiagramControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    Render(painter, width(), height());
}

void ColorDiagramControl::mousePressEvent(QMouseEvent* event)
{
    // Stores the anchor for the first move of a drag.
    m_dragFrom = event->position().toPoint();
}

void ColorDiagramControl::mouseMoveEvent(QMouseEvent* event)
{
    // Only a left-button drag pans.
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const QPoint now = event->position().toPoint();
    // Pans by the offset since the last event, then moves the anchor to the current position, so
    // successive moves add up without drift.
    m_core.Pan(now.x() - m_dragFrom.x(), now.y() - m_dragFrom.y(), width(), height());
    m_dragFrom = now;
    Changed();
}

void ColorDiagramControl::wheelEvent(QWheelEvent* event)
{
    // One wheel notch is 120 units; high-resolution wheels give fractional steps. A purely
    // horizontal scroll gives 0 and is ignored.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps == 0)
        return;
    // One notch up zooms in by 1.2 and one notch down by 1/1.2, keeping the diagram point under
    // the cursor fixed.
    m_core.ZoomAt(std::pow(1.2, steps), event->position().x(), event->position().y(), width(), height());
    Changed();
    event->accept();
}
