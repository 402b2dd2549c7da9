// The freeing thread: it frees the nodes before the objects their payloads point at, off the
// caller's thread, and waits while a run holds it unless someone waits for it.
#include "core/disposal.h"
#include "core/tree.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace {

using ns_tree::Inserter;
using PlainTree = ns_tree::Tree<Inserter, ns_tree::TreeData<Inserter>>;

struct Counts {
    std::atomic<int> deleted{0};
    std::atomic<int> detachedAlive{0}; // payloads that let go of an object still alive
    std::atomic<int> onCallerThread{0};
};

class Counted : public Inserter {
public:
    Counted(const std::string& name, Counts& counts) : m_counts(counts) { SetName(name); }
    ~Counted() override
    {
        m_alive = false;
        if (std::this_thread::get_id() == m_made)
            ++m_counts.onCallerThread;
        ++m_counts.deleted;
    }
    void OnDetach(ns_tree::TreeDataBase*) override
    {
        if (m_alive)
            ++m_counts.detachedAlive;
    }

private:
    Counts& m_counts;
    bool m_alive = true;
    std::thread::id m_made = std::this_thread::get_id();
};

// Files count objects in two groups and takes them out again as an aborted load does.
calc::Disposal TakenOut(PlainTree& tree, Counts& counts, int count)
{
    std::vector<Inserter*> objects;
    for (int i = 0; i < count; ++i) {
        objects.push_back(new Counted((i % 2 ? "A:" : "B:") + std::to_string(i), counts));
        EXPECT_TRUE(tree.AddInserter(objects.back()));
    }
    calc::Disposal gone;
    tree.SetNodeSink(&gone.nodes);
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
        EXPECT_TRUE(tree.RemoveInserter(*it));
        gone.objects.push_back(*it);
    }
    tree.SetNodeSink(nullptr);
    return gone;
}

} // namespace

TEST(Disposal, NodesGoBeforeTheirObjectsOffTheCallersThread)
{
    PlainTree tree;
    Counts counts;
    calc::DisposeLater(TakenOut(tree, counts, 5000));
    EXPECT_FALSE(tree.GetRootNode()->HasChildren());
    calc::WaitForDisposals();
    EXPECT_EQ(counts.deleted, 5000);
    EXPECT_EQ(counts.detachedAlive, 5000) << "each payload let go of its object before it went";
    EXPECT_EQ(counts.onCallerThread, 0);
}

TEST(Disposal, AHoldDefersTheFreeingButAWaitDoesNot)
{
    PlainTree tree;
    Counts counts;
    {
        const calc::DisposalHold run;
        calc::DisposeLater(TakenOut(tree, counts, 100));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(counts.deleted, 0) << "held";
        calc::WaitForDisposals();
        EXPECT_EQ(counts.deleted, 100) << "a wait does not wait for the hold";
    }
}

TEST(Disposal, WhatElseLeftIsFreedOffTheCallersThreadToo)
{
    Counts counts;
    calc::Disposal gone;
    gone.others.push_back(std::make_shared<Counted>("Satz", counts));
    calc::DisposeLater(std::move(gone));
    calc::WaitForDisposals();
    EXPECT_EQ(counts.deleted, 1);
    EXPECT_EQ(counts.onCallerThread, 0);
}
