/*
 * Scrollable log pane drawing the lines kept in m_model, each in its own colour, plus a small
 * widget showing a name in a heavier font. Messages are formatted printf-style, stored with their
 * format string, and each addition goes through ShowNewest. ShowNewest recomputes the scroll
 * ranges from the font's test measurements, jumps to the newest line and schedules a paint. Scroll
 * bar signals feed m_topLine and m_horizontalOffset, which paintEvent reads. RecalcMetrics blocks
 * those signals while it sets the values itself.
 */
#include "ui/log_window_view.h"

#include "platform/colorref_qt.h"

#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

QFont MakeLogFont(const QWidget& widget, int weight)
{
    // At 96 logical dpi the size below is 11 * 96 / 72 = 14.67, rounded to 15 pixels; the max
    // keeps it at least 1.
    QFont font(QStringLiteral("Segoe UI"));
    font.setStyleHint(QFont::SansSerif);
    // 11 points in pixels of the screen, rounded as MulDiv does.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(11.0 * widget.logicalDpiY() / 72.0))));
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

CLogWindowView::CLogWindowView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setFont(MakeLogFont(*this, 500));
    // Vertical units are lines; horizontal units are pixels, since paintEvent subtracts the offset
    // from the x position.
    verticalScrollBar()->setSingleStep(1);
    horizontalScrollBar()->setSingleStep(10);
    // These lambdas are the only path from user scrolling to the drawing state.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        m_topLine = value;
        viewport()->update();
    });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        m_horizontalOffset = value;
        viewport()->update();
    });
    // MeasureFont must come first: RecalcMetrics divides by the test width and height it sets.
    MeasureFont();
    RecalcMetrics();
}

CLogWindowView::~CLogWindowView() = default;

void CLogWindowView::AddMessage(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    AddMessageV(format, args);
    va_end(args);
}

void CLogWindowView::AddMessageV(const char* format, va_list args)
{
    // The model keeps the format string beside the formatted text; a null format is stored as an
    // empty string.
    const std::string text = LogModel::FormatMessage(format, args);
    AddFormattedMessage(format ? format : "", text);
}

void CLogWindowView::AddColorMessage(COLORREF colour, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    AddColorMessageV(colour, format, args);
    va_end(args);
}

void CLogWindowView::AddColorMessageV(COLORREF colour, const char* format, va_list args)
{
    const std::string text = LogModel::FormatMessage(format, args);
    AddFormattedColorMessage(colour, format ? format : "", text);
}

void CLogWindowView::AddFormattedMessage(const std::string& format, const std::string& text)
{
    m_model.AddMessage(format, text);
    ShowNewest();
}

void CLogWindowView::AddFormattedColorMessage(COLORREF colour, const std::string& format, const std::string& text)
{
    m_model.AddColorMessage(colour, format, text);
    ShowNewest();
}

void CLogWindowView::Copy()
{
    // Puts the model's LastFormat string on the system clipboard when one is available.
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(QString::fromStdString(m_model.LastFormat()));
}

void CLogWindowView::MeasureFont()
{
    const QFontMetrics metrics(font());
    // Both values are at least 1, so the divisions in RecalcMetrics never divide by zero.
    m_testWidth = std::max(1, metrics.horizontalAdvance(QString::fromLatin1(kTestText)));
    m_testHeight = std::max(1, metrics.height());
}

void CLogWindowView::RecalcMetrics()
{
    const int tw = m_testWidth;
    const int th = m_testHeight;
    const QSize client = viewport()->size();
    const int lineCount = static_cast<int>(m_model.LineCount());

    // Whole lines only: a 300-pixel-high viewport with a 20-pixel test height gives 15.
    m_linesPerPage = client.height() / th;
    QScrollBar* vertical = verticalScrollBar();
    {
        // Blocking valueChanged keeps the lambdas from running while range and value change;
        // m_topLine is clamped into the new range directly instead.
        const QSignalBlocker block(vertical);
        vertical->setPageStep(std::max(1, m_linesPerPage));
        vertical->setRange(0, MaxLogTopLine(lineCount, m_linesPerPage));
        m_topLine = std::clamp(m_topLine, 0, vertical->maximum());
        vertical->setValue(m_topLine);
    }

    // Used only as the page step; the range below is in pixels.
    m_widthUnitsPerPage = client.width() / tw;
    QScrollBar* horizontal = horizontalScrollBar();
    {
        const QSignalBlocker block(horizontal);
        horizontal->setPageStep(std::max(1, m_widthUnitsPerPage));
        // The horizontal range is the viewport width, so a 600-pixel-wide viewport scrolls from 0
        // to 600.
        horizontal->setRange(0, std::max(0, client.width()));
        m_horizontalOffset = std::clamp(m_horizontalOffset, 0, horizontal->maximum());
        horizontal->setValue(m_horizontalOffset);
    }
}

void CLogWindowView::ShowNewest()
{
    // Recalculating first makes the maximum include the line just added, before the view jumps to
    // it and back to the left edge.
    RecalcMetrics();
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    horizontalScrollBar()->setValue(0);
    // A paint per line made a load of 200,000 spectra, one line each, take eight times as
    // long as the reading in a real window: the lines wait for one paint of the pass, and a
    // run that lets no events through still shows its newest line every few tens of ms.
    viewport()->update();
    // m_sincePaint is invalid until the first paint, so no immediate repaint is forced before
    // then; afterwards repaint() paints at once when kPaintIntervalMs have passed since the last
    // paint began.
    if (m_sincePaint.isValid() && m_sincePaint.elapsed() >= kPaintIntervalMs)
        viewport()->repaint();
}

void CLogWindowView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    RecalcMetrics();
}

void CLogWindowView::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    // A new font changes the line and width units, so both the measurements and the scroll ranges
    // are rebuilt.
    if (event->type() == QEvent::FontChange) {
        MeasureFont();
        RecalcMetrics();
        viewport()->update();
    }
}

void CLogWindowView::keyPressEvent(QKeyEvent* event)
{
    // The copy shortcut is consumed here; every other key goes to the scroll area.
    if (event->matches(QKeySequence::Copy)) {
        Copy();
        event->accept();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void CLogWindowView::paintEvent(QPaintEvent*)
{
    // Restarts the interval that ShowNewest checks before forcing a repaint.
    m_sincePaint.start();
    QPainter painter(viewport());
    painter.setFont(font());
    const QFontMetrics metrics(font());
    const int lineHeight = metrics.height();
    const auto& lines = m_model.Lines();
    const auto& colours = m_model.Colours();
    const int last = std::min(m_topLine + m_linesPerPage, static_cast<int>(lines.size()) - 1);
    // Each line from its top-left corner, 2 pixels in; the next one a pixel below it. Text
    // beyond the right edge is clipped by the viewport.
    int y = 0;
    for (int i = m_topLine; i <= last; ++i) {
        // Colours is read at the same index as Lines, so it needs an entry for every line.
        painter.setPen(ToQColor(colours[static_cast<std::size_t>(i)]));
        painter.drawText(QPoint(2 - m_horizontalOffset, y + metrics.ascent()),
                         QString::fromStdString(lines[static_cast<std::size_t>(i)]));
        y += lineHeight + 1;
    }
}

CNameWindowView::CNameWindowView(QWidget* parent) : QWidget(parent) {}

void CNameWindowView::SetName(const std::string& name)
{
    // update() only schedules the repaint that draws the new name.
    m_name = name;
    update();
}

void CNameWindowView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), ToQColor(kBackground));
    // Weight 700, against the 500 of the log font, built anew on each paint.
    painter.setFont(MakeLogFont(*this, 700));
    painter.setPen(ToQColor(kTextColour));
    // The rectangle is widened 2 pixels to the left and 20 to the right, so the name starts 2
    // pixels before the widget's left edge.
    painter.drawText(rect().adjusted(-2, 0, 20, 0), Qt::AlignLeft | Qt::AlignTop, QString::fromStdString(m_name));
}
