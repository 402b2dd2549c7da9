// What deleting a selection costs: every allocation made while it runs is counted, so that a
// deletion doing more work per path the more paths came before it shows up as a count that
// grows faster than the selection. No timer: the count is the same on any machine.
#include "core/tree.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <map>
#include <new>
#include <set>
#include <string>
#include <vector>

namespace {

std::atomic<bool> g_counting{false};
std::atomic<std::size_t> g_allocations{0};

using NewFunction = void* (*)(std::size_t);

// The operator new this one stands in front of (the sanitizer's or the library's).
NewFunction NextNew()
{
    static const auto next = reinterpret_cast<NewFunction>(dlsym(RTLD_NEXT, "_Znwm"));
    return next;
}

} // namespace

// Counts while a test asks for it, and hands every request on unchanged.
void* operator new(std::size_t size)
{
    if (g_counting.load(std::memory_order_relaxed))
        g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (NewFunction next = NextNew())
        return next(size);
    throw std::bad_alloc();
}

namespace {

using ns_tree::Inserter;
using PlainTree = ns_tree::Tree<Inserter, ns_tree::TreeData<Inserter>>;

// The allocations f makes.
std::size_t AllocationsOf(const std::function<void()>& f)
{
    g_allocations = 0;
    g_counting = true;
    f();
    g_counting = false;
    return g_allocations.load();
}

Inserter* Named(const std::string& name)
{
    auto* object = new Inserter;
    object->SetName(name);
    return object;
}

// A selection of n objects, each path given on its own, at the top level, in one group, and as
// groups of one object each (the path with ":*", as the panes give a selected group).
struct Layout {
    const char* what;
    std::string (*name)(int i);
    std::string (*path)(int i);
};
const Layout kLayouts[] = {
    {"top level", [](int i) { return "S" + std::to_string(i); }, [](int i) { return "S" + std::to_string(i); }},
    {"in one group", [](int i) { return "Gruppe:S" + std::to_string(i); },
     [](int i) { return "Gruppe:S" + std::to_string(i); }},
    {"groups of one", [](int i) { return "G" + std::to_string(i) + ":S"; },
     [](int i) { return "G" + std::to_string(i) + ":*"; }},
};

// The node a selected path stands for (a group's path ends in ":*").
PlainTree::TreeNode* NodeOfPath(PlainTree& tree, const std::string& path)
{
    const bool group = path.size() > 2 && path.compare(path.size() - 2, 2, ":*") == 0;
    return tree.GetNodeByName(group ? path.substr(0, path.size() - 2) : path, false, false);
}

// Fills a tree with n objects of the layout and deletes them all by a selection of n paths, or
// by their n nodes as a pane gives them; the allocations of the deletion alone.
std::size_t DeletionAllocations(const Layout& layout, int n, bool byNodes)
{
    PlainTree tree;
    std::string selection;
    std::vector<PlainTree::TreeNode*> nodes;
    for (int i = 0; i < n; ++i) {
        EXPECT_TRUE(tree.AddInserter(Named(layout.name(i))));
        selection += (i ? ";" : "") + layout.path(i);
    }
    for (int i = 0; byNodes && i < n; ++i)
        nodes.push_back(NodeOfPath(tree, layout.path(i)));
    const std::size_t count = AllocationsOf([&] {
        if (byNodes)
            EXPECT_EQ(tree.DeleteNodes(nodes), nodes.size());
        else
            tree.DeleteInserters(selection);
    });
    EXPECT_TRUE(tree.IsEmpty());
    return count;
}

// Deleting a selection of n paths allocates a few times per path at most, however many paths
// came before (it used to build a set of every object collected so far for each path: about
// n * n / 2 allocations, 8 million for 4,000 paths).
TEST(TreeWork, DeletingASelectionCostsWhatItDeletes)
{
    for (const bool byNodes : {false, true}) {
        for (const Layout& layout : kLayouts) {
            SCOPED_TRACE(std::string(layout.what) + (byNodes ? ", by nodes" : ", by paths"));
            const std::size_t small = DeletionAllocations(layout, 2000, byNodes);
            const std::size_t large = DeletionAllocations(layout, 4000, byNodes);
            EXPECT_LE(large, 4u * 4000u);
            // Twice the paths, at most about twice the work.
            EXPECT_LE(large, 2 * small + 64);
        }
    }
}

// A deletion of given nodes that lets others act between its steps: when nodes leave the tree
// by another hand meanwhile, the nodes still to come may be gone, so it ends there and leaves
// them (nothing is read through a node that went: the sanitizer would see it). Without such a
// removal it deletes every node, its between called every few hundred nodes.
TEST(TreeWork, DeletingNodesEndsWhereOthersRemovedNodesMeanwhile)
{
    constexpr int kCount = 1000;
    for (const bool othersRemove : {false, true}) {
        SCOPED_TRACE(othersRemove ? "a node removed meanwhile" : "nothing else changes");
        PlainTree tree;
        std::vector<PlainTree::TreeNode*> nodes;
        for (int i = 0; i < kCount; ++i)
            ASSERT_TRUE(tree.AddInserter(Named("S" + std::to_string(i))));
        for (int i = 0; i < kCount; ++i)
            nodes.push_back(tree.GetNodeByName("S" + std::to_string(i), false, false));
        ASSERT_TRUE(tree.AddInserter(Named("Bleibt")));
        int betweens = 0;
        const std::size_t deleted = tree.DeleteNodes(nodes, [&] {
            // The last node of the list goes by another hand (and a new object comes, which
            // changes nothing for the nodes to come).
            if (++betweens == 1 && othersRemove)
                tree.DeleteInserters("S" + std::to_string(kCount - 1));
            ASSERT_TRUE(tree.AddInserter(Named("Neu" + std::to_string(betweens))));
        });
        const std::size_t step = PlainTree::kClearStep;
        if (othersRemove) {
            EXPECT_EQ(deleted, step);
            EXPECT_EQ(betweens, 1);
            // The rest of the list stays, but the one that went.
            EXPECT_EQ(tree.GetInserters().size(), kCount - step - 1 + 1 + 1);
            EXPECT_NE(tree.GetInserterByName("S" + std::to_string(step)), nullptr);
        } else {
            EXPECT_EQ(deleted, static_cast<std::size_t>(kCount));
            EXPECT_EQ(betweens, static_cast<int>((kCount - 1) / step));
            EXPECT_EQ(tree.GetInserters().size(), 1u + betweens);
        }
        EXPECT_NE(tree.GetInserterByName("Bleibt"), nullptr);
    }
}

// A node of the list moved below another node of the list between two steps would be freed with
// that node and then read again: a move ends the deletion as a removal does.
TEST(TreeWork, DeletingNodesEndsWhereANodeMovedMeanwhile)
{
    PlainTree tree;
    std::vector<PlainTree::TreeNode*> nodes;
    const int count = static_cast<int>(2 * PlainTree::kClearStep);
    for (int i = 0; i < count; ++i)
        ASSERT_TRUE(tree.AddInserter(Named("S" + std::to_string(i))));
    ASSERT_TRUE(tree.AddInserter(Named("G:x")));
    for (int i = 0; i < count; ++i) {
        if (i == static_cast<int>(PlainTree::kClearStep))
            nodes.push_back(tree.GetNodeByName("G", false, false));
        nodes.push_back(tree.GetNodeByName("S" + std::to_string(i), false, false));
    }
    const std::string last = "S" + std::to_string(count - 1);
    const std::size_t deleted = tree.DeleteNodes(nodes, [&] {
        ASSERT_TRUE(tree.MoveNode(tree.GetNodeByName(last, false, false), tree.GetNodeByName("G:x", false, false)));
    });
    EXPECT_EQ(deleted, PlainTree::kClearStep);
    EXPECT_NE(tree.GetInserterByName("G:" + last), nullptr);
    EXPECT_NE(tree.GetInserterByName("G:x"), nullptr);
}


// Deleting one group of many nodes, in steps that let others act. A witness stands in for the
// panes: every node is reported deleted once, childless and still at the path it had, removals
// are bracketed, and the whole deletion is one bulk change. At every step the tree is sound:
// each object it owns stands at its own path, no node reported deleted is reachable, and no
// object was freed that the tree still shows. What another hand does at the first step decides
// the end: a removal or a clear ends the deletion there (what is left stays whole), an object
// filed into the group goes with it.
class Tracked : public Inserter {
public:
    Tracked(const std::string& name, std::set<const Inserter*>& live) : m_live(live)
    {
        SetName(name);
        m_live.insert(this);
    }
    ~Tracked() override { EXPECT_EQ(m_live.erase(this), 1u) << GetName(); }

private:
    std::set<const Inserter*>& m_live;
};

class Witness : public PlainTree::EventHandler {
public:
    // A node made meanwhile may take the address of one deleted before.
    void OnInsertNode(PlainTree::TreeNode* node, PlainTree::TreeNode*) override
    {
        deleted.erase(node);
        paths.erase(node);
    }
    void OnRemoveNode(PlainTree::TreeNode* node) override
    {
        EXPECT_NE(node->GetParent(), nullptr);
        removing.push_back(node);
    }
    void OnNodeRemoved(PlainTree::TreeNode*, PlainTree::TreeNode* node) override
    {
        ASSERT_FALSE(removing.empty());
        EXPECT_EQ(removing.back(), node);
        removing.pop_back();
    }
    void OnDeleteNode(PlainTree::TreeNode* node) override
    {
        EXPECT_TRUE(deleted.insert(node).second) << "reported twice";
        EXPECT_FALSE(node->HasChildren()) << "a parent before its children";
        const auto was = paths.find(node);
        if (was != paths.end()) {
            EXPECT_EQ(node->GetPath(), was->second) << "reported away from where it stood";
        }
    }
    void OnBeginBulk() override { ++begun; }
    void OnEndBulk() override { ++ended; }

    std::map<const PlainTree::TreeNode*, std::string> paths; // every node before the deletion
    std::set<const PlainTree::TreeNode*> deleted;
    std::vector<const PlainTree::TreeNode*> removing;
    int begun = 0;
    int ended = 0;
};

void NotePaths(PlainTree::TreeNode* node, std::map<const PlainTree::TreeNode*, std::string>& paths)
{
    for (PlainTree::TreeNode* child : node->GetChildren()) {
        paths[child] = child->GetPath();
        NotePaths(child, paths);
    }
}

// The tree is sound: the live objects are exactly those it owns, each at its own path, and no
// node it shows was reported deleted.
void ExpectSound(PlainTree& tree, const std::set<const Inserter*>& live, const Witness& witness)
{
    std::size_t owned = 0;
    for (Inserter* object : tree.GetInserters()) {
        ++owned;
        EXPECT_EQ(live.count(object), 1u);
        EXPECT_EQ(tree.GetInserterByName(object->GetName()), object) << object->GetName();
    }
    EXPECT_EQ(owned, live.size());
    std::vector<PlainTree::TreeNode*> pending{tree.GetRootNode()};
    while (!pending.empty()) {
        PlainTree::TreeNode* node = pending.back();
        pending.pop_back();
        EXPECT_EQ(witness.deleted.count(node), 0u) << "a deleted node is reachable";
        for (PlainTree::TreeNode* child : node->GetChildren())
            pending.push_back(child);
    }
}

TEST(TreeWork, DeletingALargeGroupGoesInSoundSteps)
{
    const struct {
        const char* what;
        std::function<void(PlainTree&, std::set<const Inserter*>&)> meanwhile; // at the first step
        bool groupGoes;
    } cases[] = {
        {"nothing else changes", [](PlainTree&, std::set<const Inserter*>&) {}, true},
        {"a node of the group removed",
         [](PlainTree& tree, std::set<const Inserter*>&) { tree.DeleteInserters("G:A:7"); }, false},
        {"the tree cleared", [](PlainTree& tree, std::set<const Inserter*>&) { tree.ClearTree(); }, false},
        {"an object filed into the group",
         [](PlainTree& tree, std::set<const Inserter*>& live) {
             ASSERT_TRUE(tree.AddInserter(new Tracked("G:A:neu", live)));
         },
         true},
    };
    for (const auto& c : cases) {
        for (const bool byNodes : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (byNodes ? ", by node" : ", by path"));
            std::set<const Inserter*> live;
            Witness witness;
            {
                PlainTree tree;
                for (int i = 0; i < 600; ++i)
                    ASSERT_TRUE(tree.AddInserter(new Tracked("G:A:" + std::to_string(i), live)));
                for (int i = 0; i < 400; ++i)
                    ASSERT_TRUE(tree.AddInserter(new Tracked("G:B:" + std::to_string(i), live)));
                // An object with nodes below it, and one beside the group.
                ASSERT_TRUE(tree.AddInserter(new Tracked("G:C", live)));
                ASSERT_TRUE(tree.AddInserterStrict(new Tracked("G:C:x", live)));
                ASSERT_TRUE(tree.AddInserter(new Tracked("Bleibt", live)));
                NotePaths(tree.GetRootNode(), witness.paths);
                tree.SetEventHandler(&witness);
                int steps = 0;
                const std::function<void()> between = [&] {
                    ExpectSound(tree, live, witness);
                    EXPECT_EQ(witness.begun - witness.ended, 1) << "others act outside the bulk change";
                    if (++steps == 1)
                        c.meanwhile(tree, live);
                };
                if (byNodes) {
                    const std::size_t done = tree.DeleteNodes({tree.GetNodeByName("G", false, false)}, between);
                    EXPECT_EQ(done, c.groupGoes ? 1u : 0u);
                } else {
                    tree.DeleteInserters("G:*", between);
                }
                EXPECT_GE(steps, c.groupGoes ? 3 : 1);
                ExpectSound(tree, live, witness);
                EXPECT_EQ(witness.begun, witness.ended);
                EXPECT_TRUE(witness.removing.empty());
                if (c.groupGoes) {
                    EXPECT_EQ(tree.GetNodeByName("G", false, false), nullptr);
                    EXPECT_EQ(live.size(), 1u);
                    EXPECT_NE(tree.GetInserterByName("Bleibt"), nullptr);
                } else if (!tree.IsEmpty()) {
                    // What the first step left of the group stays, whole (checked above), and no
                    // further step came.
                    EXPECT_NE(tree.GetNodeByName("G", false, false), nullptr);
                    EXPECT_GT(live.size(), 1u);
                    EXPECT_EQ(steps, 1);
                }
                tree.SetEventHandler(nullptr);
            }
            EXPECT_TRUE(live.empty()) << "an object outlived its tree";
        }
    }
}

} // namespace
