/*
 * Qt tree pane over the document's clipboard tree. It sorts the top level by a setting that takes
 * effect through a queued resort, and keeps "yes/no to all" answers for replacing objects. A left
 * drag hands the selection to the main frame, Delete removes the selection after a question, and a
 * right click writes the selected objects' parameters into the document log.
 */
#include "ui/clipboard_tree_view.h"

#include "app/velmont_doc.h"
#include "app/yes_no_dialog.h"
#include "ui/clipboard_listing.h"
#include "ui/main_frame.h"

#include <QKeyEvent>
#include <QMouseEvent>

CClipboardTreeView::CClipboardTreeView(QWidget* parent)
    : CObjectTreeView<ClipboardTree>(kClipboardLabelColours, 146, 150, parent)
{
}

CClipboardTreeView::~CClipboardTreeView() = default;

CMainFrame* CClipboardTreeView::Frame() const
{
    return MainFrameOf(GetDocument());
}

void CClipboardTreeView::OnInitialUpdate()
{
    // The first build sorts by the current setting, so no resort is pending; the view attaches
    // only when a document exists.
    m_sortsTop = m_sortFlag;
    if (GetDocument())
        Attach(GetDocument()->GetClipboardTree(), GetDocument());
}

void CClipboardTreeView::BuildSelectionString(std::string& out, const QModelIndex& start, const std::string& prefix)
{
    AppendSelection(out, start, prefix);
}

void CClipboardTreeView::ClearOverwriteAnswers()
{
    m_yesToAll = false;
    m_noToAll = false;
}

void CClipboardTreeView::SetSortFlag(bool on)
{
    m_sortFlag = on;
}

void CClipboardTreeView::ApplySortFlag()
{
    // Several queued calls can pile up from node updates; the first applies the setting and the
    // rest return here.
    if (m_sortsTop == m_sortFlag)
        return;
    m_sortsTop = m_sortFlag;
    // SortsChildrenOf reads m_sortsTop, so it is set before the model resorts.
    GetModel()->Resort();
}

void CClipboardTreeView::OnUpdateNode(TreeNode* node)
{
    // The queued call below runs ApplySortFlag from the event loop after this update has finished,
    // rather than resorting the model in the middle of a node update.
    CObjectTreeView<ClipboardTree>::OnUpdateNode(node);
    // The setting counts from the next sort: an object shown at the top level.
    if (m_sortsTop != m_sortFlag && IsRootNode(node->GetParent()) && ItemOf(node).isValid())
        QMetaObject::invokeMethod(this, &CClipboardTreeView::ApplySortFlag, Qt::QueuedConnection);
}

bool CClipboardTreeView::CanReplace(ClipboardObject* object)
{
    // A stored "to all" answer skips the dialog until ClearOverwriteAnswers resets both flags.
    if (m_yesToAll)
        return true;
    if (m_noToAll)
        return false;
    // The question names what the replacement deletes.
    const std::string question = "Der Clipboard-Eintrag '" + ReplacedBy(object)->GetName()
        + "' existiert bereits. Soll er überschrieben werden?";
    // Answers 0 and 2 allow the replacement, 2 and 3 also store their answer for later objects,
    // and any other value, such as 1, declines only this object.
    switch (ShowYesNoDialog(question)) {
    case 0: return true;
    case 2: m_yesToAll = true; return true;
    case 3: m_noToAll = true; return false;
    default: return false;
    }
}

void CClipboardTreeView::OnBeginDrag(const QModelIndex& item, const QPoint&, bool left)
{
    CMainFrame* frame = Frame();
    // Only a left-button drag with a main frame starts anything.
    if (!left || !frame)
        return;
    std::string selection;
    BuildSelectionString(selection);
    const std::string group = GetSelectionGroupPath();
    // The frame receives the selection before the emptiness check, so an empty selection also
    // replaces what it held.
    frame->SetDraggedClipboardObjects(selection, group);
    if (selection.empty() || GetSelectedCount() == 0)
        return;
    frame->BeginClipboardDrag(selection, group, CreateDragImage(item));
}

void CClipboardTreeView::keyPressEvent(QKeyEvent* event)
{
    // Both texts carry "%1" for DeleteSelectedObjects: one for a single object, one for a count;
    // the key still goes to the base class afterwards.
    if (event->key() == Qt::Key_Delete && GetSelectedCount() > 0)
        DeleteSelectedObjects("Clipboardobjekte '%1' wirklich löschen?", "%1 selektierte Clipboardobjekte wirklich löschen?");
    CObjectTreeView<ClipboardTree>::keyPressEvent(event);
}

void CClipboardTreeView::ListParameters()
{
    ClipboardTree* tree = GetTree();
    // Nothing is listed without a tree, a document or a selection.
    if (!tree || !GetDocument() || GetSelectedCount() == 0)
        return;
    std::list<ClipboardObject*> objects;
    AppendSelectedObjects(objects);
    // Each line goes in as plain text: a "%" in a value is shown, not interpreted.
    for (const std::string& line : ClipboardListingLines(objects))
        GetDocument()->AddLogMessage("%s", line.c_str());
}

void CClipboardTreeView::mousePressEvent(QMouseEvent* event)
{
    // The listing takes the selection from before the click.
    if (event->button() == Qt::RightButton)
        ListParameters();
    CObjectTreeView<ClipboardTree>::mousePressEvent(event);
}

void CClipboardTreeView::resizeEvent(QResizeEvent* event)
{
    CObjectTreeView<ClipboardTree>::resizeEvent(event);
    // Repaints the whole viewport after each resize, not just the newly exposed area.
    viewport()->update();
}
