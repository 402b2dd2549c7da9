#include "controls/multi_tree.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QRubberBand>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

// The test is per axis, a square around a: with a drag distance of 10, a move of (8, 9) stays
// within it and a move of (11, 0) does not.
bool WithinDragDistance(const QPoint& a, const QPoint& b)
{
    const int distance = QApplication::startDragDistance();
    return std::abs(a.x() - b.x()) <= distance && std::abs(a.y() - b.y()) <= distance;
}

// Only strict ancestors count: an item is not below itself, and an invalid item has no parent and
// is below nothing.
bool IsBelow(const QModelIndex& item, const QModelIndex& ancestor)
{
    for (QModelIndex p = item.parent(); p.isValid(); p = p.parent()) {
        if (p == ancestor)
            return true;
    }
    return false;
}

// The tree's style: a selection marks the item, never its indentation (the branch area).
class CMultiTreeStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == QStyle::SH_ItemView_ShowDecorationSelected)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// Both bits at once, so one SetItemState call can give an item the caret and select it.
constexpr unsigned kFocusAndSelection = CMultiTree::TVIS_FOCUSED | CMultiTree::TVIS_SELECTED;

} // namespace

// Opens a batch for the scope; the destructor closes it, so every early return of a method that
// holds one still ends the batch.
CMultiTree::SelectionBatch::SelectionBatch(CMultiTree& tree) : m_tree(tree)
{
    m_tree.BeginBatch();
}

CMultiTree::SelectionBatch::~SelectionBatch()
{
    m_tree.EndBatch();
}

CMultiTree::CMultiTree(QWidget* parent) : QTreeView(parent)
{
    // Qt's selection mode is set, but selectionCommand keeps Qt's selection model from ever
    // selecting anything.
    setHeaderHidden(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // The style is parented to the tree, so it is deleted with it.
    auto* style = new CMultiTreeStyle;
    style->setParent(this);
    setStyle(style);
    // Drags are not Qt's: mouseMoveEvent calls OnBeginDrag once a pressed label is moved beyond
    // the drag distance.
    setDragEnabled(false);
    // UpdateBandSelection counts rows above and below the viewport in steps of RowStep, which
    // holds only when every row has the same height.
    setUniformRowHeights(true);
    // Pixel scrolling keeps the band's fixed corner exact in content coordinates.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    // A child of the viewport, so its geometry is in viewport coordinates like the band rectangle
    // that BandStep computes.
    m_rubberBand = new QRubberBand(QRubberBand::Rectangle, viewport());
    m_rubberBand->hide();
    // The timer keeps the band scrolling while the pointer rests outside the viewport, where no
    // move events arrive.
    m_bandTimer = new QTimer(this);
    m_bandTimer->setInterval(kBandScrollInterval);
    connect(m_bandTimer, &QTimer::timeout, this, &CMultiTree::OnBandTimer);

    // Connected through the member function so the destructor can disconnect exactly this
    // connection.
    connect(this, &QTreeView::collapsed, this, &CMultiTree::OnItemCollapsed);
    // Shown rows that come or go end what the last range knows.
    connect(this, &QTreeView::expanded, this, [this] { ++m_selectionGeneration; });
}

CMultiTree::~CMultiTree()
{
    // The base classes let the model go after this part is gone: no handler of ours may run.
    if (model())
        disconnect(model(), nullptr, this, nullptr);
    disconnect(this, &QTreeView::collapsed, this, &CMultiTree::OnItemCollapsed);
}

// The handlers are moved from the old model to the new one, and everything keyed to the old model
// is dropped first, while its indexes can still be read.
void CMultiTree::setModel(QAbstractItemModel* newModel)
{
    if (model())
        disconnect(model(), nullptr, this, nullptr);
    OnModelAboutToBeReset();
    QTreeView::setModel(newModel);
    // Without a model the tree stays empty, with no handlers connected.
    if (!newModel)
        return;
    connect(newModel, &QAbstractItemModel::rowsAboutToBeRemoved, this, &CMultiTree::OnRowsAboutToBeRemoved);
    connect(newModel, &QAbstractItemModel::modelAboutToBeReset, this, &CMultiTree::OnModelAboutToBeReset);
    connect(newModel, &QAbstractItemModel::rowsAboutToBeInserted, this, &CMultiTree::OnRowsAboutToBeInserted);
    // New rows change what visible order means, so a remembered range no longer describes the
    // selection.
    connect(newModel, &QAbstractItemModel::rowsInserted, this, [this] { ++m_selectionGeneration; });
    // A new order of rows is no run any more.
    connect(newModel, &QAbstractItemModel::layoutAboutToBeChanged, this, [this] { MaterializeRun(); });
    connect(newModel, &QAbstractItemModel::layoutChanged, this, [this] { ++m_selectionGeneration; });
}

// Tracking is cancelled first so that its band lists and batch are closed before the keys they
// refer to are cleared.
void CMultiTree::OnModelAboutToBeReset()
{
    if (m_track != Track::None)
        CancelTracking();
    m_selected.clear();
    DropRun();
    m_bandInitial.clear();
    m_bandWalked.clear();
    m_anchor = QPersistentModelIndex();
    // The raised generation makes IsSelectionTheRange false, so the next SelectRange starts
    // afresh.
    ++m_selectionGeneration;
}

// The cheap row bounds come first, the parent comparison only for rows between the run's ends; the
// model check keeps an index of another model with matching rows out.
bool CMultiTree::InRun(const QModelIndex& item) const
{
    if (!RunActive() || item.row() < m_runFirst.row() || item.row() > m_runLast.row())
        return false;
    return item.model() == model() && item.parent() == m_runFirst.parent();
}

// The run's rows become keys, one per row: a run of rows 3 to 6 adds four keys. The selected items
// stay the same, so the generation is not raised; the method is const so that queries can call it.
void CMultiTree::MaterializeRun() const
{
    if (!RunActive())
        return;
    // Copied before DropRun, which resets the persistent indexes they are read from.
    const QModelIndex first = m_runFirst;
    const QModelIndex parent = first.parent();
    const int last = m_runLast.row();
    DropRun();
    m_selected.reserve(m_selected.size() + last - first.row() + 1);
    for (int r = first.row(); r <= last; ++r)
        m_selected.insert(KeyOf(model()->index(r, 0, parent)));
}

void CMultiTree::DropRun() const
{
    m_runFirst = QPersistentModelIndex();
    m_runLast = QPersistentModelIndex();
}

// True when the run took the change; false leaves the item to the keys. With a run of rows 3 to 6,
// selecting row 7 makes it 3 to 7 and row 2 makes it 2 to 6, while row 9 stays outside it.
bool CMultiTree::ChangeRun(const QModelIndex& item, bool select)
{
    if (!RunActive() || item.parent() != m_runFirst.parent())
        return false;
    const int r = item.row();
    const int a = m_runFirst.row();
    const int b = m_runLast.row();
    if (select) {
        if (r == b + 1)
            m_runLast = item;
        else if (r == a - 1)
            m_runFirst = item;
        else
            return false;
        return true;
    }
    // Deselecting a row outside the run concerns a key, not the run.
    if (r < a || r > b)
        return false;
    // A run of one row goes entirely; an end row shrinks it by one row.
    if (a == b) {
        DropRun();
    } else if (r == a) {
        m_runFirst = model()->index(a + 1, 0, item.parent());
    } else if (r == b) {
        m_runLast = model()->index(b - 1, 0, item.parent());
    } else {
        MaterializeRun();
        return false;
    }
    return true;
}

void CMultiTree::OnRowsAboutToBeInserted(const QModelIndex& parent, int first, int)
{
    // Rows that come inside the run are not selected: the run becomes keys.
    if (RunActive() && first > m_runFirst.row() && first <= m_runLast.row() && parent == m_runFirst.parent())
        MaterializeRun();
}

// Keys whose items are no longer found are dropped; the run is empty afterwards and no hook is
// called.
void CMultiTree::RestoreSelectedKeys(const QSet<const void*>& keys)
{
    // The keys of items that are still there.
    m_selected.clear();
    DropRun();
    for (const QModelIndex& item : ItemsOfKeys(keys, false))
        m_selected.insert(KeyOf(item));
    ++m_selectionGeneration;
    viewport()->update();
}

void CMultiTree::ForgetKey(const void* key)
{
    // A row at an end of the run, or a run of one row, shrinks the run; a middle row makes
    // ChangeRun turn the run into keys and return false, so the key removal below takes it.
    if (RunActive()) {
        const QModelIndex item = ItemOfKey(key);
        if (InRun(item) && ChangeRun(item, false)) {
            ++m_selectionGeneration;
            return;
        }
    }
    // The generation rises only when the selection lost something; the band lists are pruned too,
    // so a band cannot select an item that is gone.
    if (!m_selected.isEmpty() && m_selected.remove(key))
        ++m_selectionGeneration;
    if (!m_bandInitial.isEmpty())
        m_bandInitial.remove(key);
    if (!m_bandWalked.isEmpty())
        m_bandWalked.remove(key);
}

// Anchor and range fields stay, but the raised generation keeps the range from counting as the
// selection.
void CMultiTree::ForgetAllKeys()
{
    m_selected.clear();
    DropRun();
    m_bandInitial.clear();
    m_bandWalked.clear();
    ++m_selectionGeneration;
}

// A walk from the top that stops at the first match, so its cost grows with the item's position.
QModelIndex CMultiTree::ItemOfKey(const void* key) const
{
    QModelIndex found;
    ForEachVisible(QModelIndex(), [&](const QModelIndex& item) {
        if (KeyOf(item) == key)
            found = item;
        return !found.isValid();
    });
    return found;
}

// Finds the items of keys; keys without an item are left out, so the result may be shorter than
// keys. With ordered, the result is in visible order.
std::vector<QModelIndex> CMultiTree::ItemsOfKeys(const QSet<const void*>& keys, bool ordered) const
{
    std::vector<QModelIndex> items;
    if (keys.isEmpty())
        return items;
    // The walk stops once every key is found; a key without an item makes it go through the whole
    // tree.
    if (!FindsItemsByKey()) {
        // One walk finds them all, in visible order.
        ForEachVisible(QModelIndex(), [&](const QModelIndex& item) {
            if (keys.contains(KeyOf(item)))
                items.push_back(item);
            return items.size() < static_cast<std::size_t>(keys.size());
        });
        return items;
    }
    // The bounded walk is tried only when ordered matters and for more than 64 keys.
    if (ordered && keys.size() > 64) {
        // Many items: when they stand among the first rows, a walk from the top finds them in
        // order; it gives up after four rows per item.
        const std::size_t wanted = static_cast<std::size_t>(keys.size());
        std::size_t visited = 0;
        ForEachVisible(QModelIndex(), [&](const QModelIndex& item) {
            if (keys.contains(KeyOf(item)))
                items.push_back(item);
            // With 100 keys the walk gives up after 400 rows and falls back to looking up each
            // key.
            return items.size() < wanted && ++visited < 4 * wanted;
        });
        if (items.size() == wanted)
            return items;
        items.clear();
    }
    items.reserve(static_cast<std::size_t>(keys.size()));
    for (const void* key : keys) {
        const QModelIndex item = ItemOfKey(key);
        if (item.isValid())
            items.push_back(item);
    }
    // Unordered results, and results of fewer than two items, come back in the order of the set.
    if (!ordered || items.size() < 2)
        return items;
    const QModelIndex parent = items.front().parent();
    if (std::all_of(items.begin(), items.end(), [&](const QModelIndex& item) { return item.parent() == parent; })) {
        std::sort(items.begin(), items.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
        return items;
    }
    // Items of several levels: by their rows from the top level down.
    std::vector<std::pair<std::vector<int>, QModelIndex>> paths;
    paths.reserve(items.size());
    for (const QModelIndex& item : items) {
        std::vector<int> rows;
        for (QModelIndex it = item; it.isValid(); it = it.parent())
            rows.push_back(it.row());
        std::reverse(rows.begin(), rows.end());
        paths.emplace_back(std::move(rows), item);
    }
    std::sort(paths.begin(), paths.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < paths.size(); ++i)
        items[i] = paths[i].second;
    return items;
}

// ---------------------------------------------------------------------------------------------
// Queries

bool CMultiTree::IsSelected(const QModelIndex& item) const
{
    // The key lookup is skipped on an empty set, the common case when only a run is selected.
    return item.isValid() && ((!m_selected.isEmpty() && m_selected.contains(KeyOf(item))) || InRun(item));
}

// Selection from the tree's own keys and run, focus from Qt's current index, open state from the
// view; mask keeps only the bits asked for.
unsigned CMultiTree::GetItemState(const QModelIndex& item, unsigned mask) const
{
    if (!item.isValid())
        return 0;
    unsigned state = 0;
    if (IsSelected(item))
        state |= TVIS_SELECTED;
    if (item == currentIndex())
        state |= TVIS_FOCUSED;
    if (isExpanded(item))
        state |= TVIS_EXPANDED;
    return state & mask;
}

// A strict order in the tree's visible order. Siblings compare by row; otherwise the ancestor
// chains from the top are compared at their first difference, where the two entries are siblings.
bool CMultiTree::VisibleLess(const QModelIndex& a, const QModelIndex& b)
{
    if (a == b)
        return false;
    const QModelIndex pa = a.parent();
    const QModelIndex pb = b.parent();
    if (pa == pb)
        return a.row() < b.row();
    auto chain = [](QModelIndex item) {
        std::vector<QModelIndex> items;
        for (; item.isValid(); item = item.parent())
            items.push_back(item);
        std::reverse(items.begin(), items.end());
        return items;
    };
    const std::vector<QModelIndex> ca = chain(a);
    const std::vector<QModelIndex> cb = chain(b);
    for (std::size_t i = 0; i < ca.size() && i < cb.size(); ++i) {
        if (ca[i] != cb[i])
            return ca[i].row() < cb[i].row(); // siblings
    }
    // With chains [1] and [1, 0] one is the start of the other: the shorter is the ancestor and
    // stands first.
    return ca.size() < cb.size(); // an ancestor stands first
}

QModelIndex CMultiTree::GetFirstVisibleItem() const
{
    // Row 0 of the top level, or an invalid index when the model is empty or missing.
    return model() ? model()->index(0, 0) : QModelIndex();
}

// The item after item in visible order: its first child when it is open, else the next sibling of
// item or of its nearest ancestor that has one. Example: the last child of the last child of
// top-level row 2 leads to top-level row 3. After the last item, an invalid index.
QModelIndex CMultiTree::GetNextVisibleItem(const QModelIndex& item) const
{
    QAbstractItemModel* m = model();
    if (!item.isValid() || !m)
        return {};
    if (m->hasChildren(item) && isExpanded(item) && m->rowCount(item) > 0)
        return m->index(0, 0, item);
    for (QModelIndex it = item; it.isValid(); it = it.parent()) {
        const QModelIndex container = it.parent();
        if (it.row() + 1 < m->rowCount(container))
            return m->index(it.row() + 1, 0, container);
    }
    return {};
}

QModelIndex CMultiTree::GetPrevVisibleItem(const QModelIndex& item) const
{
    QAbstractItemModel* m = model();
    if (!item.isValid() || !m)
        return {};
    // The first child's predecessor is its parent; row 0 of the top level has none and gets an
    // invalid index.
    if (item.row() == 0)
        return item.parent();
    // The last visible item below the previous sibling.
    return LastVisibleFrom(m->index(item.row() - 1, 0, item.parent()));
}

// Goes down through the last child of every open item, to the deepest item shown last below item.
QModelIndex CMultiTree::LastVisibleFrom(QModelIndex item) const
{
    for (int n = 0; item.isValid() && isExpanded(item) && (n = model()->rowCount(item)) > 0;)
        item = model()->index(n - 1, 0, item);
    return item;
}

// The first selected item in visible order, or an invalid index when nothing is selected.
QModelIndex CMultiTree::GetFirstSelectedItem() const
{
    if (NothingSelected())
        return {};
    // A selection that is still the last range starts at the range's first item, found without any
    // walk.
    if (IsSelectionTheRange())
        return m_rangeFirst;
    MaterializeRun();
    if (FindsItemsByKey()) {
        // The rows from the top, as many as there are selected items; then the selected items.
        QModelIndex found;
        std::size_t visited = 0;
        ForEachVisible(QModelIndex(), [&](const QModelIndex& item) {
            if (IsSelected(item))
                found = item;
            return !found.isValid() && ++visited < static_cast<std::size_t>(m_selected.size());
        });
        if (found.isValid())
            return found;
        const std::vector<QModelIndex> items = ItemsOfKeys(m_selected, false);
        const auto first = std::min_element(items.begin(), items.end(), &CMultiTree::VisibleLess);
        return first == items.end() ? QModelIndex() : *first;
    }
    QModelIndex found;
    ForEachVisible(QModelIndex(), [&](const QModelIndex& item) {
        if (IsSelected(item))
            found = item;
        return !found.isValid();
    });
    return found;
}

// Walks on from item to the next selected one; its cost is the number of rows up to that item, the
// rest of the tree when none follows.
QModelIndex CMultiTree::GetNextSelectedItem(const QModelIndex& item) const
{
    if (NothingSelected())
        return {};
    for (QModelIndex it = GetNextVisibleItem(item); it.isValid(); it = GetNextVisibleItem(it)) {
        if (IsSelected(it))
            return it;
    }
    return {};
}

int CMultiTree::GetSelectedCount() const
{
    // The keys plus the rows of the run: two keys and a run of rows 4 to 9 give 2 + 6 = 8.
    return static_cast<int>(m_selected.size()) + (RunActive() ? m_runLast.row() - m_runFirst.row() + 1 : 0);
}

void CMultiTree::GetSelectedList(QModelIndexList& list) const
{
    list.clear();
    list.reserve(GetSelectedCount());
    ForEachSelected([&](const QModelIndex& item) {
        list.append(item);
        return true;
    });
}

// True while no change followed the last SelectRange that recorded itself; a range whose items
// were vetoed records an older generation and never counts.
bool CMultiTree::IsSelectionTheRange() const
{
    return m_rangeGeneration == m_selectionGeneration && m_rangeFirst.isValid() && m_rangeLast.isValid();
}

// ---------------------------------------------------------------------------------------------
// Changes

void CMultiTree::BeginBatch()
{
    // Batches nest; only the outermost end settles.
    ++m_batchDepth;
}

void CMultiTree::EndBatch()
{
    // Inner ends and batches without changes do nothing.
    if (--m_batchDepth > 0 || !m_batchChanged)
        return;
    // Cleared before the hook, so changes the hook itself makes open a batch of their own and
    // settle again.
    m_batchChanged = false;
    viewport()->update();
    // The flag is set while the hook runs and returns to its earlier value after it, nested calls
    // included.
    QScopedValueRollback<bool> emulated(m_emulatedNotify, true);
    OnSelectionSettled();
}

bool CMultiTree::NotifySelChanging(const QModelIndex& itemNew, const QModelIndex& itemOld)
{
    QScopedValueRollback<bool> emulated(m_emulatedNotify, true);
    return OnSelChanging(itemNew, itemOld);
}

void CMultiTree::NotifySelChanged(const QModelIndex& itemNew, const QModelIndex& itemOld)
{
    QScopedValueRollback<bool> emulated(m_emulatedNotify, true);
    OnSelChanged(itemNew, itemOld);
}

// Moves Qt's current index without selecting anything and without any hook.
void CMultiTree::SetCaret(const QModelIndex& item)
{
    if (selectionModel())
        selectionModel()->setCurrentIndex(item, QItemSelectionModel::NoUpdate);
}

// Where each item is reported, the change goes through SetItemState and its hooks and may be
// vetoed; otherwise it is applied directly and only when the state differs.
void CMultiTree::ChangeSelection(const QModelIndex& item, bool select)
{
    if (ReportsEachItem())
        SetItemState(item, select ? TVIS_SELECTED : 0, TVIS_SELECTED);
    else if (IsSelected(item) != select)
        ApplySelection(item, select);
}

// No hook and no check of the current state: callers decide that the change is needed.
void CMultiTree::ApplySelection(const QModelIndex& item, bool select)
{
    // The run takes an item at one of its ends.
    if (!ChangeRun(item, select)) {
        if (select)
            m_selected.insert(KeyOf(item));
        else
            m_selected.remove(KeyOf(item));
    }
    ++m_selectionGeneration;
    m_batchChanged = true; // the batch's end repaints once
}

// False for an invalid item, an item of another model, or a vetoed change; true otherwise, also
// when nothing changed.
bool CMultiTree::SetItemState(const QModelIndex& itemIn, unsigned state, unsigned mask)
{
    if (!itemIn.isValid() || itemIn.model() != model())
        return false;
    // A copy: the hooks may change the model, and the caller's index with it.
    const QModelIndex item = itemIn;
    SelectionBatch batch(*this);
    // With single selection, setting either bit moves caret and selection together; clearing
    // either on the caret clears both; clearing on another item changes nothing.
    if (!m_multiSelect) {
        // The selection follows the caret.
        if (!(mask & kFocusAndSelection))
            return true;
        if (state & mask & kFocusAndSelection)
            return MoveSingleCaret(item, currentIndex());
        return item == currentIndex() ? MoveSingleCaret(QModelIndex(), item) : true;
    }
    // With multiple selection, caret and selection are independent bits.
    if (mask & TVIS_FOCUSED) {
        if (state & TVIS_FOCUSED)
            SetCaret(item);
        else if (item == currentIndex())
            SetCaret(QModelIndex());
    }
    if (mask & TVIS_SELECTED) {
        const bool select = (state & TVIS_SELECTED) != 0;
        if (select != IsSelected(item)) {
            // The hooks get the item as the new item when it is selected and as the old one when
            // it is deselected.
            const QModelIndex itemNew = select ? item : QModelIndex();
            const QModelIndex itemOld = select ? QModelIndex() : item;
            if (NotifySelChanging(itemNew, itemOld))
                return false;
            ApplySelection(item, select);
            NotifySelChanged(itemNew, itemOld);
        }
    }
    return true;
}

// Moves the caret and makes item the only selected item, after OnSelChanging allowed it; on a veto
// nothing changes and the result is false.
bool CMultiTree::MoveSingleCaret(const QModelIndex& itemIn, const QModelIndex& oldIn)
{
    const QModelIndex item = itemIn;
    const QModelIndex old = oldIn;
    // Nothing to do when the caret stays on an item that is already selected, or when both are
    // invalid.
    if (item == old && (!item.isValid() || IsSelected(item)))
        return true;
    if (NotifySelChanging(item, old))
        return false;
    SetCaret(item);
    // Every key and the run go, also items hidden in collapsed branches.
    m_selected.clear();
    DropRun();
    if (item.isValid())
        m_selected.insert(KeyOf(item));
    ++m_selectionGeneration;
    m_batchChanged = true;
    NotifySelChanged(item, old);
    return true;
}

// An invalid item takes the focus from the caret's item; without a caret the result is false.
bool CMultiTree::FocusItem(const QModelIndex& item)
{
    if (item.isValid())
        return SetItemState(item, TVIS_FOCUSED, TVIS_FOCUSED);
    const QModelIndex caret = currentIndex();
    return caret.isValid() && SetItemState(caret, 0, TVIS_FOCUSED);
}

// With multiple selection the old caret loses its selection and item gains caret and selection;
// other selected items stay. An invalid item only removes the caret.
bool CMultiTree::SelectItem(const QModelIndex& itemIn)
{
    const QModelIndex item = itemIn;
    if (item.isValid() && item.model() != model())
        return false;
    SelectionBatch batch(*this);
    const QModelIndex old = currentIndex();
    if (!m_multiSelect)
        return MoveSingleCaret(item, old);
    if (old.isValid() && old != item && IsSelected(old))
        SetItemState(old, 0, TVIS_SELECTED);
    if (!item.isValid()) {
        SetCaret(QModelIndex());
        return true;
    }
    return SetItemState(item, kFocusAndSelection, kFocusAndSelection);
}

void CMultiTree::SelectAll(bool select)
{
    SelectAllIgnore(select, QModelIndex());
}

// Deselects everything but keep without calling any hook. Example: keep selected with five others
// gives a count of six, so the set is cleared and keep's key put back. An invalid keep is never
// selected and returns early only when nothing is selected.
void CMultiTree::DeselectAllQuietly(const QModelIndex& keep)
{
    const bool kept = IsSelected(keep);
    if (GetSelectedCount() == (kept ? 1 : 0))
        return; // nothing else is selected
    m_selected.clear();
    DropRun();
    if (kept)
        m_selected.insert(KeyOf(keep));
    ++m_selectionGeneration;
    m_batchChanged = true;
}

// Selects or deselects every item but ignore, which keeps its state.
void CMultiTree::SelectAllIgnore(bool select, const QModelIndex& ignoreIn)
{
    if (!select && NothingSelected())
        return;
    const QModelIndex ignore = ignoreIn;
    SelectionBatch batch(*this);
    if (!select && !ReportsEachItem()) {
        DeselectAllQuietly(ignore);
        return;
    }
    // Selecting everything from an empty selection is one range from the first item to the deepest
    // last shown one, held as a run where possible.
    if (select && !ReportsEachItem() && !ignore.isValid() && NothingSelected() && model()) {
        // Every visible item: the range from the first to the last, held as its ends.
        SelectRange(GetFirstVisibleItem(), LastVisibleFrom(model()->index(model()->rowCount() - 1, 0)));
        return;
    }
    // The items are listed first and changed after, so no walk is in progress while a hook may
    // change the model.
    std::vector<QModelIndex> items;
    if (!select) {
        // Deselecting costs the selected items only (in visible order when the model walks).
        MaterializeRun();
        items = ItemsOfKeys(m_selected, false);
    } else {
        ForEachVisible(QModelIndex(), [&](const QModelIndex& item) {
            if (!IsSelected(item))
                items.push_back(item);
            return true;
        });
    }
    for (const QModelIndex& item : items) {
        if (item != ignore)
            ChangeSelection(item, select);
    }
}

// Selects or deselects the items from first to last in visible order; the result is false when a
// hook vetoed any item.
bool CMultiTree::SetSelectionFromTo(const QModelIndex& first, const QModelIndex& last, bool select)
{
    bool all = true;
    if (!ReportsEachItem()) {
        QAbstractItemModel* m = model();
        const QModelIndex parent = first.parent();
        // The run takes the siblings only when nothing else is selected, so run and keys stay
        // apart. Example: rows 2 to 5 with row 3 open on three children give a run of four rows
        // and three keys, seven items in all.
        if (select && NothingSelected() && last.parent() == parent && last.row() >= first.row()) {
            // Siblings: the run holds them; the shown items below open ones among them are keys
            // (those below the last one stand after the range).
            m_runFirst = first;
            m_runLast = last;
            const bool open = MayHaveOpenChildren(parent);
            for (int r = first.row(); open && r < last.row(); ++r) {
                const QModelIndex item = m->index(r, 0, parent);
                if (m->hasChildren(item) && isExpanded(item)) {
                    ForEachVisible(item, [&](const QModelIndex& below) {
                        m_selected.insert(KeyOf(below));
                        return true;
                    });
                }
            }
            ++m_selectionGeneration;
            m_batchChanged = true;
            return all;
        }
        // Only when no open items among the siblings put keys between the run's rows.
        if (!select && RunActive() && last.parent() == parent && parent == m_runFirst.parent()
            && !MayHaveOpenChildren(parent)) {
            // The run loses one end: its first rows or its last ones.
            if (last == m_runLast && first.row() > m_runFirst.row()) {
                m_runLast = m->index(first.row() - 1, 0, parent);
                ++m_selectionGeneration;
                m_batchChanged = true;
                return all;
            }
            if (first == m_runFirst && last.row() < m_runLast.row()) {
                m_runFirst = m->index(last.row() + 1, 0, parent);
                ++m_selectionGeneration;
                m_batchChanged = true;
                return all;
            }
        }
        // The general case walks from first and stops after last.
        ForEachVisibleFrom(first, [&](const QModelIndex& item) {
            if (IsSelected(item) != select)
                ApplySelection(item, select);
            return item != last;
        });
        return all;
    }
    ForEachVisibleFrom(first, [&](const QModelIndex& item) {
        if (IsSelected(item) != select && !SetItemState(item, select ? TVIS_SELECTED : 0, TVIS_SELECTED))
            all = false;
        return item != last;
    });
    return all;
}

// Selects the range between a and b; with only, everything else is deselected. An invalid end
// takes the other end's place; with both invalid, or an item of another model, nothing happens.
void CMultiTree::SelectRange(const QModelIndex& aIn, const QModelIndex& bIn, bool only)
{
    QModelIndex a = aIn;
    QModelIndex b = bIn;
    if (!a.isValid())
        a = b;
    if (!b.isValid())
        b = a;
    if (!a.isValid() || a.model() != model() || b.model() != model())
        return;
    SelectionBatch batch(*this);
    const QModelIndex first = VisibleLess(b, a) ? b : a;
    const QModelIndex last = first == a ? b : a;
    bool whole = true;
    const QModelIndex previousTo = m_rangeTo;
    // The quick path needs the selection to be still the range from the same anchor, with the new
    // end on the same side of it as the old one.
    if (only && m_rangeGeneration == m_selectionGeneration && m_rangeFrom.isValid() && previousTo.isValid()
        && QModelIndex(m_rangeFrom) == a && VisibleLess(previousTo, a) == VisibleLess(b, a)) {
        // The selection is still the last range from the same anchor, and the new end lies on
        // the same side: only the items between the two ends change.
        const bool after = !VisibleLess(b, a);
        // grows when the new end lies farther from the anchor. Anchor row 2, old end 5: new end 8
        // selects rows 6 to 8, new end 4 deselects row 5. Anchor row 10, old end 7, new end 4:
        // rows 4 to 6 are selected.
        const bool grows = after == VisibleLess(previousTo, b);
        if (previousTo != b && grows) {
            whole = after ? SetSelectionFromTo(GetNextVisibleItem(previousTo), b, true)
                          : SetSelectionFromTo(b, GetPrevVisibleItem(previousTo), true);
        } else if (previousTo != b) {
            whole = after ? SetSelectionFromTo(GetNextVisibleItem(b), previousTo, false)
                          : SetSelectionFromTo(previousTo, GetPrevVisibleItem(b), false);
        }
    } else if (only && !ReportsEachItem()) {
        // Cleared without hooks, so SetSelectionFromTo finds nothing selected and can hold
        // siblings as a run.
        DeselectAllQuietly(QModelIndex());
        whole = SetSelectionFromTo(first, last, true);
    } else {
        // Without only, outside stays empty and the range is added to the selection.
        std::vector<QModelIndex> outside;
        MaterializeRun();
        if (only)
            outside = ItemsOfKeys(m_selected, true);
        // The selected items before the range, the range, the selected items after it.
        auto inside = std::partition_point(outside.begin(), outside.end(),
                                           [&](const QModelIndex& item) { return VisibleLess(item, first); });
        for (auto it = outside.begin(); it != inside; ++it)
            SetItemState(*it, 0, TVIS_SELECTED);
        whole = SetSelectionFromTo(first, last, true);
        for (auto it = inside; it != outside.end(); ++it) {
            // Items between first and last belong to the range and are kept.
            if (it->isValid() && VisibleLess(last, *it))
                SetItemState(*it, 0, TVIS_SELECTED);
        }
    }
    m_rangeFrom = a;
    m_rangeTo = b;
    m_rangeFirst = first;
    m_rangeLast = last;
    // A vetoed item leaves the selection other than the range: the next range starts afresh.
    m_rangeGeneration = only && whole ? m_selectionGeneration : m_selectionGeneration - 1;
}

// Selects or deselects the children of parent, and with recurse those below open children too; the
// result tells whether the caret was among the items visited.
bool CMultiTree::SelectChildren(const QModelIndex& parentIn, bool select, bool recurse)
{
    QAbstractItemModel* m = model();
    if (!m)
        return false;
    const QModelIndex parent = parentIn;
    SelectionBatch batch(*this);
    bool hadFocus = false;
    // The row count is read on each pass, since hooks may change the model.
    for (int i = 0; i < m->rowCount(parent); ++i) {
        const QModelIndex child = m->index(i, 0, parent);
        if (child == currentIndex())
            hadFocus = true;
        if (IsSelected(child) != select)
            ChangeSelection(child, select);
        if (recurse && m->hasChildren(child) && isExpanded(child) && SelectChildren(child, select, recurse))
            hadFocus = true;
    }
    return hadFocus;
}

// Switches between single and multiple selection and returns the previous mode.
bool CMultiTree::SetMultiSelect(bool multi)
{
    const bool previous = m_multiSelect;
    if (multi == previous)
        return previous;
    if (!multi) {
        SelectionBatch batch(*this);
        const QModelIndex caret = currentIndex();
        // The caret keeps its selection only when it had it; all other items are deselected
        // through the hooks where items are reported.
        const bool keep = caret.isValid() && IsSelected(caret);
        SelectAllIgnore(false, keep ? caret : QModelIndex());
        m_multiSelect = false;
        // Selections hidden in collapsed branches go too: one item at most from now on.
        m_selected.clear();
        DropRun();
        if (keep)
            m_selected.insert(KeyOf(caret));
        setSelectionMode(QAbstractItemView::SingleSelection);
    } else {
        m_multiSelect = true;
        setSelectionMode(QAbstractItemView::ExtendedSelection);
    }
    viewport()->update();
    return previous;
}

// With labelsOnly the band selects the items whose labels it touches, otherwise those whose rows
// it crosses in the content's whole width; the previous setting is returned.
bool CMultiTree::SetBandingHit(bool labelsOnly)
{
    const bool previous = m_bandingHit;
    m_bandingHit = labelsOnly;
    return previous;
}

// Opens item and every item below it that has children, using a list of pending items instead of
// recursion; leaves are never marked open.
void CMultiTree::ExpandBranch(const QModelIndex& item)
{
    QAbstractItemModel* m = model();
    if (!item.isValid() || !m)
        return;
    // The rows are laid out once, after the last group opened.
    scheduleDelayedItemsLayout();
    std::vector<QModelIndex> groups{item};
    while (!groups.empty()) {
        const QModelIndex group = groups.back();
        groups.pop_back();
        if (!m->hasChildren(group))
            continue;
        expand(group);
        for (int i = 0, n = m->rowCount(group); i < n; ++i) {
            const QModelIndex child = m->index(i, 0, group);
            if (m->hasChildren(child))
                groups.push_back(child);
        }
    }
}

// Only the caret's item closes; the collapsed signal then takes the selection from the items it
// hides.
void CMultiTree::CollapseTree()
{
    const QModelIndex caret = currentIndex();
    if (caret.isValid())
        setExpanded(caret, false);
}

QPixmap CMultiTree::CreateDragImage(const QModelIndex& item) const
{
    // The item's icon at the view's icon size, 24 by 24 without one; otherwise its text in the
    // disabled text colour on a transparent picture of at least 1 by 1 pixel.
    if (!item.isValid())
        return {};
    const QIcon icon = item.data(Qt::DecorationRole).value<QIcon>();
    if (!icon.isNull()) {
        const QSize size = iconSize().isValid() ? iconSize() : QSize(24, 24);
        return icon.pixmap(size);
    }
    const QFontMetrics metrics(font());
    const QString text = item.data(Qt::DisplayRole).toString();
    QPixmap picture(QSize(std::max(1, metrics.horizontalAdvance(text)), std::max(1, metrics.height())));
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::Disabled, QPalette::Text));
    painter.drawText(picture.rect(), Qt::AlignLeft | Qt::AlignVCenter, text);
    return picture;
}

// The label's area within the row: from the row's left edge, an icon with a gap of 4 pixels when
// the item has one, the text in the item's own font and a focus margin on each side, never wider
// than the row. Example: icon 16, text 50, margin 3: 16 + 4 + 50 + 6 = 76 pixels.
QRect CMultiTree::GetItemLabelRect(const QModelIndex& item) const
{
    if (!item.isValid())
        return {};
    const QRect row = visualRect(item);
    // Items that are not laid out have no label area.
    if (row.isEmpty())
        return {};
    int width = 0;
    if (!item.data(Qt::DecorationRole).value<QIcon>().isNull()) {
        const int metric = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
        width += (iconSize().isValid() ? iconSize().width() : metric) + 4;
    }
    const QVariant itemFont = item.data(Qt::FontRole);
    const QFontMetrics metrics(itemFont.isValid() ? itemFont.value<QFont>() : font());
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    width += metrics.horizontalAdvance(item.data(Qt::DisplayRole).toString()) + 2 * margin;
    return QRect(row.left(), row.top(), std::min(width, row.width()), row.height());
}

// ---------------------------------------------------------------------------------------------
// Hooks: the plain tree does nothing.

bool CMultiTree::OnSelChanging(const QModelIndex&, const QModelIndex&)
{
    // Returning true vetoes a change; the plain tree allows every change.
    return false;
}

void CMultiTree::OnSelChanged(const QModelIndex&, const QModelIndex&) {}

void CMultiTree::OnSelectionSettled() {}

void CMultiTree::OnClick(const QModelIndex&) {}

void CMultiTree::OnRightClick(const QModelIndex&) {}

void CMultiTree::OnBeginDrag(const QModelIndex&, const QPoint&, bool) {}

// ---------------------------------------------------------------------------------------------
// Mouse

CMultiTree::Hit CMultiTree::HitTest(const QPoint& point, QModelIndex* item) const
{
    *item = indexAt(point);
    // Outside any row there is nothing to hit.
    if (!item->isValid())
        return Hit::Nowhere;
    const QRect row = visualRect(*item);
    // Only items with children have a button, and top-level items only when the root is decorated;
    // it fills the indentation just left of the row. With an indentation of 20 and a row starting
    // at x 40, x from 20 to 39 hits the button.
    const bool hasButton = (item->parent().isValid() || rootIsDecorated()) && model()->hasChildren(*item);
    if (hasButton && point.x() < row.left() && point.x() >= row.left() - indentation())
        return Hit::Button;
    // The row beside the label counts as empty space, where a press starts a band.
    return GetItemLabelRect(*item).contains(point) ? Hit::Label : Hit::Nowhere;
}

// The selection a press makes before the release; ClickItem completes it on release.
void CMultiTree::PressOnItem(const QModelIndex& item, bool left, Qt::KeyboardModifiers keys)
{
    const bool shift = keys & Qt::ShiftModifier;
    const bool ctrl = keys & Qt::ControlModifier;
    // Shift makes a range from the anchor, the caret or the item itself when none is set; with
    // Ctrl the range is added to the selection.
    if (left && shift) {
        if (!AnchorItem().isValid())
            SetAnchor(currentIndex().isValid() ? currentIndex() : item);
        SelectRange(AnchorItem(), item, !ctrl);
        FocusItem(item);
    } else if (left) {
        // A press on a selected item keeps the whole selection, so that it can be dragged; the
        // release reduces it.
        if (!ctrl && !IsSelected(item)) {
            SelectAllIgnore(false, item);
            SetItemState(item, kFocusAndSelection, kFocusAndSelection);
        }
        SetAnchor(QModelIndex());
    } else if (shift || ctrl) {
        if (!shift)
            SetAnchor(item);
    } else if (!IsSelected(item)) {
        SelectAllIgnore(false, item);
        SetItemState(item, kFocusAndSelection, kFocusAndSelection);
    }
}

// The selection of a release on the pressed item, then the OnClick or OnRightClick hook.
void CMultiTree::ClickItem(const QModelIndex& item, bool left, Qt::KeyboardModifiers keys)
{
    if (!m_multiSelect) {
        if (left)
            MoveSingleCaret(item, currentIndex());
    } else if (left && !(keys & Qt::ShiftModifier)) {
        if (keys & Qt::ControlModifier) {
            SetItemState(item, TVIS_FOCUSED | (IsSelected(item) ? 0 : TVIS_SELECTED), kFocusAndSelection);
        } else {
            SelectAllIgnore(false, item);
            SetItemState(item, kFocusAndSelection, kFocusAndSelection);
        }
    }
    if (!hasFocus())
        setFocus(Qt::MouseFocusReason);
    QScopedValueRollback<bool> emulated(m_emulatedNotify, true);
    if (left)
        OnClick(item);
    else
        OnRightClick(item);
}

void CMultiTree::mousePressEvent(QMouseEvent* event)
{
    // Always accepted, so Qt's own press handling never runs.
    event->accept();
    const bool left = event->button() == Qt::LeftButton;
    // Other buttons, presses during a gesture and presses without a model do nothing.
    if ((!left && event->button() != Qt::RightButton) || m_track != Track::None || !model())
        return;
    // The press's modifiers can be read through m_triggerModifiers while its handlers run.
    QScopedValueRollback<Qt::KeyboardModifiers> keys(m_triggerModifiers, event->modifiers());
    const QPoint point = event->position().toPoint();
    QModelIndex item;
    const Hit hit = HitTest(point, &item);
    if (hit == Hit::Button) {
        setExpanded(item, !isExpanded(item));
        return;
    }
    // With single selection only a label press starts anything.
    if (!m_multiSelect && hit != Hit::Label)
        return;
    SelectionBatch batch(*this);
    if (hit == Hit::Label) {
        // Persistent, so that removal of the item by a hook shows as an invalid index.
        const QPersistentModelIndex pressed(item);
        if (m_multiSelect)
            PressOnItem(item, left, event->modifiers());
        // The pre-selection's handlers may have removed the item.
        if (!pressed.isValid())
            return;
        // The press is remembered: a move beyond the drag distance makes it a drag, a release a
        // click.
        m_track = Track::Press;
        m_trackLeft = left;
        m_trackKeys = event->modifiers();
        m_pressPoint = point;
        m_pressItem = pressed;
    } else {
        BeginBand(left, event->modifiers(), point);
    }
}

void CMultiTree::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (m_track == Track::None) {
        // Without a gesture, moves without buttons go to Qt, moves with a button held are
        // swallowed.
        if (event->buttons() == Qt::NoButton)
            QTreeView::mouseMoveEvent(event);
        return;
    }
    if (!(event->buttons() & (Qt::LeftButton | Qt::RightButton))) {
        // The release went elsewhere: the gesture ends without effect.
        CancelTracking();
        return;
    }
    QScopedValueRollback<Qt::KeyboardModifiers> keys(m_triggerModifiers, m_trackKeys);
    if (m_track == Track::Band) {
        // Kept for the timer, which repeats the last position while the pointer stays outside.
        m_bandLast = point;
        BandStep(point);
        return;
    }
    if (WithinDragDistance(point, m_pressPoint))
        return;
    // The gesture ends here, so the release that follows finds no press and clicks nothing.
    const QModelIndex item = m_pressItem;
    m_track = Track::None;
    m_pressItem = QPersistentModelIndex();
    if (!item.isValid())
        return;
    SelectionBatch batch(*this);
    // With multiple selection the dragged item is selected and focused before the drag starts.
    if (m_multiSelect)
        SetItemState(item, kFocusAndSelection, kFocusAndSelection);
    QScopedValueRollback<bool> emulated(m_emulatedNotify, true);
    OnBeginDrag(item, m_pressPoint, m_trackLeft);
}

void CMultiTree::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton)
        return;
    // The release acts with the modifiers of the press, not those held now.
    QScopedValueRollback<Qt::KeyboardModifiers> keys(m_triggerModifiers, m_trackKeys);
    if (m_track == Track::Press) {
        const QModelIndex item = m_pressItem;
        m_track = Track::None;
        m_pressItem = QPersistentModelIndex();
        if (!item.isValid())
            return;
        SelectionBatch batch(*this);
        ClickItem(item, m_trackLeft, m_trackKeys);
    } else if (m_track == Track::Band) {
        EndBand();
    }
}

// A double click is handled here instead of by Qt.
void CMultiTree::mouseDoubleClickEvent(QMouseEvent* event)
{
    QModelIndex item;
    if (!m_multiSelect && event->button() == Qt::LeftButton && model()
        && HitTest(event->position().toPoint(), &item) == Hit::Label && model()->hasChildren(item)
        && expandsOnDoubleClick()) {
        // A plain tree opens and closes a branch on a double click.
        event->accept();
        setExpanded(item, !isExpanded(item));
        return;
    }
    // Otherwise the second click of a double click is a press like the first.
    mousePressEvent(event);
}

// ---------------------------------------------------------------------------------------------
// Rubber band

QPoint CMultiTree::ScrollOffset() const
{
    // In pixels, since both scroll modes are per pixel. The band's corner is stored as viewport
    // point plus offset: a press at y 100 with the view scrolled by 300 is 400, and after
    // scrolling to 350 the corner shows at y 50.
    return QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

int CMultiTree::RowStep() const
{
    // The first row's height stands for every row, with 16 when there is no row or it has no
    // height.
    const QModelIndex first = GetFirstVisibleItem();
    const int height = first.isValid() ? visualRect(first).height() : 0;
    return height > 0 ? height : 16;
}

// Starts a band at point in the viewport; the selection at its start is its initial list only with
// Shift or Ctrl.
void CMultiTree::BeginBand(bool left, Qt::KeyboardModifiers keys, const QPoint& point)
{
    setFocus(Qt::MouseFocusReason);
    m_track = Track::Band;
    m_trackLeft = left;
    m_trackKeys = keys;
    m_bandInitial.clear();
    m_bandWalked.clear();
    if (keys & (Qt::ShiftModifier | Qt::ControlModifier))
        m_bandInitial = SelectedKeys();
    // Stored in content coordinates, so scrolling does not move the band's fixed corner.
    m_bandCorner = point + ScrollOffset();
    m_bandLast = point;
    m_bandStarted = false;
    // The whole gesture is one batch: its selection is settled when the band ends.
    BeginBatch();
    m_bandTimer->start();
}

void CMultiTree::BandStep(const QPoint& point)
{
    const QRect client = viewport()->rect();
    // The band appears only after the pointer left the drag distance around the corner; without
    // Shift or Ctrl, the selection is cleared then.
    if (!m_bandStarted) {
        if (WithinDragDistance(point, m_bandCorner - ScrollOffset()))
            return;
        m_bandStarted = true;
        if (!(m_trackKeys & (Qt::ShiftModifier | Qt::ControlModifier)))
            SelectAll(false);
        m_rubberBand->setGeometry(QRect(m_bandCorner - ScrollOffset(), QSize()));
        m_rubberBand->show();
    }
    QScrollBar* vertical = verticalScrollBar();
    QScrollBar* horizontal = horizontalScrollBar();
    // Beyond the viewport's edge the view scrolls by one row vertically, by one step horizontally.
    if (point.y() < client.top())
        vertical->setValue(vertical->value() - RowStep());
    else if (point.y() > client.bottom())
        vertical->setValue(vertical->value() + RowStep());
    if (point.x() < client.left())
        horizontal->setValue(horizontal->value() - horizontal->singleStep());
    else if (point.x() > client.right())
        horizontal->setValue(horizontal->value() + horizontal->singleStep());

    // From the corner, at its position after any scrolling, to the pointer; shown clipped to the
    // viewport.
    const QRect band = QRect(m_bandCorner - ScrollOffset(), point).normalized();
    UpdateBandSelection(band);
    m_rubberBand->setGeometry(band.intersected(client));
}

void CMultiTree::UpdateBandSelection(const QRect& band)
{
    const bool ctrl = m_trackKeys & Qt::ControlModifier;
    const bool shift = m_trackKeys & Qt::ShiftModifier;
    // The full content width, so that a band crosses whole rows also with horizontal scrolling.
    const int width = std::max(viewport()->width(), horizontalScrollBar()->maximum() + viewport()->width());
    const int step = RowStep();
    // The rows within the band's height, from the row at its top (above or below the viewport
    // too, counted in rows of equal height); the other items matter only when selected or in
    // the initial list.
    const int top = std::clamp(band.top(), 0, std::max(0, viewport()->height() - 1));
    QModelIndex item = indexAt(QPoint(1, top));
    int y = 0;
    if (item.isValid()) {
        y = visualRect(item).top();
    } else if (band.top() < 0 && (item = GetFirstVisibleItem()).isValid()) {
        y = visualRect(item).top();
    }
    // Steps back or forward one row height until the row holds the band's top. With steps of 20, a
    // row at y 0 and a band top of -70, the row at y -80 is reached, covering -80 to -61.
    for (QModelIndex prev; item.isValid() && y > band.top() && (prev = GetPrevVisibleItem(item)).isValid(); y -= step)
        item = prev;
    for (QModelIndex next; item.isValid() && y + step <= band.top() && (next = GetNextVisibleItem(item)).isValid(); y += step)
        item = next;
    std::vector<std::pair<QModelIndex, bool>> rows; // item, within the band
    // Every row down to the band's bottom, marked by whether its label or its full-width row meets
    // the band.
    for (; item.isValid() && y <= band.bottom(); item = GetNextVisibleItem(item), y += step) {
        const QRect rect = m_bandingHit ? GetItemLabelRect(item) : QRect(0, y, width, step);
        rows.emplace_back(item, rect.intersects(band));
    }
    QSet<const void*> walked;
    walked.reserve(static_cast<qsizetype>(rows.size()));
    for (const auto& [row, hit] : rows)
        walked.insert(KeyOf(row));
    // The band began with the selection as its initial list (emptied without Shift or Ctrl), so
    // of the items outside the rows only those an earlier step walked can differ from it: a
    // step costs the rows and what the band passed over, not the whole selection.
    std::vector<std::pair<QModelIndex, bool>> items;
    // Items walked earlier and outside the band's rows now count as not hit, so that their
    // selection can return to the initial list.
    for (const QModelIndex& other : ItemsOfKeys(m_bandWalked, true)) {
        if (!walked.contains(KeyOf(other)))
            items.emplace_back(other, false);
    }
    m_bandWalked.unite(walked);
    items.insert(items.end(), rows.begin(), rows.end());
    // A hit item outside the initial list gets selected; with Ctrl a hit listed item is
    // deselected; with Shift it leaves the list. An item not hit returns to its initial state, so
    // leaving it undoes what the band did.
    for (const auto& [current, hit] : items) {
        const bool inList = m_bandInitial.contains(KeyOf(current));
        if (hit) {
            if (!IsSelected(current) && !inList)
                SetItemState(current, TVIS_SELECTED, TVIS_SELECTED);
            else if (ctrl && inList)
                SetItemState(current, 0, TVIS_SELECTED);
            else if (shift && inList)
                m_bandInitial.remove(KeyOf(current));
        } else if (IsSelected(current) || inList) {
            SetItemState(current, inList ? TVIS_SELECTED : 0, TVIS_SELECTED);
        }
    }
}

// Ends the band; a press that never became a band, made without Shift or Ctrl, clears the
// selection as a click beside the items.
void CMultiTree::EndBand()
{
    m_bandTimer->stop();
    if (m_bandStarted)
        m_rubberBand->hide();
    else if (!(m_trackKeys & (Qt::ShiftModifier | Qt::ControlModifier)))
        SelectAll(false); // a click beside the items
    m_track = Track::None;
    m_bandInitial.clear();
    m_bandWalked.clear();
    const bool left = m_trackLeft;
    // Closes the batch BeginBand opened, settling the whole gesture once before the click hook
    // runs with an invalid item.
    EndBatch();
    QScopedValueRollback<bool> emulated(m_emulatedNotify, true);
    if (left)
        OnClick(QModelIndex());
    else
        OnRightClick(QModelIndex());
}

void CMultiTree::OnBandTimer()
{
    // A timer tick after the gesture ended only stops the timer.
    if (m_track != Track::Band) {
        m_bandTimer->stop();
        return;
    }
    // While the pointer stays outside, its position counts as a move again: this scrolls.
    if (!viewport()->rect().contains(m_bandLast)) {
        QScopedValueRollback<Qt::KeyboardModifiers> keys(m_triggerModifiers, m_trackKeys);
        BandStep(m_bandLast);
    }
}

// Ends any gesture without a click or drag; a band keeps the selection it made so far.
void CMultiTree::CancelTracking()
{
    const Track track = m_track;
    m_track = Track::None;
    m_pressItem = QPersistentModelIndex();
    if (track != Track::Band)
        return;
    m_bandTimer->stop();
    m_rubberBand->hide();
    m_bandInitial.clear();
    m_bandWalked.clear();
    // Settled later: this may run inside a removal of items, where no view may react.
    if (--m_batchDepth == 0 && m_batchChanged) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                SelectionBatch batch(*this);
                m_batchChanged = true;
            },
            Qt::QueuedConnection);
        m_batchChanged = false;
    }
}

// ---------------------------------------------------------------------------------------------
// Keys, focus, collapsing, removal

bool CMultiTree::CursorActionFor(int key, CursorAction* action)
{
    // The keys that move the caret, as Qt's cursor actions; any other key gives false.
    switch (key) {
    case Qt::Key_Up: *action = MoveUp; return true;
    case Qt::Key_Down: *action = MoveDown; return true;
    case Qt::Key_Left: *action = MoveLeft; return true;
    case Qt::Key_Right: *action = MoveRight; return true;
    case Qt::Key_Home: *action = MoveHome; return true;
    case Qt::Key_End: *action = MoveEnd; return true;
    case Qt::Key_PageUp: *action = MovePageUp; return true;
    case Qt::Key_PageDown: *action = MovePageDown; return true;
    default: return false;
    }
}

QModelIndex CMultiTree::AnchorItem() const
{
    return m_anchor;
}

void CMultiTree::SetAnchor(const QModelIndex& item)
{
    // Persistent, so the anchor follows its row when rows move; an invalid item clears it.
    m_anchor = item.isValid() ? QPersistentModelIndex(item) : QPersistentModelIndex();
}

void CMultiTree::CaretMovedByKey(const QModelIndex& next, const QModelIndex& old)
{
    // With single selection a veto puts the caret back on the old item.
    if (!next.isValid())
        return;
    if (!m_multiSelect) {
        if (!MoveSingleCaret(next, old))
            SetCaret(old);
        return;
    }
    // With multiple selection the old caret loses its selection and next gains caret and
    // selection; other selected items stay.
    if (old.isValid() && old != next && IsSelected(old))
        SetItemState(old, 0, TVIS_SELECTED);
    SetItemState(next, kFocusAndSelection, kFocusAndSelection);
}

void CMultiTree::keyPressEvent(QKeyEvent* event)
{
    QScopedValueRollback<Qt::KeyboardModifiers> keys(m_triggerModifiers, event->modifiers());
    // Escape during a band clears the selection and ends the band, settling once in its batch.
    if (m_track == Track::Band && event->key() == Qt::Key_Escape) {
        event->accept();
        SelectAll(false);
        EndBand();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        // Qt's own select-all would bypass the tree's selection.
        event->accept();
        return;
    }
    // Asterisk opens every branch below the caret through ExpandBranch.
    if (event->key() == Qt::Key_Asterisk && !(event->modifiers() & Qt::ControlModifier)) {
        // Qt's own would mark every item below as open, each leaf too.
        event->accept();
        ExpandBranch(currentIndex());
        return;
    }
    SelectionBatch batch(*this);
    // Persistent, since the changes below may reach hooks that change the model.
    const QPersistentModelIndex old = currentIndex();
    CursorAction action = MoveUp;
    if (!CursorActionFor(event->key(), &action)) {
        // Other keys go to Qt; when one moves the caret, such as a search by typed letters, the
        // selection follows it.
        QTreeView::keyPressEvent(event);
        if (currentIndex() != old)
            CaretMovedByKey(currentIndex(), old);
        return;
    }
    event->accept();
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool upDown = event->key() == Qt::Key_Up || event->key() == Qt::Key_Down;
    QModelIndex next;
    if (m_multiSelect && upDown) {
        // Up or Down sets the anchor at the caret when none is set; without Ctrl or Shift the
        // anchor goes and the selection is cleared, so the moved caret is all that is selected.
        if (!AnchorItem().isValid())
            SetAnchor(old);
        if (!ctrl && !shift) {
            SetAnchor(QModelIndex());
            SelectAll(false);
        }
    }
    if (m_multiSelect && upDown && (ctrl || shift)) {
        // With Ctrl or Shift the caret stays at the first or last item instead of leaving the
        // tree; Ctrl moves only the focus, Shift makes a range from the anchor.
        next = event->key() == Qt::Key_Up ? GetPrevVisibleItem(old) : GetNextVisibleItem(old);
        if (!next.isValid())
            next = old;
        if (next.isValid()) {
            FocusItem(next);
            if (shift)
                SelectRange(AnchorItem(), next, true);
        }
    } else {
        // Up on the first item (Down on the last) leaves everything deselected, the caret where
        // it was.
        next = moveCursor(action, event->modifiers());
        if (next.isValid() && next != old)
            CaretMovedByKey(next, old);
    }
    if (next.isValid())
        scrollTo(next);
}

void CMultiTree::focusInEvent(QFocusEvent* event)
{
    QTreeView::focusInEvent(event);
    // Repainted so that rows are drawn again with the new focus state.
    viewport()->update();
}

void CMultiTree::focusOutEvent(QFocusEvent* event)
{
    QTreeView::focusOutEvent(event);
    viewport()->update();
}

void CMultiTree::hideEvent(QHideEvent* event)
{
    // A hidden tree gets no release, so the gesture is cancelled.
    if (m_track != Track::None)
        CancelTracking();
    QTreeView::hideEvent(event);
}

// With single selection a caret in the closed branch moves to the branch's item, selecting it.
void CMultiTree::OnItemCollapsed(const QModelIndex& item)
{
    if (!item.isValid())
        return;
    SelectionBatch batch(*this);
    const QModelIndex caret = currentIndex();
    const bool caretInside = IsBelow(caret, item);
    if (!m_multiSelect) {
        if (caretInside)
            MoveSingleCaret(item, caret);
        return;
    }
    // The hidden items lose their selection. A caret among them leaves the tree without a
    // caret, so that nothing becomes selected; only a selected item takes it over.
    DeselectBelow(item);
    if (caretInside)
        SetCaret(IsSelected(item) ? item : QModelIndex());
}

// Deselects every selected item below item, open or hidden.
void CMultiTree::DeselectBelow(const QModelIndex& item)
{
    if (NothingSelected())
        return;
    // A range is one stretch in visible order, and the items below item are too, so with both ends
    // below item every selected item is.
    if (!ReportsEachItem() && IsSelectionTheRange() && IsBelow(m_rangeFirst, item) && IsBelow(m_rangeLast, item)) {
        // The items below item stand together in visible order: the whole selection goes.
        DeselectAllQuietly(QModelIndex());
        return;
    }
    MaterializeRun();
    // The comparison is with item's direct children only.
    if (FindsItemsByKey() && m_selected.size() < model()->rowCount(item)) {
        // Fewer selected items than children: the selected ones are visited.
        for (const QModelIndex& selected : ItemsOfKeys(m_selected, true)) {
            if (IsBelow(selected, item))
                ChangeSelection(selected, false);
        }
        return;
    }
    SelectChildren(item, false, true);
}

// Forgets the keys of item and of every item below it, hidden ones included, in the selection and
// in the band's initial list.
void CMultiTree::ForgetSubtree(const QModelIndex& item)
{
    ForgetKey(KeyOf(item));
    const int n = model()->rowCount(item);
    if (n == 0 || (m_selected.isEmpty() && m_bandInitial.isEmpty()))
        return;
    if (FindsItemsByKey() && n > m_selected.size() + m_bandInitial.size()) {
        // Fewer keys than children: the keys are visited.
        QSet<const void*> keys = m_selected;
        keys.unite(m_bandInitial);
        for (const QModelIndex& kept : ItemsOfKeys(keys, false)) {
            if (IsBelow(kept, item))
                ForgetKey(KeyOf(kept));
        }
        return;
    }
    for (int i = 0; i < n; ++i)
        ForgetSubtree(model()->index(i, 0, item));
}

// Runs before the rows go, while their indexes can still be read.
void CMultiTree::OnRowsAboutToBeRemoved(const QModelIndex& parent, int first, int last)
{
    if (m_track != Track::None)
        CancelTracking();
    if (RunActive()) {
        // The run loses the rows that go; a run inside them goes with them.
        const QModelIndex runParent = m_runFirst.parent();
        const int a = m_runFirst.row();
        const int b = m_runLast.row();
        // Example: a run of rows 3 to 8 losing rows 2 to 4 starts at row 5, which becomes row 2
        // after the removal; losing rows 5 and 6 it becomes six keys, and the loop below forgets
        // those two.
        if (runParent == parent) {
            if (first <= a && last >= b)
                DropRun();
            else if (first <= a && last >= a)
                m_runFirst = model()->index(last + 1, 0, parent);
            else if (first <= b && last >= b)
                m_runLast = model()->index(first - 1, 0, parent);
            else if (first > a && last < b)
                MaterializeRun();
        } else {
            // A removed row that is an ancestor of the run takes the whole run with it.
            for (QModelIndex p = runParent; p.isValid(); p = p.parent()) {
                if (p.parent() == parent && p.row() >= first && p.row() <= last) {
                    DropRun();
                    break;
                }
            }
        }
        ++m_selectionGeneration;
    }
    // Without keys in either set nothing else can refer to the removed rows.
    if (m_selected.isEmpty() && m_bandInitial.isEmpty())
        return;
    for (int r = first; r <= last; ++r)
        ForgetSubtree(model()->index(r, 0, parent));
}

// Qt's selection model never changes: the tree's selection is its own.
QItemSelectionModel::SelectionFlags CMultiTree::selectionCommand(const QModelIndex&, const QEvent*) const
{
    return QItemSelectionModel::NoUpdate;
}

// Selection is drawn from the tree's own state, whatever Qt's selection model holds, and never
// over the branch area.
void CMultiTree::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem row(option);
    if (IsSelected(index))
        row.state |= QStyle::State_Selected;
    else
        row.state &= ~QStyle::State_Selected;
    row.showDecorationSelected = false;
    QTreeView::drawRow(painter, row, index);
}
