/*
 * Lays out a scroll area of spectrum windows that are made on demand by index into m_windows and
 * placed at the cells of a grid shifted by one shared scroll position. Every scroll path (the
 * public handlers, bar arrow and trough actions, thumb drags arriving through scrollContentsBy,
 * and resizes) ends in Scroll. Scroll computes the new position with ListScroll, sets both bars
 * while m_scrolling is raised, then calls PlaceWindows. PlaceWindows makes the windows entering
 * the view and deletes those past the first kKeptWindows that left it. The viewport itself paints
 * only a hatched background.
 */
#include "windows/spec_window_list.h"

#include "windows/spec_window.h"

#include "engine/spectra_set.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <utility>

using namespace spec_layout;

CSpecWindowList::CSpecWindowList(QWidget* parent) : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("CSpecWindowListCtrl"));
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    // Clicks on a bar only: the list takes no focus, and its bars neither focus nor wheel.
    setFocusPolicy(Qt::NoFocus);
    // Each bar's arrow and trough actions go to OnBarAction instead of the bar's own step, and the
    // event filter installed here swallows wheel events on the bars.
    for (const Qt::Orientation orientation : {Qt::Vertical, Qt::Horizontal}) {
        QScrollBar* bar = Bar(orientation);
        bar->setFocusPolicy(Qt::NoFocus);
        bar->installEventFilter(this);
        connect(bar, &QAbstractSlider::actionTriggered, this,
                [this, orientation](int action) { OnBarAction(orientation, action); });
    }
}

CSpecWindowList::~CSpecWindowList()
{
    RemoveAll();
}

CSpecWindow* CSpecWindowList::WindowAt(int i)
{
    if (i < 0 || i >= m_count)
        return nullptr;
    const auto it = m_windows.find(i);
    // A window already made is returned as is; Make places a new one at its scrolled cell and
    // registers it in m_windows.
    return it != m_windows.end() ? it->second : Make(i);
}

// The base list leaves new windows empty; only SetSpectra fills the kept ones.
void CSpecWindowList::WindowMade(int, CSpecWindow&) {}

QRect CSpecWindowList::PlacedCell(int i) const
{
    // Only the axis of the last scroll carries the offset; for example, horizontal position 300
    // gives shift (-300, 0), moving every cell 300 pixels left.
    const QPoint shift = m_scrollDirection == Qt::Vertical ? QPoint(0, -m_scrollPosition) : QPoint(-m_scrollPosition, 0);
    // The unscrolled cell comes from m_client, the area the grid was laid out in, not from the
    // current viewport.
    return WindowCell(i, m_count, m_client, 0).translated(shift);
}

CSpecWindow* CSpecWindowList::Make(int i)
{
    auto* w = new CSpecWindow(viewport());
    w->SetSpectralFill(m_spectralFill);
    w->setGeometry(PlacedCell(i));
    m_windows.emplace(i, w);
    // WindowMade runs after the geometry and the map entry are set but before show, so a subclass
    // fills the window before it is first displayed.
    WindowMade(i, *w);
    w->show();
    return w;
}

void CSpecWindowList::RemoveAll()
{
    // std::exchange empties m_windows before the deletes, so the map never holds a pointer to a
    // destroyed window.
    for (const auto& [i, w] : std::exchange(m_windows, {}))
        delete w;
    m_count = 0;
    m_scrollPosition = 0;
    // With count 0 this sets both bars to the empty range, which leaves them disabled.
    OnVScroll(kTop);
}

void CSpecWindowList::CreateWindows(int count)
{
    RemoveAll();
    m_client = QRect(0, 0, viewport()->width(), viewport()->height());
    // A negative count is treated as zero windows.
    m_count = std::max(0, count);
    OnVScroll(kTop);
}

void CSpecWindowList::SetSpectra(const SpectraSet& set)
{
    RemoveAll();
    const int n = set.GetCount();
    CreateWindows(n);
    // Only the first kKeptWindows get a title and a curve, and these are never destroyed by
    // scrolling, so their content survives; WindowAt makes any of them that the view did not
    // already show.
    for (int i = 0; i < std::min(n, kKeptWindows); ++i) {
        CSpecWindow* w = WindowAt(i);
        w->SetTitle(set.GetName(i));
        w->AddSpectrum(set.GetSpectrum(i), RGB(0, 0, 0));
    }
    // Scrolling to the top again after the kept windows were made brings the made set and every
    // geometry back in line with the view.
    OnVScroll(kTop);
    viewport()->update();
}

void CSpecWindowList::OnVScroll(ScrollCode code, int position)
{
    Scroll(Qt::Vertical, code, position);
}

void CSpecWindowList::OnHScroll(ScrollCode code, int position)
{
    Scroll(Qt::Horizontal, code, position);
}

int CSpecWindowList::Page(Qt::Orientation orientation) const
{
    return orientation == Qt::Vertical ? viewport()->height() : viewport()->width();
}

QScrollBar* CSpecWindowList::Bar(Qt::Orientation orientation) const
{
    return orientation == Qt::Vertical ? verticalScrollBar() : horizontalScrollBar();
}

void CSpecWindowList::SetBar(Qt::Orientation orientation, int value)
{
    QScrollBar* bar = Bar(orientation);
    // The steps use at least 1 so that a viewport of zero size still gets a nonzero step.
    const int page = std::max(1, Page(orientation));
    bar->setRange(0, ListLastPosition(WindowCount(), Page(orientation)));
    bar->setPageStep(page);
    bar->setSingleStep(page);
    bar->setValue(value);
    // Shown disabled while there is nothing to scroll.
    bar->setEnabled(bar->maximum() > 0);
}

void CSpecWindowList::Scroll(Qt::Orientation orientation, ScrollCode code, int thumb)
{
    const int position = ListScroll(code, m_scrollPosition, Page(orientation), WindowCount(), thumb);
    // ListScroll returns -1 for a code that changes nothing: the position stays and nothing is
    // redrawn.
    if (position < 0)
        return;
    const Qt::Orientation other = orientation == Qt::Vertical ? Qt::Horizontal : Qt::Vertical;
    // Both bars get their range (the one the creator shows comes alive with the first
    // rebuild); the other direction stands at 0.
    m_scrolling = true;
    SetBar(orientation, position);
    // Both directions share one position, so the bar not being scrolled is reset to 0.
    SetBar(other, 0);
    m_scrolling = false;
    m_scrollPosition = position;
    m_scrollDirection = orientation;
    PlaceWindows();
    viewport()->update();
}

void CSpecWindowList::OnBarAction(Qt::Orientation orientation, int action)
{
    ScrollCode code;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub: code = kLineUp; break;
    case QAbstractSlider::SliderSingleStepAdd: code = kLineDown; break;
    case QAbstractSlider::SliderPageStepSub: code = kPageUp; break;
    case QAbstractSlider::SliderPageStepAdd: code = kPageDown; break;
    case QAbstractSlider::SliderToMinimum: code = kTop; break;
    case QAbstractSlider::SliderToMaximum: code = kBottom; break;
    default: return; // a drag: its value arrives as the thumb's position
    }
    QScrollBar* bar = Bar(orientation);
    const int position = ListScroll(code, bar->value(), Page(orientation), WindowCount(), 0);
    // The bar takes this position instead of its own step; its value change scrolls.
    if (position >= 0)
        bar->setSliderPosition(position);
}

void CSpecWindowList::wheelEvent(QWheelEvent* event)
{
    // Ignoring the event passes it on to the parent, so the wheel never scrolls the list.
    event->ignore();
}

void CSpecWindowList::keyPressEvent(QKeyEvent* event)
{
    // Keys are passed on the same way, so they never scroll the list.
    event->ignore();
}

bool CSpecWindowList::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Wheel && (watched == verticalScrollBar() || watched == horizontalScrollBar()))
        return true;
    return QAbstractScrollArea::eventFilter(watched, event);
}

void CSpecWindowList::scrollContentsBy(int dx, int)
{
    if (m_scrolling)
        return;
    // Qt passes a nonzero dx only for horizontal movement, so dx == 0 is taken as vertical.
    const bool vertical = dx == 0;
    Scroll(vertical ? Qt::Vertical : Qt::Horizontal, kThumbPosition,
           vertical ? verticalScrollBar()->value() : horizontalScrollBar()->value());
}

void CSpecWindowList::PlaceWindows()
{
    const QPoint shift = m_scrollDirection == Qt::Vertical ? QPoint(0, -m_scrollPosition) : QPoint(-m_scrollPosition, 0);
    const QRect view(0, 0, viewport()->width(), viewport()->height());
    const std::vector<int> shown = ShownWindows(m_count, m_client, shift, view);
    for (auto it = m_windows.begin(); it != m_windows.end();) {
        // Windows below kKeptWindows are never deleted here; shown is in index order, which
        // binary_search needs.
        if (it->first >= kKeptWindows && !std::binary_search(shown.begin(), shown.end(), it->first)) {
            delete it->second;
            it = m_windows.erase(it);
        } else {
            it->second->setGeometry(PlacedCell(it->first));
            ++it;
        }
    }
    // After the pruning, the windows that are newly in view are made.
    for (int i : shown)
        if (!m_windows.contains(i))
            Make(i);
}

void CSpecWindowList::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Windows laid out over an earlier client area (the list was filled before it was shown)
    // would keep that size in a corner of the list.
    m_client = QRect(0, 0, viewport()->width(), viewport()->height());
    // Re-scrolling at the current position gives the bars the new page size and the windows their
    // new cells; ListScroll clamps the position when the larger page shortens the range.
    Scroll(m_scrollDirection, kThumbPosition, m_scrollPosition);
}

void CSpecWindowList::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    const QRect client(0, 0, viewport()->width(), viewport()->height());
    p.fillRect(client, Qt::white);
    // The grey diagonal hatch is drawn over the white fill, so the gaps between windows show the
    // pattern.
    p.fillRect(client, QBrush(QColor(128, 128, 128), Qt::DiagCrossPattern));
}
