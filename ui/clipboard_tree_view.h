#pragma once
// Lower right pane: the project's clipboard objects. Delete removes the selected objects
// after a question, the right button writes their parameters into the log, a drag hands the
// selection to a drop field, and a module storing an object under a taken name is asked the
// four-answer question here ("Ja, alle" and "Nein, alle" hold until the document clears them
// at the start and the end of a calculation).
#include "ui/document_view.h"
#include "ui/object_tree_view.h"

#include "core/clipboard_object.h"

#include <string>

class CMainFrame;

class CClipboardTreeView : public CObjectTreeView<ClipboardTree>, public CDocumentView {
    Q_OBJECT

public:
    explicit CClipboardTreeView(QWidget* parent = nullptr);
    ~CClipboardTreeView() override;

    // Attaches to the document's clipboard tree and rebuilds.
    void OnInitialUpdate() override;

    // Appends the selection text to out.
    void BuildSelectionString(std::string& out, const QModelIndex& start = {}, const std::string& prefix = {});

    // "Ja, alle" and "Nein, alle" of the overwrite question.
    void ClearOverwriteAnswers();
    bool GetYesToAll() const { return m_yesToAll; }
    bool GetNoToAll() const { return m_noToAll; }

    // Sorting of the top level (the frame's alphabetic setting), from the pane's next sort.
    void SetSortFlag(bool on);
    bool GetSortFlag() const { return m_sortFlag; }

    // Tree events.
    void OnUpdateNode(TreeNode* node) override;
    bool CanReplace(ClipboardObject* object) override;

protected:
    bool SortsChildrenOf(const TreeNode* parent) const override { return m_sortsTop && IsRootNode(parent); }
    bool SortsNewChildrenOf(const TreeNode* parent) const override { return m_sortFlag && IsRootNode(parent); }
    void OnBeginDrag(const QModelIndex& item, const QPoint& point, bool left) override;
    void keyPressEvent(QKeyEvent* event) override;
    void RunDeletion(const std::function<void(const std::function<void()>& between)>& deletion) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    CMainFrame* Frame() const;
    void ListParameters();

    bool m_yesToAll = false;
    bool m_noToAll = false;
    void ApplySortFlag();

    bool m_sortFlag = true;
    bool m_sortsTop = true; // the setting the pane sorts by now
};
