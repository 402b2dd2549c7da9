#include "windows/spec_window_list.h"

#include "windows/spec_window.h"

#include "engine/spectra_set.h"

#include <QPainter>
#include <QScrollBar>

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
    return it != m_windows.end() ? it->second : Make(i);
}

void CSpecWindowList::WindowMade(int, CSpecWindow&) {}

QRect CSpecWindowList::PlacedCell(int i) const
{
    const QPoint shift = m_scrollDirection == Qt::Vertical ? QPoint(0, -m_scrollPosition) : QPoint(-m_scrollPosition, 0);
    return WindowCell(i, m_count, m_client, 0).translated(shift);
}

CSpecWindow* CSpecWindowList::Make(int i)
{
    auto* w = new CSpecWindow(viewport());
    w->SetSpectralFill(m_spectralFill);
    w->setGeometry(PlacedCell(i));
    m_windows.emplace(i, w);
    WindowMade(i, *w);
    w->show();
    return w;
}

void CSpecWindowList::RemoveAll()
{
    for (const auto& [i, w] : std::exchange(m_windows, {}))
        delete w;
    m_count = 0;
    m_scrollPosition = 0;
    OnVScroll(kTop);
}

void CSpecWindowList::CreateWindows(int count)
{
    RemoveAll();
    m_client = QRect(0, 0, viewport()->width(), viewport()->height());
    m_count = std::max(0, count);
    OnVScroll(kTop);
}

void CSpecWindowList::SetSpectra(const SpectraSet& set)
{
    RemoveAll();
    const int n = set.GetCount();
    CreateWindows(n);
    for (int i = 0; i < std::min(n, kKeptWindows); ++i) {
        CSpecWindow* w = WindowAt(i);
        w->SetTitle(set.GetName(i));
        w->AddSpectrum(set.GetSpectrum(i), RGB(0, 0, 0));
    }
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

void CSpecWindowList::Scroll(Qt::Orientation orientation, ScrollCode code, int thumb)
{
    const bool vertical = orientation == Qt::Vertical;
    const int page = vertical ? viewport()->height() : viewport()->width();
    const int n = WindowCount();
    const int position = ListScroll(code, m_scrollPosition, page, n, thumb);
    if (position < 0)
        return;
    QScrollBar* bar = vertical ? verticalScrollBar() : horizontalScrollBar();
    m_scrolling = true;
    bar->setPageStep(std::max(1, page));
    bar->setRange(0, ListLastPosition(n, page));
    bar->setValue(position);
    m_scrolling = false;
    m_scrollPosition = position;
    m_scrollDirection = orientation;
    PlaceWindows();
    viewport()->update();
}

void CSpecWindowList::scrollContentsBy(int dx, int)
{
    if (m_scrolling)
        return;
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
        if (it->first >= kKeptWindows && !std::binary_search(shown.begin(), shown.end(), it->first)) {
            delete it->second;
            it = m_windows.erase(it);
        } else {
            it->second->setGeometry(PlacedCell(it->first));
            ++it;
        }
    }
    for (int i : shown)
        if (!m_windows.contains(i))
            Make(i);
}

void CSpecWindowList::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    PlaceWindows();
}

void CSpecWindowList::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    const QRect client(0, 0, viewport()->width(), viewport()->height());
    p.fillRect(client, Qt::white);
    p.fillRect(client, QBrush(QColor(128, 128, 128), Qt::DiagCrossPattern));
}
