/*
 * Implements the spectrum plot widget. GUI events change the plot model's range, its settings and
 * the widget's mouse modes, and each change ends in NeedRedraw, which marks the picture stale and
 * schedules a paint. The paint (DoPaint, then DrawSpecs) turns a stale mark into RequestDrawing,
 * which snapshots the model into a RenderJob and renders it on a worker thread. OnDrawFinished
 * takes the result back on the GUI thread, matched by request id; until then the old picture is
 * shown stretched with a wait text, and the input handlers return early while m_workerBusy is set.
 * Axes, frame, buttons, info panel, zoom box, readout and tool tip are painted over the spectra on
 * every paint, and SaveToFile runs the same paint synchronously into an image with export
 * settings, restoring them afterwards.
 */
#include "controls/spectrum_plot.h"

#include "controls/plot_axis.h"
#include "controls/plot_glyphs.h"
#include "controls/plot_info_panel.h"
#include "core/load_stream.h"
#include "core/spectrum.h"
#include "core/tree.h"
#include "platform/colorref_qt.h"
#include "platform/data_exchange.h"
#include "platform/file_chooser.h"
#include "platform/file_contents.h"
#include "platform/file_names.h"
#include "platform/prompter.h"
#include "platform/random.h"

#include <QFont>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QResizeEvent>
#include <QBuffer>
#include <QWheelEvent>
#include <cerrno>
#include <cmath>
#include <utility>

namespace {

// While the spectrum tree is busy a redraw is retried after this long.
constexpr int kRetryMilliseconds = 50;

// The pixel height is clamped to at least 1, so a zero or negative height still gives a usable
// font; the sans-serif style hint guides Qt's font matching when the family is missing.
QFont SegoeFont(int pixelHeight, QFont::Weight weight)
{
    QFont font(QStringLiteral("Segoe UI"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(std::max(1, pixelHeight));
    font.setWeight(weight);
    return font;
}

} // namespace

// MainSpectrumView is bound to the model's own settings container, so the owner and the model work
// on the same object.
CSpecDisplay::CSpecDisplay(QWidget* parent)
    : QWidget(parent)
    , MainSpectrumView(m_model.settings.MainSpectrumView)
{
    // Qt does not erase the widget before paintEvent, so every paint draws over the previous
    // contents.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    // With tracking on, moves arrive without a pressed button, which the button tool tips in
    // OnMouseMove need.
    setMouseTracking(true);
    // One-shot retry: its timeout calls update(), and the next paint finds m_redrawNeeded still
    // set and calls RequestDrawing again. The timer is only started while the tree is busy.
    m_retryTimer.setSingleShot(true);
    m_retryTimer.setInterval(kRetryMilliseconds);
    connect(&m_retryTimer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    // The model gets the initial client rectangle; resizeEvent keeps it current afterwards.
    m_model.SetClient(PlotRect::FromQRect(rect()));
}

CSpecDisplay::~CSpecDisplay()
{
    StopWorker();
}

// Copies the list's pointers into a vector and hands it to ShowSpectra.
void CSpecDisplay::SetFromSpectrumList(const std::list<Spectrum*>& list)
{
    ShowSpectra(std::vector<Spectrum*>(list.begin(), list.end()));
}

void CSpecDisplay::ShowSpectra(std::vector<Spectrum*>&& spectra)
{
    // The worker is stopped before the model's list changes, and the point edit is dropped because
    // its spectrum pointer may leave the list.
    StopWorker();
    ClearPointEdit();
    m_model.ShowSpectra(std::move(spectra));
    NeedRedraw(true);
}

void CSpecDisplay::RemoveFromShownList(const Spectrum* spectrum)
{
    // A spectrum that is not shown leaves the plot as it is (a take-back of millions of
    // spectra passes here for each).
    if (!m_model.IsInShownList(spectrum))
        return;
    // Same order as ShowSpectra: stop the worker and clear the point edit first, because
    // m_editSpectrum may be the spectrum about to go, then let the model drop it.
    StopWorker();
    ClearPointEdit();
    m_model.RemoveFromShownList(spectrum);
    NeedRedraw(true);
}

void CSpecDisplay::ClearPointEdit()
{
    // Forgets the Shift+click point; OnMouseMove also ends an edit through here once Shift or the
    // left button is let go.
    m_pointEdit = false;
    m_editSpectrum = nullptr;
    m_editIndex = 0;
}

void CSpecDisplay::ResetToMinMax()
{
    m_model.ResetToMinMax();
    NeedRedraw(true);
}

void CSpecDisplay::CalculateGrid()
{
    m_model.CalculateGrid();
}

void CSpecDisplay::NeedRedraw(bool redraw)
{
    // NeedRedraw(false) does nothing. With true, the picture is marked stale and an asynchronous
    // paint is scheduled, in which DrawSpecs starts the worker.
    if (!redraw)
        return;
    m_redrawNeeded = true;
    update();
}

void CSpecDisplay::DrawInfo()
{
    // repaint() paints synchronously, unlike update().
    repaint();
}

void CSpecDisplay::SetBgBitmap(const QImage& bitmap)
{
    // A deep copy, so later changes to the caller's image do not reach the render jobs, which take
    // m_bgPicture as it is.
    m_bgPicture = bitmap.copy();
    NeedRedraw(true);
}

void CSpecDisplay::SetBackgroundColor(COLORREF colour)
{
    m_model.settings.SetBackgroundColor(colour);
    NeedRedraw(true);
}

void CSpecDisplay::SetBorderColor(COLORREF colour)
{
    m_model.settings.SetBorderColor(colour);
    NeedRedraw(true);
}

COLORREF CSpecDisplay::GetBackgroundColor() const
{
    return m_model.settings.GetBackgroundColor();
}

COLORREF CSpecDisplay::GetBorderColor() const
{
    return m_model.settings.GetBorderColor();
}

bool CSpecDisplay::IsDensView() const
{
    return *m_model.settings.ShowDensity;
}

void CSpecDisplay::SetYAxisName(const std::string& name)
{
    m_yAxisName = name;
}

void CSpecDisplay::SetDispDlg(QWidget* dialog)
{
    m_dispDlg = dialog;
}

bool CSpecDisplay::CoordinateToScreen(double x, double y, const QRect& client, QPoint& point) const
{
    // Builds a transform for the given client rectangle rather than the model's current one. An
    // invalid transform (degenerate range or area) leaves point untouched and gives false.
    const PlotTransform t = PlotTransform::For(PlotRect::FromQRect(client), m_model.ShownRange(), IsDensView());
    if (!t.valid)
        return false;
    point = t.ToScreen(x, y);
    return true;
}

bool CSpecDisplay::ScreenToCoordinates(const QPoint& point, const QRect& client, double& x, double& y) const
{
    return PlotTransform::For(PlotRect::FromQRect(client), m_model.ShownRange(), IsDensView()).ToData(point, x, y);
}

bool CSpecDisplay::isIdle() const
{
    // All three must be clear: m_redrawNeeded survives a paint while the tree is busy, m_drawing
    // lasts until OnDrawFinished, and m_workerBusy lasts until the worker thread's last statement.
    return !m_drawing && !m_redrawNeeded && !m_workerBusy;
}

// Rounded to the nearest pixel: 144 dpi gives 12·144/96 = 18 pixels, 120 dpi gives 15.
int CSpecDisplay::MenuFontHeight() const
{
    // The menu font: 12 pixels at 96 dots per inch.
    return static_cast<int>(std::lround(12.0 * logicalDpiY() / 96.0));
}

// Runs on the GUI thread and copies everything the worker needs: plain setting values, range,
// transform, background image, and per drawn spectrum its colour and the points inside the x
// range. With an invalid transform the job carries the settings but no spectra.
RenderJob CSpecDisplay::MakeRenderJob() const
{
    const PlotSettings& s = m_model.settings;
    RenderJob job;
    job.client = m_model.Client();
    job.range = m_model.ShownRange();
    job.transform = m_model.Transform();
    job.settings.bgColor = s.GetBackgroundColor();
    job.settings.drawBgImage = *s.DrawBgImage;
    job.settings.showSpekGraph = *s.ShowSpekGraph;
    job.settings.showGraphDots = *s.ShowGraphDots;
    job.settings.showGraphDotsOnly = *s.ShowGraphDotsOnly;
    job.settings.showDensity = *s.ShowDensity;
    job.settings.useOptSpecDisplay = *s.UseOptSpecDisplay;
    job.settings.exportMode = m_model.exportMode;
    job.settings.sampleDist = s.SampleDistance();
    job.settings.limitMinX = *s.MinX;
    job.settings.limitMaxX = *s.MaxX;
    job.background = m_bgPicture;
    if (!job.transform.valid)
        return job;

    const std::vector<Spectrum*>& shown = m_model.Shown();
    // The random subset is used only when the optimised display is on, the list is longer than
    // kMaxDrawnSpectra, RequestDrawing has chosen a subset, and the plot is not exporting. An
    // export always takes every spectrum.
    const bool subset = *s.UseOptSpecDisplay && shown.size() > static_cast<std::size_t>(kMaxDrawnSpectra)
                        && !m_subset.empty() && m_model.exportMode == 0;
    // The coordinates are taken out in two bulk copies, then the visible span is paired up.
    std::vector<double> xs, ys;
    // xs and ys are reused across spectra, so their capacity grows only to the longest spectrum. A
    // spectrum with no points adds nothing. One whose points all lie outside the range still adds
    // an entry with its colour and no points, because emplace_back comes before the span check.
    auto add = [&](const Spectrum* spectrum) {
        const int n = spectrum->GetPointCount();
        if (n == 0)
            return;
        RenderSpectrum& r = job.spectra.emplace_back();
        r.colour = spectrum->GetColor();
        xs.resize(static_cast<std::size_t>(n));
        ys.resize(static_cast<std::size_t>(n));
        spectrum->getXPointsAsArray(xs.data());
        spectrum->getYPointsAsArray(ys.data());
        const auto span = VisibleSpan(n, job.range.minX, job.range.maxX, [&](int i) { return xs[i]; });
        if (!span)
            return;
        // VisibleSpan gives inclusive first and last indices: a span {3, 7} copies the five pairs
        // 3..7.
        r.points.resize(static_cast<std::size_t>(span->second - span->first + 1));
        for (int i = span->first; i <= span->second; ++i)
            r.points[static_cast<std::size_t>(i - span->first)] = {xs[i], ys[i]};
    };
    if (subset) {
        job.spectra.reserve(m_subset.size());
        for (int index : m_subset) {
            // Indices outside the current shown list are skipped rather than read.
            if (index >= 0 && static_cast<std::size_t>(index) < shown.size())
                add(shown[index]);
        }
    } else {
        job.spectra.reserve(shown.size());
        for (const Spectrum* spectrum : shown)
            add(spectrum);
    }
    return job;
}

void CSpecDisplay::StopWorker()
{
    // The abort flag is set before the join so RenderPlot can stop early instead of finishing. It
    // is cleared after the join, so the next worker does not start aborted.
    m_abort = true;
    if (m_worker.joinable())
        m_worker.join();
    m_abort = false;
    m_workerBusy = false;
    // A picture the stopped worker may have posted is stale now.
    ++m_requestId;
    m_drawing = false;
}

bool CSpecDisplay::RequestDrawing()
{
    if (ns_tree::IsTreeBusy()) {
        // The spectra may be changing: draw nothing now, try again shortly.
        if (!m_retryTimer.isActive())
            m_retryTimer.start();
        return false;
    }
    StopWorker();
    const std::vector<Spectrum*>& shown = m_model.Shown();
    const ListSignature signature = m_model.Signature();
    // A new random subset is drawn only for a long list whose signature changed, so redraws of the
    // same list (pan, zoom, resize) keep the same spectra. The seed comes from setRandomSeed or
    // else from the clock.
    if (shown.size() > static_cast<std::size_t>(kMaxDrawnSpectra) && !(signature == m_signature))
        m_subset = RandomSubset(static_cast<int>(shown.size()), m_seed.value_or(platform::ClockSeed()));
    // The signature is stored only for a non-empty list, so an empty list does not replace it.
    if (!shown.empty())
        m_signature = signature;

    // The snapshot is taken here; m_redrawNeeded is cleared only now, after the tree check has
    // passed.
    RenderJob job = MakeRenderJob();
    m_redrawNeeded = false;
    m_drawing = true;
    m_workerBusy = true;
    // Each request gets a fresh id; OnDrawFinished drops results whose id is no longer current.
    const std::uint64_t id = ++m_requestId;
    // The thread owns the moved job and a copy of the hook, so later changes on the GUI thread do
    // not reach it. An aborted render posts nothing; otherwise the result goes to the GUI thread
    // through a queued call, and m_workerBusy is cleared last, after posting.
    m_worker = std::jthread([this, job = std::move(job), id, hook = m_hook]() {
        RenderResult result = RenderPlot(job, m_abort, hook);
        if (!result.aborted) {
            QMetaObject::invokeMethod(
                this, [this, id, result = std::move(result)]() mutable { OnDrawFinished(id, std::move(result)); },
                Qt::QueuedConnection);
        }
        m_workerBusy = false;
    });
    return true;
}

void CSpecDisplay::OnDrawFinished(std::uint64_t id, RenderResult result)
{
    // Results of stopped or superseded workers carry an old id, since StopWorker and
    // RequestDrawing both advance m_requestId, and are dropped here.
    if (id != m_requestId)
        return;
    // The worker may still be on its last statement; joining frees m_worker for the next request.
    if (m_worker.joinable())
        m_worker.join();
    m_picture = std::move(result.image);
    m_lastDrawn = result.drawn;
    m_drawing = false;
    // Synchronous repaint, so the new picture is on screen before drawFinished is emitted.
    repaint();
    emit drawFinished();
}

void CSpecDisplay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    DoPaint(painter);
}

void CSpecDisplay::resizeEvent(QResizeEvent* event)
{
    // The model's client follows the widget. Buttons are laid out again only once
    // LayoutButtonsOnFirstPaint has set their size, and the plot is redrawn because the old
    // picture no longer fits the area.
    QWidget::resizeEvent(event);
    m_model.SetClient(PlotRect::FromQRect(rect()));
    if (m_buttonSize > 0)
        m_buttons = LayoutButtons(m_model.Client(), m_buttonSize, 2);
    NeedRedraw(true);
}

void CSpecDisplay::LayoutButtonsOnFirstPaint()
{
    // Runs once, because the size comes from font metrics at paint time. A text height of 15 gives
    // 17 pixels; a height of 12 gives 14, which is raised to the minimum of 16.
    if (m_buttonSize > 0)
        return;
    const QFontMetrics fm(SegoeFont(MenuFontHeight(), QFont::Medium));
    m_buttonSize = std::max(16, fm.boundingRect(QStringLiteral("abc")).height() + 2);
    m_buttons = LayoutButtons(m_model.Client(), m_buttonSize, 4);
}

void CSpecDisplay::DoPaint(QPainter& painter)
{
    // Layers are painted in order, each over the ones before: the spectra picture, axes, frame and
    // buttons, then the info panel, zoom box, readout and tool tip when active.
    painter.setRenderHint(QPainter::Antialiasing, false);
    const PlotRect client = m_model.Client();
    LayoutButtonsOnFirstPaint();
    DrawSpecs(painter);

    const PlotSettings& s = m_model.settings;
    AxisInput axis;
    axis.client = client;
    axis.transform = m_model.Transform();
    axis.grid = m_model.Grid();
    axis.density = *s.ShowDensity;
    axis.percent = m_model.PercentMode();
    axis.unit = *s.Unit;
    axis.exportMode = m_model.exportMode;
    axis.labelHeight = LabelHeight(MenuFontHeight(), m_model.exportMode);
    // The axis title font is two pixels taller than the labels; only its line height goes into the
    // axis layout.
    QFont titleFont(QStringLiteral("Arial"));
    titleFont.setPixelSize(axis.labelHeight + 2);
    axis.titleFontHeight = QFontMetrics(titleFont).height();
    axis.xLabelDigitWidth = XLabelDigitWidth(axis.labelHeight, axis.unit);
    axis.yAxisName = *s.YAxisName;
    painter.setPen(Qt::black);
    DrawAxis(painter, LayoutAxis(axis), axis.labelHeight, axis.unit, axis.exportMode, s.GetBorderColor());

    // Right, bottom and left edges of the plot area.
    const QPoint frame[] = {{client.right - 45, client.top + 12},
                            {client.right - 45, client.bottom - 50},
                            {client.left + 50, client.bottom - 50},
                            {client.left + 50, client.top + 11}};
    painter.setPen(QPen(Qt::black, 1));
    painter.drawPolyline(frame, 4);

    for (int k = 0; k < kPlotButtonCount; ++k)
        DrawButton(painter, static_cast<PlotButton>(k), m_buttons[k], CurrentButtonStates(), MenuFontHeight());

    if (*s.ShowInfoWin)
        DrawInfoWin(painter);
    if (m_zoomBox) {
        painter.setPen(QPen(Qt::black, 1));
        // Five points close the rectangle spanned by the two box corners, the last edge returning
        // to the start.
        const QPoint box[] = {m_boxStart, {m_boxEnd.x(), m_boxStart.y()}, m_boxEnd, {m_boxStart.x(), m_boxEnd.y()},
                              m_boxStart};
        painter.drawPolyline(box, 5);
    }
    if (m_readout)
        DrawReadout(painter);
    if (!m_toolTip.empty())
        DrawToolTip(painter);
}

ButtonStates CSpecDisplay::CurrentButtonStates() const
{
    const PlotSettings& s = m_model.settings;
    ButtonStates states;
    states.showGraphDots = *s.ShowGraphDots;
    states.showGraphDotsOnly = *s.ShowGraphDotsOnly;
    states.showSpekGraph = *s.ShowSpekGraph;
    states.infoLeftPos = *s.InfoLeftPos;
    states.showInfoWin = *s.ShowInfoWin;
    states.infoLegende = *s.InfoLegende;
    states.showDensity = *s.ShowDensity;
    return states;
}

void CSpecDisplay::DrawSpecs(QPainter& painter)
{
    const PlotRect area = m_model.PlotArea();
    if (area.IsEmpty()) {
        // A tiny control: margins only.
        m_redrawNeeded = false;
        return;
    }
    // While SaveToFile paints, its synchronously rendered picture is drawn directly and no worker
    // is started.
    if (m_exportPicture) {
        painter.drawImage(area.left, area.top, *m_exportPicture);
        return;
    }
    // When RequestDrawing starts a worker it clears m_redrawNeeded and sets m_drawing. While the
    // tree is busy it leaves the flag set, so the wait state below shows until the retry timer's
    // paint.
    if (m_redrawNeeded)
        RequestDrawing();
    if (m_redrawNeeded || m_drawing) {
        // Wait state: the previous picture stretched to the plot area, and the wait text.
        if (!m_picture.isNull()) {
            // The old picture is scaled smoothly to the current area size, which may have changed
            // since it was drawn.
            painter.fillRect(rect(), ToQColor(GetBackgroundColor()));
            painter.save();
            painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
            painter.drawImage(area.ToQRect(), m_picture);
            painter.restore();
        } else {
            painter.fillRect(area.ToQRect(), ToQColor(GetBackgroundColor()));
        }
        if (!m_saving)
            DrawWaitText(painter);
        return;
    }
    // A finished picture is drawn only when its size matches the area; otherwise the area shows
    // plain background.
    if (m_picture.size() == area.ToQRect().size())
        painter.drawImage(area.left, area.top, m_picture);
    else
        painter.fillRect(area.ToQRect(), ToQColor(GetBackgroundColor()));
}

void CSpecDisplay::DrawWaitText(QPainter& painter)
{
    const QFont font = SegoeFont(MenuFontHeight(), QFont::Medium);
    const QString text = QStringLiteral("Bitte warten, die Spektrenanzeige wird aktualisiert...");
    const QFontMetrics fm(font);
    const PlotRect client = m_model.Client();
    // The text box ends 50 pixels in from the client's right and bottom edges, with the text
    // aligned right and bottom inside it.
    const QRect box(QPoint(client.right - fm.horizontalAdvance(text) - 50, client.bottom - fm.height() - 50),
                    QPoint(client.right - 50 - 1, client.bottom - 50 - 1));
    painter.save();
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(box, Qt::AlignRight | Qt::AlignBottom | Qt::TextSingleLine, text);
    painter.restore();
}

void CSpecDisplay::DrawInfoWin(QPainter& painter)
{
    // No panel for an empty list or while the tree is busy, as the panel is laid out from the
    // shown spectra.
    if (m_model.Shown().empty() || ns_tree::IsTreeBusy())
        return;
    const QFont bold = SegoeFont(MenuFontHeight(), QFont::DemiBold);
    const QFont light = SegoeFont(MenuFontHeight(), QFont::Light);
    const QFontMetrics boldMetrics(bold);
    const QFontMetrics lightMetrics(light);
    const PlotSettings& s = m_model.settings;
    PanelInput in;
    in.client = m_model.Client();
    in.spectra = m_model.Shown();
    in.density = *s.ShowDensity;
    in.unit = *s.Unit;
    in.legend = *s.InfoLegende;
    in.leftPos = *s.InfoLeftPos;
    in.lineHeight = boldMetrics.height() + 2;
    // The panel is 24 widths of a bold 'A' wide. Light text is measured through the callback, so
    // the layout code needs no font of its own.
    in.panelWidth = 24 * boldMetrics.horizontalAdvance(QLatin1Char('A'));
    in.measureLight = [&lightMetrics](const QString& text) { return lightMetrics.horizontalAdvance(text); };
    const std::optional<InfoPanelLayout> panel = LayoutInfoPanel(in);
    if (!panel)
        return;
    const PlotRect& r = panel->rect;
    // Two translucent grey copies offset by 2 and 1 pixels form a shadow under the nearly opaque
    // light panel.
    DrawTransparentRect(painter, r.Offset(2, 2), RGB(96, 96, 96), 50);
    DrawTransparentRect(painter, r.Offset(1, 1), RGB(96, 96, 96), 50);
    DrawTransparentRect(painter, r, RGB(245, 245, 245), 220);
    const int h = in.lineHeight;
    for (const PanelLine& line : panel->lines) {
        painter.setFont(line.bold ? bold : light);
        painter.setPen(ToQColor(line.colour));
        // Line k spans rows top + 4 + k·h to top + 3 + (k + 1)·h, where h is the bold line height
        // plus 2.
        const QRect box(QPoint(r.left + 5, r.top + 4 + line.index * h), QPoint(r.right - 2, r.top + 3 + (line.index + 1) * h));
        painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, QString::fromStdString(line.text));
    }
}

void CSpecDisplay::DrawReadout(QPainter& painter)
{
    const PlotRect area = m_model.PlotArea();
    const QPoint p = m_lastMouse;
    // Crosshair and text are drawn only while the pointer is inside the plot area (edges included)
    // and the transform is valid.
    if (!area.ContainsInclusive(p.x(), p.y()))
        return;
    double x = 0, y = 0;
    if (!ToData(p, x, y))
        return;
    painter.save();
    painter.setPen(QPen(QColor(20, 20, 20), 1, Qt::DashLine));
    painter.drawLine(area.left + 1, p.y(), area.right, p.y());
    painter.drawLine(p.x() - 1, area.top + 1, p.x() - 1, area.bottom + 1);
    const QFont font = SegoeFont(MenuFontHeight(), QFont::Medium);
    const QFontMetrics fm(font);
    const QString text = QString::fromStdString(ReadoutText(x, y, *m_model.settings.Unit, IsDensView()));
    painter.setFont(font);
    // A baseline at p.y() + ascent puts the text's top at the pointer's row; ReadoutLeft picks x
    // from the pointer, the text width and the client.
    painter.drawText(ReadoutLeft(p.x(), fm.horizontalAdvance(text), m_model.Client()), p.y() + fm.ascent(), text);
    painter.restore();
}

void CSpecDisplay::DrawToolTip(QPainter& painter)
{
    const QFont font = SegoeFont(MenuFontHeight(), QFont::Medium);
    const QFontMetrics fm(font);
    const QString text = QString::fromStdString(m_toolTip);
    const ToolTipBox tip = LayoutToolTip(m_toolTipPos.x(), m_toolTipPos.y(), fm.horizontalAdvance(text), fm.height());
    // Four translucent layers offset by 3, 2, 1 and 0 pixels overlap most near the box, so the
    // shadow is darkest there and fades outward.
    for (int offset = 3; offset >= 0; --offset)
        DrawTransparentRect(painter, tip.shadow.Offset(offset, offset), RGB(140, 140, 140), 40);
    DrawTransparentRect(painter, tip.box, RGB(242, 242, 242), 200);
    painter.save();
    painter.setPen(QColor(96, 96, 96));
    painter.setBrush(Qt::NoBrush);
    // One pixel comes off each size because a 1-pixel pen outline from drawRect covers width + 1
    // by height + 1 pixels.
    painter.drawRect(tip.box.left, tip.box.top, tip.box.Width() - 1, tip.box.Height() - 1);
    painter.setFont(font);
    painter.setPen(QColor(30, 30, 30));
    painter.drawText(tip.textPos.x(), tip.textPos.y() + fm.ascent(), text);
    painter.restore();
}

bool CSpecDisplay::ToData(QPoint p, double& x, double& y) const
{
    return m_model.Transform().ToData(p, x, y);
}

Spectrum* CSpecDisplay::GetNearestSpectrum(double x, double y)
{
    // NearestSpectrum's -1 for no match becomes a null pointer.
    const int index = NearestSpectrum(m_model.Shown(), x, y);
    return index < 0 ? nullptr : m_model.Shown()[index];
}

int CSpecDisplay::SpectrumNear(QPoint p, double* xOut) const
{
    double x = 0, y = 0;
    if (!ToData(p, x, y))
        return -1;
    // The search compares with the spectra's own values: in the density view the
    // pointer's logarithm is turned back into a value first.
    double value = 0;
    const int index = NearestSpectrum(m_model.Shown(), x, IsDensView() ? std::pow(10.0, y) : y, &value);
    if (index < 0)
        return -1;
    // The spectrum's value at x is mapped back to pixels and accepted only within 10 pixels of the
    // click row: with a click at row 200, a curve at row 213 is rejected.
    const QPoint at = m_model.Transform().ToScreen(x, value);
    if (std::abs(at.y() - p.y()) > 10)
        return -1;
    if (xOut)
        *xOut = x;
    return index;
}

void CSpecDisplay::ApplyRangeChange(const RangeChange& change)
{
    PlotSettings& s = m_model.settings;
    // The range goes to the model first; the store flags also copy it into the persistent
    // settings, and the grid is recomputed for the new range before the redraw.
    m_model.SetShownRange(change.range);
    if (change.storeX) {
        *s.MinX = change.range.minX;
        *s.MaxX = change.range.maxX;
    }
    if (change.storeY) {
        *s.MinY = change.range.minY;
        *s.MaxY = change.range.maxY;
    }
    m_model.CalculateGrid();
    NeedRedraw(true);
}

void CSpecDisplay::mousePressEvent(QMouseEvent* event)
{
    // The plot keeps its mouse input (also while busy): nothing goes on to the parent.
    event->accept();
    // While a worker runs the press is consumed and ignored.
    if (m_workerBusy)
        return;
    const QPoint p = event->position().toPoint();
    switch (event->button()) {
    case Qt::LeftButton:
        OnLButtonDown(event);
        break;
    case Qt::MiddleButton:
        // Modes exclude each other: a zoom box starts only when no drag and no readout is running.
        if (*m_model.settings.ZoomAllowed && !m_dragging && !m_readout) {
            m_boxStart = m_boxEnd = p;
            m_zoomBox = true;
            setCursor(Qt::CrossCursor);
            update();
        }
        break;
    case Qt::RightButton:
        // The readout starts only left of the 25-pixel button strip at the right edge.
        if (!m_dragging && !m_zoomBox && p.x() < m_model.Client().right - 25) {
            m_lastMouse = p;
            m_readout = true;
            setCursor(Qt::CrossCursor);
            update();
        }
        break;
    default:
        break;
    }
}

void CSpecDisplay::OnLButtonDown(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    const bool leftOnly = event->buttons() == Qt::LeftButton;
    // Only the left button may be held, and only Shift.
    if (leftOnly && event->modifiers() == Qt::ShiftModifier) {
        // Marks the nearest point for moving.
        double x = 0;
        const int index = SpectrumNear(p, &x);
        if (index >= 0) {
            Spectrum* s = m_model.Shown()[index];
            int point = 0;
            // GetSpectrumXValue gives a point index for x, and the next point is taken when it
            // lies nearer. For x = 10.6 with points at 10 and 11, |11 − 10.6| = 0.4 < 0.6, so the
            // index moves to 11.
            GetSpectrumXValue(s, x, point);
            if (point + 1 < s->GetPointCount() && std::fabs((*s)[point + 1].x - x) < std::fabs((*s)[point].x - x))
                ++point;
            m_editSpectrum = s;
            m_editIndex = point;
            m_lastMouse = p;
            m_pointEdit = true;
            NeedRedraw(true);
        }
        return;
    }
    // Ctrl+click redraws only when a spectrum lies near the pointer.
    if (leftOnly && event->modifiers() == Qt::ControlModifier) {
        if (SpectrumNear(p, nullptr) >= 0)
            NeedRedraw(true);
        return;
    }
    // A plain left click does nothing while a zoom box or readout is open.
    if (m_zoomBox || m_readout)
        return;
    // Left of the 25-pixel button strip a click starts panning; inside the strip the buttons are
    // hit-tested.
    if (p.x() < m_model.Client().right - 25) {
        setCursor(Qt::SizeAllCursor);
        m_lastMouse = p;
        m_dragging = true;
        update();
        return;
    }
    const std::optional<PlotButton> button = HitButton(m_buttons, p.x(), p.y());
    if (!button)
        return;
    // Save opens the file dialog and renders synchronously; any other button is handled by the
    // model. Both cases end in a redraw.
    if (*button == PlotButton::Save)
        OnSaveButton();
    else
        m_model.ApplyButton(*button);
    NeedRedraw(true);
}

void CSpecDisplay::OnSaveButton()
{
    const QString path = platform::GetFileChooser().GetSaveFileName(
        this, QStringLiteral("Speichern unter"), QStringLiteral("*.png"), QStringLiteral("Spektren-Bilddatei (*.png)"));
    // An empty path means the dialog was cancelled.
    if (path.isEmpty())
        return;
    // The export is 40 pixels narrower and 10 lower than the widget, and SaveToFile adds 5 to the
    // width. On failure the message adds a reason built from m_saveError.
    if (!SaveToFile(width() - 40, height() - 10, platform::FileNameBytes(path)))
        platform::ShowMessage(this, QStringLiteral("Fehler"),
                              QStringLiteral("Das Bild konnte nicht gespeichert werden:\n%1\n").arg(path) +
                                  QString::fromStdString(calc::SaveFailureReason(m_saveError, platform::FileNameBytes(path))),
                              platform::PromptIcon::Error);
}

void CSpecDisplay::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_workerBusy) {
        // A release is not lost while the worker draws: it ends its mode, changing nothing.
        if (event->button() == Qt::LeftButton)
            m_dragging = false;
        else if (event->button() == Qt::MiddleButton)
            m_zoomBox = false;
        else if (event->button() == Qt::RightButton)
            m_readout = false;
        unsetCursor();
        update();
        return;
    }
    const QPoint p = event->position().toPoint();
    switch (event->button()) {
    case Qt::LeftButton:
        if (m_dragging) {
            m_dragging = false;
            unsetCursor();
        }
        break;
    case Qt::MiddleButton:
        if (*m_model.settings.ZoomAllowed && m_zoomBox) {
            m_boxEnd = p;
            m_zoomBox = false;
            unsetCursor();
            double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
            // Both corners are converted with the transform current at release. If either
            // conversion fails or BoxZoom gives no range, the view stays and update() only erases
            // the box.
            const std::optional<PlotRange> box = ToData(m_boxStart, x1, y1) && ToData(m_boxEnd, x2, y2)
                                                     ? BoxZoom(x1, y1, x2, y2)
                                                     : std::nullopt;
            if (box) {
                m_model.SetShownRange(*box);
                m_model.CalculateGrid();
                NeedRedraw(true);
            }
            update();
        }
        break;
    case Qt::RightButton:
        if (m_readout) {
            m_readout = false;
            unsetCursor();
            update();
        }
        break;
    default:
        break;
    }
}

void CSpecDisplay::mouseMoveEvent(QMouseEvent* event)
{
    // While busy, or with dragging disallowed, moves are dropped entirely, so tool tips, readout
    // and zoom box also stop following the pointer.
    if (m_workerBusy || !*m_model.settings.DragAllowed)
        return;
    OnMouseMove(event);
}

void CSpecDisplay::OnMouseMove(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    PlotSettings& s = m_model.settings;
    if (m_dragging) {
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        // Pans by the data distance between the last and the current pointer, both taken with the
        // range before the change. m_lastMouse then advances, so the next move pans only by its
        // own increment.
        if (ToData(m_lastMouse, x0, y0) && ToData(p, x1, y1))
            ApplyRangeChange(Pan(m_model.ShownRange(), x1 - x0, y1 - y0, *s.AutoXMinMax, *s.AutoMinMax));
        m_lastMouse = p;
    }
    if (m_pointEdit) {
        // The edit continues only while the left button alone and Shift alone are held; any other
        // state ends it.
        if (event->buttons() == Qt::LeftButton && event->modifiers() == Qt::ShiftModifier && m_editSpectrum) {
            double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            if (ToData(m_lastMouse, x0, y0) && ToData(p, x1, y1)) {
                const SPoint old = (*m_editSpectrum)[m_editIndex];
                // In the density view the move is in log units, as the plot shows it.
                const double y = IsDensView() ? std::pow(10.0, DensityValue(old.y) + (y1 - y0)) : old.y + (y1 - y0);
                // x moves by the same data-space delta as the pointer.
                m_editSpectrum->SetPoint(m_editIndex, old.x + (x1 - x0), y);
            }
            m_lastMouse = p;
            NeedRedraw(true);
        } else {
            ClearPointEdit();
        }
    }
    if (m_zoomBox) {
        m_boxEnd = p;
        setCursor(Qt::CrossCursor);
    }
    if (m_readout) {
        m_lastMouse = p;
        setCursor(Qt::CrossCursor);
    }

    // The tool tip is rebuilt on every move: cleared, then set again only over a button, and
    // placed 3 pixels up and left of that button.
    m_toolTip.clear();
    const std::optional<PlotButton> button = HitButton(m_buttons, p.x(), p.y());
    if (button) {
        const PlotRect& r = RectOf(m_buttons, *button);
        m_toolTip = ToolTipText(*button, CurrentButtonStates());
        m_toolTipPos = QPoint(r.left - 3, r.top - 3);
        if (*button == PlotButton::Density) {
            if (auto* exchanger = dynamic_cast<platform::DataExchanger*>(m_dispDlg.data()))
                exchanger->UpdateData(false);
        }
    }
    // Synchronous repaint, so readout, zoom box and tool tip follow the pointer at once.
    repaint();
}

void CSpecDisplay::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    // Repaints only when a tip was showing.
    if (m_toolTip.empty())
        return;
    m_toolTip.clear();
    update();
}

void CSpecDisplay::wheelEvent(QWheelEvent* event)
{
    // Wheel events are accepted even when zoom is off or a worker runs, so they never pass to the
    // parent.
    event->accept();
    if (m_workerBusy || !*m_model.settings.ZoomAllowed)
        return;
    OnMouseWheel(event);
}

void CSpecDisplay::OnMouseWheel(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    if (delta == 0)
        return; // a horizontal wheel
    // The accumulator turns angle deltas into whole steps; the sign of the step count gives the
    // zoom direction, and 0 means no zoom yet.
    const int steps = m_wheel.Add(delta);
    const QPoint p = event->position().toPoint();
    const PlotRect c = m_model.Client();
    // Zooms only inside the client and left of the 45-pixel right margin.
    if (steps == 0 || p.x() < c.left || p.x() > c.right - 45 || p.y() < c.top || p.y() > c.bottom)
        return;
    PlotSettings& s = m_model.settings;
    // One zoom per step, with the pointer's data position recomputed each time because the
    // previous step changed the range. The last two arguments tell WheelZoom whether the pointer
    // lies within 50 pixels of the left edge and within 50 pixels of the bottom edge.
    for (int i = 0; i < std::abs(steps); ++i) {
        double gx = 0, gy = 0;
        if (!ToData(p, gx, gy))
            return;
        ApplyRangeChange(WheelZoom(m_model.ShownRange(), gx, gy, steps > 0, *s.AutoXMinMax, *s.AutoMinMax,
                                   !(p.x() > c.left + 50), !(p.y() < c.bottom - 50)));
    }
}

void CSpecDisplay::keyPressEvent(QKeyEvent* event)
{
    // While busy, keys go to the base class, which ignores them, so they pass to the parent.
    if (m_workerBusy) {
        QWidget::keyPressEvent(event);
        return;
    }
    OnKeyDown(event);
}

void CSpecDisplay::OnKeyDown(QKeyEvent* event)
{
    if (event->modifiers() & Qt::KeypadModifier) {
        if (event->key() == Qt::Key_Plus)
            m_model.SetShownRange(KeypadZoom(m_model.ShownRange(), true));
        else if (event->key() == Qt::Key_Minus)
            m_model.SetShownRange(KeypadZoom(m_model.ShownRange(), false));
    }
    // The grid is recomputed and a redraw requested after any key, not only the keypad zoom keys.
    m_model.CalculateGrid();
    NeedRedraw(true);
}

int CSpecDisplay::SaveToFile(int width, int height, const std::string& path)
{
    // The picture is 5 pixels wider than asked.
    const int W = width + 5;
    const int H = height;
    const QRect client = rect();
    // These cases return 0 before any setting is touched.
    if (client.isEmpty() || width <= 0 || height <= 0 || path.empty())
        return 0;
    // No worker may draw while the settings hold export values.
    StopWorker();

    PlotSettings& s = m_model.settings;
    // The values changed below are saved first and put back after writing.
    const COLORREF border = s.GetBorderColor();
    const bool spekGraph = *s.ShowSpekGraph;
    const int sampleDist = *s.SampleDist;
    m_saving = true;
    s.SetBorderColor(RGB(255, 255, 255));
    m_toolTip.clear();
    m_model.exportMode = 2;
    *s.SampleDist = 2;
    m_model.CalculateGrid();

    // The control at client size, drawn at once with the export settings.
    const std::atomic<bool> noAbort{false};
    // Rendered on this thread with an abort flag that is never set; the whole control is then
    // painted into a client-sized image, where DrawSpecs blits this picture through
    // m_exportPicture.
    const RenderResult rendered = RenderPlot(MakeRenderJob(), noAbort);
    QImage whole(client.size(), QImage::Format_RGB32);
    whole.fill(Qt::white);
    {
        QPainter painter(&whole);
        // The pointer is valid only inside this block and is reset before the block ends.
        m_exportPicture = &rendered.image;
        DoPaint(painter);
        m_exportPicture = nullptr;
    }
    m_lastDrawn = rendered.drawn;

    // Its top-left W x H (without the button column), stretched smoothly to W + 3 wide.
    QImage picture(W, H, QImage::Format_RGB32);
    picture.fill(Qt::white);
    {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        // With W = 500 and H = 300: 503·300/500 = 301.8, truncated to 301, so the 500×300 source
        // is drawn into 503×301, and the extra 3 columns and 1 row fall outside the W×H picture.
        const int stretchedHeight = static_cast<int>(static_cast<float>(W + 3) * static_cast<float>(H) / static_cast<float>(W));
        painter.drawImage(QRect(0, 0, W + 3, stretchedHeight), whole, QRect(0, 0, W, H));
    }
    QByteArray png;
    QBuffer buffer(&png);
    const bool encoded = buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "PNG");
    bool saved = false;
    // ENOMEM remains the error number when PNG encoding fails; otherwise it becomes 0 or the
    // file's error.
    m_saveError = ENOMEM;
    if (encoded) {
        platform::FileReplacement file(path);
        file.Write(std::string_view(png.constData(), static_cast<std::size_t>(png.size())));
        saved = file.Commit();
        m_saveError = saved ? 0 : file.Error();
    }

    // Settings and modes are restored, and the grid and a normal redraw follow for the on-screen
    // view.
    s.SetBorderColor(border);
    *s.ShowSpekGraph = spekGraph;
    *s.SampleDist = sampleDist;
    m_model.exportMode = 0;
    m_saving = false;
    m_model.CalculateGrid();
    NeedRedraw(true);
    return saved ? 1 : 0;
}
