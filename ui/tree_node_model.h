#pragma once
// The model of a tree pane: reads an ns_tree::Tree and keeps no copy of it. An index points at
// its node (internalPointer); a node's row is its row in the tree, or, for the children of a
// parent the pane sorts, its row in a sorted order the model keeps for that parent only (one
// pointer per child; the node's view place holds its place there). Orders are made when first
// asked and sorted again once per turn of the event loop after nodes came or were renamed, by
// placing the new or renamed ones into the sorted part. A level that stops sorting keeps the
// order it has, and new rows are appended to it. Names compare in the user's locale without
// regard to case (TreeNameCollator).
//
// Tree events become row signals: one node added, one subtree removed. A bulk change of the
// tree (Freeze .. Thaw) is one reset at each end: in between the model shows nothing, so that
// no view touches a node that goes meanwhile, and the tree's events cost next to nothing.
//
// At a bulk change's end (PrepareOrders) a sorted level of many children is ordered in steps of
// a few tens of milliseconds with the window's events passing in between, and installed in
// steps too; the model stays frozen until every shown level is ordered. Nodes that come, go or
// are renamed meanwhile (a live measurement, a run after a load) are taken into the work done,
// so the ordering ends after about one ordering plus what changed.
//
// No level of more than a big level's worth is sorted in one stretch: asked for outside such a
// preparation (a reset, a sort rule switched on, a group opened, many nodes come between two
// turns of the event loop), it stands in the tree's order until the pane's reorder call, made
// after the current event, orders the shown levels in steps as a bulk change's end does.
//
// Hiding: while set, nodes that come are not shown (a live measurement); ShowHidden shows
// them in one reset. A hidden node stands after the shown ones of its parent in the tree's
// order (it came later), so a parent's shown rows are its first rows.
#include "core/tree.h"

#include <QAbstractItemModel>
#include <QCollator>
#include <QIcon>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// The panes' order of names: the user's locale, without regard to case.
const QCollator& TreeNameCollator();
bool TreeNameLess(const std::string& a, const std::string& b);
// Names of letters A to Z, digits and blanks only, in a language that orders them as bytes
// with letters folded (German, English, the neutral order), compare without collation keys.
bool TreeNamesHavePlainOrder();
bool IsPlainTreeName(const std::string& name);
bool PlainTreeNameLess(std::string_view a, std::string_view b);

template <class T>
class CTreeNodeModel : public QAbstractItemModel {
public:
    using TreeNode = typename T::TreeNode;

    // How the pane shows its tree.
    struct Presentation {
        // True: the children of parent stand sorted by name.
        std::function<bool(const TreeNode* parent)> sorts;
        // True: a child that comes to parent is sorted in (the setting as it is now, which the
        // rows' order follows from the next sort on); unset: as sorts.
        std::function<bool(const TreeNode* parent)> sortsNew;
        // True for a child at which its parent's shown children end (the module tree's
        // parameter and operation entries): neither it nor the children after it are shown.
        std::function<bool(const TreeNode* child)> endsWalk;
        std::function<QIcon(const TreeNode* node)> icon;
        // Orders the shown levels anew in steps (Freeze, PrepareOrders, Thaw); called after the
        // current event when a big level waits for its order. Unset: a big level sorts at once.
        std::function<void()> reorder;
        bool editable = false;
    };

    explicit CTreeNodeModel(QObject* parent = nullptr) : QAbstractItemModel(parent) {}

    void SetPresentation(Presentation presentation) { m_show = std::move(presentation); }
    void SetEditable(bool editable) { m_show.editable = editable; }

    // Shows tree (null: nothing), in one reset.
    void SetTree(T* tree)
    {
        beginResetModel();
        m_tree = tree;
        ClearOrders();
        m_hidden.clear();
        m_hiddenCount.clear();
        m_removing.clear();
        m_skipBelow = nullptr;
        CancelPreparation();
        endResetModel();
    }
    T* GetTree() const { return m_tree; }

    static TreeNode* NodeOf(const QModelIndex& index)
    {
        return index.isValid() ? static_cast<TreeNode*>(index.internalPointer()) : nullptr;
    }
    // The node's index; invalid for the root and for a node that is not shown.
    QModelIndex IndexOf(const TreeNode* node) const
    {
        if (!IsShown(node))
            return {};
        return createIndex(static_cast<int>(RowOf(node)), 0, const_cast<TreeNode*>(node));
    }
    bool IsShown(const TreeNode* node) const
    {
        if (!m_tree || m_frozen || !node || node == m_tree->GetRootNode())
            return false;
        for (const TreeNode* n = node; n != m_tree->GetRootNode(); n = n->GetParent()) {
            const TreeNode* parent = n->GetParent();
            if (!parent || (!m_hidden.empty() && m_hidden.count(n) > 0))
                return false;
            if (m_show.endsWalk && n->GetRow() >= WalkCount(parent))
                return false;
        }
        return true;
    }

    // A bulk change: nothing is shown until Thaw.
    void Freeze()
    {
        CancelPreparation();
        beginResetModel();
        m_frozen = true;
        DropSortedOrders();
        m_removing.clear();
        endResetModel();
    }
    // As Freeze, and every order is made anew (a level that stopped sorting shows the tree's
    // order again); a preparation under way goes on.
    void FreezeAnew()
    {
        beginResetModel();
        m_frozen = true;
        ClearOrders();
        m_removing.clear();
        endResetModel();
    }
    // Shows the tree again; with prepared, the orders PrepareOrders made stay.
    void Thaw(bool prepared = false)
    {
        CancelPreparation();
        beginResetModel();
        m_frozen = false;
        if (!prepared)
            DropSortedOrders();
        endResetModel();
    }

    // Sorted levels with more shown children than level are ordered in steps, in runs of run
    // names merged pairwise; a step does at most pieces pieces of work (and some tens of
    // milliseconds).
    void SetStepSizes(std::size_t level, std::size_t run, std::size_t pieces = SIZE_MAX)
    {
        m_stepLevel = level;
        m_run = std::max<std::size_t>(run, 2);
        m_piecesPerStep = std::max<std::size_t>(pieces, 1);
    }
    // While frozen: orders the shown children of those parents that sort, then calls ready (at
    // once when no level is big). What changes in the tree meanwhile is
    // taken into the orders being made. Called again while a preparation waits (HoldPreparation)
    // or runs, it goes on with the levels it has, adds parents and calls the new ready instead.
    // CancelPreparation, Freeze and Thaw drop it without calling ready.
    void PrepareOrders(std::vector<const TreeNode*> parents, std::function<void()> ready)
    {
        if (!m_prep) {
            m_prep = std::make_unique<Preparation>();
            m_prep->id = ++m_prepCount;
        }
        for (const TreeNode* parent : parents)
            AddOnce(m_prep->parents, parent);
        // The levels that stood in the tree's order for want of one are ordered too.
        for (const TreeNode* parent : m_waiting) {
            AddOnce(m_prep->parents, parent);
            parents.push_back(parent);
        }
        m_waiting.clear();
        m_prep->ready = std::move(ready);
        m_prep->held = false;
        // A big level's job is made in a step of its own: it reads every child.
        for (const TreeNode* parent : parents) {
            if (IsBigUnordered(parent))
                AddOnce(m_prep->pending, parent);
        }
        if (m_prep->jobs.empty() && m_prep->pending.empty() && !m_prep->dirty)
            FinishPreparation();
        else
            ScheduleStep();
    }
    // A bulk change begins while the levels are ordered: the steps wait (the changes are taken
    // in meanwhile) until PrepareOrders goes on.
    void HoldPreparation()
    {
        if (m_prep)
            m_prep->held = true;
    }
    void CancelPreparation() { m_prep.reset(); }
    bool IsPreparing() const { return m_prep != nullptr; }
    bool IsFrozen() const { return m_frozen; }
    void SetHidingNew(bool hide) { m_hidingNew = hide; }
    bool IsHidingNew() const { return m_hidingNew; }
    // Shows the hidden nodes, in one reset.
    void ShowHidden()
    {
        TouchPreparation();
        beginResetModel();
        m_hidden.clear();
        m_hiddenCount.clear();
        ClearOrders();
        endResetModel();
    }

    // The sort rule changed: the levels that sort now are sorted whole, the others keep their
    // rows where they stand; in one layout change.
    void Resort() { Relayout(true); }
    // Sorts what came since the last sort now (otherwise in the next turn of the event loop).
    void SortNow()
    {
        m_sortPending = false;
        bool stale = false;
        for (const auto& [parent, order] : m_orders) {
            if (!Sorts(parent) || !IsStale(*order))
                continue;
            if (WaitsForSteps(*order))
                RequestReorder(parent);
            else
                stale = true;
        }
        if (stale)
            Relayout(false);
    }

    // ------------------------------------------------------------------------------------
    // Tree events

    void NodeInserted(TreeNode* node)
    {
        if (!m_tree || !node || !node->GetParent())
            return;
        TreeNode* parent = node->GetParent();
        if (m_hidingNew) {
            m_hidden.insert(node);
            ++m_hiddenCount[parent];
            return;
        }
        if (m_prep) {
            if (m_show.endsWalk)
                TouchPreparation(); // where the shown children end may have moved
            else if (Job* job = JobOf(parent); job && !job->Has(node))
                job->Queue(node);
        }
        if (m_frozen) {
            // A level that keeps its own order gets the node at its end.
            auto kept = m_orders.find(parent);
            if (kept != m_orders.end() && !kept->second->list.Contains(node))
                kept->second->list.PushBack(node);
            return;
        }
        // The children of a node that came with its subtree (a move) came with it.
        if (m_skipBelow) {
            if (IsBelow(node, m_skipBelow))
                return;
            m_skipBelow = nullptr;
        }
        if (node->HasChildren())
            m_skipBelow = node;
        if (!IsShown(node))
            return;
        const QModelIndex parentIndex = IndexOf(parent);
        if (HasOrder(parent)) {
            auto found = m_orders.find(parent);
            if (found == m_orders.end()) {
                // Not asked for yet: made now, the node in its place.
                const std::size_t row = Order(parent).list.RowOfNode(node);
                beginInsertRows(parentIndex, static_cast<int>(row), static_cast<int>(row));
                endInsertRows();
                return;
            }
            OrderOf& order = *found->second;
            if (order.list.Contains(node))
                return;
            const int row = static_cast<int>(order.list.size());
            beginInsertRows(parentIndex, row, row);
            order.list.PushBack(node);
            endInsertRows();
            if (m_show.sortsNew ? m_show.sortsNew(parent) : Sorts(parent))
                ScheduleSort();
            return;
        }
        const int row = static_cast<int>(node->GetRow());
        beginInsertRows(parentIndex, row, row);
        endInsertRows();
    }

    // A node leaves its parent with its subtree (the node still linked) ...
    void NodeRemoving(TreeNode* node)
    {
        if (m_prep && node) {
            if (m_show.endsWalk)
                TouchPreparation();
            else if (Job* job = JobOf(node->GetParent()))
                job->Drop(node);
        }
        Removal removal{node, node ? node->GetParent() : nullptr, false, 0};
        if (m_tree && !m_frozen && IsShown(node)) {
            removal.shown = true;
            removal.row = RowOf(node);
            beginRemoveRows(IndexOf(removal.parent), static_cast<int>(removal.row), static_cast<int>(removal.row));
        }
        m_removing.push_back(removal);
    }
    // ... and has left it.
    void NodeRemoved(TreeNode* parent, TreeNode* node)
    {
        if (m_removing.empty() || m_removing.back().node != node)
            return;
        const Removal removal = m_removing.back();
        m_removing.pop_back();
        auto found = m_orders.find(parent);
        if (found != m_orders.end()) {
            OrderOf& order = *found->second;
            if (order.list.Contains(node)) {
                if (!order.renamed.empty())
                    std::erase(order.renamed, node);
                if (removal.shown && removal.row < order.sorted)
                    --order.sorted;
                order.list.Erase(node);
                order.sorted = std::min(order.sorted, order.list.size());
            }
        }
        if (removal.shown)
            endRemoveRows();
    }
    // A node is about to be destroyed.
    void NodeDeleted(TreeNode* node)
    {
        if (m_prep) {
            std::erase(m_prep->parents, node);
            std::erase(m_prep->pending, node);
            std::erase_if(m_prep->jobs, [node](const Job& job) { return job.parent == node; });
            if (Job* job = JobOf(node->GetParent()))
                job->Drop(node);
        }
        if (!m_orders.empty())
            EraseOrder(node);
        if (!m_waiting.empty())
            std::erase(m_waiting, node);
        if (!m_hidden.empty() && m_hidden.erase(node) > 0 && node->GetParent()) {
            auto count = m_hiddenCount.find(node->GetParent());
            if (count != m_hiddenCount.end() && --count->second == 0)
                m_hiddenCount.erase(count);
        }
        if (!m_hiddenCount.empty())
            m_hiddenCount.erase(node);
        if (m_skipBelow == node)
            m_skipBelow = nullptr;
    }
    // Every node of the tree is about to go at once.
    void AllDeleted()
    {
        if (m_prep) {
            // Only the root outlives a tree emptied whole.
            TouchPreparation();
            m_prep->jobs.clear();
            const TreeNode* root = m_tree ? m_tree->GetRootNode() : nullptr;
            std::erase_if(m_prep->parents, [root](const TreeNode* parent) { return parent != root; });
            m_prep->pending.clear(); // made anew from the parents at the next step
        }
        ClearOrders();
        m_hidden.clear();
        m_hiddenCount.clear();
        m_removing.clear();
        m_skipBelow = nullptr;
    }
    // Its object or its name changed.
    void NodeChanged(TreeNode* node)
    {
        // A renamed node is placed again.
        if (m_prep && node) {
            if (Job* job = JobOf(node->GetParent()))
                job->Queue(node);
        }
        if (!m_tree || m_frozen || !IsShown(node))
            return;
        const QModelIndex index = IndexOf(node);
        emit dataChanged(index, index);
        auto found = m_orders.find(node->GetParent());
        if (found != m_orders.end() && Sorts(node->GetParent())
            && found->second->list.RowOfNode(node) < found->second->sorted) {
            // A renamed node may stand elsewhere now: it is placed again at the next sort.
            found->second->renamed.push_back(node);
            ScheduleSort();
        }
    }

    // ------------------------------------------------------------------------------------
    // The model

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override
    {
        if (column != 0 || row < 0 || !m_tree)
            return {};
        const TreeNode* node = parent.isValid() ? NodeOf(parent) : m_tree->GetRootNode();
        const std::size_t count = ShownCount(node);
        if (static_cast<std::size_t>(row) >= count)
            return {};
        // A view that lays out many rows asks for them in order and reads each row's node
        // (hasChildren, flags): the node some rows ahead is fetched meanwhile.
        if (const std::size_t ahead = static_cast<std::size_t>(row) + kFetchAhead; ahead < count) {
            const char* next = reinterpret_cast<const char*>(ChildAt(node, ahead));
            __builtin_prefetch(next);
            __builtin_prefetch(next + 64);
        }
        return createIndex(row, 0, ChildAt(node, static_cast<std::size_t>(row)));
    }
    QModelIndex parent(const QModelIndex& child) const override
    {
        const TreeNode* node = NodeOf(child);
        const TreeNode* parent = node ? node->GetParent() : nullptr;
        if (!parent || !m_tree || parent == m_tree->GetRootNode())
            return {};
        return createIndex(static_cast<int>(RowOf(parent)), 0, const_cast<TreeNode*>(parent));
    }
    int rowCount(const QModelIndex& parent = {}) const override
    {
        if (!m_tree || parent.column() > 0)
            return 0;
        return static_cast<int>(ShownCount(parent.isValid() ? NodeOf(parent) : m_tree->GetRootNode()));
    }
    int columnCount(const QModelIndex& = {}) const override { return 1; }
    bool hasChildren(const QModelIndex& parent = {}) const override
    {
        if (!m_tree || m_frozen || parent.column() > 0)
            return false;
        const TreeNode* node = parent.isValid() ? NodeOf(parent) : m_tree->GetRootNode();
        if (!node->HasChildren())
            return false;
        if (m_show.endsWalk && m_show.endsWalk(node->GetChildren().front()))
            return false;
        return m_hiddenCount.empty() || ShownCount(node) > 0;
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        const TreeNode* node = NodeOf(index);
        if (!node)
            return {};
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole: return QString::fromStdString(node->GetName());
        case Qt::DecorationRole: return m_show.icon ? QVariant(m_show.icon(node)) : QVariant();
        default: return {};
        }
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | (m_show.editable ? Qt::ItemIsEditable : Qt::NoItemFlags);
    }

private:
    static constexpr std::size_t kFetchAhead = 16;
    struct ViewPlace {
        static std::uint32_t& Of(TreeNode* node) { return node->ViewPlace(); }
    };
    // A sorted parent's children: the first `sorted` rows in order (but the renamed ones), the
    // rest as they came.
    struct OrderOf {
        ns_tree::SlotList<TreeNode, ViewPlace> list;
        std::size_t sorted = 0;
        std::vector<TreeNode*> renamed;
    };
    static bool IsStale(const OrderOf& order) { return order.sorted < order.list.size() || !order.renamed.empty(); }
    struct Removal {
        TreeNode* node;
        TreeNode* parent;
        bool shown;
        std::size_t row;
    };

    bool Sorts(const TreeNode* parent) const { return m_show.sorts && m_show.sorts(parent); }
    // True when parent's rows follow an order of the model: it sorts, or it kept its order.
    bool HasOrder(const TreeNode* parent) const
    {
        return Sorts(parent) || (!m_orders.empty() && m_orders.count(parent) > 0);
    }
    // The order parent's rows follow (null: the tree's own). The last two answers are kept: a
    // layout of a million rows asks for one parent (and its parent) a million times.
    const OrderOf* OrderFor(const TreeNode* parent) const
    {
        if (m_cachedValid) {
            for (const Cached& cached : m_cached) {
                if (cached.parent == parent && parent)
                    return cached.order;
            }
        }
        const OrderOf* order = HasOrder(parent) ? &Order(parent) : nullptr;
        if (!m_cachedValid) {
            // Forgotten (an order came or went, Order may have made one just now).
            m_cached[0] = m_cached[1] = Cached{};
            m_cachedValid = true;
        }
        m_cached[1] = m_cached[0];
        m_cached[0] = {parent, order};
        return order;
    }
    void ClearOrders()
    {
        m_orders.clear();
        m_waiting.clear();
        m_cachedValid = false;
    }
    void EraseOrder(const TreeNode* parent)
    {
        m_orders.erase(parent);
        m_cachedValid = false;
    }

    // Forgets the orders of the levels that sort (made again when asked); the others stay.
    void DropSortedOrders()
    {
        m_cachedValid = false;
        for (auto it = m_orders.begin(); it != m_orders.end();) {
            if (Sorts(it->first))
                it = m_orders.erase(it);
            else
                ++it;
        }
    }

    static bool IsBelow(const TreeNode* node, const TreeNode* ancestor)
    {
        for (const TreeNode* n = node->GetParent(); n; n = n->GetParent()) {
            if (n == ancestor)
                return true;
        }
        return false;
    }

    // The children of parent up to the first that ends the walk.
    std::size_t WalkCount(const TreeNode* parent) const
    {
        if (!m_show.endsWalk)
            return parent->GetChildCount();
        std::size_t count = 0;
        for (const TreeNode* child : parent->GetChildren()) {
            if (m_show.endsWalk(child))
                break;
            ++count;
        }
        return count;
    }
    std::size_t HiddenCount(const TreeNode* parent) const
    {
        if (m_hiddenCount.empty())
            return 0;
        auto found = m_hiddenCount.find(parent);
        return found == m_hiddenCount.end() ? 0 : found->second;
    }
    std::size_t ShownCount(const TreeNode* parent) const
    {
        if (m_frozen)
            return 0;
        if (const OrderOf* order = OrderFor(parent))
            return order->list.size();
        const std::size_t walk = WalkCount(parent);
        const std::size_t hidden = HiddenCount(parent);
        return walk > hidden ? walk - hidden : 0;
    }
    TreeNode* ChildAt(const TreeNode* parent, std::size_t row) const
    {
        const OrderOf* order = OrderFor(parent);
        return order ? order->list.At(row) : parent->GetChildAt(row);
    }
    std::size_t RowOf(const TreeNode* node) const
    {
        const TreeNode* parent = node->GetParent();
        const OrderOf* order = OrderFor(parent);
        return order ? order->list.RowOfNode(node) : node->GetRow();
    }

    // The sorted order of parent's shown children, made when first asked.
    OrderOf& Order(const TreeNode* parent) const
    {
        auto found = m_orders.find(parent);
        if (found != m_orders.end())
            return *found->second;
        auto order = std::make_unique<OrderOf>();
        std::vector<TreeNode*> nodes = ShownChildren(parent);
        // A big level stands in the tree's order until it is ordered in steps.
        const bool waits = m_show.reorder && Sorts(parent) && nodes.size() > m_stepLevel;
        if (waits)
            RequestReorder(parent);
        else
            SortByName(nodes.begin(), nodes.end());
        order->list.Reserve(nodes.size());
        for (TreeNode* node : nodes)
            order->list.PushBack(node);
        order->sorted = waits ? 0 : nodes.size();
        m_cachedValid = false;
        return *m_orders.emplace(parent, std::move(order)).first->second;
    }
    // True when the unsorted part of a big level is too much to sort in one stretch: the level
    // is ordered in steps instead.
    bool WaitsForSteps(const OrderOf& order) const
    {
        return m_show.reorder && order.list.size() - std::min(order.sorted, order.list.size()) + order.renamed.size() > m_stepLevel;
    }
    // parent's level waits for the pane's reorder, which comes after the current event.
    void RequestReorder(const TreeNode* parent) const
    {
        AddOnce(m_waiting, parent);
        if (m_reorderPending)
            return;
        m_reorderPending = true;
        auto* self = const_cast<CTreeNodeModel*>(this);
        QMetaObject::invokeMethod(
            self,
            [self] {
                self->m_reorderPending = false;
                if (!self->m_waiting.empty() && self->m_show.reorder)
                    self->m_show.reorder();
            },
            Qt::QueuedConnection);
    }
    std::vector<TreeNode*> ShownChildren(const TreeNode* parent) const
    {
        std::vector<TreeNode*> nodes;
        nodes.reserve(parent->GetChildCount());
        for (TreeNode* child : parent->GetChildren()) {
            if (m_show.endsWalk && m_show.endsWalk(child))
                break;
            if (m_hidden.empty() || m_hidden.count(child) == 0)
                nodes.push_back(child);
        }
        return nodes;
    }
    static bool NameLess(const TreeNode* a, const TreeNode* b) { return TreeNameLess(a->GetName(), b->GetName()); }

    // The first 24 bytes of a plain name, letters folded, as three numbers that compare as the
    // bytes do.
    using PlainKey = std::array<std::uint64_t, 3>;
    static PlainKey PlainKeyOf(const std::string& name)
    {
        PlainKey key{0, 0, 0};
        for (std::size_t i = 0; i < 24; ++i) {
            unsigned c = i < name.size() ? static_cast<unsigned char>(name[i]) : 0;
            if (c >= 'A' && c <= 'Z')
                c += 'a' - 'A';
            key[i / 8] = (key[i / 8] << 8) | c;
        }
        return key;
    }

    // A stable sort by name. Plain names (IsPlainTreeName) compare most pairs by a key of their
    // first 24 bytes, letters folded, and read the names only where keys tie; a level with
    // other names sorts through collation keys, each made once.
    template <class It>
    static void SortByName(It first, It last)
    {
        const std::size_t n = static_cast<std::size_t>(last - first);
        if (n < 2)
            return;
        bool plain = TreeNamesHavePlainOrder();
        for (It it = first; plain && it != last; ++it)
            plain = IsPlainTreeName((*it)->GetName());
        if (plain) {
            struct Keyed {
                PlainKey key;
                TreeNode* node;
            };
            std::vector<Keyed> keyed;
            keyed.reserve(n);
            for (It it = first; it != last; ++it)
                keyed.push_back({PlainKeyOf((*it)->GetName()), *it});
            std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
                if (a.key != b.key)
                    return a.key < b.key;
                return PlainTreeNameLess(a.node->GetName(), b.node->GetName());
            });
            It out = first;
            for (const Keyed& k : keyed)
                *out++ = k.node;
            return;
        }
        const QCollator& collator = TreeNameCollator();
        std::vector<QCollatorSortKey> keys;
        keys.reserve(n);
        std::vector<TreeNode*> nodes(first, last);
        for (TreeNode* node : nodes)
            keys.push_back(collator.sortKey(QString::fromStdString(node->GetName())));
        std::vector<std::uint32_t> rows(n);
        for (std::size_t i = 0; i < n; ++i)
            rows[i] = static_cast<std::uint32_t>(i);
        std::stable_sort(rows.begin(), rows.end(),
                         [&](std::uint32_t a, std::uint32_t b) { return keys[a].compare(keys[b]) < 0; });
        It out = first;
        for (std::uint32_t row : rows)
            *out++ = nodes[row];
    }

    // Places what came after the sorted part, and the renamed nodes, into it: each new node
    // after the equal names that stood there, found by a binary search when they are few.
    static void Merge(OrderOf& order)
    {
        std::vector<TreeNode*> nodes(order.list.begin(), order.list.end());
        const std::size_t sortedCount = std::min(order.sorted, nodes.size());
        std::vector<TreeNode*> incoming(nodes.begin() + static_cast<std::ptrdiff_t>(sortedCount), nodes.end());
        nodes.resize(sortedCount);
        if (!order.renamed.empty()) {
            const std::unordered_set<TreeNode*> renamed(order.renamed.begin(), order.renamed.end());
            const std::size_t kept = nodes.size();
            std::erase_if(nodes, [&](TreeNode* node) { return renamed.count(node) > 0; });
            // The renamed ones of the sorted part (one entry each).
            std::size_t row = 0;
            for (TreeNode* node : order.list) {
                if (row++ >= kept)
                    break;
                if (renamed.count(node) > 0)
                    incoming.push_back(node);
            }
            order.renamed.clear();
        }
        SortByName(incoming.begin(), incoming.end());
        std::vector<TreeNode*> merged;
        merged.reserve(nodes.size() + incoming.size());
        const double searches = static_cast<double>(incoming.size()) * std::log2(static_cast<double>(nodes.size()) + 2.0);
        if (searches > static_cast<double>(nodes.size())) {
            std::merge(nodes.begin(), nodes.end(), incoming.begin(), incoming.end(), std::back_inserter(merged), NameLess);
        } else {
            auto from = nodes.begin();
            for (TreeNode* node : incoming) {
                const auto at = std::upper_bound(from, nodes.end(), node, NameLess);
                merged.insert(merged.end(), from, at);
                merged.push_back(node);
                from = at;
            }
            merged.insert(merged.end(), from, nodes.end());
        }
        order.list.Clear();
        order.list.Reserve(merged.size());
        for (TreeNode* node : merged)
            order.list.PushBack(node);
        order.sorted = merged.size();
    }

    // A layout change: the persistent indexes (expanded items, the caret) follow their nodes.
    void Relayout(bool all)
    {
        emit layoutAboutToBeChanged();
        const QModelIndexList before = persistentIndexList();
        std::vector<TreeNode*> nodes;
        nodes.reserve(static_cast<std::size_t>(before.size()));
        for (const QModelIndex& index : before)
            nodes.push_back(NodeOf(index));
        if (all) {
            DropSortedOrders();
        } else {
            for (auto& [parent, order] : m_orders) {
                if (Sorts(parent) && IsStale(*order) && !WaitsForSteps(*order))
                    Merge(*order);
            }
        }
        QModelIndexList after;
        after.reserve(before.size());
        for (TreeNode* node : nodes)
            after.append(IndexOf(node));
        changePersistentIndexList(before, after);
        emit layoutChanged();
    }

    void ScheduleSort()
    {
        if (m_sortPending)
            return;
        m_sortPending = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_sortPending)
                    SortNow();
            },
            Qt::QueuedConnection);
    }

    // ------------------------------------------------------------------------------------
    // Ordering in steps

    static constexpr qint64 kStepMilliseconds = 20;
    // Rows an install piece takes over.
    static constexpr std::size_t kInstallPiece = std::size_t{1} << 16;

    // The ordering of one level. Each name is read once, for its key, and the sort compares the
    // keys alone, so what happens to a node meanwhile leaves the sorted runs as they are: a node
    // that goes is dropped (its entry stays, empty), one that comes or is renamed is queued and
    // placed in when the order is installed. The order is installed in pieces too.
    struct Job {
        TreeNode* parent = nullptr;
        std::size_t run = 0;
        std::vector<TreeNode*> nodes; // null: dropped
        bool plain = true;
        std::vector<PlainKey> plainKeys;
        // A plain name's bytes after the ones its key holds, all names in one string.
        std::string tails;
        std::vector<std::size_t> tailEnds;
        std::vector<QCollatorSortKey> keys;
        std::vector<std::uint32_t> rows;
        std::vector<std::uint32_t> spare;
        std::size_t keyed = 0;
        std::size_t runs = 0;
        std::size_t width = 0;
        std::size_t mergeAt = 0;
        bool sorted = false;
        // Came or renamed while the level is sorted: placed in by a search when the install starts.
        std::vector<TreeNode*> queued;
        // The install: the sorted rows and the placed ones (placing[i] goes before rows[placeAt[i]]).
        std::unique_ptr<OrderOf> order;
        std::vector<TreeNode*> placing;
        std::vector<std::size_t> placeAt;
        std::size_t installed = 0;
        std::size_t placed = 0;
        // Came or renamed during the install: sorted in once the rows are shown.
        std::vector<TreeNode*> late;
        bool done = false;

        // True when node is one of the nodes being sorted (its view place is its entry then).
        bool Has(const TreeNode* node) const
        {
            const std::size_t place = const_cast<TreeNode*>(node)->ViewPlace();
            return place < nodes.size() && nodes[place] == node;
        }
        // node leaves the level or its place in it.
        void Drop(TreeNode* node)
        {
            // A node stands in one place at a time: the order, its entry, or a queue.
            if (order && order->list.Contains(node)) {
                order->list.Erase(node);
                order->sorted = order->list.size();
                return;
            }
            if (Has(node)) {
                nodes[node->ViewPlace()] = nullptr;
                return;
            }
            if (!queued.empty())
                std::erase(queued, node);
            if (!late.empty())
                std::erase(late, node);
            std::replace(placing.begin() + static_cast<std::ptrdiff_t>(placed), placing.end(), node,
                         static_cast<TreeNode*>(nullptr));
        }
        // node comes to the level or was renamed in it.
        void Queue(TreeNode* node)
        {
            Drop(node);
            (order ? late : queued).push_back(node);
        }

        std::string_view Tail(std::uint32_t i) const
        {
            const std::size_t from = i == 0 ? 0 : tailEnds[i - 1];
            return std::string_view(tails).substr(from, tailEnds[i] - from);
        }
        bool Less(std::uint32_t a, std::uint32_t b) const
        {
            if (plain) {
                if (plainKeys[a] != plainKeys[b])
                    return plainKeys[a] < plainKeys[b];
                // Equal keys: the names agree in the key's bytes, the rest decides.
                const std::string_view ta = Tail(a);
                const std::string_view tb = Tail(b);
                if (PlainTreeNameLess(ta, tb) || PlainTreeNameLess(tb, ta))
                    return PlainTreeNameLess(ta, tb);
                return a < b;
            }
            const int c = keys[a].compare(keys[b]);
            return c != 0 ? c < 0 : a < b;
        }
        void KeyOne()
        {
            TreeNode* node = nodes[keyed];
            if (node && plain && !IsPlainTreeName(node->GetName())) {
                // Renamed meanwhile to a name the plain order does not know: placed in at the install.
                nodes[keyed] = nullptr;
                queued.push_back(node);
                node = nullptr;
            }
            const std::string empty;
            const std::string& name = node ? node->GetName() : empty;
            if (plain) {
                plainKeys.push_back(PlainKeyOf(name));
                if (name.size() > sizeof(PlainKey))
                    tails.append(name, sizeof(PlainKey));
                tailEnds.push_back(tails.size());
            } else {
                keys.push_back(TreeNameCollator().sortKey(QString::fromStdString(name)));
            }
            ++keyed;
        }
        // The queued nodes in name order, each with the row of the sorted ones it goes before.
        void Place()
        {
            std::erase_if(rows, [this](std::uint32_t row) { return nodes[row] == nullptr; });
            placing = std::move(queued);
            queued.clear();
            SortByName(placing.begin(), placing.end());
            placeAt.reserve(placing.size());
            for (TreeNode* node : placing) {
                const auto at = std::upper_bound(rows.begin(), rows.end(), node,
                                                 [this](const TreeNode* a, std::uint32_t b) { return NameLess(a, nodes[b]); });
                placeAt.push_back(static_cast<std::size_t>(at - rows.begin()));
            }
            order = std::make_unique<OrderOf>();
            order->list.Reserve(rows.size() + placing.size());
        }
        void PlaceUpTo(std::size_t row)
        {
            for (; placed < placing.size() && placeAt[placed] <= row; ++placed) {
                if (placing[placed])
                    order->list.PushBack(placing[placed]);
            }
        }
        // One piece of work: keys for a few thousand names, one run sorted, two runs merged, the
        // queued nodes placed, or a stretch of rows installed.
        void Work()
        {
            const std::size_t n = nodes.size();
            if (keyed < n) {
                const std::size_t end = std::min(n, keyed + 4096);
                while (keyed < end)
                    KeyOne();
                if (keyed == n) {
                    rows.resize(n);
                    for (std::size_t i = 0; i < n; ++i)
                        rows[i] = static_cast<std::uint32_t>(i);
                    sorted = n < 2;
                }
                return;
            }
            if (!sorted) {
                SortPiece();
                return;
            }
            if (!order) {
                Place();
                return;
            }
            const std::size_t end = std::min(rows.size(), installed + kInstallPiece);
            for (; installed < end; ++installed) {
                PlaceUpTo(installed);
                if (TreeNode* node = nodes[rows[installed]])
                    order->list.PushBack(node);
            }
            if (installed == rows.size())
                PlaceUpTo(rows.size());
            order->sorted = order->list.size();
            done = installed == rows.size();
        }
        // The order made, with what came since the install began after its sorted part.
        std::unique_ptr<OrderOf> TakeOrder()
        {
            for (TreeNode* node : late) {
                if (!order->list.Contains(node))
                    order->list.PushBack(node);
            }
            late.clear();
            return std::move(order);
        }
        void SortPiece()
        {
            const std::size_t n = rows.size();
            const auto less = [this](std::uint32_t a, std::uint32_t b) { return Less(a, b); };
            if (runs * run < n) {
                const auto from = rows.begin() + static_cast<std::ptrdiff_t>(runs * run);
                const auto to = rows.begin() + static_cast<std::ptrdiff_t>(std::min(n, (runs + 1) * run));
                std::sort(from, to, less);
                ++runs;
                width = run;
                spare.resize(n);
                sorted = width >= n;
                return;
            }
            const std::size_t lo = mergeAt;
            const std::size_t mid = std::min(n, lo + width);
            const std::size_t hi = std::min(n, lo + 2 * width);
            std::merge(rows.begin() + static_cast<std::ptrdiff_t>(lo), rows.begin() + static_cast<std::ptrdiff_t>(mid),
                       rows.begin() + static_cast<std::ptrdiff_t>(mid), rows.begin() + static_cast<std::ptrdiff_t>(hi),
                       spare.begin() + static_cast<std::ptrdiff_t>(lo), less);
            mergeAt = hi;
            if (mergeAt >= n) {
                rows.swap(spare);
                width *= 2;
                mergeAt = 0;
                sorted = width >= n;
            }
            if (sorted) {
                // What the sort needed goes before the install.
                std::vector<std::uint32_t>().swap(spare);
                std::vector<PlainKey>().swap(plainKeys);
                std::vector<QCollatorSortKey>().swap(keys);
                std::string().swap(tails);
                std::vector<std::size_t>().swap(tailEnds);
            }
        }
    };
    struct Preparation {
        std::vector<const TreeNode*> parents;
        std::function<void()> ready;
        std::vector<Job> jobs;
        // A change the jobs cannot take in: the ordering starts anew at the next step.
        bool dirty = false;
        // A bulk change of the tree runs: the steps wait for its end.
        bool held = false;
        // Parents whose jobs the next step makes.
        std::vector<const TreeNode*> pending;
        bool scheduled = false;
        std::uint64_t id = 0;
    };

    // The tree changed in a way the jobs do not follow: the levels are ordered anew at the next step.
    void TouchPreparation()
    {
        if (m_prep)
            m_prep->dirty = true;
    }
    Job* JobOf(const TreeNode* parent)
    {
        if (!m_prep || !parent)
            return nullptr;
        for (Job& job : m_prep->jobs) {
            if (job.parent == parent)
                return &job;
        }
        return nullptr;
    }
    static void AddOnce(std::vector<const TreeNode*>& parents, const TreeNode* parent)
    {
        if (std::find(parents.begin(), parents.end(), parent) == parents.end())
            parents.push_back(parent);
    }
    // True for a level that sorts and has no order or job yet.
    bool WantsJob(const TreeNode* parent)
    {
        return parent && Sorts(parent) && m_orders.count(parent) == 0 && !JobOf(parent);
    }
    // True for a level that WantsJob with more shown children than a big level.
    bool IsBigUnordered(const TreeNode* parent)
    {
        if (!WantsJob(parent))
            return false;
        const std::size_t walk = WalkCount(parent);
        const std::size_t hidden = HiddenCount(parent);
        return walk > hidden && walk - hidden > m_stepLevel;
    }
    // Adds a job for each big level of parents that has none.
    void AddJobs(const std::vector<const TreeNode*>& parents)
    {
        for (const TreeNode* parent : parents) {
            if (!WantsJob(parent))
                continue;
            std::vector<TreeNode*> nodes = ShownChildren(parent);
            if (nodes.size() <= m_stepLevel)
                continue; // made when first asked
            Job job;
            job.parent = const_cast<TreeNode*>(parent);
            job.run = m_run;
            job.plain = TreeNamesHavePlainOrder()
                && std::all_of(nodes.begin(), nodes.end(), [](const TreeNode* node) { return IsPlainTreeName(node->GetName()); });
            for (std::size_t i = 0; i < nodes.size(); ++i)
                nodes[i]->ViewPlace() = i;
            job.nodes = std::move(nodes);
            if (job.plain) {
                job.plainKeys.reserve(job.nodes.size());
                job.tailEnds.reserve(job.nodes.size());
            } else {
                job.keys.reserve(job.nodes.size());
            }
            m_prep->jobs.push_back(std::move(job));
        }
    }
    void StartPreparation()
    {
        m_prep->dirty = false;
        m_prep->jobs.clear();
        m_prep->pending.clear();
        AddJobs(m_prep->parents);
        ScheduleStep();
    }
    void ScheduleStep()
    {
        if (!m_prep || m_prep->held || m_prep->scheduled)
            return;
        m_prep->scheduled = true;
        QTimer::singleShot(0, this, [this, id = m_prep->id] {
            if (m_prep && m_prep->id == id) {
                m_prep->scheduled = false;
                PreparationStep();
            }
        });
    }
    void PreparationStep()
    {
        if (m_prep->held)
            return;
        if (m_prep->dirty)
            StartPreparation();
        if (!m_prep->pending.empty()) {
            const std::vector<const TreeNode*> pending = std::move(m_prep->pending);
            m_prep->pending.clear();
            AddJobs(pending);
            ScheduleStep();
            return;
        }
        // A level that changed by more than a big level's worth is ordered anew.
        for (Job& job : m_prep->jobs) {
            if (job.queued.size() + job.late.size() > m_stepLevel) {
                const std::vector<const TreeNode*> parent{job.parent};
                std::erase_if(m_prep->jobs, [&](const Job& j) { return j.parent == parent.front(); });
                AddJobs(parent);
                break; // one per step
            }
        }
        QElapsedTimer clock;
        clock.start();
        bool done = true;
        std::size_t pieces = 0;
        for (Job& job : m_prep->jobs) {
            while (!job.done && clock.elapsed() < kStepMilliseconds && pieces < m_piecesPerStep) {
                job.Work();
                ++pieces;
            }
            done = done && job.done;
        }
        // The rows are shown in a step of their own.
        if (done && pieces == 0)
            FinishPreparation();
        else
            ScheduleStep();
    }
    void FinishPreparation()
    {
        bool stale = false;
        for (Job& job : m_prep->jobs) {
            std::unique_ptr<OrderOf> order = job.TakeOrder();
            stale = stale || IsStale(*order);
            m_orders[job.parent] = std::move(order);
            m_cachedValid = false;
        }
        const std::function<void()> ready = std::move(m_prep->ready);
        m_prep.reset();
        if (ready)
            ready();
        // What came during the install is placed in as any row that comes to a shown level.
        if (stale)
            ScheduleSort();
    }

    T* m_tree = nullptr;
    Presentation m_show;
    bool m_frozen = false;
    bool m_hidingNew = false;
    bool m_sortPending = false;
    mutable std::unordered_map<const TreeNode*, std::unique_ptr<OrderOf>> m_orders;
    std::unordered_set<const TreeNode*> m_hidden;
    std::unordered_map<const TreeNode*, std::size_t> m_hiddenCount;
    std::vector<Removal> m_removing;
    const TreeNode* m_skipBelow = nullptr;
    struct Cached {
        const TreeNode* parent = nullptr;
        const OrderOf* order = nullptr;
    };
    mutable Cached m_cached[2];
    mutable bool m_cachedValid = false;
    std::size_t m_stepLevel = 50000;
    std::size_t m_run = 1 << 15;
    std::size_t m_piecesPerStep = SIZE_MAX;
    std::unique_ptr<Preparation> m_prep;
    std::uint64_t m_prepCount = 0;
    // Big levels standing in the tree's order until the pane orders them in steps.
    mutable std::vector<const TreeNode*> m_waiting;
    mutable bool m_reorderPending = false;
};
