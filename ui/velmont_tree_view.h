#pragma once
// The tree panes (modules, spectra, clipboard objects) show one ns_tree::Tree each through a
// CTreeNodeModel: the view is a multi-select tree control over that model and at the same time
// the tree's event handler. Every shown node is one row whose index points at the node; the
// view keeps nothing per node (the selection is the set of the selected nodes, the open groups
// are the set of the expanded ones). A node without an object is a group.
//
// A bulk change of the tree (a clear, a load, a take-back) is one reset at its start and one
// at its end: the pane is empty meanwhile, and afterwards the groups that stayed open, the
// selection of the nodes that stayed, the caret and the scroll position come back. A rebuild
// (a project opened) starts anew: nothing open, nothing selected, at the top. While the user
// is asked something inside a bulk change (any question through the prompter, about any pane),
// every pane shows its tree as it stands meanwhile.
//
// Nodes may not be shown (the module tree's parameter entries, spectra stored in live mode);
// ItemOf gives them an invalid index.
#include "controls/multi_tree.h"
#include "core/module.h"
#include "platform/prompter.h"
#include "ui/tree_node_model.h"

#include <QEvent>
#include <QPointer>
#include <QScrollBar>
#include <QSet>
#include <QTimer>

#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

template <class T>
class CVelmontTreeView : public CMultiTree, public T::EventHandler, public platform::QuestionWatch {
public:
    using Tree = T;
    using TreeNode = typename T::TreeNode;
    using Model = CTreeNodeModel<T>;
    using Object = std::remove_pointer_t<
        typename std::remove_reference_t<decltype(std::declval<T&>().GetInserters())>::value_type>;

    explicit CVelmontTreeView(QWidget* parent = nullptr) : CMultiTree(parent)
    {
        m_model = new Model(this);
        typename Model::Presentation presentation;
        presentation.sorts = [this](const TreeNode* parent) { return SortsChildrenOf(parent); };
        presentation.sortsNew = [this](const TreeNode* parent) { return SortsNewChildrenOf(parent); };
        if constexpr (std::is_base_of_v<ModuleTreeBase, T>)
            presentation.endsWalk = [](const TreeNode* child) { return EndsWalk(child); };
        presentation.icon = [this](const TreeNode* node) { return IconOf(node); };
        presentation.reorder = [this] { OrderAnew(); };
        m_model->SetPresentation(std::move(presentation));
        setModel(m_model);
        QObject::connect(this, &QTreeView::expanded, this, [this](const QModelIndex& index) {
            // Groups only: a leaf marked open has nothing to show again.
            if (m_model->hasChildren(index))
                m_expanded.insert(Model::NodeOf(index));
        });
        QObject::connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
            m_expanded.remove(Model::NodeOf(index));
        });
        platform::AddQuestionWatch(this);
    }
    ~CVelmontTreeView() override
    {
        platform::RemoveQuestionWatch(this);
        Detach();
    }

    T* GetTree() const { return m_tree; }
    Model* GetModel() const { return m_model; }

    // Lets the previous tree go, becomes tree's event handler and shows it. owner, when given,
    // is the object the tree belongs to: once it is gone, the view no longer touches the tree.
    void Attach(T* tree, QObject* owner = nullptr)
    {
        Detach();
        m_tree = tree;
        m_treeOwner = owner;
        m_hasTreeOwner = owner != nullptr;
        m_model->SetTree(tree);
        if (m_tree)
            m_tree->SetEventHandler(this); // in a bulk change: the view waits for its end
        Rebuild();
    }

    // The tree loses its handler (when it is this view); the view shows nothing.
    void Detach()
    {
        if (m_hasTreeOwner && !m_treeOwner)
            m_tree = nullptr; // the tree went with its owner
        if (m_tree && m_tree->GetEventHandler() == this)
            m_tree->SetEventHandler(nullptr);
        OnHandlerReleased();
    }
    // Another view took the tree over: this one no longer reads it.
    void OnHandlerReleased() override
    {
        m_tree = nullptr;
        m_inBulk = false;
        m_model->CancelPreparation();
        m_model->SetTree(nullptr);
        if (m_model->IsFrozen())
            m_model->Thaw();
        m_expanded.clear();
        m_expandedGone.clear();
    }

    // Opens or closes every group (QTreeView's own tell nobody; the view keeps the open ones).
    void expandAll()
    {
        QTreeView::expandAll();
        ForEachVisible(QModelIndex(), [this](const QModelIndex& item) {
            if (isExpanded(item) && m_model->hasChildren(item))
                m_expanded.insert(NodeOf(item));
            return true;
        });
    }
    void collapseAll()
    {
        QTreeView::collapseAll();
        m_expanded.clear();
    }

    // Shows the tree anew: every group closed, nothing selected, at the top (also when a bulk
    // change's end was to put the earlier state back).
    void Rebuild()
    {
        m_expanded.clear();
        m_expandedGone.clear();
        m_bulkSelection.clear();
        m_bulkCaret = nullptr;
        m_bulkScroll = 0;
        verticalScrollBar()->setValue(0);
        horizontalScrollBar()->setValue(0);
        if (m_inBulk)
            return; // the change's end shows the tree
        // The shown levels are ordered as at a bulk change's end (an ordering of the last
        // change's end that is still under way goes on); there is nothing to restore.
        m_model->FreezeAnew();
        m_model->PrepareOrders(ShownLevels(), [this] { m_model->Thaw(true); });
    }
    // Orders the shown levels anew, a big one in steps with the window's events passing: the
    // pane shows nothing meanwhile, and what the user had open, selected, current and scrolled
    // to comes back with the rows. Inside a bulk change (or its ordering) the change's end does it.
    void OrderAnew()
    {
        if (m_inBulk || !m_tree || m_model->IsPreparing() || m_model->IsFrozen())
            return;
        SaveState();
        m_model->Freeze();
        m_model->PrepareOrders(ShownLevels(), [this] { ShowOrdered(); });
    }

    static TreeNode* NodeOf(const QModelIndex& item) { return Model::NodeOf(item); }
    // The node's item; invalid when it is not shown.
    QModelIndex ItemOf(const TreeNode* node) const { return m_model->IndexOf(node); }
    // True for an item that stands for an object, false for a group.
    static bool IsObjectItem(const QModelIndex& item)
    {
        const TreeNode* node = NodeOf(item);
        return node && node->GetData() && node->GetData()->GetObject();
    }

    // Appends the ";"-separated selection to out: from start (invalid: the first top-level
    // item) along its siblings, a selected object as prefix + name, a selected group as
    // prefix + name + ":*" without visiting its children, and the children of an unselected
    // item with prefix + name + ":".
    void AppendSelection(std::string& out, const QModelIndex& startIn, const std::string& prefix) const
    {
        if (!startIn.isValid() && prefix.empty()) {
            AppendWholeSelection(out, static_cast<std::vector<Object*>*>(nullptr));
            return;
        }
        const QModelIndex start = startIn.isValid() ? startIn : m_model->index(0, 0);
        if (!start.isValid())
            return;
        const QModelIndex container = start.parent();
        for (int i = start.row(), n = m_model->rowCount(container); i >= 0 && i < n; ++i) {
            const QModelIndex item = m_model->index(i, 0, container);
            const TreeNode* node = NodeOf(item);
            if (!node)
                continue;
            if (IsSelected(item)) {
                if (!out.empty())
                    out += ';';
                out += prefix + node->GetName() + (IsObjectItem(item) ? "" : ":*");
            } else if (m_model->rowCount(item) > 0) {
                AppendSelection(out, m_model->index(0, 0, item), prefix + node->GetName() + ":");
            }
        }
    }

    // The selection text of the whole pane appended to out, as AppendSelection gives it, and
    // the objects it stands for appended to objects, as AppendSelectedObjects gives them: one
    // walk over the selected items for both.
    template <class Container>
    void AppendSelectionAndObjects(std::string& out, Container& objects) const
    {
        AppendWholeSelection(out, &objects);
    }

    // The objects the selection text stands for, as the tree's GetInserters(text, false) finds
    // them, without the text: each selected item's object or the objects below a selected
    // group, in visible order. With a limit, it stops once out holds more than limit objects.
    template <class Container>
    void AppendSelectedObjects(Container& out, std::size_t limit = std::size_t(-1)) const
    {
        if (!m_tree)
            return;
        SelectedAncestorTest held;
        ForEachSelected([&](const QModelIndex& item) {
            TreeNode* node = NodeOf(item);
            if (node && !held(*this, node))
                m_tree->AddSubInserters(out, node);
            return out.size() <= limit;
        });
    }

    // The ":"-path of the first selected item, or of its parent when it is an object;
    // empty when there is none.
    std::string GetSelectionGroupPath() const
    {
        QModelIndex item = GetFirstSelectedItem();
        if (item.isValid() && IsObjectItem(item))
            item = item.parent();
        const TreeNode* node = NodeOf(item);
        return node ? node->GetPath() : std::string();
    }

    // Tree events.
    void OnInsertNode(TreeNode* node, TreeNode*) override
    {
        m_model->NodeInserted(node);
        if (m_inBulk || m_expandedGone.empty() || !node->GetParent())
            return;
        // A group that was open when it went opens again with its first child.
        TreeNode* parent = node->GetParent();
        const QModelIndex parentItem = ItemOf(parent);
        if (parentItem.isValid() && m_expandedGone.erase(parent->GetPath()) > 0)
            setExpanded(parentItem, true);
    }
    void OnDeleteNode(TreeNode* node) override
    {
        ForgetKey(node);
        if (!m_bulkSelection.isEmpty())
            m_bulkSelection.remove(node);
        if (m_bulkCaret == node)
            m_bulkCaret = nullptr;
        if (!m_expanded.isEmpty() && m_expanded.remove(node))
            m_expandedGone.insert(node->GetPath());
        m_model->NodeDeleted(node);
    }
    // Every node at once: the view forgets them without a walk over the nodes.
    bool HandlesDeleteAll() const override { return true; }
    void OnDeleteAll() override
    {
        ForgetAllKeys();
        m_bulkSelection.clear();
        m_bulkCaret = nullptr;
        for (const void* key : std::as_const(m_expanded))
            m_expandedGone.insert(static_cast<const TreeNode*>(key)->GetPath());
        m_expanded.clear();
        m_model->AllDeleted();
    }
    void OnRemoveNode(TreeNode* node) override { m_model->NodeRemoving(node); }
    void OnNodeRemoved(TreeNode* parent, TreeNode* node) override { m_model->NodeRemoved(parent, node); }
    void OnUpdateNode(TreeNode* node) override { m_model->NodeChanged(node); }
    bool CanReplace(Object* object) override { return true; }

    // A question to the user (any message or dialog through the prompter) comes up: inside a
    // bulk change the pane shows the tree as it stands for the question's time (disabled by the
    // run), whichever pane it is about, and goes back to waiting for the change's end afterwards.
    void OnQuestionShown() override
    {
        if (m_questionDepth++ > 0 || !m_inBulk || !m_tree)
            return;
        m_shownForQuestion = true;
        m_inBulk = false;
        m_model->Thaw();
        RestoreState();
    }
    void OnQuestionGone() override
    {
        if (m_questionDepth == 0 || --m_questionDepth > 0 || !m_shownForQuestion)
            return;
        m_shownForQuestion = false;
        // A change that ended meanwhile leaves the rows shown.
        if (m_tree && m_tree->IsInBulkChange() && !m_inBulk) {
            m_inBulk = true;
            SaveState();
            m_model->Freeze();
        }
    }
    void OnBeginBulk() override
    {
        if (m_inBulk)
            return;
        m_inBulk = true;
        if (m_model->IsPreparing()) {
            // The last change's end is still being ordered: the pane waits on, with what it saved,
            // and the ordering goes on at this change's end with what it has done.
            m_model->HoldPreparation();
            return;
        }
        SaveState();
        m_model->Freeze();
    }
    void OnEndBulk() override
    {
        if (!m_inBulk)
            return;
        m_inBulk = false;
        // The shown levels are ordered first (a big one in steps, the window's events passing).
        m_model->PrepareOrders(ShownLevels(), [this] { ShowOrdered(); });
    }
    // True from a bulk change's start until its outcome is shown.
    bool IsInBulk() const { return m_inBulk || m_model->IsPreparing(); }

    // What filing object at its path replaces, found as the tree's AddInserter finds it: the
    // object met first on the path, at the path or higher up it ("Mess:Rot" for a new
    // "Mess:Rot:Rot"). Otherwise object itself: a group at the path has object's name.
    const Object* ReplacedBy(const Object* object) const
    {
        const TreeNode* node = m_tree && object ? m_tree->GetNodeByName(object->GetName(), false, true) : nullptr;
        if (node && node->GetData() && node->GetData()->GetObject())
            return node->GetData()->GetObject();
        return object;
    }

protected:
    // The pane's sort rule: true when parent's children stand sorted by name.
    virtual bool SortsChildrenOf(const TreeNode* parent) const { return false; }
    // True when a child that comes to parent is sorted in: the pane's setting as it is now.
    virtual bool SortsNewChildrenOf(const TreeNode* parent) const { return SortsChildrenOf(parent); }
    // The picture of a node's row.
    virtual QIcon IconOf(const TreeNode* node) const { return {}; }

    bool IsRootNode(const TreeNode* node) const { return m_tree && node == m_tree->GetRootNode(); }

    // A node's item is found through the model, at the cost of its depth.
    bool FindsItemsByKey() const override { return true; }
    bool MayHaveOpenChildren(const QModelIndex& parent) const override
    {
        const TreeNode* node = parent.isValid() ? NodeOf(parent) : (m_tree ? m_tree->GetRootNode() : nullptr);
        for (const void* key : std::as_const(m_expanded)) {
            if (static_cast<const TreeNode*>(key)->GetParent() == node)
                return true;
        }
        return false;
    }
    QModelIndex ItemOfKey(const void* key) const override { return m_model->IndexOf(static_cast<const TreeNode*>(key)); }
    // The whole pane's selection text: the selected items no selected item holds, in visible
    // order, an object as its path, a group as its path + ":*"; with objects, their objects too.
    // The path of a node's parent is made once for a run of siblings.
    template <class Container>
    void AppendWholeSelection(std::string& out, Container* objects) const
    {
        // Room for an object a selected item, made once rather than by doubling.
        if (objects)
            objects->reserve(objects->size() + static_cast<std::size_t>(GetSelectedCount()));
        SelectedAncestorTest held;
        const TreeNode* prefixOf = nullptr;
        std::string prefix;
        ForEachSelected([&](const QModelIndex& item) {
            TreeNode* node = NodeOf(item);
            if (!node || held(*this, node))
                return true;
            if (node->GetParent() != prefixOf) {
                prefixOf = node->GetParent();
                prefix = IsRootNode(prefixOf) || !prefixOf ? std::string() : prefixOf->GetPath() + ':';
            }
            if (!out.empty())
                out += ';';
            out += prefix;
            out += node->GetName();
            if (!IsObjectItem(item))
                out += ":*";
            if (objects && m_tree)
                m_tree->AddSubInserters(*objects, node);
            return true;
        });
    }

    // Whether a selected item holds a node, asked of many nodes in visible order: siblings
    // share their parent's answer, so a run of them costs one test.
    class SelectedAncestorTest {
    public:
        bool operator()(const CVelmontTreeView& view, const TreeNode* node)
        {
            const TreeNode* parent = node->GetParent();
            if (parent != m_parent) {
                m_parent = parent;
                m_held = false;
                for (const TreeNode* p = parent; p && p->GetParent(); p = p->GetParent()) {
                    if (view.IsSelected(view.ItemOf(p))) {
                        m_held = true;
                        break;
                    }
                }
            }
            return m_held;
        }

    private:
        const TreeNode* m_parent = nullptr;
        bool m_held = false;
    };

    // The levels a bulk change's end shows: the top level and the groups that open again.
    std::vector<const TreeNode*> ShownLevels() const
    {
        std::vector<const TreeNode*> levels;
        if (!m_tree)
            return levels;
        levels.push_back(m_tree->GetRootNode());
        for (const void* key : std::as_const(m_expanded))
            levels.push_back(static_cast<const TreeNode*>(key));
        for (const std::string& path : m_expandedGone) {
            if (const TreeNode* node = m_tree->GetNodeByName(path, false, false))
                levels.push_back(node);
        }
        return levels;
    }

    // Keeps what the user sees across a reset of the model (a bulk change, hidden rows shown).
    void SaveState()
    {
        m_bulkSelection = SelectedKeys();
        // A caret and scroll position still waiting to come back are the user's.
        if (!m_restorePending) {
            m_bulkCaret = NodeOf(currentIndex());
            m_bulkScroll = verticalScrollBar()->value();
        }
    }
    void RestoreState()
    {
        // The groups that stayed open, parents first; a refilled group opens again.
        std::vector<const TreeNode*> open;
        for (const void* key : std::as_const(m_expanded))
            open.push_back(static_cast<const TreeNode*>(key));
        if (m_tree && !m_expandedGone.empty()) {
            for (auto it = m_expandedGone.begin(); it != m_expandedGone.end();) {
                const TreeNode* node = m_tree->GetNodeByName(*it, false, false);
                if (node && node->HasChildren()) {
                    open.push_back(node);
                    it = m_expandedGone.erase(it);
                } else {
                    ++it;
                }
            }
        }
        // The shown levels are ordered here; the rows are laid out after the next pass of events,
        // and the caret and the scroll position come back then. A level of a million names so
        // costs the window two stretches instead of one twice as long.
        m_model->rowCount(QModelIndex());
        for (const TreeNode* node : open) {
            const QModelIndex item = ItemOf(node);
            if (item.isValid()) {
                setExpanded(item, true);
                m_model->rowCount(item);
            }
        }
        RestoreSelectedKeys(m_bulkSelection);
        m_bulkSelection.clear();
        m_restorePending = true;
        if (!m_restoreScheduled) {
            m_restoreScheduled = true;
            // A timer, not a queued call: queued calls run before the waiting events.
            QTimer::singleShot(1, this, [this] { RestoreCaretAndScroll(); });
        }
    }

    // Until the rows are laid out after a bulk change the pane draws no rows (it showed none
    // during the change): a paint would lay them out before the waiting events.
    void paintEvent(QPaintEvent* event) override
    {
        if (!m_restorePending)
            CMultiTree::paintEvent(event);
    }
    bool event(QEvent* event) override
    {
        // The item view lays its rows out at every paint of its frame.
        if (m_restorePending && event->type() == QEvent::Paint)
            return QAbstractScrollArea::event(event);
        return CMultiTree::event(event);
    }

private:
    // The shown levels are ordered: the rows come back with what the user had.
    void ShowOrdered()
    {
        m_model->Thaw(true);
        RestoreState();
    }
    // The rest of RestoreState, after a pass of events: the rows laid out and drawn, the caret
    // and the scroll position back. A bulk change begun in between restores them at its end.
    void RestoreCaretAndScroll()
    {
        m_restoreScheduled = false;
        if (!m_restorePending || m_inBulk)
            return;
        m_restorePending = false;
        executeDelayedItemsLayout();
        if (m_bulkCaret)
            SetCaret(ItemOf(m_bulkCaret));
        verticalScrollBar()->setValue(m_bulkScroll);
        m_bulkCaret = nullptr;
        viewport()->update();
    }

    // The module tree's walk ends at a node's first parameter or operation entry.
    static bool EndsWalk(const TreeNode* child)
    {
        if constexpr (std::is_base_of_v<ModuleTreeBase, T>) {
            const ModuleTreeData* data = child->GetData();
            return data && (data->GetKind() == ModuleTreeData::kParameter || data->GetKind() == ModuleTreeData::kFunction);
        } else {
            return false;
        }
    }

    T* m_tree = nullptr;
    QPointer<QObject> m_treeOwner;
    bool m_hasTreeOwner = false;
    Model* m_model = nullptr;
    // The expanded groups' nodes.
    QSet<const void*> m_expanded;
    // Paths of expanded groups that went with their nodes, until they come back.
    std::set<std::string> m_expandedGone;
    bool m_inBulk = false;
    QSet<const void*> m_bulkSelection;
    const TreeNode* m_bulkCaret = nullptr;
    int m_bulkScroll = 0;
    // The rows wait for their layout after a bulk change; the call that lays them out is on its way.
    bool m_restorePending = false;
    bool m_restoreScheduled = false;
    // Questions standing, and whether the pane shows its rows for them in a bulk change.
    int m_questionDepth = 0;
    bool m_shownForQuestion = false;
};
