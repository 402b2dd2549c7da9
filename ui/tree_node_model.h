#pragma once
// The model of a tree pane: reads an ns_tree::Tree and keeps no copy of it. An index points at
// its node (internalPointer); a node's row is its row in the tree, or, for the children of a
// parent the pane sorts, its row in a sorted order the model keeps for that parent only (one
// pointer per child; the node's view place holds its place there). Orders are made when first
// asked and sorted again once per turn of the event loop after nodes came or were renamed, by
// a merge of the new ones into the sorted part.
//
// Tree events become row signals: one node added, one subtree removed. A bulk change of the
// tree (Freeze .. Thaw) is one reset at each end: in between the model shows nothing, so that
// no view touches a node that goes meanwhile, and the tree's events cost next to nothing.
//
// Hiding: while set, nodes that come are not shown (a live measurement); ShowHidden shows
// them in one reset. A hidden node stands after the shown ones of its parent in the tree's
// order (it came later), so a parent's shown rows are its first rows.
#include "core/tree.h"

#include <QAbstractItemModel>
#include <QIcon>
#include <QMetaObject>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// The panes' order of names: without regard to case.
bool TreeNameLess(const std::string& a, const std::string& b);

template <class T>
class CTreeNodeModel : public QAbstractItemModel {
public:
    using TreeNode = typename T::TreeNode;

    // How the pane shows its tree.
    struct Presentation {
        // True: the children of parent stand sorted by name.
        std::function<bool(const TreeNode* parent)> sorts;
        // True for a child at which its parent's shown children end (the module tree's
        // parameter and operation entries): neither it nor the children after it are shown.
        std::function<bool(const TreeNode* child)> endsWalk;
        std::function<QIcon(const TreeNode* node)> icon;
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
        m_orders.clear();
        m_hidden.clear();
        m_hiddenCount.clear();
        m_removing.clear();
        m_skipBelow = nullptr;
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
        beginResetModel();
        m_frozen = true;
        m_orders.clear();
        m_removing.clear();
        endResetModel();
    }
    void Thaw()
    {
        beginResetModel();
        m_frozen = false;
        m_orders.clear();
        endResetModel();
    }
    bool IsFrozen() const { return m_frozen; }
    // Everything anew (orders made again when asked).
    void Reset()
    {
        beginResetModel();
        m_orders.clear();
        endResetModel();
    }

    void SetHidingNew(bool hide) { m_hidingNew = hide; }
    bool IsHidingNew() const { return m_hidingNew; }
    // Shows the hidden nodes, in one reset.
    void ShowHidden()
    {
        beginResetModel();
        m_hidden.clear();
        m_hiddenCount.clear();
        m_orders.clear();
        endResetModel();
    }

    // The sort rule changed: every order is made again, in one layout change.
    void Resort() { Relayout(true); }
    // Sorts what came since the last sort now (otherwise in the next turn of the event loop).
    void SortNow()
    {
        m_sortPending = false;
        bool stale = false;
        for (const auto& [parent, order] : m_orders)
            stale = stale || order->sorted < order->list.size();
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
        if (m_frozen)
            return;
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
        if (Sorts(parent)) {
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
        if (!m_orders.empty())
            m_orders.erase(node);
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
        m_orders.clear();
        m_hidden.clear();
        m_hiddenCount.clear();
        m_removing.clear();
        m_skipBelow = nullptr;
    }
    // Its object or its name changed.
    void NodeChanged(TreeNode* node)
    {
        if (!m_tree || m_frozen || !IsShown(node))
            return;
        const QModelIndex index = IndexOf(node);
        emit dataChanged(index, index);
        auto found = m_orders.find(node->GetParent());
        if (found != m_orders.end() && found->second->list.RowOfNode(node) < found->second->sorted) {
            // A renamed node may stand elsewhere now: the whole order is sorted again.
            found->second->sorted = 0;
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
        if (static_cast<std::size_t>(row) >= ShownCount(node))
            return {};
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
    struct ViewPlace {
        static std::size_t& Of(TreeNode* node) { return node->ViewPlace(); }
    };
    // A sorted parent's children: the first `sorted` rows in order, the rest as they came.
    struct OrderOf {
        ns_tree::SlotList<TreeNode, ViewPlace> list;
        std::size_t sorted = 0;
    };
    struct Removal {
        TreeNode* node;
        TreeNode* parent;
        bool shown;
        std::size_t row;
    };

    bool Sorts(const TreeNode* parent) const { return m_show.sorts && m_show.sorts(parent); }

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
        if (Sorts(parent))
            return Order(parent).list.size();
        const std::size_t walk = WalkCount(parent);
        const std::size_t hidden = HiddenCount(parent);
        return walk > hidden ? walk - hidden : 0;
    }
    TreeNode* ChildAt(const TreeNode* parent, std::size_t row) const
    {
        return Sorts(parent) ? Order(parent).list.At(row) : parent->GetChildAt(row);
    }
    std::size_t RowOf(const TreeNode* node) const
    {
        const TreeNode* parent = node->GetParent();
        return Sorts(parent) ? Order(parent).list.RowOfNode(node) : node->GetRow();
    }

    // The sorted order of parent's shown children, made when first asked.
    OrderOf& Order(const TreeNode* parent) const
    {
        auto found = m_orders.find(parent);
        if (found != m_orders.end())
            return *found->second;
        auto order = std::make_unique<OrderOf>();
        std::vector<TreeNode*> nodes = ShownChildren(parent);
        SortByName(nodes.begin(), nodes.end());
        order->list.Reserve(nodes.size());
        for (TreeNode* node : nodes)
            order->list.PushBack(node);
        order->sorted = nodes.size();
        return *m_orders.emplace(parent, std::move(order)).first->second;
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

    // A stable sort by name that compares most pairs by a key of the names' first 24 bytes
    // (folded ASCII, as TreeNameLess orders them) and reads the names only where keys tie.
    template <class It>
    static void SortByName(It first, It last)
    {
        struct Keyed {
            std::uint64_t key[3];
            bool ascii;
            TreeNode* node;
        };
        std::vector<Keyed> keyed;
        keyed.reserve(static_cast<std::size_t>(last - first));
        for (It it = first; it != last; ++it) {
            const std::string& name = (*it)->GetName();
            Keyed k{{0, 0, 0}, true, *it};
            for (std::size_t i = 0; i < 24; ++i) {
                unsigned c = i < name.size() ? static_cast<unsigned char>(name[i]) : 0;
                k.ascii = k.ascii && c < 0x80;
                if (c >= 'A' && c <= 'Z')
                    c += 'a' - 'A';
                k.key[i / 8] = (k.key[i / 8] << 8) | c;
            }
            keyed.push_back(k);
        }
        std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
            if (a.ascii && b.ascii) {
                for (int i = 0; i < 3; ++i) {
                    if (a.key[i] != b.key[i])
                        return a.key[i] < b.key[i];
                }
            }
            return NameLess(a.node, b.node);
        });
        It out = first;
        for (const Keyed& k : keyed)
            *out++ = k.node;
    }

    // Merges what came after the sorted part into it.
    static void Merge(OrderOf& order)
    {
        std::vector<TreeNode*> nodes(order.list.begin(), order.list.end());
        const auto middle = nodes.begin() + static_cast<std::ptrdiff_t>(std::min(order.sorted, nodes.size()));
        SortByName(middle, nodes.end());
        std::inplace_merge(nodes.begin(), middle, nodes.end(), NameLess);
        order.list.Clear();
        order.list.Reserve(nodes.size());
        for (TreeNode* node : nodes)
            order.list.PushBack(node);
        order.sorted = nodes.size();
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
            m_orders.clear();
        } else {
            for (auto& [parent, order] : m_orders) {
                if (order->sorted < order->list.size())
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
};
