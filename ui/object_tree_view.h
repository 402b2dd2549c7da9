#pragma once
// What the spectrum and clipboard panes share: a multi-select tree with owner-drawn labels
// in the pane's colours, pictures for groups and objects, tips with the item's path, renaming
// by a double click on the first selected item, and the selection text for drags, the
// document and the plot.
#include "platform/huge_pages.h"
#include "platform/prompter.h"
#include "ui/tree_label_delegate.h"
#include "ui/tree_text.h"
#include "ui/velmont_tree_view.h"
#include "ui/view_pictures.h"

#include <QEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

template <class T>
class CObjectTreeView : public CVelmontTreeView<T> {
public:
    using Base = CVelmontTreeView<T>;
    using TreeNode = typename Base::TreeNode;

    // Pictures: groupPicture for groups, objectPicture for objects (ViewPicture numbers).
    CObjectTreeView(const TreeLabelColours& colours, int groupPicture, int objectPicture, QWidget* parent = nullptr)
        : Base(parent)
        , m_groupIcon(ViewPicture(groupPicture))
        , m_objectIcon(ViewPicture(objectPicture))
    {
        m_delegate = new CTreeLabelDelegate(colours, this);
        m_delegate->SetRenameHandler([this](const QModelIndex& index, const QString& text) {
            // Renamed after the editor has closed: the messages must not meet an open editor.
            // The item may go meanwhile (its node deleted): then nothing is renamed.
            const QPersistentModelIndex edited(index);
            QMetaObject::invokeMethod(
                static_cast<QObject*>(this),
                [this, edited, text] {
                    if (edited.isValid())
                        RenameNode(Base::NodeOf(edited), text.toStdString());
                },
                Qt::QueuedConnection);
        });
        this->setItemDelegate(m_delegate);
        this->GetModel()->SetEditable(true);
        this->setFont(TreePaneFont());
        this->setIconSize(QSize(kLabelIconSize, kLabelIconSize));
        this->setEditTriggers(QAbstractItemView::NoEditTriggers);
        this->setExpandsOnDoubleClick(false);
        this->setStyleSheet(TreePaneTipStyle(colours.tipBackground));
    }

    QRect GetItemLabelRect(const QModelIndex& item) const override
    {
        const QRect cell = this->visualRect(item);
        if (cell.isEmpty())
            return {};
        const QRect text = LabelTextRect(cell);
        const QString shown = FitLabelText(item.data(Qt::DisplayRole).toString(), text.width(), this->fontMetrics());
        const int right = std::min(text.left() + this->fontMetrics().horizontalAdvance(shown) + 2, cell.right());
        return QRect(QPoint(cell.left(), cell.top()), QPoint(right, cell.bottom()));
    }

    // Renames the node; refusals are shown and change nothing. The node's own name is taken
    // too, so an unchanged text is refused like a sibling's.
    void RenameNode(TreeNode* node, const std::string& name)
    {
        T* tree = this->GetTree();
        if (!tree || !node || !this->ItemOf(node).isValid())
            return;
        const QString text = QString::fromStdString(name);
        if (!IsValidItemName(name)) {
            platform::ShowMessage(this, QStringLiteral("Fehler"),
                                  QStringLiteral("Der Name '%1' ist ungültig.\nDie Umbenennung kann nicht durchgeführt werden.").arg(text),
                                  platform::PromptIcon::Error);
            return;
        }
        if (!tree->RenameNode(node, name)) {
            platform::ShowMessage(this, QStringLiteral("Fehler"),
                                  QStringLiteral("Der Eintrag '") + text
                                      + QStringLiteral("' existiert bereits.\nDie Umbenennung kann nicht durchgeführt werden."),
                                  platform::PromptIcon::Error);
        }
    }

protected:
    // Deletes the selected objects after asking: singleText with the object's full name for
    // one object, manyText with their number for several. Nothing selected or resolved: no
    // question. False when nothing was deleted.
    // The selected nodes are taken from the selection itself, not from a walk over the rows,
    // and the tree deletes them as they are, without their paths (as DeleteInserters would
    // with the selection text). Everything selected goes, so the selection is let go at once
    // before the first node instead of node by node. The deletion runs through RunDeletion,
    // which lets the window's events through and keeps the panes from starting another.
    bool DeleteSelectedObjects(const char* singleText, const char* manyText)
    {
        T* tree = this->GetTree();
        if (!tree)
            return false;
        std::vector<TreeNode*> nodes;
        // The question needs the number of objects and the first one's name, not a list.
        struct Count {
            std::size_t size = 0;
            typename Base::Object* first = nullptr;
            void push_back(typename Base::Object* object) { first = size++ ? first : object; }
        } objects;
        // The selected nodes in visible order, read from the selection as it is held (a Shift
        // range by its two ends, not a key per row); a node below a selected group goes with it.
        typename Base::SelectedAncestorTest held;
        this->ForEachSelected([&](const QModelIndex& item) {
            TreeNode* node = Base::NodeOf(item);
            if (node && !held(*this, node)) {
                nodes.push_back(node);
                tree->AddSubInserters(objects, node);
            }
            return true;
        });
        if (objects.size == 0)
            return false;
        const QString question = objects.size == 1
            ? QString::fromUtf8(singleText).arg(QString::fromStdString(objects.first->GetName()))
            : QString::fromUtf8(manyText).arg(objects.size);
        if (platform::GetPrompter().Prompt(this, QStringLiteral("Achtung"), question, platform::PromptIcon::Question,
                                           platform::PromptButtons::YesNo)
            != platform::PromptAnswer::Yes)
            return false;
        this->ForgetAllKeys();
        this->viewport()->update();
        RunDeletion([&](const std::function<void()>& between) { tree->DeleteNodes(nodes, between); });
        // The heap keeps what a large deletion freed until it is told to give it back.
        if (objects.size >= kTrimAfter)
            platform::ReturnFreedMemory();
        return true;
    }

    // The panes react to a settled selection only: bulk changes cost no call per item.
    bool ReportsEachItem() const override { return false; }

    // Runs a deletion (given the step that lets events through, or none); the pane's document
    // brackets it.
    virtual void RunDeletion(const std::function<void(const std::function<void()>& between)>& deletion)
    {
        deletion({});
    }

    // Groups and objects have their pictures.
    QIcon IconOf(const TreeNode* node) const override
    {
        return node->GetData() && node->GetData()->GetObject() ? m_objectIcon : m_groupIcon;
    }

    // A double click on the first selected item edits its label; nothing else happens.
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        event->accept();
        const QModelIndex item = this->indexAt(event->position().toPoint());
        if (item.isValid() && item == this->GetFirstSelectedItem())
            this->edit(item);
    }

    bool viewportEvent(QEvent* event) override
    {
        if (event->type() == QEvent::ToolTip) {
            auto* help = static_cast<QHelpEvent*>(event);
            const QModelIndex item = this->indexAt(help->pos());
            const TreeNode* node = Base::NodeOf(item);
            if (node) {
                QToolTip::showText(help->globalPos(), PlainTipText(TipText(node)), this->viewport(),
                                   this->visualRect(item));
            } else {
                QToolTip::hideText();
            }
            return true;
        }
        return Base::viewportEvent(event);
    }

    // The path from the top level down, joined by " : ".
    static QString TipText(const TreeNode* node)
    {
        QString text;
        for (const TreeNode* n = node; n && n->GetParent(); n = n->GetParent())
            text = QString::fromStdString(n->GetName()) + (text.isEmpty() ? QString() : QStringLiteral(" : ") + text);
        return text;
    }

private:
    // Objects deleted at once from which on the freed heap goes back to the system.
    static constexpr std::size_t kTrimAfter = 10'000;

    CTreeLabelDelegate* m_delegate = nullptr;
    QIcon m_groupIcon;
    QIcon m_objectIcon;
};
