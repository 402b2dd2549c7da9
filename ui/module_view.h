#pragma once
// Left pane: the project's modules in their menu groups, with two-line hyphenated labels.
// Selecting a module puts its editor form into the editor pane (the form shown before keeps
// its values: it is saved first); selecting a group puts the main panel there with the
// group's module list. With Ctrl held, selecting a parameter entry only takes its
// description for a later parameter drop. The right button opens the manuals of the caret
// module's area; a drag hands the module, parameter or operation to a drop field.
#include "ui/document_view.h"
#include "ui/velmont_tree_view.h"

#include "core/module.h"

#include <QRect>
#include <QString>

#include <map>
#include <string>

class CMainFrame;
class QFontMetrics;

// How a module-tree label is drawn: from the top left, broken at blanks.
inline constexpr int kModuleLabelFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
// The room of a module-tree label in its cell: the text room of the tree panes less 4 pixels at
// the left. Its width is the one width the label is both hyphenated for and drawn in.
QRect ModuleLabelRoom(const QRect& cell);
// The width text takes as a line of a label in a room width pixels wide, measured by the layout
// the drawing uses: its own width when it stands on one line there, more than width when the
// layout breaks it.
int ModuleLabelLineWidth(const QFontMetrics& metrics, const QString& text, int width);
// A label as drawn: its text, hyphenated for the room's width (a second line that does not fit
// ends in "..."), and the rectangle it is drawn in, placed in the item's height.
struct ModuleLabel {
    QRect rect;
    QString text;
};
ModuleLabel LayOutModuleLabel(const QString& itemText, const QRect& cell, const QFontMetrics& metrics);

class CModuleView : public CVelmontTreeView<ModuleTree>, public CDocumentView {
    Q_OBJECT

public:
    static constexpr int kItemHeight = 42;

    explicit CModuleView(QWidget* parent = nullptr);
    ~CModuleView() override;

    // Attaches to the document's module tree and rebuilds; then selects the reselect name
    // again (through a queued call) and scrolls fully left.
    void OnInitialUpdate() override;

    // Describes the parameter entry last selected with Ctrl held; a dropped parameter carries it.
    const std::string& GetParameterText() const { return m_parameterText; }
    // What a dragged parameter hands to a drop field: its module-tree path followed by its
    // description ("path:name|comment|type|min|max"); the path alone when it names no parameter.
    std::string DraggedParameterText(const std::string& path) const;
    // The own name of the module to select again after a project was opened.
    void SetReselectName(const QString& name) { m_reselectName = name; }
    const QString& GetReselectName() const { return m_reselectName; }
    // Selects the first item whose text, with or without its "|" marks, equals the reselect
    // name ignoring case (depth-first); its selection shows its editor. The name is used once.
    void Reselect();

    // The rectangle the label is drawn in: presses anywhere on it select the item.
    QRect GetItemLabelRect(const QModelIndex& item) const override;

protected:
    // The top level stands sorted; each row has the picture of its node's kind.
    bool SortsChildrenOf(const TreeNode* parent) const override { return IsRootNode(parent); }
    QIcon IconOf(const TreeNode* node) const override;
    void OnSelChanged(const QModelIndex& itemNew, const QModelIndex& itemOld) override;
    void OnClick(const QModelIndex& item) override;
    void OnBeginDrag(const QModelIndex& item, const QPoint& point, bool left) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    CMainFrame* Frame() const;
    // The editor pane gets the module's form, or on failure the main panel.
    void ShowModuleEditor(Module* module);
    void ShowMainPanel();
    // A form in the editor pane keeps what was typed into it.
    void SaveEditorPane();
    void OpenManuals();

    std::string m_parameterText;
    QString m_reselectName;
    mutable std::map<int, QIcon> m_icons;
};
