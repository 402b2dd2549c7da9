#include "ui/velmont_tree_view.h"

#include "core/clipboard_object.h"
#include "core/load_filing.h"
#include "core/spectrum.h"

#include <QCollator>
#include <QCoreApplication>
#include <QLocale>
#include <QScrollBar>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <list>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using SpecView = CVelmontTreeView<SpectrumTree>;
using ClipView = CVelmontTreeView<ClipboardTree>;

Spectrum* MakeSpectrum(const std::string& name)
{
    auto* s = new Spectrum;
    s->SetName(name);
    return s;
}

void Add(SpectrumTree& tree, const std::vector<std::string>& names)
{
    for (const std::string& name : names)
        ASSERT_TRUE(tree.AddInserter(MakeSpectrum(name))) << name;
}

std::string Text(const QModelIndex& item)
{
    return item.data(Qt::DisplayRole).toString().toStdString();
}

// The rows as an indented outline: "A(B(1,2),C)".
std::string OutlineOf(const QAbstractItemModel& model, const QModelIndex& parent = {})
{
    std::string out;
    for (int i = 0; i < model.rowCount(parent); ++i) {
        const QModelIndex child = model.index(i, 0, parent);
        out += (i ? "," : "") + Text(child);
        if (model.rowCount(child) > 0)
            out += "(" + OutlineOf(model, child) + ")";
    }
    return out;
}
template <class View>
std::string Outline(View& view)
{
    return OutlineOf(*view.model());
}

// Every node has its row, the row points at the node, and row and parent agree both ways.
template <class View>
void ExpectLinked(View& view, typename View::TreeNode* node)
{
    for (auto* child : node->GetChildren()) {
        const QModelIndex item = view.ItemOf(child);
        ASSERT_TRUE(item.isValid()) << child->GetPath();
        EXPECT_EQ(View::NodeOf(item), child);
        EXPECT_EQ(view.model()->index(item.row(), 0, item.parent()), item);
        EXPECT_EQ(Text(item), child->GetName());
        EXPECT_EQ(item.parent().isValid() ? View::NodeOf(item.parent()) : nullptr,
                  child->GetParent() == view.GetTree()->GetRootNode() ? nullptr : child->GetParent());
        ExpectLinked(view, child);
    }
}

TEST(VelmontTreeView, ItemsFollowTheTreeEvents)
{
    SpectrumTree tree;
    SpecView view;
    view.Attach(&tree);
    EXPECT_EQ(view.model()->rowCount(), 0);
    Add(tree, {"A:B:1", "A:B:2", "A:C", "D"});
    EXPECT_EQ(Outline(view), "A(B(1,2),C),D");
    ExpectLinked(view, tree.GetRootNode());
    EXPECT_FALSE(SpecView::IsObjectItem(view.model()->index(0, 0)));
    EXPECT_TRUE(SpecView::IsObjectItem(view.model()->index(1, 0)));

    // A group goes with its subtree.
    tree.DeleteInserters("A:B:*");
    EXPECT_EQ(Outline(view), "A(C),D");
    ExpectLinked(view, tree.GetRootNode());
    tree.DeleteInserters("A");
    EXPECT_EQ(Outline(view), "D");

    // A rebuild gives the same rows; an empty tree gives none.
    Add(tree, {"X:1", "X:2"});
    view.Rebuild();
    EXPECT_EQ(Outline(view), "D,X(1,2)");
    ExpectLinked(view, tree.GetRootNode());
    tree.ClearTree();
    view.Rebuild();
    EXPECT_EQ(view.model()->rowCount(), 0);
}

// A module that replaces the results of its last run deletes and refills their group: the
// group and an open group inside it open again; a closed one stays closed.
TEST(VelmontTreeView, AnOpenGroupThatIsFilledAgainOpensAgain)
{
    SpectrumTree tree;
    SpecView view;
    view.Attach(&tree);
    Add(tree, {"Res:Neu:1", "Res:Alt:1", "Res:2"});
    const auto item = [&](const std::string& path) { return view.ItemOf(tree.GetNodeByName(path, false, false)); };
    view.setExpanded(item("Res"), true);
    view.setExpanded(item("Res:Neu"), true);
    tree.DeleteInserters("Res");
    EXPECT_EQ(view.model()->rowCount(), 0);
    Add(tree, {"Res:Neu:1", "Res:Alt:1", "Res:2"});
    EXPECT_TRUE(view.isExpanded(item("Res")));
    EXPECT_TRUE(view.isExpanded(item("Res:Neu")));
    EXPECT_FALSE(view.isExpanded(item("Res:Alt")));
}

TEST(VelmontTreeView, DestroyedViewLeavesTheTreeWithoutHandler)
{
    SpectrumTree tree;
    Add(tree, {"A:1", "B"});
    {
        SpecView view;
        view.Attach(&tree);
        EXPECT_EQ(tree.GetEventHandler(), &view);
    }
    EXPECT_EQ(tree.GetEventHandler(), nullptr);
    // Later operations raise no events at a dead view.
    Add(tree, {"A:2"});
    tree.DeleteInserters("A");

    // A second view takes over from the first, which then reads the tree no longer (it
    // would hear of no change).
    SpecView first;
    SpecView second;
    first.Attach(&tree);
    EXPECT_EQ(first.model()->rowCount(), 1);
    second.Attach(&tree);
    EXPECT_EQ(first.GetTree(), nullptr);
    EXPECT_EQ(first.model()->rowCount(), 0);
    Add(tree, {"C"});
    EXPECT_EQ(second.model()->rowCount(), 2);
    // A view that takes over within a bulk change shows the tree at its end.
    {
        SpectrumTree::BulkChange bulk(tree);
        EXPECT_EQ(second.model()->rowCount(), 0);
        first.Attach(&tree);
        EXPECT_EQ(first.model()->rowCount(), 0);
        Add(tree, {"D"});
    }
    EXPECT_EQ(first.model()->rowCount(), 3);
    EXPECT_EQ(second.model()->rowCount(), 0);
}

// A module with one operation and two parameters: below its node stand entries of kinds 2 and 1.
class EntryModule : public Module {
public:
    EntryModule() : Module("Test_Entries")
    {
        getParameters().addIntParameter("Anzahl", "", 1, 0, 10, 1);
        getParameters().addIntParameter("Breite", "", 1, 0, 10, 1);
    }
    const CRuntimeClass* GetEditorClass() override { return nullptr; }
    std::vector<SAutomationPtrList> GetAutomationPtr() override
    {
        return {SAutomationPtrList("run", static_cast<SAutomationPtrList::Function>(&EntryModule::Run))};
    }

private:
    bool Run() { return true; }
};

TEST(VelmontTreeView, ModuleTreeShowsGroupsAndModulesOnly)
{
    ModuleTree tree;
    for (const char* path : {"Gruppe:Eins", "Gruppe:Zwei", "Andere:Unter:Drei"}) {
        auto* module = new EntryModule;
        module->SetName(path);
        ASSERT_TRUE(tree.AddInserter(module));
    }
    ASSERT_EQ(tree.GetNodeByName("Gruppe:Eins", false, false)->GetChildren().size(), 3u);
    CVelmontTreeView<ModuleTree> view;
    view.Attach(&tree);
    EXPECT_EQ(Outline(view), "Gruppe(Eins,Zwei),Andere(Unter(Drei))");
    EXPECT_FALSE(view.ItemOf(tree.GetNodeByName("Gruppe:Eins:Anzahl", false, false)).isValid());
    EXPECT_FALSE(view.model()->hasChildren(view.ItemOf(tree.GetNodeByName("Gruppe:Eins", false, false))));
    // Inserted while attached: the entries are not shown either.
    auto* module = new EntryModule;
    module->SetName("Gruppe:Vier");
    ASSERT_TRUE(tree.AddInserter(module));
    EXPECT_EQ(Outline(view), "Gruppe(Eins,Zwei,Vier),Andere(Unter(Drei))");
    tree.ClearTree();
    EXPECT_EQ(view.model()->rowCount(), 0);
}

// Selects the named items (full paths) in a view.
template <class View>
void Select(View& view, const std::vector<std::string>& paths)
{
    view.SelectAll(false);
    for (const std::string& path : paths) {
        auto* node = view.GetTree()->GetNodeByName(path, false, false);
        ASSERT_NE(node, nullptr) << path;
        ASSERT_TRUE(view.SetItemState(view.ItemOf(node), CMultiTree::TVIS_SELECTED, CMultiTree::TVIS_SELECTED));
    }
}

// The text and objects of one walk over the selection are the selection text and the objects
// the tree finds for it, in the same order, and those the pane lists as selected.
void ExpectOneWalkAsTheText(SpecView& view, const std::string& text)
{
    std::string walked;
    std::vector<Spectrum*> objects;
    view.AppendSelectionAndObjects(walked, objects);
    EXPECT_EQ(walked, text);
    const std::list<Spectrum*> found = view.GetTree()->GetInserters(text, false);
    EXPECT_EQ(objects, std::vector<Spectrum*>(found.begin(), found.end()));
    EXPECT_EQ(objects, view.GetTree()->GetInserterVector(text));
    std::vector<Spectrum*> listed;
    view.AppendSelectedObjects(listed);
    EXPECT_EQ(objects, listed);
}

// Ranges of rows (Shift+click) over open and closed groups and their ends: the text names each
// selected row once, a group as "path:*" holding what is below it.
TEST(VelmontTreeView, ARangeGivesItsTextAndObjectsInOneWalk)
{
    SpectrumTree tree;
    SpecView view;
    view.Attach(&tree);
    Add(tree, {"A1", "G:S1", "G:S2", "G:H:T1", "G:H:T2", "G:S3", "K:U", "Z"});
    view.setExpanded(view.ItemOf(tree.GetNodeByName("G", false, false)), true);
    const struct {
        const char* from;
        const char* to;
        const char* text;
    } cases[] = {
        {"A1", "Z", "A1;G:*;K:*;Z"},                  // the top level, G open: G holds its rows
        {"G:S2", "G:S3", "G:S2;G:H:*;G:S3"},          // inside the open group, H closed
        {"G:S3", "G:S1", "G:S1;G:S2;G:H:*;G:S3"},     // upwards
        {"G:S3", "K", "G:S3;K:*"},                    // out of the group to the next top row
        {"A1", "G:S1", "A1;G:*"},
        {"Z", "Z", "Z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        view.SelectRange(view.ItemOf(tree.GetNodeByName(c.from, false, false)),
                         view.ItemOf(tree.GetNodeByName(c.to, false, false)));
        std::string text;
        view.AppendSelection(text, QModelIndex(), "");
        EXPECT_EQ(text, c.text);
        ExpectOneWalkAsTheText(view, text);
    }
    // Every row, with H open too.
    view.setExpanded(view.ItemOf(tree.GetNodeByName("G:H", false, false)), true);
    view.SelectAll();
    std::string text;
    view.AppendSelection(text, QModelIndex(), "");
    EXPECT_EQ(text, "A1;G:*;K:*;Z");
    ExpectOneWalkAsTheText(view, text);
}

TEST(VelmontTreeView, SelectionTextAndGroupPath)
{
    SpectrumTree tree;
    SpecView view;
    view.Attach(&tree);
    Add(tree, {"Messung:S1", "Messung:S2", "Messung:S3", "Referenz:R1", "Referenz:Alt:R2", "Top", "Gruppe:Sub:T"});
    view.expandAll();
    const struct {
        std::vector<std::string> selected;
        const char* text;
        const char* groupPath;
        std::vector<std::string> spectra;
    } cases[] = {
        {{"Messung:S1", "Messung:S2", "Referenz"}, "Messung:S1;Messung:S2;Referenz:*", "Messung",
         {"Messung:S1", "Messung:S2", "Referenz:R1", "Referenz:Alt:R2"}},
        // A selected group's children are not visited.
        {{"Referenz", "Referenz:R1"}, "Referenz:*", "Referenz", {"Referenz:R1", "Referenz:Alt:R2"}},
        {{"Gruppe:Sub:T", "Top"}, "Top;Gruppe:Sub:T", "", {"Top", "Gruppe:Sub:T"}},
        {{"Gruppe:Sub"}, "Gruppe:Sub:*", "Gruppe:Sub", {"Gruppe:Sub:T"}},
        {{}, "", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Select(view, c.selected);
        std::string text;
        view.AppendSelection(text, QModelIndex(), "");
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(view.GetSelectionGroupPath(), c.groupPath);
        // The tree resolves the text, a group given as "path:*" to everything below it.
        std::vector<std::string> names;
        for (Spectrum* s : tree.GetInserters(text, false))
            names.push_back(s->GetName());
        EXPECT_EQ(names, c.spectra);
        ExpectOneWalkAsTheText(view, text);
    }
    // With a start item and a prefix, only that item and its following siblings count.
    Select(view, {"Messung:S2", "Messung:S3", "Top"});
    std::string text = "vorher";
    view.AppendSelection(text, view.ItemOf(tree.GetNodeByName("Messung:S2", false, false)), "X:");
    EXPECT_EQ(text, "vorher;X:S2;X:S3");
}

TEST(VelmontTreeView, ClipboardExampleSelection)
{
    ClipboardTree tree;
    ClipView view;
    view.Attach(&tree);
    for (const char* name : {"A:B", "A:D", "C:E"}) {
        auto* object = new ClipboardObject;
        object->SetName(name);
        ASSERT_TRUE(tree.AddInserter(object));
    }
    view.setExpanded(view.model()->index(0, 0), true);
    Select(view, {"A:B", "C"});
    std::string text;
    view.AppendSelection(text, QModelIndex(), "");
    EXPECT_EQ(text, "A:B;C:*");
}

// What the model told its views, by kind of signal.
struct Signals {
    explicit Signals(QAbstractItemModel* model)
        : resets(model, &QAbstractItemModel::modelReset)
        , inserted(model, &QAbstractItemModel::rowsInserted)
        , removed(model, &QAbstractItemModel::rowsRemoved)
        , layouts(model, &QAbstractItemModel::layoutChanged)
    {
    }
    QSignalSpy resets;
    QSignalSpy inserted;
    QSignalSpy removed;
    QSignalSpy layouts;
};

std::string Numbered(const char* group, int i)
{
    return std::string(group) + ":" + std::to_string(i);
}

// A clear, a load's filing and its take-back, and a removal of many paths reach the view as
// one reset at each end, never as a signal per node; what stays keeps its open groups, its
// selection and the caret.
TEST(VelmontTreeView, ABulkChangeIsOneResetAtEachEnd)
{
    constexpr int kMany = 3000;
    const struct {
        const char* name;
        std::function<void(SpectrumTree&)> change;
        bool keptStays;
        std::size_t objectsAfter;
    } cases[] = {
        {"clear", [](SpectrumTree& t) { t.ClearTree(); }, false, 0},
        {"a load filed whole",
         [](SpectrumTree& t) {
             calc::LoadStream load(nullptr, "f.xml", "Spektren");
             load.OpenText("x");
             calc::LoadFiling<SpectrumTree, Spectrum> filing(load, &t);
             for (int i = 0; i < kMany; ++i) {
                 auto s = std::make_unique<Spectrum>();
                 s->SetName(Numbered("Neu", i));
                 ASSERT_TRUE(filing.File(std::move(s)));
             }
             EXPECT_TRUE(filing.Finish());
         },
         true, 2 * kMany + 2},
        {"an aborted load taken back",
         [](SpectrumTree& t) {
             calc::LoadStream load(nullptr, "f.xml", "Spektren");
             load.OpenText("x");
             calc::LoadFiling<SpectrumTree, Spectrum> filing(load, &t);
             for (int i = 0; i < kMany; ++i) {
                 auto s = std::make_unique<Spectrum>();
                 s->SetName(i % 2 ? Numbered("Viele", i) : Numbered("Neu", i));
                 ASSERT_TRUE(filing.File(std::move(s)));
             }
             load.Abort();
             EXPECT_FALSE(filing.Finish());
         },
         true, kMany + 2},
        {"many paths removed",
         [](SpectrumTree& t) {
             std::string paths;
             for (int i = 0; i < kMany; i += 2)
                 paths += Numbered("Viele", i) + ";";
             t.DeleteInserters(paths);
         },
         true, kMany / 2 + 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SpectrumTree tree;
        std::vector<std::string> names = {"Bleibt:1", "Bleibt:2"};
        for (int i = 0; i < kMany; ++i)
            names.push_back(Numbered("Viele", i));
        Add(tree, names);
        SpecView view;
        view.resize(200, 300);
        view.Attach(&tree);
        const auto item = [&](const std::string& path) { return view.ItemOf(tree.GetNodeByName(path, false, false)); };
        view.setExpanded(item("Bleibt"), true);
        view.setExpanded(item("Viele"), true);
        ASSERT_TRUE(view.SelectItem(item("Bleibt:2")));
        Signals told(view.model());

        c.change(tree);

        EXPECT_EQ(told.resets.count(), 2);
        EXPECT_EQ(told.inserted.count(), 0);
        EXPECT_EQ(told.removed.count(), 0);
        EXPECT_EQ(tree.GetInserters().size(), c.objectsAfter);
        ExpectLinked(view, tree.GetRootNode());
        if (c.keptStays) {
            EXPECT_TRUE(view.isExpanded(item("Bleibt")));
            EXPECT_TRUE(view.IsSelected(item("Bleibt:2")));
            // The caret comes back with the rows' layout, after a pass of the events.
            for (int i = 0; i < 1000 && view.GetFocusedItem() != item("Bleibt:2"); ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                QCoreApplication::processEvents();
            }
            EXPECT_EQ(view.GetFocusedItem(), item("Bleibt:2"));
            EXPECT_EQ(view.GetSelectedCount(), 1);
        } else {
            EXPECT_EQ(view.model()->rowCount(), 0);
            EXPECT_EQ(view.GetSelectedCount(), 0);
        }
    }
}

// The rows read the tree: a node's name shows as it is now, with no copy in the view to go
// stale, and a removal among many siblings is one row signal at the row the node had.
TEST(VelmontTreeView, RowsReadTheNodesThemselves)
{
    SpectrumTree tree;
    std::vector<std::string> names;
    for (int i = 0; i < 500; ++i)
        names.push_back(Numbered("G", i));
    Add(tree, names);
    SpecView view;
    view.Attach(&tree);
    view.expandAll();
    SpectrumTree::TreeNode* node = tree.GetNodeByName("G:250", false, false);
    ASSERT_TRUE(node->SetName("Anders"));
    EXPECT_EQ(Text(view.ItemOf(node)), "Anders");

    Signals told(view.model());
    const int row = view.ItemOf(tree.GetNodeByName("G:100", false, false)).row();
    tree.DeleteInserters("G:100");
    ASSERT_EQ(told.removed.count(), 1);
    EXPECT_EQ(told.removed.at(0).at(1).toInt(), row);
    EXPECT_EQ(told.removed.at(0).at(2).toInt(), row);
    EXPECT_EQ(told.resets.count(), 0);
    ExpectLinked(view, tree.GetRootNode());
}

// A pane that sorts a level: rows in name order without regard to case, new rows sorted in
// once the event loop turns, removals and renames keep the rows and the open groups right.
class SortingView : public SpecView {
protected:
    bool SortsChildrenOf(const TreeNode* parent) const override { return true; }
};

TEST(VelmontTreeView, ASortedLevelSortsOnceAfterNodesCame)
{
    SpectrumTree tree;
    SortingView view;
    view.Attach(&tree);
    Add(tree, {"delta", "Alpha", "charlie:2", "charlie:1", "Bravo"});
    QCoreApplication::processEvents();
    EXPECT_EQ(Outline(view), "Alpha,Bravo,charlie(1,2),delta");
    const auto item = [&](const std::string& path) { return view.ItemOf(tree.GetNodeByName(path, false, false)); };
    view.setExpanded(item("charlie"), true);
    Signals told(view.model());
    Add(tree, {"echo", "ALPHA2", "beta", "charlie:0"});
    // Until the event loop turns, the new rows stand after the sorted ones.
    EXPECT_EQ(Outline(view), "Alpha,Bravo,charlie(1,2,0),delta,echo,ALPHA2,beta");
    QCoreApplication::processEvents();
    EXPECT_EQ(Outline(view), "Alpha,ALPHA2,beta,Bravo,charlie(0,1,2),delta,echo");
    EXPECT_EQ(told.layouts.count(), 1);
    EXPECT_TRUE(view.isExpanded(item("charlie")));
    ExpectLinked(view, tree.GetRootNode());

    tree.DeleteInserters("beta");
    tree.RenameNode(tree.GetNodeByName("echo", false, false), "aa");
    QCoreApplication::processEvents();
    EXPECT_EQ(Outline(view), "aa,Alpha,ALPHA2,Bravo,charlie(0,1,2),delta");
    EXPECT_TRUE(view.isExpanded(item("charlie")));
    ExpectLinked(view, tree.GetRootNode());
}

// Names sort in the user's locale without regard to case: umlauts with their letters, digits
// as characters. The C locale sorts the same (in the language-neutral order).
TEST(VelmontTreeView, NamesSortInTheUsersLocaleWithoutRegardToCase)
{
    const QLocale before;
    for (const QLocale& locale : {QLocale(QLocale::German, QLocale::Germany), QLocale::c()}) {
        SCOPED_TRACE(locale.name().toStdString());
        QLocale::setDefault(locale);
        SpectrumTree tree;
        SortingView view;
        view.Attach(&tree);
        Add(tree, {"Zebra", "Äpfel", "Birne", "apfel", "Über", "uber", "ärger", "S10", "S9", "s1",
                   "Spektrum der Messung Nummer 0010", "spektrum der Messung Nummer 0002"});
        QCoreApplication::processEvents();
        EXPECT_EQ(Outline(view), "apfel,Äpfel,ärger,Birne,s1,S10,S9,spektrum der Messung Nummer 0002,"
                                 "Spektrum der Messung Nummer 0010,uber,Über,Zebra");
        // A rename places the row anew.
        tree.RenameNode(tree.GetNodeByName("Zebra", false, false), "Ähre");
        QCoreApplication::processEvents();
        EXPECT_EQ(Text(view.model()->index(0, 0)), "Ähre");
        ExpectLinked(view, tree.GetRootNode());
    }
    QLocale::setDefault(before);
}

// A big level is ordered in steps at a bulk change's end: the pane waits with the window's
// events passing until the order is whole, and what changes meanwhile is in it.
TEST(VelmontTreeView, ABigLevelIsOrderedInStepsAtABulkChangesEnd)
{
    const struct {
        const char* name;
        const char* prefix;
    } cases[] = {{"plain names", "Spektrum "}, {"names for the collation", "Ärger "}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SpectrumTree tree;
        SortingView view;
        view.GetModel()->SetStepSizes(100, 64);
        view.Attach(&tree);
        Add(tree, {"Bleibt"});
        std::vector<std::string> names;
        for (int i = 0; i < 1500; ++i)
            names.push_back(c.prefix + std::to_string((i * 7919) % 1500) + (i % 2 ? "" : "b"));
        {
            SpectrumTree::BulkChange bulk(tree);
            Add(tree, names);
        }
        EXPECT_EQ(view.model()->rowCount(), 0);
        // Changes before the order is whole.
        tree.DeleteInserters(names[3]);
        Add(tree, {std::string(c.prefix) + "0a"});
        int passes = 0;
        for (; view.model()->rowCount() == 0 && passes < 10000; ++passes)
            QCoreApplication::processEvents();
        EXPECT_GT(passes, 0);
        ASSERT_EQ(view.model()->rowCount(), 1501);
        for (int row = 1; row < view.model()->rowCount(); ++row) {
            const std::string before = Text(view.model()->index(row - 1, 0));
            const std::string after = Text(view.model()->index(row, 0));
            EXPECT_FALSE(TreeNameLess(after, before)) << before << " / " << after;
        }
        ExpectLinked(view, tree.GetRootNode());
    }
}

// A level ordered in steps while objects keep coming, going and being renamed (a live
// measurement, a run right after a load that files each object in a bulk change of its own):
// the ordering takes the changes in instead of starting anew, so it ends within the steps of
// an undisturbed ordering, with every row in the pane's order, and what the user had open,
// selected, current and scrolled to comes back.
TEST(VelmontTreeView, ALevelOrderedInStepsTakesInWhatChangesMeanwhile)
{
    const struct {
        const char* name;
        const char* prefix;
        const char* renamedPrefix;
    } cases[] = {{"plain names", "Spektrum ", "Öl "},
                 {"plain names alike in their first bytes", "Spektrum der langen Messreihe Nummer ", "Spektrum der langen Messreihe Neu "},
                 {"names for the collation", "Ärger ", "Zebra "}};
    constexpr int kMany = 1500;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Not in name order, as a file may hold them; unique.
        const auto name = [&](int i) { return c.prefix + std::to_string((i * 7919) % 100000) + (i % 2 ? "" : "b"); };
        std::vector<std::string> bulkNames;
        for (int i = 100; i < kMany; ++i)
            bulkNames.push_back(name(i));
        // Passes of the event loop until the level is shown, change(pass) before each.
        const auto passesUntilShown = [](SortingView& view, const std::function<void(int)>& change) {
            int passes = 0;
            for (; view.model()->rowCount() == 0 && passes < 2000; ++passes) {
                change(passes);
                QCoreApplication::processEvents();
            }
            return passes;
        };
        // A pane with a group open, rows selected, a caret and a scroll position; then a bulk
        // change that files many.
        const auto start = [&](SpectrumTree& tree, SortingView& view) {
            view.GetModel()->SetStepSizes(100, 64, 1);
            view.resize(200, 300);
            view.show();
            view.Attach(&tree);
            std::vector<std::string> first = {"Gruppe:Eins", "Gruppe:Zwei"};
            for (int i = 0; i < 100; ++i)
                first.push_back(name(i));
            Add(tree, first);
            const auto item = [&](const std::string& path) { return view.ItemOf(tree.GetNodeByName(path, false, false)); };
            view.setExpanded(item("Gruppe"), true);
            for (const std::string& path : {std::string("Gruppe:Eins"), name(10), name(20)})
                ASSERT_TRUE(view.SetItemState(item(path), CMultiTree::TVIS_SELECTED, CMultiTree::TVIS_SELECTED));
            ASSERT_TRUE(view.SelectItem(item(name(30))));
            view.verticalScrollBar()->setValue(40);
            ASSERT_EQ(view.verticalScrollBar()->value(), 40);
            SpectrumTree::BulkChange bulk(tree);
            Add(tree, bulkNames);
        };

        int undisturbed = 0;
        {
            SpectrumTree tree;
            SortingView view;
            start(tree, view);
            undisturbed = passesUntilShown(view, [](int) {});
            ASSERT_GT(undisturbed, 20); // the ordering does take steps
        }

        SpectrumTree tree;
        SortingView view;
        start(tree, view);
        const auto node = [&](const std::string& path) { return tree.GetNodeByName(path, false, false); };
        const auto item = [&](const std::string& path) { return view.ItemOf(node(path)); };
        const auto* renamedSelected = node(name(20));
        const auto* caret = node(name(30));
        const int passes = passesUntilShown(view, [&](int pass) {
            if (pass == 0) {
                tree.DeleteInserters(name(10)); // selected
                ASSERT_TRUE(tree.RenameNode(node(name(20)), std::string(c.renamedPrefix) + "selected"));
            }
            // A filing at every pass, every third one in a bulk change of its own (a load).
            if (pass % 3 == 2) {
                SpectrumTree::BulkChange bulk(tree);
                Add(tree, {name(kMany + pass)});
            } else {
                Add(tree, {name(kMany + pass)});
            }
            if (pass % 5 == 1)
                tree.DeleteInserters(name(100 + pass));
            if (auto* renamed = node(name(200 + pass)); renamed && pass % 7 == 3) {
                ASSERT_TRUE(tree.RenameNode(renamed, c.renamedPrefix + std::to_string(pass)));
            }
        });
        EXPECT_LE(passes, undisturbed + 2);
        ASSERT_GT(view.model()->rowCount(), 0);

        // What the user had: the caret and the scroll position come back with the rows' layout.
        for (int i = 0; i < 1000 && view.GetFocusedItem() != view.ItemOf(caret); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            QCoreApplication::processEvents();
        }
        EXPECT_TRUE(view.isExpanded(item("Gruppe")));
        EXPECT_EQ(view.GetFocusedItem(), view.ItemOf(caret));
        EXPECT_TRUE(view.IsSelected(item("Gruppe:Eins")));
        EXPECT_TRUE(view.IsSelected(view.ItemOf(renamedSelected)));
        EXPECT_TRUE(view.IsSelected(view.ItemOf(caret)));
        EXPECT_EQ(view.GetSelectedCount(), 3);
        EXPECT_EQ(view.verticalScrollBar()->value(), 40);

        // The rows: the level's names in the pane's order (a row that came last is sorted in by now).
        std::vector<std::string> expected;
        for (const auto* child : tree.GetRootNode()->GetChildren())
            expected.push_back(child->GetName());
        std::stable_sort(expected.begin(), expected.end(), TreeNameLess);
        std::vector<std::string> rows;
        for (int row = 0; row < view.model()->rowCount(); ++row)
            rows.push_back(Text(view.model()->index(row, 0)));
        EXPECT_EQ(rows, expected);
        ExpectLinked(view, tree.GetRootNode());
    }
}

// Levels being ordered in steps while a level goes, a node moves between two of them or the
// tree is emptied: the pane ends with the tree's nodes in order at every shown level.
TEST(VelmontTreeView, LevelsOrderedInStepsWhileNodesMoveOrGo)
{
    const struct {
        const char* name;
        std::function<void(SpectrumTree&)> change;
    } cases[] = {
        {"the open group deleted", [](SpectrumTree& t) { t.DeleteInserters("Gruppe"); }},
        {"a node moved from the group to the top",
         [](SpectrumTree& t) {
             ASSERT_TRUE(t.MoveNode(t.GetNodeByName("Gruppe:Kind 6", false, false), t.GetNodeByName("Oben 4", false, false)));
         }},
        {"a node moved from the top into the group",
         [](SpectrumTree& t) {
             ASSERT_TRUE(t.MoveNode(t.GetNodeByName("Oben 5", false, false), t.GetNodeByName("Gruppe:Kind 9", false, false)));
         }},
        {"the tree emptied and filled anew",
         [](SpectrumTree& t) {
             t.ClearTree();
             Add(t, {"Gruppe:Neu 2", "Gruppe:Neu 1", "Neu b", "Neu a"});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SpectrumTree tree;
        SortingView view;
        view.GetModel()->SetStepSizes(100, 64, 1);
        view.Attach(&tree);
        Add(tree, {"Gruppe:Kind 0"});
        view.setExpanded(view.ItemOf(tree.GetNodeByName("Gruppe", false, false)), true);
        {
            SpectrumTree::BulkChange bulk(tree);
            std::vector<std::string> names;
            for (int i = 0; i < 600; ++i)
                names.push_back((i % 3 ? "Oben " : "Gruppe:Kind ") + std::to_string((i * 7919) % 600));
            Add(tree, names);
        }
        for (int pass = 0; pass < 2000 && view.model()->rowCount() == 0; ++pass) {
            if (pass == 5)
                c.change(tree);
            QCoreApplication::processEvents();
        }
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        ASSERT_GT(view.model()->rowCount(), 0);
        // Every level in the pane's order.
        std::function<void(SpectrumTree::TreeNode*, const QModelIndex&)> expectOrdered = [&](SpectrumTree::TreeNode* node,
                                                                                          const QModelIndex& item) {
            std::vector<std::string> expected;
            for (const auto* child : node->GetChildren())
                expected.push_back(child->GetName());
            std::stable_sort(expected.begin(), expected.end(), TreeNameLess);
            std::vector<std::string> rows;
            for (int row = 0; row < view.model()->rowCount(item); ++row)
                rows.push_back(Text(view.model()->index(row, 0, item)));
            EXPECT_EQ(rows, expected) << node->GetPath();
            for (auto* child : node->GetChildren()) {
                if (child->HasChildren())
                    expectOrdered(child, view.ItemOf(child));
            }
        };
        expectOrdered(tree.GetRootNode(), QModelIndex());
        ExpectLinked(view, tree.GetRootNode());
    }
}

// A pane whose sort rule can be switched, at the top level or below it.
class SwitchedSortView : public SpecView {
public:
    bool sortsTop = true;
    bool sortsBelow = false;

protected:
    bool SortsChildrenOf(const TreeNode* parent) const override
    {
        return parent == GetTree()->GetRootNode() ? sortsTop : sortsBelow;
    }
};

// A big level asked for outside a bulk change's end is never sorted in one stretch: it is
// ordered in steps with the window's events passing (the pane shows no rows of it in the
// wrong order for longer than the event in which it was asked), and ends in the pane's order.
TEST(VelmontTreeView, ABigLevelAskedForOutsideABulkChangeIsOrderedInSteps)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The pane's order as its collation gives it, without regard to case.
    QCollator collation{QLocale()};
    collation.setCaseSensitivity(Qt::CaseInsensitive);
    const auto expectOrdered = [&](SwitchedSortView& view, const QModelIndex& level) {
        const SpectrumTree::TreeNode* node = level.isValid() ? SpecView::NodeOf(level) : view.GetTree()->GetRootNode();
        std::vector<std::string> expected;
        for (const auto* child : node->GetChildren())
            expected.push_back(child->GetName());
        std::stable_sort(expected.begin(), expected.end(), [&](const std::string& a, const std::string& b) {
            return collation.compare(QString::fromStdString(a), QString::fromStdString(b)) < 0;
        });
        std::vector<std::string> rows;
        for (int row = 0; row < view.model()->rowCount(level); ++row)
            rows.push_back(Text(view.model()->index(row, 0, level)));
        EXPECT_EQ(rows, expected);
    };
    constexpr int kMany = 1500;
    const struct {
        const char* name;
        const char* prefix;
        // Fills the tree and shows it; in a group when the group is the level to look at.
        std::function<void(SpectrumTree&, SwitchedSortView&, const std::vector<std::string>&)> fill;
        // What the user does; then the pane asks for the level's rows, as its layout does.
        std::function<void(SpectrumTree&, SwitchedSortView&, const std::vector<std::string>&)> act;
        bool inGroup;
    } cases[] = {
        {"a project opened: filed in a bulk change, the pane attached again", "Spektrum ",
         [](SpectrumTree& t, SwitchedSortView& v, const std::vector<std::string>&) { v.Attach(&t); },
         [](SpectrumTree& t, SwitchedSortView& v, const std::vector<std::string>& names) {
             {
                 SpectrumTree::BulkChange open(t);
                 Add(t, names);
             }
             v.Attach(&t);
         },
         false},
        {"a rebuild of a filled tree", "Ärger ",
         [](SpectrumTree& t, SwitchedSortView& v, const std::vector<std::string>& names) {
             Add(t, names);
             v.Attach(&t);
         },
         [](SpectrumTree&, SwitchedSortView& v, const std::vector<std::string>&) { v.Rebuild(); }, false},
        {"the sort rule switched on", "Spektrum ",
         [](SpectrumTree& t, SwitchedSortView& v, const std::vector<std::string>& names) {
             v.sortsTop = false;
             Add(t, names);
             v.Attach(&t);
             ASSERT_EQ(v.model()->rowCount(), static_cast<int>(names.size()));
         },
         [](SpectrumTree&, SwitchedSortView& v, const std::vector<std::string>&) {
             v.sortsTop = true;
             v.GetModel()->Resort();
         },
         false},
        {"many filed between two turns of the event loop", "Ärger ",
         [](SpectrumTree& t, SwitchedSortView& v, const std::vector<std::string>&) {
             v.Attach(&t);
             Add(t, {"Zuerst"});
         },
         [](SpectrumTree& t, SwitchedSortView&, const std::vector<std::string>& names) { Add(t, names); }, false},
        {"a big group opened where every level sorts", "Spektrum ",
         [](SpectrumTree& t, SwitchedSortView& v, const std::vector<std::string>& names) {
             v.sortsBelow = true;
             std::vector<std::string> paths{"Anfang"};
             for (const std::string& name : names)
                 paths.push_back("Gruppe:" + name);
             Add(t, paths);
             v.Attach(&t);
             ASSERT_EQ(v.model()->rowCount(), 2);
         },
         [](SpectrumTree& t, SwitchedSortView& v, const std::vector<std::string>&) {
             v.setExpanded(v.ItemOf(t.GetNodeByName("Gruppe", false, false)), true);
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> names;
        for (int i = 0; i < kMany; ++i)
            names.push_back(c.prefix + std::to_string((i * 7919) % kMany) + (i % 2 ? "" : "b"));
        SpectrumTree tree;
        SwitchedSortView view;
        view.GetModel()->SetStepSizes(100, 64, 1);
        // Passes of the event loop until the pane shows its rows (and a few more show that it
        // stays so).
        const auto passesUntilShown = [&] {
            int passes = 0;
            for (int quiet = 0; quiet < 3 && passes < 5000; ++passes) {
                QCoreApplication::processEvents();
                quiet = view.IsInBulk() ? 0 : quiet + 1;
            }
            return passes - 3;
        };
        c.fill(tree, view, names);
        passesUntilShown();
        const auto level = [&] {
            return c.inGroup ? view.ItemOf(tree.GetNodeByName("Gruppe", false, false)) : QModelIndex();
        };
        c.act(tree, view, names);
        view.model()->rowCount(level());
        EXPECT_GT(passesUntilShown(), 20); // the ordering did take steps
        ASSERT_FALSE(view.IsInBulk());
        ASSERT_TRUE(level().isValid() || !c.inGroup);
        EXPECT_TRUE(!c.inGroup || view.isExpanded(level()));
        expectOrdered(view, level());
        ExpectLinked(view, tree.GetRootNode());
    }
    QLocale::setDefault(before);
}

// A pane attached anew inside a bulk change (a project opened over another) starts at the top
// with nothing open or selected, instead of the state of the project it replaced.
TEST(VelmontTreeView, AnOpenStartsAtTheTop)
{
    std::vector<std::string> names;
    for (int i = 0; i < 400; ++i)
        names.push_back(Numbered("Alt", i));
    SpectrumTree tree;
    Add(tree, names);
    SpecView view;
    view.resize(200, 300);
    view.show();
    view.Attach(&tree);
    view.expandAll();
    const auto item = [&](const std::string& path) { return view.ItemOf(tree.GetNodeByName(path, false, false)); };
    view.visualRect(item(names.back()));
    view.scrollTo(item(names.back()));
    ASSERT_TRUE(view.SelectItem(item(names.back())));
    ASSERT_GT(view.verticalScrollBar()->value(), 0);
    {
        SpectrumTree::BulkChange open(tree);
        tree.ClearTree();
        Add(tree, names);
        view.Attach(&tree);
    }
    for (int i = 0; i < 200; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(view.verticalScrollBar()->value(), 0);
    EXPECT_EQ(view.GetSelectedCount(), 0);
    EXPECT_NE(view.GetFocusedItem(), item(names.back()));
    EXPECT_FALSE(view.isExpanded(item("Alt")));
}

} // namespace
