/*
 * Tests the multi-selection tree view CMultiTree by sending it mouse and key events and calling it
 * directly, over a small in-memory tree model. NameModel owns its items as a tree of nodes and
 * hands out indexes whose internal pointer is the node. RecordingTree overrides the view's hooks
 * and logs each call as a short string, which a test reads back with Take. MultiTreeTest builds
 * six top-level items A to F and an open group G holding G1 and G2; each test then clicks, presses
 * keys or changes the model and checks the selection, the caret and the logged events. The last
 * tests use a counting model with keyed or quiet trees to check that selection work grows with the
 * items touched, not with the rows shown.
 */
#include "controls/multi_tree.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRubberBand>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// A small tree model of named items; each index points at its item.
class NameModel : public QAbstractItemModel {
public:
    // An item: its name, the node that owns it (the hidden root for top-level items) and the
    // children it owns, in row order.
    struct Node {
        QString name;
        Node* parent = nullptr;
        std::vector<std::unique_ptr<Node>> children;
        // Finds the row by scanning the parent's children, so each call costs the sibling count.
        // The root gives 0, and a node missing from its parent's list gives -1.
        int Row() const
        {
            if (!parent)
                return 0;
            for (std::size_t i = 0; i < parent->children.size(); ++i) {
                if (parent->children[i].get() == this)
                    return static_cast<int>(i);
            }
            return -1;
        }
    };

    // Adds an item as the last child of parent, or at row when given.
    Node* Add(const QString& name, Node* parent = nullptr, int row = -1)
    {
        // Top-level items hang under m_root, but the insertion below still reports an invalid
        // parent index for them, which is how Qt expects the top level to be named.
        Node* container = parent ? parent : &m_root;
        // A negative row appends: with three children, row becomes 3.
        if (row < 0)
            row = static_cast<int>(container->children.size());
        // The begin/end pair around the insertion lets attached views shift their rows and
        // persistent indexes.
        beginInsertRows(IndexOf(parent), row, row);
        auto node = std::make_unique<Node>();
        node->name = name;
        node->parent = container;
        Node* added = node.get();
        container->children.insert(container->children.begin() + row, std::move(node));
        endInsertRows();
        return added;
    }
    void Remove(Node* node)
    {
        // The row must be read before the erase, which destroys the node; node must not be used
        // after this method.
        const int row = node->Row();
        // A top-level node's parent is m_root, which has no index of its own, so the invalid index
        // stands for it.
        beginRemoveRows(IndexOf(node->parent == &m_root ? nullptr : node->parent), row, row);
        node->parent->children.erase(node->parent->children.begin() + row);
        endRemoveRows();
    }
    void Clear()
    {
        // A reset rather than per-row removals: attached views drop all their indexes at once.
        beginResetModel();
        m_root.children.clear();
        endResetModel();
    }
    // Null stands for the top level and maps to the invalid index. Otherwise the row is found
    // through Row, and createIndex is called directly rather than index.
    QModelIndex IndexOf(Node* node) const { return node ? createIndex(node->Row(), 0, node) : QModelIndex(); }
    // Searches depth-first in row order from the children of from, or of the root when from is
    // null. It returns the first node with the name, or null when there is none.
    Node* Find(const QString& name, Node* from = nullptr)
    {
        for (auto& child : (from ? from : &m_root)->children) {
            if (child->name == name)
                return child.get();
            if (Node* found = Find(name, child.get()))
                return found;
        }
        return nullptr;
    }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override
    {
        // An invalid parent means the top level; a valid one carries its node in the internal
        // pointer.
        const Node* container = parent.isValid() ? static_cast<Node*>(parent.internalPointer()) : &m_root;
        // Only column 0 exists, and a row outside the container gives the invalid index.
        if (column != 0 || row < 0 || row >= static_cast<int>(container->children.size()))
            return {};
        return createIndex(row, 0, container->children[static_cast<std::size_t>(row)].get());
    }
    QModelIndex parent(const QModelIndex& child) const override
    {
        Node* node = child.isValid() ? static_cast<Node*>(child.internalPointer()) : nullptr;
        // Top-level nodes report the invalid parent, which matches the invalid parent they were
        // inserted under.
        return node && node->parent != &m_root ? IndexOf(node->parent) : QModelIndex();
    }
    int rowCount(const QModelIndex& parent = {}) const override
    {
        const Node* container = parent.isValid() ? static_cast<Node*>(parent.internalPointer()) : &m_root;
        return static_cast<int>(container->children.size());
    }
    int columnCount(const QModelIndex& = {}) const override { return 1; }
    // Only the display role carries the name; every other role gives an empty value.
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || role != Qt::DisplayRole)
            return {};
        return static_cast<Node*>(index.internalPointer())->name;
    }

private:
    // Hidden root holding the top-level items; no index ever points at it.
    Node m_root;
};

// Records every hook as a short text: "+A" selected, "-A" deselected, "A<B" single-mode
// change from B to A, "click A", "rclick -", "drag A", "settled".
class RecordingTree : public CMultiTree {
public:
    // Hook calls since the last Take, oldest first.
    std::vector<std::string> events;
    // Names whose selection change OnSelChanging refuses; tests assign this set directly.
    std::set<std::string> vetoed;
    // Stays true only while every selection hook has seen IsEmulatedNotify return true; one false
    // call clears it for the rest of the test.
    bool emulatedEverywhere = true;

    // Hands back the log and leaves it empty, so each check sees only the events since the
    // previous Take.
    std::vector<std::string> Take()
    {
        auto out = std::move(events);
        // A moved-from vector is valid but unspecified, so the clear makes the empty state
        // certain.
        events.clear();
        return out;
    }

protected:
    bool OnSelChanging(const QModelIndex& itemNew, const QModelIndex& itemOld) override
    {
        emulatedEverywhere = emulatedEverywhere && IsEmulatedNotify();
        // A deselection has an invalid new item, so the old item is judged instead. When both are
        // invalid, nothing is vetoed.
        const QModelIndex item = itemNew.isValid() ? itemNew : itemOld;
        return item.isValid() && vetoed.count(Name(item)) > 0;
    }
    void OnSelChanged(const QModelIndex& itemNew, const QModelIndex& itemOld) override
    {
        emulatedEverywhere = emulatedEverywhere && IsEmulatedNotify();
        // Single mode logs the pair as new<old: B<C when the selection moves from C to B. Multi
        // mode logs one item with + or -.
        if (!IsMultiSelect())
            events.push_back(Name(itemNew) + "<" + Name(itemOld));
        else
            events.push_back((itemNew.isValid() ? "+" : "-") + Name(itemNew.isValid() ? itemNew : itemOld));
    }
    void OnSelectionSettled() override { events.push_back("settled"); }
    void OnClick(const QModelIndex& item) override { events.push_back("click " + Name(item)); }
    void OnRightClick(const QModelIndex& item) override { events.push_back("rclick " + Name(item)); }
    void OnBeginDrag(const QModelIndex& item, const QPoint&, bool left) override
    {
        events.push_back((left ? "drag " : "rdrag ") + Name(item));
    }

public:
    // An invalid index prints as -, so "click -" is a click on no item.
    static std::string Name(const QModelIndex& item)
    {
        return item.isValid() ? item.data(Qt::DisplayRole).toString().toStdString() : "-";
    }
};

class MultiTreeTest : public ::testing::Test {
protected:
    // The model is attached before items are added, so the view sees each insertion. The group is
    // opened and the tree shown so that every row has an on-screen rect for the mouse helpers.
    void SetUp() override
    {
        tree.setModel(&model);
        for (const char* name : {"A", "B", "C", "D", "E", "F"})
            Add(name);
        NameModel::Node* group = model.Add("G");
        for (const char* name : {"G1", "G2"})
            model.Add(name, group);
        tree.setExpanded(model.IndexOf(group), true);
        tree.resize(300, 400);
        tree.show();
        // Drops whatever was logged while the rows were added and laid out.
        tree.Take();
    }

    void Add(const char* name) { model.Add(QString::fromUtf8(name)); }

    // Finds the item by name anywhere in the tree; an unknown name gives the invalid index.
    QModelIndex Item(const std::string& name) { return model.IndexOf(model.Find(QString::fromStdString(name))); }
    void Remove(const std::string& name) { model.Remove(model.Find(QString::fromStdString(name))); }
    void Expand(const std::string& name, bool expand) { tree.setExpanded(Item(name), expand); }

    // Where a click acts on the item: the middle of its label.
    QPoint On(const std::string& name) { return tree.GetItemLabelRect(Item(name)).center(); }

    // Delivers a mouse event synchronously to the viewport, where the view takes its mouse input;
    // the global position is mapped from the viewport point.
    void Mouse(QEvent::Type type, QPoint point, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers keys)
    {
        QMouseEvent event(type, point, tree.viewport()->mapToGlobal(point), button, buttons, keys);
        QApplication::sendEvent(tree.viewport(), &event);
    }
    void Press(QPoint p, Qt::KeyboardModifiers keys = {}, Qt::MouseButton button = Qt::LeftButton)
    {
        Mouse(QEvent::MouseButtonPress, p, button, button, keys);
    }
    void MoveTo(QPoint p, Qt::KeyboardModifiers keys = {}, Qt::MouseButton button = Qt::LeftButton)
    {
        // A move has no triggering button, only the buttons still held.
        Mouse(QEvent::MouseMove, p, Qt::NoButton, button, keys);
    }
    void Release(QPoint p, Qt::KeyboardModifiers keys = {}, Qt::MouseButton button = Qt::LeftButton)
    {
        // On release the button is the one let go, and no buttons remain held.
        Mouse(QEvent::MouseButtonRelease, p, button, Qt::NoButton, keys);
    }
    void Click(const std::string& name, Qt::KeyboardModifiers keys = {}, Qt::MouseButton button = Qt::LeftButton)
    {
        Press(On(name), keys, button);
        Release(On(name), keys, button);
    }
    // Keys go to the tree widget itself, not to its viewport.
    void Key(int key, Qt::KeyboardModifiers keys = {})
    {
        QKeyEvent event(QEvent::KeyPress, key, keys);
        QApplication::sendEvent(&tree, &event);
    }

    // The selection in visible order, as "A,C".
    std::string Selection()
    {
        // Joins the names with commas: A and C give "A,C", and an empty selection gives "".
        std::string out;
        QModelIndexList list;
        tree.GetSelectedList(list);
        for (const QModelIndex& item : list)
            out += (out.empty() ? "" : ",") + RecordingTree::Name(item);
        return out;
    }
    // The caret item's name, or - when there is no caret.
    std::string Focus() { return RecordingTree::Name(tree.GetFocusedItem()); }

    NameModel model;
    RecordingTree tree;
};

TEST_F(MultiTreeTest, ClicksWithCtrlAndShiftBuildTheSelection)
{
    // One click: the item, the modifiers held, and the selection and caret expected after it.
    struct Step {
        const char* item;
        Qt::KeyboardModifiers keys;
        const char* selection;
        const char* focus;
    };
    const Qt::KeyboardModifiers none{}, ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier;
    // In "ctrl+shift adds a range from the caret", the Ctrl+click on E moves the caret to E and
    // keeps A,B. The Ctrl+Shift+click on F then adds E to F and keeps the rest, giving A,B,E,F.
    const struct {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"ctrl toggles",
         {{"A", none, "A", "A"}, {"C", ctrl, "A,C", "C"}, {"A", ctrl, "C", "A"}, {"C", ctrl, "", "C"}}},
        {"shift selects the range from the anchor",
         {{"B", none, "B", "B"}, {"E", shift, "B,C,D,E", "E"}, {"C", shift, "B,C", "C"}, {"A", shift, "A,B", "A"}}},
        {"shift reaches into an open group",
         {{"F", none, "F", "F"}, {"G1", shift, "F,G,G1", "G1"}}},
        {"ctrl+shift adds a range from the caret",
         {{"A", none, "A", "A"}, {"B", shift, "A,B", "B"}, {"E", ctrl, "A,B,E", "E"},
          {"F", ctrl | shift, "A,B,E,F", "F"}}},
        {"a plain click drops the others",
         {{"A", none, "A", "A"}, {"D", shift, "A,B,C,D", "D"}, {"B", none, "B", "B"}}},
    };
    // Each case starts with nothing selected and no caret.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tree.SelectAll(false);
        tree.FocusItem(QModelIndex());
        // A plain click and then a Ctrl+click on A leave nothing selected, which the assert checks
        // before the steps run.
        Click("A");
        Click("A", ctrl);
        ASSERT_EQ(Selection(), "");
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.item);
            Click(step.item, step.keys);
            EXPECT_EQ(Selection(), step.selection);
            EXPECT_EQ(Focus(), step.focus);
        }
    }
    // Every selection hook during these clicks must have been reported as emulated.
    EXPECT_TRUE(tree.emulatedEverywhere);
}

TEST_F(MultiTreeTest, PressOnASelectedItemKeepsTheSelectionUntilTheRelease)
{
    Click("A");
    Click("C", Qt::ControlModifier);
    tree.Take();
    // A press on an already selected item neither changes the selection nor logs anything, so a
    // drag starting here could still carry both items.
    Press(On("C"));
    EXPECT_EQ(Selection(), "A,C");
    EXPECT_TRUE(tree.Take().empty());
    // Only the release reduces the selection to C: A is deselected, then the click and a single
    // settled event are logged.
    Release(On("C"));
    EXPECT_EQ(Selection(), "C");
    EXPECT_EQ(tree.Take(), (std::vector<std::string>{"-A", "click C", "settled"}));
}

TEST_F(MultiTreeTest, DragStartsOneStepBeyondTheDragDistance)
{
    // A move of exactly d on both axes still counts as a click, while d+1 along either axis starts
    // a drag. So the larger of the two offsets must exceed d, not their combined length.
    const int d = QApplication::startDragDistance();
    const struct {
        QPoint offset;
        const char* outcome;
    } cases[] = {
        {{d, d}, "click C"},
        {{-d, 0}, "click C"},
        {{d + 1, 0}, "drag C"},
        {{0, -(d + 1)}, "drag C"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.outcome);
        // Each case rebuilds the state with A and C selected and C pressed, where click and drag
        // give different selections.
        tree.SelectAll(false);
        Click("A");
        Click("C", Qt::ControlModifier);
        tree.Take();
        const QPoint start = On("C");
        Press(start);
        MoveTo(start + c.offset);
        Release(start + c.offset);
        const auto events = tree.Take();
        // The log may hold other events, so only the presence of the expected one is checked.
        const bool found = std::find(events.begin(), events.end(), c.outcome) != events.end();
        EXPECT_TRUE(found) << testing::PrintToString(events);
        // A drag keeps the whole selection; a click reduces it to the item.
        EXPECT_EQ(Selection(), std::string(c.outcome) == "drag C" ? "A,C" : "C");
    }
}

TEST_F(MultiTreeTest, BandSelectsTheRowsItCrossesAndSettlesOnce)
{
    Click("A");
    tree.Take();
    // Right of B's label: the press starts a band instead of acting on B.
    const QRect rowB = tree.visualRect(Item("B"));
    // Three pixels from the row's right end lies inside B's row but outside its label, as the
    // assert confirms.
    const QPoint start(rowB.right() - 3, rowB.center().y());
    ASSERT_FALSE(tree.GetItemLabelRect(Item("B")).contains(start));
    Press(start);
    // Moving 40 pixels left, onto D's row, stretches the band over B to D. The selection follows
    // it live, before any release, and A drops out.
    MoveTo(QPoint(start.x() - 40, tree.visualRect(Item("D")).center().y()));
    EXPECT_EQ(Selection(), "B,C,D");
    EXPECT_TRUE(tree.findChild<QRubberBand*>()->isVisible());
    // Pulling the band back to C deselects D at once.
    MoveTo(QPoint(start.x() - 40, tree.visualRect(Item("C")).center().y()));
    EXPECT_EQ(Selection(), "B,C");
    Release(QPoint(start.x() - 40, tree.visualRect(Item("C")).center().y()));
    EXPECT_FALSE(tree.findChild<QRubberBand*>()->isVisible());
    const auto events = tree.Take();
    // However many changes the drag made, the selection settles once, at the end.
    EXPECT_EQ(std::count(events.begin(), events.end(), "settled"), 1);
    // A band ends by reporting a click on no item.
    EXPECT_EQ(events.back(), "click -");

    // With Ctrl the band inverts what was selected under it and keeps the rest.
    Press(start, Qt::ControlModifier);
    MoveTo(QPoint(start.x() - 40, tree.visualRect(Item("E")).center().y()), Qt::ControlModifier);
    // B and C were selected before the Ctrl band; the band over B to E flips each of those four
    // rows, leaving D,E.
    EXPECT_EQ(Selection(), "D,E");
    Release(QPoint(start.x() - 40, tree.visualRect(Item("E")).center().y()), Qt::ControlModifier);
    EXPECT_EQ(Selection(), "D,E");
}

TEST_F(MultiTreeTest, EscapeOrAClickBesideTheItemsDeselectsAll)
{
    // Thirty pixels below the last row is empty space.
    const QPoint below(20, tree.visualRect(Item("G2")).bottom() + 30);
    // Escape during a band.
    Click("A");
    // A press there starts a band; dragged up to E, it covers E through G2 and drops A.
    Press(below);
    MoveTo(QPoint(40, tree.visualRect(Item("E")).center().y()));
    EXPECT_EQ(Selection(), "E,F,G,G1,G2");
    tree.Take();
    // Escape ends the band and clears the selection, logged as a click on no item. The later
    // release then logs nothing.
    Key(Qt::Key_Escape);
    EXPECT_EQ(Selection(), "");
    EXPECT_EQ(tree.Take().back(), "click -");
    Release(below);
    EXPECT_TRUE(tree.Take().empty());

    // A click on empty space, without and with Ctrl.
    Click("B");
    // A Ctrl press on empty space keeps the selection, while a plain one clears it.
    Press(below, Qt::ControlModifier);
    Release(below, Qt::ControlModifier);
    EXPECT_EQ(Selection(), "B");
    Press(below);
    Release(below);
    EXPECT_EQ(Selection(), "");
}

TEST_F(MultiTreeTest, BandScrollsWhileThePointerStaysOutside)
{
    // Sixty more rows and a 150-pixel height give the view a scroll range.
    for (int i = 0; i < 60; ++i)
        Add(("X" + std::to_string(i)).c_str());
    tree.resize(300, 150);
    QScrollBar* bar = tree.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    // Five pixels from the right edge lies outside the labels, so the press starts a band.
    const QPoint start(tree.viewport()->width() - 5, 5);
    Press(start);
    // Twenty pixels below the viewport's bottom: the pointer is outside the view.
    const QPoint outside(start.x() - 30, tree.viewport()->height() + 20);
    MoveTo(outside);
    const int afterMove = bar->value();
    // The move alone already scrolls the view.
    EXPECT_GT(afterMove, 0);
    QSignalSpy scrolled(bar, &QScrollBar::valueChanged);
    // The spy waits up to two seconds for a further scroll with no new mouse input, so scrolling
    // goes on by itself while the pointer stays outside.
    ASSERT_TRUE(scrolled.wait(2000));
    EXPECT_GT(bar->value(), afterMove);
    Release(outside);
    // Everything from the top row down to the last row scrolled into view is selected.
    QModelIndexList selected;
    tree.GetSelectedList(selected);
    // The band began at the top row, so A comes first; more than 8 items shows the selection grew
    // as the view scrolled.
    EXPECT_EQ(RecordingTree::Name(selected.front()), "A");
    EXPECT_GT(selected.size(), 8);
}

// Collapsing deselects the hidden items and selects nothing new. A caret among them goes
// away, unless the collapsed item is selected itself, which then takes it.
TEST_F(MultiTreeTest, CollapsingABranchDeselectsItsChildren)
{
    const Qt::KeyboardModifiers none{}, ctrl = Qt::ControlModifier;
    // This local type hides the fixture's Press method inside this test body; the fixture's Click
    // is still used.
    struct Press {
        const char* item;
        Qt::KeyboardModifiers keys;
    };
    const struct {
        const char* name;
        bool multi;
        std::vector<Press> clicks;
        const char* selection;
        const char* focus;
        std::vector<std::string> events;
    } cases[] = {
        {"caret inside, the group not selected", true, {{"B", none}, {"G1", ctrl}, {"G2", ctrl}}, "B", "-",
         {"-G1", "-G2", "settled"}},
        {"only a child selected", true, {{"G1", none}}, "", "-", {"-G1", "settled"}},
        {"caret inside, the group selected", true, {{"G", none}, {"G1", ctrl}}, "G", "G", {"-G1", "settled"}},
        {"caret outside", true, {{"G1", none}, {"B", ctrl}}, "B", "B", {"-G1", "settled"}},
        {"single selection: as a plain tree", false, {{"G1", none}}, "G", "G", {"G<G1", "settled"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The mode is set first, and G reopened, because the previous case closed it.
        tree.SetMultiSelect(c.multi);
        Expand("G", true);
        tree.SelectAll(false);
        tree.FocusItem(QModelIndex());
        for (const Press& press : c.clicks)
            Click(press.item, press.keys);
        tree.Take();
        Expand("G", false);
        EXPECT_EQ(Selection(), c.selection);
        EXPECT_EQ(Focus(), c.focus);
        EXPECT_FALSE(tree.IsSelected(Item("G1")));
        // Every expected selection here has at most one item, so the count is 1 or 0 depending on
        // whether the string is empty.
        EXPECT_EQ(tree.GetSelectedCount(), c.selection[0] ? 1 : 0);
        EXPECT_EQ(tree.Take(), c.events);
    }
    tree.SetMultiSelect(true);
    // Multi mode is restored first, then the emulation flag is checked across all five cases.
    EXPECT_TRUE(tree.emulatedEverywhere);
}

TEST_F(MultiTreeTest, AVetoedItemKeepsItsSelectionState)
{
    tree.vetoed = {"C"};
    // C is vetoed, so clicking it selects nothing.
    Click("C");
    EXPECT_EQ(Selection(), "");
    Click("A");
    // The Shift range from A to E skips only the vetoed C.
    Click("E", Qt::ShiftModifier);
    EXPECT_EQ(Selection(), "A,B,D,E");
    tree.vetoed = {"B"};
    // With B vetoed, the plain click on E cannot deselect B, so B stays next to E.
    Click("E");
    EXPECT_EQ(Selection(), "B,E");
}

TEST_F(MultiTreeTest, KeysMoveTheCaretAndExtendTheSelection)
{
    Click("B");
    // Down with no modifier moves both the caret and the selection, from B to C.
    Key(Qt::Key_Down);
    EXPECT_EQ(Selection(), "C");
    Key(Qt::Key_Down, Qt::ShiftModifier);
    Key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(Selection(), "C,D,E");
    // Shift+Up shrinks the range back toward its anchor C.
    Key(Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(Selection(), "C,D");
    // Ctrl+Down moves only the caret, to E, and leaves the selection as it was.
    Key(Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(Focus(), "E");
    EXPECT_EQ(Selection(), "C,D");
    // A plain Up from the caret at E selects D alone.
    Key(Qt::Key_Up);
    EXPECT_EQ(Selection(), "D");
    tree.Take();
    // Qt's select-all shortcut would pass the tree by: it does nothing.
    Key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(Selection(), "D");
    // Nothing is logged for the ignored shortcut.
    EXPECT_TRUE(tree.Take().empty());
}

// Up on the first item and Down on the last deselect everything; the caret stays.
TEST_F(MultiTreeTest, UpOnTheFirstAndDownOnTheLastDeselectAll)
{
    // A is the first row and G2 the last visible one, since G is open.
    const struct {
        const char* start;
        int key;
    } cases[] = {{"A", Qt::Key_Up}, {"G2", Qt::Key_Down}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        Click(c.start);
        ASSERT_EQ(Selection(), c.start);
        tree.Take();
        Key(c.key);
        EXPECT_EQ(Selection(), "");
        EXPECT_EQ(Focus(), c.start);
        EXPECT_EQ(tree.GetSelectedCount(), 0);
        // Exactly one deselection, followed by one settled event.
        EXPECT_EQ(tree.Take(), (std::vector<std::string>{"-" + std::string(c.start), "settled"}));
    }
}

// "*" opens the caret's branch: every group below it, but no leaf.
TEST_F(MultiTreeTest, AsteriskOpensTheGroupsBelowTheCaret)
{
    // H holds H1, which holds H11, and H2; H11 and H2 have no children.
    NameModel::Node* outer = model.Add("H");
    NameModel::Node* inner = model.Add("H1", outer);
    model.Add("H11", inner);
    model.Add("H2", outer);
    QSignalSpy expanded(&tree, &QTreeView::expanded);
    // The caret is placed directly, with no click.
    tree.FocusItem(Item("H"));
    Key(Qt::Key_Asterisk);
    EXPECT_TRUE(tree.isExpanded(Item("H")));
    EXPECT_TRUE(tree.isExpanded(Item("H1")));
    EXPECT_FALSE(tree.isExpanded(Item("H11")));
    EXPECT_FALSE(tree.isExpanded(Item("H2")));
    // Exactly two expansions, H and H1; the leaves are not expanded.
    EXPECT_EQ(expanded.count(), 2);
}

TEST_F(MultiTreeTest, SingleModeFollowsTheCaretAndReportsDrags)
{
    Click("A");
    Click("C", Qt::ControlModifier);
    // Leaving multi mode keeps only the caret item C, and the call returns true here.
    EXPECT_TRUE(tree.SetMultiSelect(false));
    EXPECT_EQ(Selection(), "C");
    tree.Take();
    Click("B");
    // Ctrl does not deselect in a single-selection tree.
    Click("B", Qt::ControlModifier);
    EXPECT_EQ(Selection(), "B");
    Key(Qt::Key_Down);
    EXPECT_EQ(Selection(), "C");
    // The click on B logs B<C, the click and a settle. The Ctrl+click logs only a click, since
    // nothing changes. Down then logs C<B and a settle.
    EXPECT_EQ(tree.Take(), (std::vector<std::string>{"B<C", "click B", "settled", "click B", "C<B", "settled"}));

    // A drag is reported without changing the selection.
    const QPoint start = On("E");
    Press(start);
    // One pixel past the drag distance, so a drag starts.
    MoveTo(start + QPoint(0, QApplication::startDragDistance() + 1));
    Release(start);
    EXPECT_EQ(tree.Take(), (std::vector<std::string>{"drag E"}));
    EXPECT_EQ(Selection(), "C");

    // A press beside the labels does nothing; a veto keeps the caret.
    Press(QPoint(tree.viewport()->width() - 3, 3));
    Release(QPoint(tree.viewport()->width() - 3, 3));
    EXPECT_EQ(Selection(), "C");
    tree.vetoed = {"D"};
    Key(Qt::Key_Down);
    // With D vetoed, Down refuses the move, so both the caret and the selection stay on C.
    EXPECT_EQ(Focus(), "C");
    EXPECT_EQ(Selection(), "C");
}

TEST_F(MultiTreeTest, RemovedItemsLeaveTheSelectionWithoutNotification)
{
    Click("A");
    Click("D", Qt::ShiftModifier);
    tree.Take();
    // Removing a selected item shrinks the selection and the count without calling any hook, as
    // the empty log below confirms.
    Remove("B");
    EXPECT_EQ(Selection(), "A,C,D");
    EXPECT_EQ(tree.GetSelectedCount(), 3);
    // A press whose item goes away ends without a click.
    Press(On("C"));
    // C goes away while pressed, so the release over A logs nothing, not even a click.
    Remove("C");
    Release(On("A"));
    EXPECT_TRUE(tree.Take().empty());
    // A model reset empties the selection silently too.
    model.Clear();
    EXPECT_EQ(tree.GetSelectedCount(), 0);
    EXPECT_FALSE(tree.GetFirstSelectedItem().isValid());
    EXPECT_TRUE(tree.Take().empty());
}

// A model that counts the indexes it makes, under a tree that finds an item by its key.
class CountingModel : public NameModel {
public:
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override
    {
        // Counts every index made through index, including the ones the view asks for, so a test
        // can bound how many rows an operation touched.
        ++made;
        return NameModel::index(row, column, parent);
    }
    // Mutable because index is const; each step resets it to zero before acting.
    mutable long made = 0;
};

class KeyedTree : public RecordingTree {
public:
    explicit KeyedTree(const NameModel& names) : m_names(names) {}

protected:
    bool FindsItemsByKey() const override { return true; }
    // Treats the key as a node pointer and turns it back into an index through IndexOf. That uses
    // createIndex, so these lookups do not raise CountingModel's count.
    QModelIndex ItemOfKey(const void* key) const override
    {
        return m_names.IndexOf(static_cast<NameModel::Node*>(const_cast<void*>(key)));
    }

private:
    // Held by reference, so the model must outlive the tree; every test here declares the model
    // first.
    const NameModel& m_names;
};

// A group G of rows named S0..., open, and a top-level item Z after it; the group's index.
QModelIndex FillGroup(NameModel& model, CMultiTree& tree, int rows)
{
    // The model is attached before filling, so the view sees each insertion.
    tree.setModel(&model);
    NameModel::Node* group = model.Add("G");
    // Names are zero-padded to the width of the last row number: 4000 rows give S0000 to S3999,
    // and 100000 give S00000 to S99999.
    const int width = QString::number(rows - 1).size();
    for (int i = 0; i < rows; ++i)
        model.Add(QStringLiteral("S%1").arg(i, width, 10, QLatin1Char('0')), group);
    model.Add("Z");
    const QModelIndex g = model.IndexOf(group);
    tree.setExpanded(g, true);
    return g;
}

// The selection in visible order, as "A,C".
std::string SelectedNames(const CMultiTree& tree)
{
    std::string out;
    QModelIndexList list;
    // Same joining as the fixture's Selection, for trees outside the fixture.
    tree.GetSelectedList(list);
    for (const QModelIndex& selected : list)
        out += (out.empty() ? "" : ",") + RecordingTree::Name(selected);
    return out;
}

// A view that reacts to the settled selection only, and knows which of its items are open.
class QuietTree : public KeyedTree {
public:
    explicit QuietTree(const NameModel& names) : KeyedTree(names)
    {
        // The open items are tracked from the view's own expanded and collapsed signals, as
        // persistent indexes. These follow their rows through moves and turn invalid when their
        // item is removed.
        connect(this, &QTreeView::expanded, this, [this](const QModelIndex& item) { m_open.insert(item); });
        connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& item) { m_open.remove(item); });
    }

protected:
    // With this false, the tests below expect no per-item hook calls, only a settled event.
    bool ReportsEachItem() const override { return false; }
    // Scans the open set for an item whose parent is parent, so the cost is the number of open
    // items, not the number of rows.
    bool MayHaveOpenChildren(const QModelIndex& parent) const override
    {
        for (const QPersistentModelIndex& open : m_open) {
            if (open.isValid() && open.parent() == parent)
                return true;
        }
        return false;
    }

private:
    QSet<QPersistentModelIndex> m_open;
};

// A selected range of siblings is held by its ends: what is selected stays exactly what the
// changes give, through removals, insertions, single changes and collapses.
TEST(MultiTreeQuiet, RangesKeepTheirItemsThroughChanges)
{
    NameModel model;
    QuietTree tree(model);
    tree.setModel(&model);
    const auto item = [&](const char* name) { return model.IndexOf(model.Find(QString::fromUtf8(name))); };
    const auto select = [&](const char* name, bool on) {
        // Sets or clears only the selected bit, which the mask picks out.
        tree.SetItemState(item(name), on ? CMultiTree::TVIS_SELECTED : 0, CMultiTree::TVIS_SELECTED);
    };
    // Each range is held by its ends. A row inserted at 0 shifts B to D down one, but B,C,D stay
    // selected. A range ending on G leaves G1 and G2 out, while one ending on G2 takes in G, G1
    // and G2.
    const struct {
        const char* name;
        const char* from;
        const char* to;
        std::function<void()> change;
        const char* selection;
    } cases[] = {
        {"nothing more", "A", "E", [] {}, "A,B,C,D,E"},
        {"the first row removed", "A", "E", [&] { model.Remove(model.Find("A")); }, "B,C,D,E"},
        {"the last row removed", "A", "E", [&] { model.Remove(model.Find("E")); }, "A,B,C,D"},
        {"a middle row removed", "A", "E", [&] { model.Remove(model.Find("C")); }, "A,B,D,E"},
        {"a row inserted inside", "B", "D", [&] { model.Add("N", nullptr, 2); }, "B,C,D"},
        {"a row inserted before", "B", "D", [&] { model.Add("N", nullptr, 0); }, "B,C,D"},
        {"a middle row deselected", "A", "E", [&] { select("C", false); }, "A,B,D,E"},
        {"the ends deselected", "A", "E", [&] { select("A", false), select("E", false); }, "B,C,D"},
        {"rows next to it selected", "B", "D", [&] { select("A", true), select("E", true); }, "A,B,C,D,E"},
        {"a row apart selected", "B", "C", [&] { select("F", true); }, "B,C,F"},
        {"the group's children stay out when it ends the range", "E", "G", [] {}, "E,F,G"},
        {"an open group inside the range brings its children", "F", "G2", [] {}, "F,G,G1,G2"},
        {"shortened from its end", "A", "E", [&] { tree.SelectRange(item("A"), item("B")); }, "A,B"},
        {"turned over the anchor", "C", "E", [&] { tree.SelectRange(item("C"), item("A")); }, "A,B,C"},
        {"the group collapsed", "G1", "G2", [&] { tree.setExpanded(item("G"), false); }, ""},
        {"all but one deselected", "A", "E", [&] { tree.SelectAllIgnore(false, item("C")); }, "C"},
        {"the model emptied", "A", "E", [&] { model.Clear(); }, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case rebuilds A to F and the open group G, so no change carries over to the next
        // case.
        model.Clear();
        for (const char* name : {"A", "B", "C", "D", "E", "F"})
            model.Add(QString::fromUtf8(name));
        NameModel::Node* g = model.Add("G");
        for (const char* name : {"G1", "G2"})
            model.Add(QString::fromUtf8(name), g);
        tree.setExpanded(model.IndexOf(g), true);
        tree.SelectRange(item(c.from), item(c.to));
        c.change();
        const std::string expected = c.selection;
        EXPECT_EQ(SelectedNames(tree), expected);
        // The count is one more than the commas, so "B,C,D" has 2 commas and 3 items, and an empty
        // string means 0.
        const auto count = expected.empty() ? 0 : std::count(expected.begin(), expected.end(), ',') + 1;
        EXPECT_EQ(tree.GetSelectedCount(), count);
        for (const char* name : {"A", "B", "C", "D", "E", "F", "G", "G1", "G2", "N"}) {
            // Names the change removed, and N where it was never added, are skipped.
            if (!model.Find(QString::fromUtf8(name)))
                continue;
            // Wrapping both sides in commas matches whole names only, so G is not found inside
            // ",G1,".
            const bool listed = ("," + expected + ",").find(std::string(",") + name + ",") != std::string::npos;
            EXPECT_EQ(tree.IsSelected(item(name)), listed) << name;
        }
    }
}

// With thousands of shown rows, each query and change visits the items it reads or changes,
// not every row: counted as the indexes the model makes.
TEST(MultiTreeAtScale, SelectionCostsTheItemsItTouches)
{
    constexpr int kRows = 4000;
    CountingModel model;
    KeyedTree tree(model);
    const QModelIndex g = FillGroup(model, tree, kRows);
    tree.resize(300, 400);
    tree.show();
    // Goes through the counting index, but each step resets the count after these calls are made.
    const auto item = [&](int row) { return model.index(row, 0, g); };
    tree.visualRect(item(0)); // the rows laid out
    const auto names = [&] { return SelectedNames(tree); };
    const struct {
        const char* name;
        std::function<void()> act;
        const char* selection;
    } steps[] = {
        {"a range", [&] { tree.SelectRange(item(2000), item(2002)); }, "S2000,S2001,S2002"},
        {"the queries",
         [&] {
             EXPECT_EQ(tree.GetSelectedCount(), 3);
             EXPECT_EQ(tree.GetFirstSelectedItem(), item(2000));
         },
         "S2000,S2001,S2002"},
        {"the range grown by one", [&] { tree.SelectRange(item(2000), item(2003)); }, "S2000,S2001,S2002,S2003"},
        {"the range turned over the anchor", [&] { tree.SelectRange(item(2000), item(1999)); }, "S1999,S2000"},
        {"one item more", [&] { tree.SetItemState(item(10), CMultiTree::TVIS_SELECTED, CMultiTree::TVIS_SELECTED); },
         "S0010,S1999,S2000"},
        {"all but one deselected", [&] { tree.SelectAllIgnore(false, item(1999)); }, "S1999"},
        {"a band over three rows",
         [&] {
             // Five pixels from the right edge lies outside the labels, so the press starts a band
             // over rows S0000 to S0002.
             const QPoint from(tree.viewport()->width() - 5, tree.visualRect(item(0)).center().y());
             const QPoint to(from.x(), tree.visualRect(item(2)).center().y());
             const auto mouse = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
                 QMouseEvent event(type, at, tree.viewport()->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
                 QApplication::sendEvent(tree.viewport(), &event);
             };
             mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
             mouse(QEvent::MouseMove, to, Qt::LeftButton);
             mouse(QEvent::MouseButtonRelease, to, Qt::NoButton);
         },
         "S0000,S0001,S0002"},
        {"one more selected, the group collapsed",
         [&] {
             // S3000 is selected and then the group is collapsed; every selected row lies inside
             // G, so the selection ends empty.
             tree.SetItemState(item(3000), CMultiTree::TVIS_SELECTED, CMultiTree::TVIS_SELECTED);
             tree.setExpanded(g, false);
         },
         ""},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        model.made = 0;
        step.act();
        // Each step may make fewer than 400 indexes, a tenth of the rows, so none may walk the
        // whole group.
        EXPECT_LT(model.made, kRows / 10);
        EXPECT_EQ(names(), step.selection);
    }
}

// A view that reacts to the settled selection only: ranges over 100,000 rows, their changes and
// their end cost no index and no call per row, and each settles once.
TEST(MultiTreeAtScale, BulkRangesCostNoCallPerRow)
{
    constexpr int kRows = 100000;
    CountingModel model;
    QuietTree tree(model);
    const QModelIndex g = FillGroup(model, tree, kRows);
    const auto item = [&](int row) { return model.index(row, 0, g); };
    // The oracle: the rows from..to of the group selected, nothing else.
    const struct {
        const char* name;
        std::function<void()> act;
        int from, to;
    } steps[] = {
        {"every row", [&] { tree.SelectRange(item(0), item(kRows - 1)); }, 0, kRows - 1},
        {"one row less (Shift+Up)", [&] { tree.SelectRange(item(0), item(kRows - 2)); }, 0, kRows - 2},
        {"back to the middle", [&] { tree.SelectRange(item(0), item(kRows / 2)); }, 0, kRows / 2},
        {"the queries",
         [&] {
             EXPECT_EQ(tree.GetFirstSelectedItem(), item(0));
             EXPECT_TRUE(tree.IsSelected(item(kRows / 4)));
         },
         0, kRows / 2},
        {"the first row removed", [&] { model.Remove(model.Find("S00000")); }, 0, kRows / 2 - 1},
        {"all but one deselected", [&] { tree.SelectAllIgnore(false, item(7)); }, 7, 7},
        {"from a row to the end", [&] { tree.SelectRange(item(7), item(kRows - 2)); }, 7, kRows - 2},
        {"the group collapsed", [&] { tree.setExpanded(g, false); }, -1, -1},
    };
    // When S00000 is removed, every row moves up one, so the range from row 0 to 50000 becomes 0
    // to 49999 by row number.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        model.made = 0;
        tree.Take();
        step.act();
        // Fewer than 100 indexes among 100,000 rows: no step may visit the rows one by one.
        EXPECT_LT(model.made, 100);
        const std::vector<std::string> events = tree.Take();
        // At most one event per step, and that one is only settled.
        EXPECT_LE(events.size(), 1u);
        for (const std::string& event : events)
            EXPECT_EQ(event, "settled");
        // "All but one" gives 7 to 7, a count of 1; the collapsed step uses -1 to mean nothing
        // selected.
        const int count = step.from < 0 ? 0 : step.to - step.from + 1;
        EXPECT_EQ(tree.GetSelectedCount(), count);
        // Row checks need the group open. The two ends and their outer neighbours pin the range
        // exactly; for from 0 the row before is -1, which gives the invalid index, expected
        // unselected.
        if (step.from >= 0 && tree.isExpanded(g)) {
            EXPECT_TRUE(tree.IsSelected(item(step.from)));
            EXPECT_TRUE(tree.IsSelected(item(step.to)));
            EXPECT_EQ(tree.IsSelected(item(step.from - 1)), false);
            EXPECT_EQ(tree.IsSelected(item(step.to + 1)), false);
        }
        // Z, after the group, never falls inside a range.
        EXPECT_FALSE(tree.IsSelected(model.IndexOf(model.Find("Z"))));
    }
}

} // namespace
