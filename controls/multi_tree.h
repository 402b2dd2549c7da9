#pragma once
// A one-column tree view in which any number of items can be selected at a time. It shows a
// model whose indexes each carry a pointer of their own (internalPointer, one per item, stable
// while the item lives): that pointer is the item's key. The view's current index is the caret
// (the focus item); the selection is the tree's own set of the selected items' keys, kept
// beside Qt's selection model, which stays empty (selectionCommand answers NoUpdate), so that
// Qt never selects behind the tree's back and selecting thousands of items stays cheap. The
// tree keeps nothing for an item that is not selected, and a collapse deselects what it hides,
// so the count is the set's size (an item a caller selects inside a collapsed branch counts
// too). A range of siblings selected in one piece is kept as its two ends (the run) rather
// than a key per item, until a change that the two ends cannot hold. A tree whose model finds
// an item by its key (FindsItemsByKey, ItemOfKey) answers every selection query and change at
// the cost of the items selected or changed; otherwise they walk the shown items. While the
// selection is exactly the range of the last SelectRange, the selected items are read by
// walking that range, without a lookup per item.
//
// Ctrl and Shift clicks, Shift and Ctrl with Up and Down, a rubber band with automatic
// scrolling, and the click-or-drag decision by QApplication::startDragDistance(). Every
// change of an item's selection goes through SetItemState, which asks OnSelChanging (true
// vetoes) and reports OnSelChanged; the other hooks report clicks and drag starts. While a
// hook runs, IsEmulatedNotify() is true. Changes made by one user action or by one of the
// multi-item calls (SelectAll, SelectRange, a whole band gesture, ...) end with one
// OnSelectionSettled and one repaint of the viewport, so a view can react once to the final
// selection. A view that reacts only then says so (ReportsEachItem false): the multi-item
// calls then change the selection without a call or an index per item.
//
// With multi-select off the tree is a plain single-selection tree: the selection follows the
// caret (changes still reported through the hooks), and clicks and drag starts are reported.
#include <QPersistentModelIndex>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QSet>
#include <QTreeView>

#include <cstdint>
#include <vector>

class QRubberBand;
class QTimer;

class CMultiTree : public QTreeView {
    Q_OBJECT

public:
    // Item state bits of GetItemState and SetItemState.
    static constexpr unsigned TVIS_FOCUSED = 0x0001;
    static constexpr unsigned TVIS_SELECTED = 0x0002;
    static constexpr unsigned TVIS_EXPANDED = 0x0020;
    // Interval of the band's automatic scrolling while the pointer is outside, in ms.
    static constexpr int kBandScrollInterval = 75;

    explicit CMultiTree(QWidget* parent = nullptr);
    ~CMultiTree() override;

    // Queries.
    bool IsSelected(const QModelIndex& item) const;
    // The key of an item: its index's own pointer.
    static const void* KeyOf(const QModelIndex& item) { return item.isValid() ? item.internalPointer() : nullptr; }
    void setModel(QAbstractItemModel* model) override;
    QModelIndex GetFocusedItem() const { return currentIndex(); }
    // The item's state bits within mask (TVIS_FOCUSED for the caret).
    unsigned GetItemState(const QModelIndex& item, unsigned mask) const;
    // The selected visible items in visible order; null at the end.
    QModelIndex GetFirstSelectedItem() const;
    QModelIndex GetNextSelectedItem(const QModelIndex& item) const;
    int GetSelectedCount() const;
    void GetSelectedList(QModelIndexList& list) const;
    bool IsMultiSelect() const { return m_multiSelect; }
    bool IsEmulatedNotify() const { return m_emulatedNotify; }
    // The keyboard modifiers of the input event being handled (none outside one).
    Qt::KeyboardModifiers GetTriggerModifiers() const { return m_triggerModifiers; }
    // True while a user action or a multi-item call is changing the selection.
    bool IsInSelectionBatch() const { return m_batchDepth > 0; }

    // Visible order: top-level items, and the children of expanded items, hidden ones left out.
    // True when item stands before other in it (an item stands before its children).
    static bool VisibleLess(const QModelIndex& item, const QModelIndex& other);
    QModelIndex GetFirstVisibleItem() const;
    QModelIndex GetNextVisibleItem(const QModelIndex& item) const;
    QModelIndex GetPrevVisibleItem(const QModelIndex& item) const;
    // item, or the last visible item below it when it is expanded.
    QModelIndex LastVisibleFrom(QModelIndex item) const;

    // Changes. The heart: sets the TVIS_FOCUSED and TVIS_SELECTED bits of mask to state.
    // False for an item of another tree and for a vetoed selection change.
    bool SetItemState(const QModelIndex& item, unsigned state, unsigned mask);
    // Moves the caret to item without changing the selection; null removes the caret (false
    // when there is none).
    bool FocusItem(const QModelIndex& item);
    // Moves the caret to item and selects it, as a plain tree does (the previous caret loses
    // its selection); null clears the caret.
    bool SelectItem(const QModelIndex& item);
    void SelectAll(bool select = true);
    void SelectAllIgnore(bool select, const QModelIndex& ignore);
    // Selects the visible items from a to b (either order); with only, deselects the rest.
    void SelectRange(const QModelIndex& a, const QModelIndex& b, bool only = true);
    // Sets the selection of parent's children (null: the top-level items), recursing into
    // expanded children when asked. True when one of the visited items was the caret.
    bool SelectChildren(const QModelIndex& parent, bool select = true, bool recurse = true);
    // Returns the previous value. Switching off keeps at most the caret selected.
    bool SetMultiSelect(bool multi);
    // True: the band tests the items' label rectangles, false: their whole rows.
    bool SetBandingHit(bool labelsOnly);
    void CollapseTree();
    // The picture of a dragged item: its icon, or else its text in grey.
    QPixmap CreateDragImage(const QModelIndex& item) const;

    // The rectangle of the item's picture and label text in viewport coordinates: presses
    // there act on the item, presses beside it start a band.
    virtual QRect GetItemLabelRect(const QModelIndex& item) const;

protected:
    // Hooks. In multi-select mode a change of one item reports (item, null) when it becomes
    // selected and (null, item) when it loses its selection; in single mode (new, old).
    virtual bool OnSelChanging(const QModelIndex& itemNew, const QModelIndex& itemOld);
    virtual void OnSelChanged(const QModelIndex& itemNew, const QModelIndex& itemOld);
    // After the selection changes of one action (see above).
    virtual void OnSelectionSettled();
    // A click with the left or right button; item is null for a click beside the items.
    virtual void OnClick(const QModelIndex& item);
    virtual void OnRightClick(const QModelIndex& item);
    // The pointer moved beyond the drag distance with a button down on item; point is
    // where the button went down (viewport coordinates).
    virtual void OnBeginDrag(const QModelIndex& item, const QPoint& point, bool left);

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Ends a press or band gesture without any further effect.
    void CancelTracking();

    // A model that finds the item of a key directly says so here and answers ItemOfKey (an
    // invalid index for an item it does not show).
    virtual bool FindsItemsByKey() const { return false; }
    virtual QModelIndex ItemOfKey(const void* key) const;
    // The items of keys that are shown; in visible order when ordered.
    std::vector<QModelIndex> ItemsOfKeys(const QSet<const void*>& keys, bool ordered) const;
    // Opens item and every item below it that has children (the "*" key).
    void ExpandBranch(const QModelIndex& item);

    // The selected items' keys, and a set put back without notifications (a view that
    // resets its model keeps the selection of the items that stay).
    const QSet<const void*>& SelectedKeys() const
    {
        MaterializeRun();
        return m_selected;
    }
    void RestoreSelectedKeys(const QSet<const void*>& keys);
    // An item that goes leaves the selection without notification.
    void ForgetKey(const void* key);
    // Forgets every key (every item is about to go).
    void ForgetAllKeys();
    // Moves the caret without changing the selection or telling anyone.
    void SetCaret(const QModelIndex& item);

    // False for a view that reacts to OnSelectionSettled only: OnSelChanging and
    // OnSelChanged are then not called for the items of a multi-item change (no veto either).
    virtual bool ReportsEachItem() const { return true; }
    // False when no child of parent is expanded (a view that keeps its open items knows);
    // true when it may be.
    virtual bool MayHaveOpenChildren(const QModelIndex& parent) const { return true; }

    // Calls f with the selected items in visible order while f returns true; false when f
    // stopped it.
    template <class F>
    bool ForEachSelected(F&& f) const
    {
        if (NothingSelected())
            return true;
        if (IsSelectionTheRange()) {
            const QModelIndex last = m_rangeLast;
            bool stopped = false;
            ForEachVisibleFrom(m_rangeFirst, [&](const QModelIndex& item) {
                if (!f(item)) {
                    stopped = true;
                    return false;
                }
                return item != last;
            });
            return !stopped;
        }
        MaterializeRun();
        for (const QModelIndex& item : ItemsOfKeys(m_selected, true)) {
            if (!f(item))
                return false;
        }
        return true;
    }

    // Calls f with item and every visible item after it in visible order while f returns true.
    template <class F>
    void ForEachVisibleFrom(QModelIndex item, F&& f) const
    {
        QAbstractItemModel* m = model();
        if (!m || !item.isValid())
            return;
        for (QModelIndex parent = item.parent();;) {
            const bool open = MayHaveOpenChildren(parent);
            for (int r = item.row(), n = m->rowCount(parent); r < n; ++r) {
                const QModelIndex it = r == item.row() ? item : m->index(r, 0, parent);
                if (!f(it))
                    return;
                if (open && m->hasChildren(it) && isExpanded(it) && !ForEachVisible(it, f))
                    return;
            }
            // On after the parent, or after the first ancestor with a next sibling.
            for (QModelIndex up = parent;; up = up.parent()) {
                if (!up.isValid())
                    return;
                parent = up.parent();
                if (up.row() + 1 < m->rowCount(parent)) {
                    item = m->index(up.row() + 1, 0, parent);
                    break;
                }
            }
        }
    }

    // Calls f with every visible item below parent in visible order (parents before their
    // children, children of expanded items only) while f returns true.
    template <class F>
    bool ForEachVisible(const QModelIndex& parent, F&& f) const
    {
        QAbstractItemModel* m = model();
        if (!m)
            return true;
        for (int i = 0, n = m->rowCount(parent); i < n; ++i) {
            const QModelIndex child = m->index(i, 0, parent);
            if (!f(child))
                return false;
            if (m->hasChildren(child) && isExpanded(child) && !ForEachVisible(child, f))
                return false;
        }
        return true;
    }

    // Holds the selection notifications of one action together (nests).
    class SelectionBatch {
    public:
        explicit SelectionBatch(CMultiTree& tree);
        ~SelectionBatch();
        SelectionBatch(const SelectionBatch&) = delete;
        SelectionBatch& operator=(const SelectionBatch&) = delete;

    private:
        CMultiTree& m_tree;
    };

private:
    enum class Hit { Nowhere, Button, Label };
    enum class Track { None, Press, Band };

    // The caret movement of a navigation key; false for other keys.
    static bool CursorActionFor(int key, CursorAction* action);
    Hit HitTest(const QPoint& point, QModelIndex* item) const;
    void PressOnItem(const QModelIndex& item, bool left, Qt::KeyboardModifiers keys);
    void ClickItem(const QModelIndex& item, bool left, Qt::KeyboardModifiers keys);
    void BeginBand(bool left, Qt::KeyboardModifiers keys, const QPoint& point);
    void BandStep(const QPoint& point);
    void UpdateBandSelection(const QRect& band);
    void EndBand();
    void OnBandTimer();
    void OnItemCollapsed(const QModelIndex& index);
    void OnRowsAboutToBeRemoved(const QModelIndex& parent, int first, int last);
    void OnModelAboutToBeReset();
    void ForgetSubtree(const QModelIndex& item);
    // Deselects the selected items below item (a collapse); true when the caret was one.
    void DeselectBelow(const QModelIndex& item);
    // Changes the selection of the visible items from first to last (inclusive, in visible
    // order) to select; false when a change was vetoed.
    bool SetSelectionFromTo(const QModelIndex& first, const QModelIndex& last, bool select);
    // True while the selection is exactly the visible items of the last SelectRange.
    bool IsSelectionTheRange() const;
    // The run: siblings from m_runFirst to m_runLast, selected, their keys not in m_selected.
    bool RunActive() const { return m_runFirst.isValid() && m_runLast.isValid(); }
    bool InRun(const QModelIndex& item) const;
    bool NothingSelected() const { return m_selected.isEmpty() && !RunActive(); }
    // Puts the run's keys into the set (the selection stays as it is).
    void MaterializeRun() const;
    void DropRun() const;
    // A change of one item that the run takes (an end moved); false when the keys must.
    bool ChangeRun(const QModelIndex& item, bool select);
    void OnRowsAboutToBeInserted(const QModelIndex& parent, int first, int last);
    // Every item deselected but keep (when selected), without a call per item.
    void DeselectAllQuietly(const QModelIndex& keep);
    void BeginBatch();
    void EndBatch();
    // Moves the caret in single-select mode: the selection follows it, with notifications.
    bool MoveSingleCaret(const QModelIndex& item, const QModelIndex& old);
    // A caret moved by a key takes the selection, as in a plain tree.
    void CaretMovedByKey(const QModelIndex& next, const QModelIndex& old);
    void ApplySelection(const QModelIndex& item, bool select);
    // One item of a multi-item change: through SetItemState, or quietly (ReportsEachItem).
    void ChangeSelection(const QModelIndex& item, bool select);
    bool NotifySelChanging(const QModelIndex& itemNew, const QModelIndex& itemOld);
    void NotifySelChanged(const QModelIndex& itemNew, const QModelIndex& itemOld);
    QPoint ScrollOffset() const;
    int RowStep() const;
    QModelIndex AnchorItem() const;
    void SetAnchor(const QModelIndex& item);

    bool m_multiSelect = true;
    bool m_emulatedNotify = false;
    bool m_bandingHit = false;
    QPersistentModelIndex m_anchor;
    mutable QSet<const void*> m_selected;
    mutable QPersistentModelIndex m_runFirst;
    mutable QPersistentModelIndex m_runLast;
    Qt::KeyboardModifiers m_triggerModifiers = Qt::NoModifier;
    int m_batchDepth = 0;
    bool m_batchChanged = false;
    // Counts selection changes: the range of the last SelectRange is known while it holds.
    std::uint64_t m_selectionGeneration = 0;
    QPersistentModelIndex m_rangeFrom;
    QPersistentModelIndex m_rangeTo;
    std::uint64_t m_rangeGeneration = 0;
    // The last range's ends in visible order.
    QPersistentModelIndex m_rangeFirst;
    QPersistentModelIndex m_rangeLast;

    // The gesture under way.
    Track m_track = Track::None;
    bool m_trackLeft = true;
    Qt::KeyboardModifiers m_trackKeys = Qt::NoModifier;
    QPoint m_pressPoint;
    QPersistentModelIndex m_pressItem;
    // Band: the fixed corner in content coordinates, the last pointer position, the
    // selection at its start (with Shift or Ctrl), and whether it has started to show.
    QPoint m_bandCorner;
    QPoint m_bandLast;
    QSet<const void*> m_bandInitial;
    // The items the band's steps have walked so far.
    QSet<const void*> m_bandWalked;
    bool m_bandStarted = false;
    QRubberBand* m_rubberBand = nullptr;
    QTimer* m_bandTimer = nullptr;
};
