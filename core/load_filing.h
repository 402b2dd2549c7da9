#pragma once
// Filing what a load made into a tree: one object after the other, in the file's order, with
// the window's events let through and the abort answered between them (a load of millions of
// objects takes seconds here). An aborted filing keeps nothing of the file: what it filed
// leaves the tree again and what that replaced comes back, so the trees stand as before.
// The filing and a take-back are one bulk change of the tree: the views show the outcome once
// at the end, and the take-back lets the window's events through as it goes. What it takes
// back is freed on the freeing thread (core/disposal.h): the trees stand as before at once.
#include "core/disposal.h"
#include "core/load_stream.h"
#include "core/tree.h"
#include "platform/huge_pages.h"

#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

namespace calc {

template <class TreeT, class T>
class LoadFiling {
public:
    // expected: how many objects will be filed, for the bar (LoadStream::ShowFiled); 0: none.
    LoadFiling(LoadStream& load, TreeT* tree, std::size_t expected = 0)
        : m_load(load)
        , m_tree(tree)
        , m_expected(expected)
    {
        if (m_tree) {
            m_startedEmpty = m_tree->IsEmpty();
            m_bulk.emplace(*m_tree);
            m_tree->SetReplacedSink(&m_replaced);
        }
    }
    ~LoadFiling() { Finish(); }
    LoadFiling(const LoadFiling&) = delete;
    LoadFiling& operator=(const LoadFiling&) = delete;

    // Files one object; the tree owns it then. False when the tree does not take it (it is
    // deleted) or the load stopped (nothing more is filed).
    bool File(std::unique_ptr<T> object)
    {
        if (!m_tree || !m_load.Poll())
            return false;
        if (!m_tree->AddInserter(object.get()))
            return false;
        m_filed.push_back(object.release());
        if (m_expected > 0)
            m_load.ShowFiled(m_filed.size(), m_expected);
        return true;
    }

    // Ends the filing: true when the load went on to its end and everything filed stays (what
    // it replaced is freed); false when the load stopped, after everything filed left the tree
    // again and what it replaced came back.
    bool Finish()
    {
        if (!m_tree)
            return m_load.Stopped() == LoadStream::Stop::None;
        m_tree->SetReplacedSink(nullptr);
        TreeT* tree = m_tree;
        m_tree = nullptr;
        if (m_load.Stopped() == LoadStream::Stop::None) {
            if (m_expected > 0)
                m_load.ShowFiled(m_expected, m_expected);
            for (T* object : m_replaced)
                ns_tree::DisposeObject(object);
            m_replaced.clear();
            m_filed.clear();
            m_bulk.reset();
            return true;
        }
        // One operation on the tree: the plot does not draw it half taken back. What leaves
        // goes to the freeing thread.
        const ns_tree::BusyGuard busy;
        Disposal gone;
        if (m_startedEmpty && m_replaced.empty()) {
            // The tree held nothing before and the load replaced nothing: everything in it is
            // the load's, and it leaves at once.
            tree->DetachAll(gone.nodes, gone.objects, [this] { m_load.PumpEvents(); });
        } else {
            gone.objects.reserve(m_filed.size());
            gone.nodes.reserve(m_filed.size());
            TakeBack(*tree, gone);
        }
        FiledList().swap(m_filed);
        m_bulk.reset();
        DisposeLater(std::move(gone));
        return false;
    }

    std::size_t Filed() const { return m_filed.size(); }

private:
    // Takes every filed object out of the tree, newest first, and puts back what the filing
    // replaced: each object is the newest of the tree's list and its node the newest child of
    // its parent, so each leaves at a constant cost.
    void TakeBack(TreeT& tree, Disposal& gone)
    {
        std::unordered_set<T*> replacedByTheLoad; // filed, then replaced by a later filing
        tree.SetNodeSink(&gone.nodes);
        for (auto it = m_filed.rbegin(); it != m_filed.rend(); ++it) {
            if (tree.RemoveInserter(*it))
                gone.objects.push_back(*it);
            else
                replacedByTheLoad.insert(*it); // it waits among the replaced
            m_load.PumpEvents();
        }
        tree.SetNodeSink(nullptr);
        FiledList().swap(m_filed);
        // What the user had comes back in its order.
        for (T* object : m_replaced) {
            if (replacedByTheLoad.count(object) != 0 || !tree.AddInserterStrict(object))
                gone.objects.push_back(object);
            m_load.PumpEvents();
        }
        m_replaced.clear();
    }

    LoadStream& m_load;
    TreeT* m_tree;
    // A load of many objects grows it by moving: from a huge page on, a mapping of its own.
    using FiledList = std::vector<T*, platform::HugePageAllocator<T*>>;
    FiledList m_filed;
    std::vector<T*> m_replaced;
    std::size_t m_expected;
    bool m_startedEmpty = false;
    std::optional<typename TreeT::BulkChange> m_bulk;
};

} // namespace calc
