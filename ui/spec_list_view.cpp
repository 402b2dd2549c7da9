/*
 * Implements the spectra pane on the generic object tree view. It reaches the diagram through the
 * main frame's plot link: it pushes the selection there, and it makes the plot drop spectra before
 * the tree deletes them. The document is asked before a replacement. Sort settings are kept twice.
 * The requested pair is changed by the setters; the pair in force is what existing children sort
 * by. OnInitialUpdate, OnUpdate and ApplySortSettings copy the requested pair over the one in
 * force.
 */
#include "ui/spec_list_view.h"

#include "app/velmont_doc.h"
#include "ui/main_frame.h"
#include "ui/spec_plot_link.h"
#include "ui/spec_statistics.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include <mutex>
#include <utility>
#include <vector>

CSpecListView::CSpecListView(QWidget* parent)
    : CObjectTreeView<SpectrumTree>(kSpectrumLabelColours, 157, 148, parent)
{
}

CSpecListView::~CSpecListView() = default;

CMainFrame* CSpecListView::Frame() const
{
    return MainFrameOf(GetDocument());
}

// Null when the document has no frame or the frame has no plot; every caller here checks for that.
SpecPlotLink* CSpecListView::Plot() const
{
    CMainFrame* frame = Frame();
    return frame ? frame->GetSpecPlot() : nullptr;
}

bool CSpecListView::IsDocumentRebuilding() const
{
    return GetDocument() && GetDocument()->IsRebuilding();
}

void CSpecListView::OnInitialUpdate()
{
    // The requested settings take effect before attaching, so the first build already sorts by
    // them.
    m_sortsTop = m_alphabeticSort;
    m_sortsBelow = m_recursiveSort;
    if (GetDocument())
        Attach(GetDocument()->GetSpectrumTree(), GetDocument());
}

void CSpecListView::OnUpdate()
{
    m_sortsTop = m_alphabeticSort;
    m_sortsBelow = m_recursiveSort;
    Rebuild();
}

void CSpecListView::BuildSelectionString(std::string& out, const QModelIndex& startIn, const std::string& prefix)
{
    // Only the exact text "Root" takes this branch: out "Root", prefix "A/" and a first item named
    // "X" give "A/X"; with no item at all, out becomes just the prefix.
    if (out == "Root") {
        const QModelIndex start = startIn.isValid() ? startIn : GetModel()->index(0, 0);
        const TreeNode* node = NodeOf(start);
        if (node)
            SetItemState(start, TVIS_FOCUSED | TVIS_SELECTED, TVIS_FOCUSED | TVIS_SELECTED);
        out = prefix + (node ? node->GetName() : std::string());
        return;
    }
    AppendSelection(out, startIn, prefix);
}

void CSpecListView::SetLiveMode(bool live)
{
    // Setting the same mode again does nothing, so ShowHidden runs only on a real change.
    if (m_liveMode == live)
        return;
    m_liveMode = live;
    // Live spectra get no row; leaving live mode shows them (a rebuild shows everything).
    GetModel()->SetHidingNew(live);
    // Outside a bulk operation the view state is saved around ShowHidden and restored after it;
    // inside one the hidden rows are only shown.
    if (!live && !IsInBulk()) {
        SaveState();
        GetModel()->ShowHidden();
        RestoreState();
    } else if (!live) {
        GetModel()->ShowHidden();
    }
}

void CSpecListView::SetAlphabeticSort(bool on)
{
    m_alphabeticSort = on;
}

void CSpecListView::SetRecursiveSort(bool on)
{
    m_recursiveSort = on;
}

void CSpecListView::ApplySortSettings()
{
    // Each queued call from OnUpdateNode lands here; the first resorts, and later ones find both
    // pairs equal and return.
    if (m_sortsTop == m_alphabeticSort && m_sortsBelow == m_recursiveSort)
        return;
    m_sortsTop = m_alphabeticSort;
    m_sortsBelow = m_recursiveSort;
    GetModel()->Resort();
}

void CSpecListView::OnUpdateNode(TreeNode* node)
{
    CObjectTreeView<SpectrumTree>::OnUpdateNode(node);
    // The sort settings count from the next sort: a spectrum shown at a level that sorts.
    const bool settingsChanged = m_sortsTop != m_alphabeticSort || m_sortsBelow != m_recursiveSort;
    // A top-level node triggers a resort, a deeper one only with recursive sort requested, and a
    // node without a model item never does; the call is queued so the resort runs after this
    // update has returned.
    if (settingsChanged && (IsRootNode(node->GetParent()) || m_recursiveSort) && ItemOf(node).isValid())
        QMetaObject::invokeMethod(this, &CSpecListView::ApplySortSettings, Qt::QueuedConnection);
}

bool CSpecListView::SortsChildrenOf(const TreeNode* parent) const
{
    // Existing children follow the settings in force.
    return IsRootNode(parent) ? m_sortsTop : m_sortsBelow;
}

bool CSpecListView::SortsNewChildrenOf(const TreeNode* parent) const
{
    // New children are placed by the requested settings, ahead of the resort that applies them to
    // the rest.
    return IsRootNode(parent) ? m_alphabeticSort : m_recursiveSort;
}

// ---------------------------------------------------------------------------------------------
// Tree events

void CSpecListView::OnDeleteNode(TreeNode* node)
{
    // The plot lets go of the spectrum before the tree deletes it.
    if (node->GetData() && node->GetData()->GetObject()) {
        if (SpecPlotLink* plot = Plot())
            plot->RemoveFromShownList(node->GetData()->GetObject());
    }
    CObjectTreeView<SpectrumTree>::OnDeleteNode(node);
}

void CSpecListView::OnDeleteAll()
{
    // The plot lets go of the tree's spectra that it shows.
    if (SpecPlotLink* plot = Plot()) {
        // ShownSpectra returns a copy, so removing spectra from the plot inside this loop does not
        // disturb it.
        for (const Spectrum* spectrum : plot->ShownSpectra())
            if (spectrum->BelongsTo(GetTree()))
                plot->RemoveFromShownList(spectrum);
    }
    CObjectTreeView<SpectrumTree>::OnDeleteAll();
}

bool CSpecListView::CanReplace(Spectrum* spectrum)
{
    // In live mode, or without a document, a replacement goes through without a question.
    if (m_liveMode || !GetDocument())
        return true;
    // The question names what the replacement deletes; the panes show their rows meanwhile.
    return GetDocument()->ConfirmOverwrite(ReplacedBy(spectrum));
}

// ---------------------------------------------------------------------------------------------
// Selection, drag, keys, right button

void CSpecListView::ShowSelectionInDiagram()
{
    SpectrumTree* tree = GetTree();
    if (!tree)
        return;
    // The lock is held from before the rebuild check until the plot has the new list and the
    // redraw request.
    std::lock_guard<std::recursive_mutex> lock(tree->GetMutex());
    SpecPlotLink* plot = Plot();
    if (!plot || IsDocumentRebuilding())
        return;
    std::vector<Spectrum*> spectra;
    spectra.reserve(static_cast<std::size_t>(GetSelectedCount()));
    AppendSelectedObjects(spectra);
    plot->SetFromSpectrumList(std::move(spectra));
    plot->RequestRedraw();
}

void CSpecListView::OnSelectionSettled()
{
    ShowSelectionInDiagram();
}

void CSpecListView::OnBeginDrag(const QModelIndex& item, const QPoint&, bool left)
{
    CMainFrame* frame = Frame();
    if (!left || m_liveMode || !frame)
        return;
    std::string selection;
    BuildSelectionString(selection);
    const std::string group = GetSelectionGroupPath();
    // The frame records the selection and group even when they are empty; only a non-empty
    // selection starts the drag.
    frame->SetDraggedSpectra(selection, group);
    if (selection.empty() || GetSelectedCount() == 0)
        return;
    frame->BeginSpectraDrag(selection, group, CreateDragImage(item));
}

void CSpecListView::keyPressEvent(QKeyEvent* event)
{
    SpectrumTree* tree = GetTree();
    // Without a tree the unique_lock stays empty and owns no mutex.
    std::unique_lock<std::recursive_mutex> lock;
    if (tree)
        lock = std::unique_lock<std::recursive_mutex>(tree->GetMutex());
    if (event->key() == Qt::Key_Delete && tree && GetSelectedCount() > 0) {
        // In live mode Delete only wakes the plot.
        if (m_liveMode) {
            // Returning here keeps the key from the base handler.
            event->accept();
            return;
        }
        // After a confirmed deletion the plot gets the remaining selection; the key then still
        // goes to the base handler.
        if (DeleteSelectedObjects("Spektrum '%1' wirklich löschen?", "%1 selektierte Spektren wirklich löschen?"))
            ShowSelectionInDiagram();
    }
    CObjectTreeView<SpectrumTree>::keyPressEvent(event);
}

void CSpecListView::LogStatistics()
{
    SpectrumTree* tree = GetTree();
    if (!tree || !GetDocument() || GetSelectedCount() == 0)
        return;
    // Exactly one: reading stops at the second.
    std::vector<Spectrum*> spectra;
    AppendSelectedObjects(spectra, 1);
    if (spectra.size() != 1)
        return;
    SpecPlotLink* plot = Plot();
    // No plot counts as no density view; when no statistics line comes back, nothing is logged,
    // and a logged line takes the spectrum's colour.
    if (const auto line = SpectrumStatisticsLine(*spectra.front(), plot && plot->IsDensView()))
        GetDocument()->AddLogColorMessage(spectra.front()->GetColor(), "%s", line->c_str());
}

void CSpecListView::mousePressEvent(QMouseEvent* event)
{
    SpectrumTree* tree = GetTree();
    std::unique_lock<std::recursive_mutex> lock;
    if (tree)
        lock = std::unique_lock<std::recursive_mutex>(tree->GetMutex());
    // The statistics take the selection from before the click.
    if (event->button() == Qt::RightButton)
        LogStatistics();
    CObjectTreeView<SpectrumTree>::mousePressEvent(event);
}

void CSpecListView::resizeEvent(QResizeEvent* event)
{
    CObjectTreeView<SpectrumTree>::resizeEvent(event);
    // The main panel points at this pane's lower edge.
    if (CMainFrame* frame = Frame()) {
        // The editor pane is repainted after the base resize, so it draws against this pane's new
        // lower edge.
        if (QWidget* editor = frame->GetEditorPane())
            editor->update();
    }
    viewport()->update();
}
