#pragma once
// What the spectrum and clipboard panes share: a multi-select tree with owner-drawn labels
// in the pane's colours, pictures for groups and objects, tips with the item's path, renaming
// by a double click on the first selected item, and the selection text for drags, the
// document and the plot.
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

#include <string>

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
    bool DeleteSelectedObjects(const char* singleText, const char* manyText)
    {
        T* tree = this->GetTree();
        if (!tree)
            return false;
        std::vector<typename Base::Object*> objects;
        this->AppendSelectedObjects(objects);
        if (objects.empty())
            return false;
        const QString question = objects.size() == 1
            ? QString::fromUtf8(singleText).arg(QString::fromStdString(objects.front()->GetName()))
            : QString::fromUtf8(manyText).arg(objects.size());
        if (platform::GetPrompter().Prompt(this, QStringLiteral("Achtung"), question, platform::PromptIcon::Question,
                                           platform::PromptButtons::YesNo)
            != platform::PromptAnswer::Yes)
            return false;
        std::string selection;
        this->AppendSelection(selection, QModelIndex(), "");
        tree->DeleteInserters(selection);
        return true;
    }

    // The panes react to a settled selection only: bulk changes cost no call per item.
    bool ReportsEachItem() const override { return false; }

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
    CTreeLabelDelegate* m_delegate = nullptr;
    QIcon m_groupIcon;
    QIcon m_objectIcon;
};
