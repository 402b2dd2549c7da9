/*
 * Shows the project's module tree in its pane. The tree decides whether the editor pane holds a
 * module's editor form or the main panel, and it starts module drags and opens manuals. Labels are
 * hyphenated and fitted into two lines per item, with "..." marking a cut. The delegate computes
 * each label through LayOutModuleLabel and draws it. A name stored for reselection is looked up
 * once the pane has been attached to the document, and the edition label is painted below the last
 * row.
 */
#include "ui/module_view.h"

#include "app/velmont_doc.h"
#include "core/module_editor.h"
#include "platform/colorref_qt.h"
#include "platform/document_opener.h"
#include "platform/prompter.h"
#include "platform/runtime_class.h"
#include "ui/main_frame.h"
#include "ui/main_panel_layout.h"
#include "ui/module_view_text.h"
#include "ui/tree_label_delegate.h"
#include "ui/tree_text.h"
#include "ui/velmont_view.h"
#include "ui/view_pictures.h"

#include <QFileInfo>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <paramora/parameter_types.h>

QRect ModuleLabelRoom(const QRect& cell)
{
    // Label text starts 4 pixels further right than the shared label rectangle.
    QRect room = LabelTextRect(cell);
    room.setLeft(room.left() + 4);
    return room;
}

// Reports the text's width so that a text which wraps at width never counts as fitting. When
// confined to width it comes out taller than on an unlimited line, so the result is at least width
// + 1, even where the single line's own width is not more than width.
int ModuleLabelLineWidth(const QFontMetrics& metrics, const QString& text, int width)
{
    // A large bound for measuring the text on one line and without a height limit.
    constexpr int kFar = 1 << 20;
    const QRect alone = metrics.boundingRect(QRect(0, 0, kFar, kFar), kModuleLabelFlags, text);
    const QRect there = metrics.boundingRect(QRect(0, 0, width, kFar), kModuleLabelFlags, text);
    return there.height() > alone.height() ? std::max(alone.width(), width + 1) : alone.width();
}

ModuleLabel LayOutModuleLabel(const QString& itemText, const QRect& cell, const QFontMetrics& metrics)
{
    const QRect room = ModuleLabelRoom(cell);
    const int width = room.width();
    ModuleLabel label;
    const auto lineWidth = [&](const QString& text) { return ModuleLabelLineWidth(metrics, text, width); };
    label.text = HyphenateLabel(itemText, width, lineWidth);
    // h is the height of the label as it wraps in the room; it is compared below with the height
    // of two lines.
    int h = metrics.boundingRect(room, kModuleLabelFlags, label.text).height();
    const int lineHeight = metrics.boundingRect(QStringLiteral("ABC")).height();
    if (h > metrics.boundingRect(room, kModuleLabelFlags, QStringLiteral("A\nA")).height()) {
        // The label would break into a third line, which the item has no room for: the
        // second line ends in "..." where it is cut, instead of losing its last words without
        // a mark.
        qsizetype cut = label.text.indexOf(QLatin1Char('\n'));
        // cut stays -1 or 0 when not even the first word fits; then the label is left unchanged.
        if (cut < 0) {
            // Not hyphenated: the first line is the longest run of words that fits.
            for (qsizetype blank = label.text.indexOf(QLatin1Char(' ')); blank >= 0;
                 blank = label.text.indexOf(QLatin1Char(' '), blank + 1)) {
                if (lineWidth(label.text.left(blank)) > width)
                    break;
                cut = blank;
            }
        }
        // cut is the break between the two lines kept; everything after it is the second line,
        // shortened until it fits with "...".
        if (cut > 0) {
            QString rest = label.text.mid(cut + 1);
            // The hyphenation's own "..." (its last 4 characters replaced) was not cut enough.
            if (rest.endsWith(QStringLiteral("...")))
                rest.chop(3);
            // rest is trimmed from its end with ReplaceLastCharacters until rest plus "..." fits
            // in width; an empty rest ends the loop, leaving only "...".
            while (!rest.isEmpty() && lineWidth(rest + QStringLiteral("...")) > width)
                rest = ReplaceLastCharacters(rest, 1, QString());
            label.text = label.text.left(cut) + QLatin1Char('\n') + rest + QStringLiteral("...");
            h = metrics.boundingRect(room, kModuleLabelFlags, label.text).height();
        }
    }
    // Two lines stand centred in the item; one line by its own height.
    const int itemHeight = cell.height();
    // For itemHeight 40 and lineHeight 15, two lines start 5 pixels down and one line of height 15
    // starts 12 down.
    const int offset = h > lineHeight ? (itemHeight - 2 * lineHeight) / 2 : (itemHeight - h) / 2;
    label.rect = QRect(room.left(), cell.top() + offset, width, itemHeight);
    // The rectangle is capped at two lines, so any overflow is clipped rather than drawn into the
    // next item.
    if (h >= 2 * lineHeight)
        label.rect.setHeight(2 * lineHeight);
    return label;
}

namespace {

// Two-line module labels, hyphenated at their "|" marks.
class CModuleLabelDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QRect cell = option.rect;
        const QRect textRect = LabelTextRect(cell);
        const bool selected = option.state & QStyle::State_Selected;
        const bool hasChildren = index.model()->hasChildren(index);
        painter->save();
        painter->fillRect(cell, option.palette.color(QPalette::Base));
        if (selected) {
            // The selection band runs from 3 pixels below the cell's top to 3 above its bottom,
            // and it covers half the text width. It fades to white and is grey for items with
            // children and light blue for the others.
            const QRect band(QPoint(cell.left(), cell.top() + 3), QPoint(cell.left() + textRect.width() / 2, cell.bottom() - 3));
            QLinearGradient gradient(band.left(), 0, band.right(), 0);
            gradient.setColorAt(0, hasChildren ? QColor(225, 225, 225) : QColor(200, 220, 255));
            gradient.setColorAt(1, Qt::white);
            painter->fillRect(band, gradient);
        }
        const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
        if (!icon.isNull())
            icon.paint(painter, QRect(cell.left() + 2, cell.top() + (cell.height() - kLabelIconSize) / 2, kLabelIconSize,
                                      kLabelIconSize));

        painter->setFont(option.font);
        // Chosen and drawn with the painter's own metrics, in one rectangle.
        const ModuleLabel label =
            LayOutModuleLabel(index.data(Qt::DisplayRole).toString(), cell, painter->fontMetrics());
        painter->setClipRect(cell);
        // A selected label is drawn first in white 1 pixel right and 2 down, then in the text
        // colour over it.
        if (selected) {
            painter->setPen(Qt::white);
            painter->drawText(label.rect.translated(1, 2), kModuleLabelFlags, label.text);
        }
        painter->setPen(option.palette.color(QPalette::Text));
        painter->drawText(label.rect, kModuleLabelFlags, label.text);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Every row has the fixed item height whatever the text, leaving room for the two label
        // lines.
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), CModuleView::kItemHeight);
    }
};

// The picture of an item by its payload.
int PictureOf(const ModuleTreeNode* node)
{
    // A null node or one without data gets picture 156; a data kind not listed gets 140.
    const ModuleTreeData* data = node ? node->GetData() : nullptr;
    if (!data)
        return 156;
    switch (data->GetKind()) {
    case ModuleTreeData::kModule: return 141;
    case ModuleTreeData::kParameter: return 145;
    case ModuleTreeData::kFunction: return 144;
    default: return 140;
    }
}

QFont EditionFont()
{
    QFont font = TreePaneFont();
    font.setPointSize(18);
    return font;
}

} // namespace

CModuleView::CModuleView(QWidget* parent) : CVelmontTreeView<ModuleTree>(parent)
{
    SetMultiSelect(false);
    setItemDelegate(new CModuleLabelDelegate(this));
    setFont(TreePaneFont());
    setIconSize(QSize(kLabelIconSize, kLabelIconSize));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setStyleSheet(TreePaneTipStyle(RGB(225, 225, 225)));
    // The edition label stands at the bottom of the visible area: scrolling repaints it all.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(), qOverload<>(&QWidget::update));
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, viewport(), qOverload<>(&QWidget::update));
}

CModuleView::~CModuleView() = default;

CMainFrame* CModuleView::Frame() const
{
    return MainFrameOf(GetDocument());
}

void CModuleView::OnInitialUpdate()
{
    // With no document the tree is not attached and the pane stays as it was.
    if (GetDocument())
        Attach(GetDocument()->GetModuleTree(), GetDocument());
    // Queued, so the search runs once the event loop gets back and the attached tree's rows are in
    // the model.
    if (!m_reselectName.isEmpty())
        QMetaObject::invokeMethod(this, &CModuleView::Reselect, Qt::QueuedConnection);
    horizontalScrollBar()->setValue(0);
}

QIcon CModuleView::IconOf(const TreeNode* node) const
{
    // Asked for every row painted: each picture is made once per pane.
    const int id = PictureOf(node);
    // m_icons is filled from a const method; the cache is keyed by picture id, so items of the
    // same kind share one icon.
    auto found = m_icons.find(id);
    if (found == m_icons.end())
        found = m_icons.emplace(id, QIcon(ViewPicture(id))).first;
    return found->second;
}

QRect CModuleView::GetItemLabelRect(const QModelIndex& item) const
{
    const QRect cell = visualRect(item);
    // An item that is not visible has an empty cell and gets an empty rectangle.
    if (cell.isEmpty())
        return {};
    return QRect(QPoint(cell.left(), cell.top()), QPoint(ModuleLabelRoom(cell).right(), cell.bottom()));
}

// ---------------------------------------------------------------------------------------------
// Selection: editor form or main panel

void CModuleView::SaveEditorPane()
{
    // Takes the open form's data with UpdateData(true) before another view replaces it. With no
    // frame, or with the main panel in the pane, nothing happens.
    CMainFrame* frame = Frame();
    if (auto* form = frame ? dynamic_cast<CModuleEditor*>(frame->GetEditorPane()) : nullptr)
        form->UpdateData(true);
}

void CModuleView::ShowMainPanel()
{
    CMainFrame* frame = Frame();
    if (!frame)
        return;
    auto* panel = new CVelmontView;
    panel->SetDocument(GetDocument());
    // The previous view is deleted once the event loop gets back (PaneEnd::Later), because this
    // may run inside that view's own handler.
    frame->ReplaceEditorPane(panel);
}

void CModuleView::ShowModuleEditor(Module* module)
{
    CMainFrame* frame = Frame();
    if (!frame)
        return;
    // The current form gives up its data before it is replaced below. module must not be null,
    // because it is used at once.
    SaveEditorPane();
    const CRuntimeClass* record = module->GetEditorClass();
    QWidget* widget = record ? record->CreateObject(nullptr) : nullptr;
    auto* form = dynamic_cast<CModuleEditor*>(widget);
    // A module without an editor class, or whose object is not a CModuleEditor, gets a warning and
    // the main panel. Deleting a null widget does nothing.
    if (!form) {
        delete widget;
        platform::ShowMessage(this, QString(), QStringLiteral("Dialog kann nicht angezeigt werden!"),
                              platform::PromptIcon::Warning);
        ShowMainPanel();
        return;
    }
    // The form is placed in the pane first; it then gets its module, initialises, and fills its
    // fields from the module with UpdateData(false).
    frame->ReplaceEditorPane(form);
    form->SetModule(module);
    form->InitModuleEditor();
    form->UpdateData(false);
}

void CModuleView::OnSelChanged(const QModelIndex&, const QModelIndex&)
{
    CVelmontDoc* document = GetDocument();
    // While the document clears the module tree, selection changes from the rows going away are
    // ignored.
    if (!document || document->IsClearingModuleTree())
        return;
    const TreeNode* node = NodeOf(currentIndex());
    if (node) {
        const ModuleTreeData* data = node->GetData();
        Module* module = data ? data->GetObject() : nullptr;
        // A Ctrl-click leaves the editor pane, the last module and the modified flag alone, and it
        // skips the repaint at the end.
        if (GetTriggerModifiers() & Qt::ControlModifier) {
            // Only the parameter description for a later drop; nothing else changes.
            if (module && data->GetKind() == ModuleTreeData::kParameter) {
                if (const auto* parameter = module->getParameters().getParameter(node->GetName()))
                    m_parameterText = ParameterText(*parameter);
            }
            return;
        }
        // Only a module entry with an object opens its editor. Parameters, functions, groups and
        // modules without an object record their name and group contents and show the main panel.
        if (module && data->GetKind() == ModuleTreeData::kModule) {
            document->m_lastModule = ModuleNameText(node);
            ShowModuleEditor(module);
            document->SetModifiedFlag(true);
        } else {
            document->m_lastModule = EntryNameText(node);
            document->m_groupContents = GroupContentsText(node);
            // The form goes without taking its data: what was typed and not yet run is
            // dropped, and a text that does not parse asks nothing.
            ShowMainPanel();
        }
    }
    // Repaints the rows so the selection band follows the new current item; with no current node
    // this is all that happens.
    viewport()->update();
}

void CModuleView::OnClick(const QModelIndex&)
{
    viewport()->update();
}

void CModuleView::Reselect()
{
    const QString name = m_reselectName;
    // Cleared first, so a second queued call finds nothing and returns.
    m_reselectName.clear();
    if (name.isEmpty())
        return;
    QModelIndex match;
    QAbstractItemModel* m = model();
    // Depth-first search in row order: each item is compared before its children, and the first
    // match ends it. std::function lets the lambda call itself.
    const std::function<bool(const QModelIndex&)> search = [&](const QModelIndex& parent) {
        for (int i = 0; i < m->rowCount(parent); ++i) {
            const QModelIndex item = m->index(i, 0, parent);
            const QString text = item.data(Qt::DisplayRole).toString();
            // Matches ignore case and also accept the text with its "|" hyphen marks removed, so a
            // plain name finds a hyphenated label.
            if (text.compare(name, Qt::CaseInsensitive) == 0
                || StripHyphenMarks(text).compare(name, Qt::CaseInsensitive) == 0) {
                match = item;
                return true;
            }
            if (search(item))
                return true;
        }
        return false;
    };
    if (!search(QModelIndex()))
        return;
    scrollTo(match);
    SelectItem(match);
    setFocus();
}

// ---------------------------------------------------------------------------------------------
// Drag, manuals, painting, tips

void CModuleView::OnBeginDrag(const QModelIndex& item, const QPoint&, bool left)
{
    CMainFrame* frame = Frame();
    const TreeNode* node = NodeOf(item);
    // Only the left button starts a module drag, and only when a frame exists and the item has a
    // node.
    if (!left || !frame || !node)
        return;
    // The path keeps its "|" marks: the drop field finds the module by it.
    const std::string path = node->GetPath();
    const ModuleTreeData* data = node->GetData();
    if (path.empty() || !data)
        return;
    // The kinds follow BeginModuleDrag: 0 for a module and any other kind, 1 for a parameter, 2
    // for a function.
    int kind = 0;
    if (data->GetKind() == ModuleTreeData::kParameter)
        kind = 1;
    else if (data->GetKind() == ModuleTreeData::kFunction)
        kind = 2;
    frame->BeginModuleDrag(path, kind, CreateDragImage(item));
}

std::string CModuleView::DraggedParameterText(const std::string& path) const
{
    CVelmontDoc* document = GetDocument();
    ModuleTree* tree = document ? document->GetModuleTree() : nullptr;
    const TreeNode* node = tree ? tree->GetNodeByName(path, false, false) : nullptr;
    const ModuleTreeData* data = node ? node->GetData() : nullptr;
    // Any path that does not lead to a parameter with its module object comes back unchanged, and
    // so does a parameter its module does not find.
    if (!data || data->GetKind() != ModuleTreeData::kParameter || !data->GetObject())
        return path;
    const ns_param::BaseParameterType* parameter = data->GetObject()->getParameters().getParameter(node->GetName());
    return parameter ? path + ParameterText(*parameter) : path;
}

void CModuleView::OpenManuals()
{
    CVelmontDoc* document = GetDocument();
    if (!document || document->IsClearingModuleTree())
        return;
    const TreeNode* node = NodeOf(currentIndex());
    // Uses the current item, not the item under the pointer, so a right-click opens the manuals of
    // the selection.
    if (!node || !node->GetData() || !node->GetData()->GetObject())
        return;
    const QString folder = platform::ManualFolder();
    for (const std::string& file : ManualFilesFor(ModuleNameText(node))) {
        // Each manual file named for the module is looked up in the manual folder and opened on
        // its own.
        const QString path = folder + QLatin1Char('/') + QString::fromStdString(file);
        // A missing manual is passed over without a word.
        if (QFileInfo::exists(path))
            platform::GetDocumentOpener().Open(path);
    }
}

void CModuleView::mousePressEvent(QMouseEvent* event)
{
    // A right-click is consumed here and never reaches the tree, so it neither selects nor starts
    // a drag.
    if (event->button() == Qt::RightButton) {
        event->accept();
        OpenManuals();
        return;
    }
    CVelmontTreeView<ModuleTree>::mousePressEvent(event);
}

void CModuleView::paintEvent(QPaintEvent* event)
{
    CVelmontTreeView<ModuleTree>::paintEvent(event);
    QPainter painter(viewport());
    const QFont font = EditionFont();
    const QFontMetrics metrics(font);
    const int lineHeight = metrics.boundingRect(QStringLiteral("ABC")).height();
    const QRect client = viewport()->rect();
    // The rectangle is one line high and ends 10 pixels above the viewport's bottom, with 5 pixels
    // of margin on each side. For bottom 299 and a 24-pixel line it spans 266 to 289.
    const QRect rect(QPoint(client.left() + 5, client.bottom() + 1 - 10 - lineHeight),
                     QPoint(client.right() - 5, client.bottom() - 10));
    // The label stands in the room below the last row; rows that reach down to it keep it
    // away, instead of being drawn over.
    if (indexAt(QPoint(columnViewportPosition(0) + 1, rect.top())).isValid())
        return;
    painter.setFont(font);
    painter.setPen(ToQColor(RGB(180, 214, 240)));
    // A name too long for the pane is cut at its right end with an ellipsis.
    painter.drawText(rect, Qt::AlignHCenter | Qt::AlignBottom | Qt::TextSingleLine,
                     metrics.elidedText(QLatin1String(kEditionLabel), Qt::ElideRight, rect.width()));
}

bool CModuleView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex item = indexAt(help->pos());
        // Over empty space any tooltip is hidden and the event is consumed, so the tree shows none
        // of its own.
        if (!item.isValid()) {
            QToolTip::hideText();
            return true;
        }
        // The texts from the top level down, joined by " > ", without "|".
        QString tip;
        // Walks from the item up to the top, putting each parent in front, so C under B under A
        // gives "A > B > C".
        for (QModelIndex it = item; it.isValid(); it = it.parent())
            tip = StripHyphenMarks(it.data(Qt::DisplayRole).toString()) + (tip.isEmpty() ? QString() : QStringLiteral(" > ") + tip);
        // The tip stays while the pointer remains in the item's rectangle.
        QToolTip::showText(help->globalPos(), PlainTipText(tip), viewport(), visualRect(item));
        return true;
    }
    return CVelmontTreeView<ModuleTree>::viewportEvent(event);
}
