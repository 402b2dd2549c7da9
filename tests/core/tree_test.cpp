#include "core/tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using ns_tree::Inserter;
using PlainTree = ns_tree::Tree<Inserter, ns_tree::TreeData<Inserter>>;
using Node = PlainTree::TreeNode;

// Counts deletions and detach calls per object id (the name it was made with), so that a
// double delete or a call on a deleted object shows up as a count, or under ASan.
struct Ledger {
    std::map<std::string, int> deleted;
    std::map<std::string, int> detached;
};

class CountingInserter : public Inserter {
public:
    CountingInserter(const std::string& name, Ledger& ledger, const std::string& id = {})
        : m_id(id.empty() ? name : id), m_ledger(ledger)
    {
        SetName(name);
    }
    ~CountingInserter() override { ++m_ledger.deleted[m_id]; }
    void OnDetach(ns_tree::TreeDataBase*) override { ++m_ledger.detached[m_id]; }

private:
    std::string m_id;
    Ledger& m_ledger;
};

// Records every event as text: "+path<prev", "-path", "~path", "?name".
class Recorder : public PlainTree::EventHandler {
public:
    void OnInsertNode(Node* node, Node* previous) override
    {
        log.push_back("+" + node->GetPath() + "<" + (previous ? previous->GetName() : ""));
    }
    void OnDeleteNode(Node* node) override
    {
        log.push_back("-" + node->GetPath());
        if (onDeleteNode)
            onDeleteNode();
    }
    void OnUpdateNode(Node* node) override { log.push_back("~" + node->GetPath()); }
    bool CanReplace(Inserter* object) override
    {
        log.push_back("?" + object->GetName());
        return allowReplace;
    }
    bool HandlesDeleteAll() const override { return handlesAll; }
    void OnDeleteAll() override
    {
        log.push_back("-*");
        if (onDeleteAll)
            onDeleteAll();
    }
    std::vector<std::string> Take() { return std::exchange(log, {}); }

    std::vector<std::string> log;
    bool allowReplace = true;
    bool handlesAll = false;
    std::function<void()> onDeleteAll;
    std::function<void()> onDeleteNode;
};

using Log = std::vector<std::string>;

class TreeTest : public ::testing::Test {
protected:
    TreeTest() { tree->SetEventHandler(&rec); }

    CountingInserter* Make(const std::string& name, const std::string& id = {})
    {
        return new CountingInserter(name, ledger, id);
    }
    // Adds objects without recording their events.
    void Fill(std::initializer_list<const char*> names)
    {
        for (const char* name : names)
            ASSERT_TRUE(tree->AddInserter(Make(name))) << name;
        rec.Take();
    }
    template <class Objects>
    std::vector<std::string> Names(const Objects& objects)
    {
        std::vector<std::string> names;
        for (const Inserter* o : objects)
            names.push_back(o->GetName());
        return names;
    }
    std::vector<std::string> ChildNames(Node* node)
    {
        std::vector<std::string> names;
        for (const Node* child : node->GetChildren())
            names.push_back(child->GetName());
        return names;
    }
    // Destroys the tree; afterwards every object made must have been deleted exactly once.
    void ExpectAllDeletedOnce(const std::vector<std::string>& ids)
    {
        tree.reset();
        for (const auto& id : ids)
            EXPECT_EQ(ledger.deleted[id], 1) << id;
        for (const auto& [id, count] : ledger.deleted)
            EXPECT_EQ(count, 1) << id;
    }

    Ledger ledger;
    Recorder rec;
    std::unique_ptr<PlainTree> tree = std::make_unique<PlainTree>();
};

TEST_F(TreeTest, AddCreatesGroupsParentsFirstThenReportsTheObject)
{
    auto* c = Make("A:B:C");
    ASSERT_TRUE(tree->AddInserter(c));
    EXPECT_EQ(rec.Take(), (Log{"+A<", "+A:B<", "+A:B:C<", "~A:B:C"}));
    EXPECT_EQ(tree->GetInserterByName("A:B:C"), c);
    EXPECT_EQ(tree->GetInserterByName("A:B"), nullptr);
    EXPECT_NE(tree->GetNodeByName("A:B", false, false), nullptr);
    EXPECT_EQ(tree->GetNodeByName("A:B:C", false, true)->GetData()->GetObject(), c);

    // A second object in the same group creates only its own node, appended last.
    auto* d = Make("A:B:D");
    ASSERT_TRUE(tree->AddInserter(d));
    EXPECT_EQ(rec.Take(), (Log{"+A:B:D<", "~A:B:D"}));
    EXPECT_EQ(ChildNames(tree->GetNodeByName("A:B", false, false)), (std::vector<std::string>{"C", "D"}));
    EXPECT_EQ(tree->GetInserters().size(), 2u);
    ExpectAllDeletedOnce({"A:B:C", "A:B:D"});
}

TEST_F(TreeTest, SameNameReplacesWhenAllowedAndNotWhenRefused)
{
    Fill({"A:B:C"});
    auto* second = Make("A:B:C", "second");
    ASSERT_TRUE(tree->AddInserter(second));
    // The old node goes with the groups that became empty, then the path is built again.
    EXPECT_EQ(rec.Take(), (Log{"?A:B:C", "-A:B:C", "-A:B", "-A", "+A<", "+A:B<", "+A:B:C<", "~A:B:C"}));
    EXPECT_EQ(ledger.deleted["A:B:C"], 1);
    EXPECT_EQ(ledger.detached["A:B:C"], 1);
    EXPECT_EQ(tree->GetInserterByName("A:B:C"), second);
    EXPECT_EQ(tree->GetInserters().size(), 1u);

    rec.allowReplace = false;
    Ledger callerLedger;
    auto refused = std::make_unique<CountingInserter>("A:B:C", callerLedger);
    EXPECT_FALSE(tree->AddInserter(refused.get()));
    EXPECT_EQ(rec.Take(), (Log{"?A:B:C"}));
    EXPECT_EQ(tree->GetInserterByName("A:B:C"), second);
    EXPECT_EQ(tree->GetInserters().size(), 1u);
    refused.reset();
    EXPECT_EQ(callerLedger.deleted["A:B:C"], 1);
}

TEST_F(TreeTest, WithoutHandlerReplacementIsNeverRefused)
{
    tree->SetEventHandler(nullptr);
    Fill({"A"});
    auto* second = Make("A", "second");
    ASSERT_TRUE(tree->AddInserter(second));
    EXPECT_EQ(tree->GetInserterByName("A"), second);
    EXPECT_EQ(ledger.deleted["A"], 1);
}

TEST_F(TreeTest, ObjectHigherUpThePathIsReplacedButKeptByStrict)
{
    Fill({"A:B"});
    auto* c = Make("A:B:C");
    ASSERT_TRUE(tree->AddInserter(c));
    EXPECT_EQ(rec.Take(), (Log{"?A:B:C", "-A:B", "-A", "+A<", "+A:B<", "+A:B:C<", "~A:B:C"}));
    EXPECT_EQ(ledger.deleted["A:B"], 1);
    EXPECT_EQ(tree->GetInserterByName("A:B"), nullptr);

    Fill({"X:Y"});
    auto* z = Make("X:Y:Z");
    ASSERT_TRUE(tree->AddInserterStrict(z));
    EXPECT_EQ(rec.Take(), (Log{"+X:Y:Z<", "~X:Y:Z"}));
    EXPECT_NE(tree->GetInserterByName("X:Y"), nullptr);
    EXPECT_EQ(tree->GetInserterByName("X:Y:Z"), z);

    // Strict replaces at the exact path only, and never asks.
    rec.allowReplace = false;
    ASSERT_TRUE(tree->AddInserterStrict(Make("X:Y:Z", "X:Y:Z second")));
    EXPECT_EQ(rec.Take(), (Log{"-X:Y:Z", "+X:Y:Z<", "~X:Y:Z"}));
    EXPECT_EQ(ledger.deleted["X:Y:Z"], 1);

    // An object standing below another one is found at its own path when added again.
    Inserter* second = tree->GetInserterByName("X:Y:Z");
    EXPECT_TRUE(tree->AddInserter(second));
    EXPECT_EQ(rec.Take(), (Log{"~X:Y:Z"}));

    // Replacing X:Y deletes the object below it as well, each once.
    rec.allowReplace = true;
    ASSERT_TRUE(tree->AddInserter(Make("X:Y", "X:Y second")));
    EXPECT_EQ(ledger.deleted["X:Y"], 1);
    EXPECT_EQ(ledger.deleted["X:Y:Z second"], 1);
    ExpectAllDeletedOnce({"A:B", "A:B:C", "X:Y", "X:Y:Z", "X:Y:Z second", "X:Y second"});
}

TEST_F(TreeTest, AddingAtAGroupPathDeletesTheWholeGroup)
{
    Fill({"G:x", "G:sub:y", "H"});
    auto* g = Make("G");
    ASSERT_TRUE(tree->AddInserter(g));
    EXPECT_EQ(rec.Take(), (Log{"?G", "-G:x", "-G:sub:y", "-G:sub", "-G", "+G<", "~G"}));
    EXPECT_EQ(ledger.deleted["G:x"], 1);
    EXPECT_EQ(ledger.deleted["G:sub:y"], 1);
    Node* node = tree->GetNodeByName("G", false, false);
    EXPECT_FALSE(node->HasChildren());
    EXPECT_EQ(ChildNames(tree->GetRootNode()), (std::vector<std::string>{"H", "G"}));
    ExpectAllDeletedOnce({"G", "G:x", "G:sub:y", "H"});
}

TEST_F(TreeTest, ReAddingAnOwnedObjectNeverFreesOrDuplicatesIt)
{
    Fill({"A:B", "A:C"});
    Inserter* b = tree->GetInserterByName("A:B");

    // At its own path: kept where it is, only reported as updated.
    EXPECT_TRUE(tree->AddInserter(b));
    EXPECT_TRUE(tree->AddInserterStrict(b));
    EXPECT_EQ(rec.Take(), (Log{"~A:B", "~A:B"}));
    EXPECT_EQ(ledger.deleted["A:B"], 0);
    EXPECT_EQ(tree->GetInserters().size(), 2u);

    // Renamed by a caller, or taken out of the tree's nodes: refused, nothing changes.
    b->SetName("A:C");
    EXPECT_FALSE(tree->AddInserter(b));
    b->SetName("Q");
    EXPECT_FALSE(tree->AddInserter(b));
    b->SetName("A:B");
    const auto removed = tree->GetInserters("A:C", true);
    rec.Take();
    EXPECT_FALSE(tree->AddInserter(removed.front()));
    EXPECT_EQ(rec.Take(), Log{});
    EXPECT_EQ(tree->GetInserters().size(), 2u);

    // Another tree does not take an object this one owns.
    PlainTree other;
    EXPECT_FALSE(other.AddInserter(b));
    ExpectAllDeletedOnce({"A:B", "A:C"});
}

TEST_F(TreeTest, PathsWithEmptyLevelsResolveToNothing)
{
    Fill({"A:B"});
    for (const char* bad : {":A", "A:", "::A", "A::B", ":A:B", "A:B:", "", ":"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(tree->GetNodeByName(bad, false, false), nullptr);
        EXPECT_EQ(tree->GetNodeByName(bad, true, false), nullptr);
        EXPECT_TRUE(tree->GetInserters(bad, false).empty());
        auto object = std::make_unique<CountingInserter>(bad, ledger);
        EXPECT_FALSE(tree->AddInserter(object.get()));
        EXPECT_FALSE(tree->AddInserterStrict(object.get()));
        tree->DeleteInserters(bad);
    }
    EXPECT_EQ(rec.Take(), Log{});
    EXPECT_EQ(ledger.deleted["A:B"], 0);
    EXPECT_NE(tree->GetInserterByName("A:B"), nullptr);
}

TEST_F(TreeTest, GetInsertersFollowsTheSelectionList)
{
    Fill({"A:B:1", "A:2", "A:B:3", "C:4", "*:5", "D:*", "D:6"});
    struct Row {
        const char* names;
        std::vector<std::string> expected;
    };
    const Row rows[] = {
        {"A;X:Y", {"A:B:1", "A:B:3", "A:2"}},
        {"", {}},
        {";", {}},
        {"C:4;A:2", {"C:4", "A:2"}},
        {"A:B;A", {"A:B:1", "A:B:3", "A:B:1", "A:B:3", "A:2"}},
        {"A:B:*;C:*", {"A:B:1", "A:B:3", "C:4"}},  // a selected group as the views write it
        {"*", {"*:5"}},                            // a node named "*" is found as itself
        {"*:*;*:5", {"*:5", "*:5"}},
        {"A:B:1:*", {"A:B:1"}},
        {"a", {}},  // names compare case-sensitively
        // Siblings in name order, against it, with gaps and with other levels between them.
        {"A:B:1;A:B:3", {"A:B:1", "A:B:3"}},
        {"A:B:3;A:B:1;A:B:3", {"A:B:3", "A:B:1", "A:B:3"}},
        {"A:B:2;A:B:3;A:B:9;A:B:1", {"A:B:3", "A:B:1"}},
        {"A:B:1;A:2;A:B:3;C:4;A:B:1", {"A:B:1", "A:2", "A:B:3", "C:4", "A:B:1"}},
        {"A:B:*;A:B:1;A:B;A:B:3", {"A:B:1", "A:B:3", "A:B:1", "A:B:1", "A:B:3", "A:B:3"}},
        {"X:1;X:2;A:2;:A;A:B:3", {"A:2", "A:B:3"}},
        // A child named "*" is found as itself, its group only by its own path.
        {"D:*;D:6;D", {"D:*", "D:6", "D:*", "D:6"}},
        {"C:4;D:*;C:4", {"C:4", "D:*", "C:4"}},
    };
    // The list and the vector find the same objects, also where following the paths of one
    // level through the level's index must fall back to a lookup.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.names);
        EXPECT_EQ(Names(tree->GetInserters(row.names, false)), row.expected);
        EXPECT_EQ(Names(tree->GetInserterVector(row.names)), row.expected);
    }
    EXPECT_EQ(rec.Take(), Log{});
    EXPECT_EQ(tree->GetInserters().size(), 7u);
}

// A path of one level is taken from the place after the last path's node only when that node
// has its name: a selection that skips a sibling, passes a hole or names a sibling of the same
// length gets each path's own object.
TEST_F(TreeTest, ASelectionThatSkipsSiblingsGetsEachPathsOwnObject)
{
    Fill({"A:1", "A:2", "A:3", "A:4", "A:10", "A:11"});
    tree->DeleteInserters("A:3");
    rec.Take();
    const struct {
        const char* names;
        std::vector<std::string> expected;
    } rows[] = {
        {"A:1;A:3", {"A:1"}},
        {"A:1;A:4", {"A:1", "A:4"}},
        {"A:2;A:4", {"A:2", "A:4"}},
        {"A:10;A:12", {"A:10"}},
        {"A:4;A:11", {"A:4", "A:11"}},
        {"A:1;A:2;A:4;A:10;A:11", {"A:1", "A:2", "A:4", "A:10", "A:11"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.names);
        EXPECT_EQ(Names(tree->GetInserterVector(row.names)), row.expected);
        EXPECT_EQ(Names(tree->GetInserters(row.names, false)), row.expected);
    }
}

TEST_F(TreeTest, GetInsertersWithRemoveUnlinksNodesButKeepsObjects)
{
    Fill({"A:B:1", "A:B:2", "A:3"});
    const auto taken = tree->GetInserters("A:B;A:3", true);
    EXPECT_EQ(Names(taken), (std::vector<std::string>{"A:B:1", "A:B:2", "A:3"}));
    EXPECT_EQ(rec.Take(), (Log{"-A:B:1", "-A:B:2", "-A:B", "-A:3", "-A"}));
    EXPECT_FALSE(tree->GetRootNode()->HasChildren());
    EXPECT_EQ(ledger.detached["A:3"], 1);
    EXPECT_EQ(ledger.deleted["A:3"], 0);
    EXPECT_EQ(tree->GetInserters().size(), 3u);
    ExpectAllDeletedOnce({"A:B:1", "A:B:2", "A:3"});
}

// An object whose node went without it (above) leaves the tree by RemoveInserter all the same;
// with a node sink set, the nodes that leave are reported as always but go to the caller, whose
// payloads still point at their objects until the caller frees them.
TEST_F(TreeTest, RemoveInserterFindsTheNodeOrItsAbsenceAndANodeSinkKeepsTheNodes)
{
    Fill({"A:1", "A:2", "B:3"});
    Inserter* one = tree->GetInserterByName("A:1");
    Inserter* two = tree->GetInserterByName("A:2");
    Inserter* three = tree->GetInserterByName("B:3");
    tree->GetInserters("B:3", true);
    rec.Take();
    ASSERT_TRUE(tree->RemoveInserter(three));
    EXPECT_TRUE(rec.Take().empty());
    delete three;

    std::vector<ns_tree::NodeBase*> sink;
    tree->SetNodeSink(&sink);
    ASSERT_TRUE(tree->RemoveInserter(two));
    ASSERT_TRUE(tree->RemoveInserter(one));
    tree->SetNodeSink(nullptr);
    EXPECT_EQ(rec.Take(), (Log{"-A:2", "-A:1", "-A"}));
    EXPECT_FALSE(tree->GetRootNode()->HasChildren());
    EXPECT_EQ(tree->GetInserters().size(), 0u);
    EXPECT_EQ(ledger.detached["A:1"] + ledger.detached["A:2"], 0) << "the payloads wait with their nodes";
    for (ns_tree::NodeBase* node : sink)
        delete node;
    EXPECT_EQ(ledger.detached["A:1"], 1);
    EXPECT_EQ(ledger.detached["A:2"], 1);
    delete one;
    delete two;
    ExpectAllDeletedOnce({"A:1", "A:2", "B:3"});
}

TEST_F(TreeTest, DeleteInsertersDropsEmptiedGroupsAndDeletesEachObjectOnce)
{
    Fill({"A:B:1", "A:B:2", "A:C:3", "D"});
    tree->DeleteInserters("A:B:1;A:B:2;nothing:here;A:B:1");
    EXPECT_EQ(rec.Take(), (Log{"-A:B:1", "-A:B:2", "-A:B"}));
    EXPECT_EQ(ledger.deleted["A:B:1"], 1);
    EXPECT_EQ(ledger.deleted["A:B:2"], 1);

    tree->DeleteInserters("A:C:3;A");
    EXPECT_EQ(rec.Take(), (Log{"-A:C:3", "-A:C", "-A"}));
    EXPECT_EQ(ChildNames(tree->GetRootNode()), (std::vector<std::string>{"D"}));
    tree->DeleteInserters("D");
    EXPECT_FALSE(tree->GetRootNode()->HasChildren());
    EXPECT_TRUE(tree->GetInserters().empty());
    ExpectAllDeletedOnce({"A:B:1", "A:B:2", "A:C:3", "D"});
}

// A loader asks for the place of each object before it files it; the group found is kept for
// the next ask. However the group goes, the next ask must not reach into it (under the
// sanitizer a read of the freed group fails the test), and a group of the same path made
// afterwards is found.
TEST_F(TreeTest, APlaceAskedForAfterItsGroupWentIsLookedUpAgain)
{
    struct Row {
        const char* how;
        std::function<void(PlainTree&)> remove;
    };
    const Row rows[] = {
        {"deleted", [](PlainTree& t) { t.DeleteInserters("G"); }},
        {"deleted while a handler asks for a place in it",
         [this](PlainTree& t) {
             t.SetEventHandler(&rec);
             rec.onDeleteNode = [&t] { t.PrefetchPlace("G:x"); };
             t.DeleteInserters("G");
             rec.onDeleteNode = nullptr;
             t.SetEventHandler(nullptr);
             rec.Take();
         }},
        {"emptied", [](PlainTree& t) { t.DeleteInserters("G:a"); }},
        {"replaced by an object", [this](PlainTree& t) { ASSERT_TRUE(t.AddInserter(Make("G"))); }},
        {"cleared", [](PlainTree& t) { t.ClearTree(); }},
        {"handed over whole",
         [this](PlainTree& t) {
             t.SetEventHandler(&rec);
             rec.handlesAll = true;
             std::vector<ns_tree::NodeBase*> nodes;
             std::vector<Inserter*> objects;
             t.DetachAll(nodes, objects);
             for (ns_tree::NodeBase* node : nodes)
                 delete node;
             t.SetEventHandler(nullptr);
             rec.handlesAll = false;
         }},
        {"moved below another",
         [this](PlainTree& t) {
             ASSERT_TRUE(t.AddInserter(Make("H:x")));
             ASSERT_TRUE(t.MoveNode(t.GetNodeByName("G", false, false), t.GetNodeByName("H:x", false, false)));
             t.DeleteInserters("H");
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.how);
        tree = std::make_unique<PlainTree>();
        ASSERT_TRUE(tree->AddInserter(Make("G:a")));
        tree->PrefetchPlace("G:b");
        row.remove(*tree);
        tree->PrefetchPlace("G:c");
        // A new group of the same path is found and filed into.
        ASSERT_TRUE(tree->AddInserter(Make("G:d")));
        tree->PrefetchPlace("G:e");
        ASSERT_TRUE(tree->AddInserter(Make("G:e")));
        EXPECT_EQ(ChildNames(tree->GetNodeByName("G", false, false)), (std::vector<std::string>{"d", "e"}));
    }
}

TEST_F(TreeTest, DeleteNodeReportsChildrenBeforeParents)
{
    Fill({"A:B:1", "A:B:2", "A:3", "E:4"});
    tree->DeleteNode(tree->GetNodeByName("A", false, false), true);
    EXPECT_EQ(rec.Take(), (Log{"-A:B:1", "-A:B:2", "-A:B", "-A:3", "-A"}));
    tree->DeleteNode(tree->GetRootNode(), true);
    EXPECT_EQ(rec.Take(), Log{});
    EXPECT_EQ(ChildNames(tree->GetRootNode()), (std::vector<std::string>{"E"}));
}

TEST_F(TreeTest, MarkedObjectsStillStandingLoseTheirNodesFirst)
{
    Fill({"A:1", "A:2", "B:3"});
    auto objects = tree->GetInserters("A", false);
    tree->MarkInserters(objects);
    tree->DeleteMarkedInserters();
    EXPECT_EQ(rec.Take(), (Log{"-A:1", "-A:2", "-A"}));
    EXPECT_EQ(ledger.deleted["A:1"], 1);
    EXPECT_EQ(ledger.detached["A:1"], 1);
    EXPECT_EQ(Names(tree->GetInserters()), (std::vector<std::string>{"B:3"}));
    ExpectAllDeletedOnce({"A:1", "A:2", "B:3"});
}

TEST_F(TreeTest, RenameNodeRenamesTheObjectsBelow)
{
    Fill({"A:B:C", "A:D", "Q"});
    Node* a = tree->GetNodeByName("A", false, false);
    ASSERT_TRUE(tree->RenameNode(a, "Z"));
    EXPECT_EQ(rec.Take(), (Log{"~Z"}));
    EXPECT_EQ(Names(tree->GetInserters("Z", false)), (std::vector<std::string>{"Z:B:C", "Z:D"}));
    EXPECT_EQ(tree->GetNodeByName("A", false, false), nullptr);
    EXPECT_EQ(tree->GetInserterByName("Z:B:C")->GetName(), "Z:B:C");

    Node* d = tree->GetNodeByName("Z:D", false, false);
    ASSERT_TRUE(tree->RenameNode(d, "E"));
    EXPECT_EQ(rec.Take(), (Log{"~Z:E"}));
    EXPECT_EQ(tree->GetInserterByName("Z:E")->GetName(), "Z:E");

    for (const char* refused : {"Q", "Z", "", "X:Y", "X;Y"}) {
        SCOPED_TRACE(refused);
        EXPECT_FALSE(tree->RenameNode(tree->GetNodeByName("Z", false, false), refused));
    }
    EXPECT_FALSE(tree->RenameNode(tree->GetRootNode(), "R"));
    EXPECT_EQ(rec.Take(), Log{});
    EXPECT_EQ(ChildNames(tree->GetRootNode()), (std::vector<std::string>{"Z", "Q"}));
}

TEST_F(TreeTest, MoveNodeRelinksBeforeTargetAndRenames)
{
    Fill({"A:C:1", "A:K", "B:W", "B:X"});
    Node* c = tree->GetNodeByName("A:C", false, false);
    Node* x = tree->GetNodeByName("B:X", false, false);
    ASSERT_TRUE(tree->MoveNode(c, x));
    EXPECT_EQ(rec.Take(), (Log{"-A:C:1", "-A:C", "+B:C<W", "+B:C:1<"}));
    EXPECT_EQ(ChildNames(tree->GetNodeByName("B", false, false)), (std::vector<std::string>{"W", "C", "X"}));
    EXPECT_EQ(tree->GetInserterByName("B:C:1")->GetName(), "B:C:1");
    EXPECT_EQ(tree->GetNodeByName("A:C", false, false), nullptr);

    // Among its own siblings a move only reorders; first place reports a null sibling.
    Node* moved = tree->GetNodeByName("B:X", false, false);
    ASSERT_TRUE(tree->MoveNode(moved, tree->GetNodeByName("B:W", false, false)));
    EXPECT_EQ(rec.Take(), (Log{"-B:X", "+B:X<"}));
    EXPECT_EQ(ChildNames(tree->GetNodeByName("B", false, false)), (std::vector<std::string>{"X", "W", "C"}));
    EXPECT_EQ(tree->GetInserterByName("B:X")->GetName(), "B:X");

    // A move to the top level.
    ASSERT_TRUE(tree->MoveNode(tree->GetNodeByName("B:C", false, false), tree->GetNodeByName("A", false, false)));
    EXPECT_EQ(tree->GetInserterByName("C:1")->GetName(), "C:1");
    EXPECT_EQ(ChildNames(tree->GetRootNode()), (std::vector<std::string>{"C", "A", "B"}));
}

TEST_F(TreeTest, MoveNodeRefusesWhatWouldBreakTheTree)
{
    Fill({"A:C:1", "A:C:D:2", "A:K", "B:C", "B:X"});
    rec.Take();
    Node* root = tree->GetRootNode();
    Node* a = tree->GetNodeByName("A", false, false);
    Node* ac = tree->GetNodeByName("A:C", false, false);
    Node* acd2 = tree->GetNodeByName("A:C:D:2", false, false);
    Node* bx = tree->GetNodeByName("B:X", false, false);
    EXPECT_FALSE(tree->MoveNode(ac, ac));    // onto itself
    EXPECT_FALSE(tree->MoveNode(a, acd2));   // into its own subtree
    EXPECT_FALSE(tree->MoveNode(ac, bx));    // B already has a C
    EXPECT_FALSE(tree->MoveNode(root, bx));
    EXPECT_FALSE(tree->MoveNode(ac, root));
    EXPECT_FALSE(tree->MoveNode(nullptr, bx));
    EXPECT_EQ(rec.Take(), Log{});
    EXPECT_EQ(Names(tree->GetInserters("A;B", false)),
              (std::vector<std::string>{"A:C:1", "A:C:D:2", "A:K", "B:C", "B:X"}));
    EXPECT_EQ(tree->GetNodeByName("A:C:D:2", false, false), acd2);
}

TEST_F(TreeTest, ClearTreeDeletesEveryNodeBottomUpAndEveryObjectOnce)
{
    Fill({"A:B:1", "A:2", "C"});
    tree->GetInserters("A:2", true);  // an object without node is still the tree's
    rec.Take();
    tree->ClearTree();
    EXPECT_EQ(rec.Take(), (Log{"-A:B:1", "-A:B", "-A", "-C"}));
    EXPECT_FALSE(tree->GetRootNode()->HasChildren());
    EXPECT_TRUE(tree->GetInserters().empty());
    EXPECT_EQ(ledger.deleted["A:2"], 1);

    // The tree is usable again, also for a name it held before.
    ASSERT_TRUE(tree->AddInserter(Make("A:B:1b")));
    EXPECT_EQ(rec.Take(), (Log{"+A<", "+A:B<", "+A:B:1b<", "~A:B:1b"}));
    ExpectAllDeletedOnce({"A:B:1", "A:2", "C", "A:B:1b"});
}

// Detached whole, the tree is empty at once with the events of a clear, and nothing is freed
// until the caller frees the nodes and then the objects.
TEST_F(TreeTest, DetachAllEmptiesTheTreeAsAClearButFreesNothing)
{
    Fill({"A:B:1", "A:2", "C"});
    std::vector<ns_tree::NodeBase*> nodes;
    std::vector<Inserter*> objects;
    tree->DetachAll(nodes, objects);
    EXPECT_EQ(rec.Take(), (Log{"-A:B:1", "-A:B", "-A:2", "-A", "-C"}));
    EXPECT_TRUE(tree->IsEmpty());
    EXPECT_EQ(tree->GetNodeByName("A", false, false), nullptr);
    EXPECT_EQ(Names(objects), (std::vector<std::string>{"A:B:1", "A:2", "C"}));
    EXPECT_TRUE(ledger.deleted.empty());
    EXPECT_TRUE(ledger.detached.empty());
    for (ns_tree::NodeBase* node : nodes)
        delete node;
    EXPECT_EQ(ledger.detached.size(), 3u);
    for (Inserter* object : objects)
        delete object;
    ASSERT_TRUE(tree->AddInserter(Make("A:B:1", "again")));
    ExpectAllDeletedOnce({"A:B:1", "A:2", "C", "again"});
}

// A handler that lets go of every node at once hears one event, with the tree empty already
// and its objects still its own; the whole tree comes as one entry that frees every node,
// each payload while its object lives, and then the objects.
TEST_F(TreeTest, DetachAllHandsTheWholeTreeOverWhenTheHandlerLetsGoOfAllAtOnce)
{
    Fill({"A:B:C:D:1", "A:B:1", "A:2", "C"});
    Inserter* c = tree->GetInserterByName("C");
    rec.handlesAll = true;
    bool emptyAndOwned = false;
    rec.onDeleteAll = [&] { emptyAndOwned = tree->IsEmpty() && c->BelongsTo(tree.get()); };
    std::vector<ns_tree::NodeBase*> nodes;
    std::vector<Inserter*> objects;
    tree->DetachAll(nodes, objects);
    EXPECT_EQ(rec.Take(), (Log{"-*"}));
    EXPECT_TRUE(emptyAndOwned);
    EXPECT_TRUE(tree->IsEmpty());
    EXPECT_EQ(tree->GetNodeByName("A", false, false), nullptr);
    EXPECT_TRUE(objects.empty());
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_TRUE(ledger.deleted.empty());
    EXPECT_TRUE(ledger.detached.empty());
    delete nodes.front();
    EXPECT_EQ(ledger.detached.size(), 4u);
    ASSERT_TRUE(tree->AddInserter(Make("A:B:1", "again")));
    ExpectAllDeletedOnce({"A:B:C:D:1", "A:B:1", "A:2", "C", "again"});
}

// A clear of a large group lets the window's events through while it deletes, and what runs
// between its steps sees an empty tree (it used to delete a group of any size in one go).
TEST_F(TreeTest, ClearTreeStepsThroughALargeGroupWithTheTreeAlreadyEmpty)
{
    for (int i = 0; i < 3000; ++i)
        ASSERT_TRUE(tree->AddInserter(Make("Serie:S" + std::to_string(i))));
    ASSERT_TRUE(tree->AddInserter(Make("Allein")));
    rec.Take();
    int steps = 0;
    bool emptyAtEachStep = true;
    tree->ClearTree([&] {
        ++steps;
        emptyAtEachStep = emptyAtEachStep && !tree->GetRootNode()->HasChildren() && tree->GetInserters().empty()
                          && !tree->GetNodeByName("Serie", false, false);
    });
    // 3002 nodes and 3001 objects, a step every 256 (a name table goes at once with its node).
    EXPECT_GE(steps, (3002 + 3001) / static_cast<int>(PlainTree::kClearStep));
    EXPECT_TRUE(emptyAtEachStep);
    const Log log = rec.Take();
    ASSERT_EQ(log.size(), 3002u);
    EXPECT_EQ(log.front(), "-Serie:S0");
    EXPECT_EQ(log[2999], "-Serie:S2999");
    EXPECT_EQ(log[3000], "-Serie");
    EXPECT_EQ(log.back(), "-Allein");
}

// Deleting a large selection lets the window's events through every few hundred paths, as a
// clear does. What runs there may change the tree (the user deletes or clears meanwhile): the
// paths still to come see the change, and every object is freed once.
TEST_F(TreeTest, DeleteInsertersStepsThroughALargeSelection)
{
    std::string selection;
    for (int i = 0; i < 1000; ++i) {
        const std::string name = "S" + std::to_string(i);
        ASSERT_TRUE(tree->AddInserter(Make(name)));
        selection += (i ? ";" : "") + name;
    }
    rec.Take();
    std::vector<std::size_t> freedAtStep;
    tree->DeleteInserters(selection, [&] {
        freedAtStep.push_back(ledger.deleted.size());
        if (freedAtStep.size() == 1)
            tree->DeleteInserters("S999;S998");
        else if (freedAtStep.size() == 2)
            tree->ClearTree();
    });
    // A step after 256, 512 and 768 paths; the objects of the paths passed are freed by then.
    EXPECT_EQ(freedAtStep, (std::vector<std::size_t>{256, 258 + 256, 1000}));
    EXPECT_TRUE(tree->IsEmpty());
    const Log log = rec.Take();
    ASSERT_EQ(log.size(), 1000u);
    EXPECT_EQ(log[256], "-S999");
    EXPECT_EQ(log[258], "-S256");
    std::vector<std::string> ids;
    for (int i = 0; i < 1000; ++i)
        ids.push_back("S" + std::to_string(i));
    ExpectAllDeletedOnce(ids);
}

TEST_F(TreeTest, PropagateEventsWalkTheSubtree)
{
    Fill({"A:B:1", "A:B:2", "A:3"});
    Node* a = tree->GetNodeByName("A", false, false);
    tree->PropagateInsertEvent(a, nullptr);
    EXPECT_EQ(rec.Take(), (Log{"+A<", "+A:B<", "+A:B:1<", "+A:B:2<1", "+A:3<B"}));
    tree->PropagateDeleteEvent(a);
    EXPECT_EQ(rec.Take(), (Log{"-A:B:1", "-A:B:2", "-A:B", "-A:3", "-A"}));
}

// The busy count stays up while an inner tree operation (here one run by the handler during
// an event) ends inside an outer one.
class BusyProbe : public PlainTree::EventHandler {
public:
    explicit BusyProbe(PlainTree& tree) : m_tree(tree) {}
    void OnUpdateNode(Node* node) override
    {
        m_tree.GetInserterByName(node->GetPath());
        busyAfterNested = ns_tree::IsTreeBusy();
    }
    bool busyAfterNested = false;

private:
    PlainTree& m_tree;
};

TEST(TreeBusy, NestedOperationsKeepTheTreeBusy)
{
    Ledger ledger;
    PlainTree tree;
    BusyProbe probe(tree);
    tree.SetEventHandler(&probe);
    // The probe goes before the tree, whose destructor reports to its handler.
    struct Unhook {
        PlainTree& tree;
        ~Unhook() { tree.SetEventHandler(nullptr); }
    } unhook{tree};
    EXPECT_FALSE(ns_tree::IsTreeBusy());
    ASSERT_TRUE(tree.AddInserter(new CountingInserter("A:B", ledger)));
    EXPECT_TRUE(probe.busyAfterNested);
    EXPECT_FALSE(ns_tree::IsTreeBusy());
    {
        ns_tree::BusyGuard outer;
        { ns_tree::BusyGuard inner; }
        EXPECT_TRUE(ns_tree::IsTreeBusy());
    }
    EXPECT_FALSE(ns_tree::IsTreeBusy());
}

TEST(TreeNode, IndexFollowsRenamesAndRefusesDuplicates)
{
    PlainTree::TreeNode parent;
    auto* a = new Node("a");
    auto* b = new Node("b");
    auto* twin = new Node("a");
    EXPECT_TRUE(parent.AddChild(a));
    EXPECT_TRUE(parent.AddChild(b));
    EXPECT_FALSE(parent.AddChild(twin));
    EXPECT_FALSE(parent.AddChild(a));
    EXPECT_FALSE(b->SetName("a"));
    EXPECT_TRUE(b->SetName("c"));
    EXPECT_EQ(parent.GetChild("c"), b);
    EXPECT_EQ(parent.GetChild("b"), nullptr);
    parent.RemoveChild(a);
    parent.RemoveChild(a);
    EXPECT_EQ(a->GetParent(), nullptr);
    EXPECT_EQ(parent.GetChild("a"), nullptr);
    EXPECT_EQ(parent.GetChildren().size(), 1u);
    parent.RemoveChild(b);
    delete a;
    delete b;
    delete twin;
}

// A rename moves the node's entry across its siblings in the name order; every sibling is
// still found by its name afterwards, and the old name by none.
TEST(TreeNode, RenamesAcrossTheNameOrderKeepEverySiblingFound)
{
    struct Case {
        const char* from;
        const char* to;
    };
    const Case cases[] = {{"a", "y"}, {"y", "a0"}, {"m", "b"}, {"c", "c0"}, {"b", "n"}, {"z", "0"}};
    PlainTree::TreeNode parent;
    std::vector<std::string> names = {"a", "c", "m", "z"};
    std::vector<Node*> nodes;
    for (const std::string& name : names) {
        nodes.push_back(new Node(name));
        ASSERT_TRUE(parent.AddChild(nodes.back()));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        Node* node = parent.GetChild(c.from);
        ASSERT_NE(node, nullptr);
        ASSERT_TRUE(node->SetName(c.to));
        std::replace(names.begin(), names.end(), std::string(c.from), std::string(c.to));
        EXPECT_EQ(parent.GetChild(c.from), nullptr);
        for (const std::string& name : names) {
            ASSERT_NE(parent.GetChild(name), nullptr) << name;
            EXPECT_EQ(parent.GetChild(name)->GetName(), name);
        }
    }
    for (Node* node : nodes) {
        parent.RemoveChild(node);
        delete node;
    }
    EXPECT_FALSE(parent.HasChildren());
}

// The name table against a map of the same names, through growth, removals that close runs
// across the table's end, shrinking and emptying: every name is found exactly while it is held.
TEST(NameIndex, FindsExactlyWhatItHoldsThroughGrowthRemovalAndShrinking)
{
    struct Named {
        std::string name;
        const std::string& GetName() const { return name; }
    };
    std::vector<std::unique_ptr<Named>> pool;
    for (int i = 0; i < 700; ++i) {
        // Short names and names longer than a string keeps inside itself.
        const std::string name = i % 3 == 0 ? "Spektrum mit langem Namen " + std::to_string(i) : "S" + std::to_string(i);
        pool.push_back(std::make_unique<Named>(Named{name}));
    }
    ns_tree::NameIndex<Named> index;
    std::map<std::string, Named*> held;
    const auto expectSame = [&] {
        ASSERT_EQ(index.size(), held.size());
        for (const auto& named : pool) {
            const auto it = held.find(named->name);
            ASSERT_EQ(index.Find(named->name), it == held.end() ? nullptr : it->second) << named->name;
        }
        EXPECT_EQ(index.Find("S700"), nullptr);
    };
    std::mt19937 random(7);
    // Phases: mostly adding, mixed, mostly removing (down to a small table), then empty.
    const int phases[][2] = {{800, 90}, {4000, 50}, {1500, 5}, {3000, 50}};
    for (const auto& [steps, addPercent] : phases) {
        for (int step = 0; step < steps; ++step) {
            Named* named = pool[random() % pool.size()].get();
            const bool isHeld = held.count(named->name) != 0;
            const bool add = static_cast<int>(random() % 100) < addPercent;
            if (add && !isHeld) {
                index.Insert(named, ns_tree::NameIndex<Named>::Hash(named->name));
                held[named->name] = named;
            } else if (!add && isHeld) {
                index.Erase(named);
                held.erase(named->name);
            }
            if (step % 53 == 0)
                expectSame();
        }
        expectSame();
    }
    // A node the table does not hold, of a name it holds, leaves nothing changed.
    ASSERT_FALSE(held.empty());
    const Named stranger{held.begin()->first};
    index.Erase(&stranger);
    expectSame();
    while (!held.empty()) {
        index.Erase(held.begin()->second);
        held.erase(held.begin());
    }
    expectSame();
    EXPECT_TRUE(index.empty());
}

TEST(TreePath, NormalizeAndValidate)
{
    struct Row {
        const char* in;
        const char* normalized;
    };
    const Row rows[] = {
        {":Gruppe::A:", "Gruppe:A"}, {"::A", ":A"}, {"A:::B", "A:B"}, {"A", "A"},
        {"", ""}, {":", ""}, {"::", ""}, {"A::", "A"}, {"Messung:Serie 1:LED rot", "Messung:Serie 1:LED rot"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ns_tree::NormalizePath(row.in), row.normalized) << row.in;
    EXPECT_TRUE(ns_tree::IsValidPath("A:B c:D"));
    for (const char* bad : {"", ":", ":A", "A:", "A::B"})
        EXPECT_FALSE(ns_tree::IsValidPath(bad)) << bad;
}

// Rows of children stay right however children leave (holes in the child list, and the
// list closing them), checked against a plain vector after every step.
TEST(TreeNode, RowsFollowEveryRemovalAndInsertion)
{
    const struct {
        const char* name;
        std::vector<int> removed; // names (numbers) removed in this order
    } cases[] = {
        {"every other from the front", [] { std::vector<int> v; for (int i = 0; i < 300; i += 2) v.push_back(i); return v; }()},
        {"from the back", [] { std::vector<int> v; for (int i = 299; i >= 0; --i) v.push_back(i); return v; }()},
        {"from the front, all", [] { std::vector<int> v; for (int i = 0; i < 300; ++i) v.push_back(i); return v; }()},
        {"middle outwards", [] { std::vector<int> v; for (int d = 0; d < 150; ++d) { v.push_back(150 + d); v.push_back(149 - d); } return v; }()},
        {"a single one", {137}},
        {"holes, then from the back past them", [] {
             std::vector<int> v;
             for (int i = 1; i < 300; i += 3) v.push_back(i);
             for (int i = 299; i >= 0; --i) if (i % 3 != 1) v.push_back(i);
             return v;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Node parent;
        std::vector<Node*> expected;
        for (int i = 0; i < 300; ++i) {
            auto* child = new Node(std::to_string(i));
            ASSERT_TRUE(parent.AddChild(child));
            expected.push_back(child);
        }
        const auto check = [&] {
            ASSERT_EQ(parent.GetChildCount(), expected.size());
            std::size_t row = 0;
            for (Node* child : parent.GetChildren()) {
                ASSERT_EQ(child, expected[row]);
                ASSERT_EQ(child->GetRow(), row);
                ASSERT_EQ(parent.GetChildAt(row), child);
                ++row;
            }
            ASSERT_EQ(row, expected.size());
        };
        std::size_t step = 0;
        for (int name : c.removed) {
            Node* child = parent.GetChild(std::to_string(name));
            ASSERT_NE(child, nullptr);
            parent.RemoveChild(child);
            expected.erase(std::find(expected.begin(), expected.end(), child));
            delete child;
            // A child added among the holes goes to the end; one moved before another keeps its place.
            if (++step % 7 == 0 && !expected.empty()) {
                auto* late = new Node("late" + std::to_string(step));
                ASSERT_TRUE(parent.AddChild(late));
                expected.push_back(late);
            }
            check();
        }
        for (Node* child : expected) {
            parent.RemoveChild(child);
            delete child;
        }
        EXPECT_EQ(parent.GetChildCount(), 0u);
    }
}

// A bulk change is bracketed once for the handler; a removal is bracketed once per subtree,
// not per node.
class BracketRecorder : public PlainTree::EventHandler {
public:
    void OnBeginBulk() override { log.push_back("["); }
    void OnEndBulk() override { log.push_back("]"); }
    void OnRemoveNode(Node* node) override { log.push_back("<" + node->GetPath()); }
    void OnNodeRemoved(Node*, Node* node) override { log.push_back(">" + node->GetName()); }
    void OnHandlerReleased() override { log.push_back("released"); }
    std::vector<std::string> log;
};

TEST(TreeBulk, ManyNodesChangeInOneBracket)
{
    const struct {
        const char* name;
        std::function<void(PlainTree&)> change;
        Log log;
    } cases[] = {
        {"clear", [](PlainTree& t) { t.ClearTree(); }, {"[", "]"}},
        {"several paths", [](PlainTree& t) { t.DeleteInserters("G:1;H;G:2"); }, {"[", "<G:1", ">1", "<H", ">H", "<G:2", ">2", "]"}},
        {"one group with its subtree", [](PlainTree& t) { t.DeleteInserters("G"); }, {"<G", ">G"}},
        {"taking several out", [](PlainTree& t) { t.GetInserters("H;G:*", true); }, {"[", "<H", ">H", "<G", ">G", "]"}},
        {"nested", [](PlainTree& t) { PlainTree::BulkChange outer(t); t.ClearTree(); }, {"[", "]"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlainTree tree;
        for (const char* name : {"G:1", "G:2", "G:3", "H"}) {
            auto* object = new Inserter;
            object->SetName(name);
            ASSERT_TRUE(tree.AddInserter(object));
        }
        BracketRecorder rec;
        tree.SetEventHandler(&rec);
        c.change(tree);
        EXPECT_EQ(rec.log, c.log);
        EXPECT_FALSE(tree.IsInBulkChange());
        tree.SetEventHandler(nullptr);
    }
}

TEST(TreeBulk, AHandlerThatComesOrGoesInABulkChangeHearsItsEdge)
{
    PlainTree tree;
    BracketRecorder first;
    BracketRecorder second;
    tree.SetEventHandler(&first);
    {
        PlainTree::BulkChange bulk(tree);
        tree.SetEventHandler(&second);
    }
    tree.SetEventHandler(nullptr);
    EXPECT_EQ(first.log, (Log{"[", "]", "released"}));
    EXPECT_EQ(second.log, (Log{"[", "]", "released"}));
}

} // namespace
