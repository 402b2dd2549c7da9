/*
 * Main window of the workbench. The constructor builds the commands, menus, toolbar and status
 * bar, and Build then sizes the window and nests the splitters: an outer column holds the upper
 * row and the log, and the upper row holds the module tree, a centre column (editor pane over
 * diagram) and a right column (spectrum list over clipboard tree). CPaneSplitter keeps an ideal
 * size per pane, fits the panes again on every resize and takes over sizes the user drags. During
 * a run, SetBusy and OfferAbort enable the commands, BlockEditorInput filters input to the editor,
 * and the abort command moves into a modal dialog that started the run. The status line shows
 * m_statusText except while a toolbar button's status tip stands, which StatusTipWatch ends.
 */
#include "ui/main_frame.h"

#include "app/velmont_doc.h"

#include "controls/spectrum_plot.h"
#include "core/log_colours.h"
#include "platform/colorref_qt.h"
#include "platform/data_exchange.h"
#include "platform/document_opener.h"
#include "platform/file_chooser.h"
#include "platform/prompter.h"
#include "ui/clipboard_tree_view.h"
#include "ui/command_ids.h"
#include "ui/log_window_view.h"
#include "ui/module_view.h"
#include "ui/spec_diagram_view.h"
#include "ui/spec_display_dlg.h"
#include "ui/spec_list_view.h"
#include "ui/spec_plot_link.h"
#include "ui/velmont_view.h"

#include <QAction>
#include <QApplication>
#include <QTimer>
#include <QCloseEvent>
#include <QEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <exception>
#include <utility>

namespace {

// Both the Window and Base roles get the colour, so plain areas and entry or list areas share it.
// The palette comes in by value, so the caller's copy stays unchanged.
QPalette WithBackground(QPalette palette, COLORREF colour)
{
    palette.setColor(QPalette::Window, ToQColor(colour));
    palette.setColor(QPalette::Base, ToQColor(colour));
    return palette;
}

} // namespace

// Each drag of a handle turns the panes' current sizes into their new ideals, so a later Apply or
// resize starts from what the user chose.
CPaneSplitter::CPaneSplitter(Qt::Orientation orientation, QWidget* parent) : QSplitter(orientation, parent)
{
    connect(this, &QSplitter::splitterMoved, this, &CPaneSplitter::TakeDraggedSizes);
}

// Replaces the whole list. Apply takes it only when it has one entry per widget of the splitter,
// so the panes must be added first, as CreateSplitterPanes does.
void CPaneSplitter::SetPaneSizes(std::span<const PaneSize> panes)
{
    m_panes.assign(panes.begin(), panes.end());
    Apply();
}

// When the stored list does not have one entry per widget, it is first reset to a default PaneSize
// for every widget, and earlier entries are lost. An index out of range returns after that reset
// and applies nothing.
void CPaneSplitter::SetPaneSize(int index, PaneSize pane)
{
    if (m_panes.size() != static_cast<std::size_t>(count()))
        m_panes.assign(static_cast<std::size_t>(count()), PaneSize{});
    if (index < 0 || index >= count())
        return;
    m_panes[static_cast<std::size_t>(index)] = pane;
    Apply();
}

// Example: a horizontal splitter 1000 px wide with three panes and 5 px handles gives 1000 - 5 * 2
// = 990. With no panes, std::max keeps the handle term at 0.
int CPaneSplitter::AvailableLength() const
{
    const int length = orientation() == Qt::Horizontal ? width() : height();
    return length - handleWidth() * std::max(0, count() - 1);
}

// Does nothing until SetPaneSizes has given one entry per widget. FitPanes then shares out the
// length that is free of handles.
void CPaneSplitter::Apply()
{
    if (m_panes.empty() || static_cast<int>(m_panes.size()) != count())
        return;
    const std::vector<int> sizes = FitPanes(m_panes, AvailableLength());
    setSizes(QList<int>(sizes.begin(), sizes.end()));
}

// Only the ideal field is overwritten; every other field of a PaneSize keeps the value
// SetPaneSizes gave it. If the counts differ, the drag is not recorded.
void CPaneSplitter::TakeDraggedSizes()
{
    const QList<int> sizes = this->sizes();
    if (static_cast<int>(m_panes.size()) != sizes.size())
        return;
    for (std::size_t i = 0; i < m_panes.size(); ++i)
        m_panes[i].ideal = sizes[static_cast<qsizetype>(i)];
}

// The base call comes first, so width() and height() already hold the new size when the panes are
// fitted to it.
void CPaneSplitter::resizeEvent(QResizeEvent* event)
{
    QSplitter::resizeEvent(event);
    Apply();
}

// This connection is made after the base class's, so on each drag TakeDraggedSizes runs before
// OnSplitterMoved.
MySplitter::MySplitter(Qt::Orientation orientation, QWidget* parent) : CPaneSplitter(orientation, parent)
{
    connect(this, &QSplitter::splitterMoved, this, &MySplitter::OnSplitterMoved);
}

// Stores the sizes that OnSize later reads back through GetLastColumnWidth and passes to
// ComputeFrameSizing.
void MySplitter::OnSplitterMoved()
{
    const QList<int> sizes = this->sizes();
    if (sizes.isEmpty())
        return;
    // One row of columns: the row's height is the splitter's; one column of rows: the first size.
    m_lastColumnWidth = orientation() == Qt::Horizontal ? sizes.back() : width();
    m_firstRowHeight = orientation() == Qt::Horizontal ? height() : sizes.front();
}

CStatusStatePane::CStatusStatePane(QWidget* parent) : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
}

// Replaces QLabel's own painting. The state is read from the label's text: "Arbeite" paints the
// busy colour and any other text the idle colour, centred on one line.
void CStatusStatePane::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const bool busy = text() == QLatin1String("Arbeite");
    painter.fillRect(rect(), ToQColor(busy ? kBusyColour : kIdleColour));
    painter.setPen(Qt::black);
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}

// While an operation runs on the GUI thread and the host lets events through, a click or a key
// on the editor pane must not start a second operation or change the running module's
// parameters: such input is dropped. The frame's abort command and the diagram stay live.
class CMainFrame::EditorInputBlocker : public QObject {
public:
    // The blocker is owned by the frame through m_editorInputBlocker, so the reference never
    // outlives the frame.
    explicit EditorInputBlocker(const CMainFrame& frame) : m_frame(frame) {}

protected:
    // Returning true drops the event and false delivers it. Only the pointer, key, wheel and drag
    // types listed are checked; all other events always pass.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Wheel:
        case QEvent::Drop:
        case QEvent::DragEnter:
        case QEvent::DragMove:
            break;
        default:
            return false;
        }
        // An object that is not a widget, such as a QWindow, gets its input through.
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget)
            return false;
        QWidget* pane = m_frame.GetEditorPane();
        if (pane && (widget == pane || pane->isAncestorOf(widget)))
            return true;
        // The modal dialog the run started in: only its "Abbrechen" takes input (the shortcut
        // check must pass, or the dialog's focus would keep "Abbrechen"'s shortcut away).
        const QWidget* dialog = m_frame.m_modalRunDialog.data();
        const QWidget* abort = m_frame.m_modalAbortButton.data();
        return dialog && event->type() != QEvent::ShortcutOverride && widget->window() == dialog &&
               widget != abort && !(abort && abort->isAncestorOf(widget));
    }

private:
    const CMainFrame& m_frame;
};

// A toolbar button's status tip stands in the status line while the pointer is on the button.
// The button's leave event alone does not end it on every path: where the button never gets
// that event (seen after a run that the abort button ended), the tip hid the status line's own
// text until another tip replaced it. So, while a tip stands, every pointer move, press, enter
// and window leave of the application is checked against the button's place, and a hidden or
// deleted button ends the tip at once.
class CMainFrame::StatusTipWatch : public QObject {
public:
    // The destructor calls Stop, so the application-wide filter does not stay installed after the
    // watch is gone.
    explicit StatusTipWatch(CMainFrame& frame) : m_frame(frame) {}
    ~StatusTipWatch() override { Stop(); }

    // Notes which button a tip comes from before the tip reaches the frame.
    void AddSource(QWidget* button)
    {
        // QPointer entries turn null when a button is deleted, so IsSource never compares against
        // a freed widget.
        button->installEventFilter(this);
        m_sources.emplace_back(button);
    }
    // The button the last tip came from, taken once (null: a tip from elsewhere, a menu's).
    QWidget* TakeSource() { return std::exchange(m_pending, nullptr).data(); }

    // Binds the shown tip to its button; a tip without one ends the way it came.
    void Follow(QWidget* source)
    {
        // m_following keeps the application filter from being installed twice while tips follow
        // each other.
        m_source = source;
        if (!source) {
            Stop();
        } else if (!m_following) {
            qApp->installEventFilter(this);
            m_following = true;
        }
    }
    void Stop()
    {
        if (m_following)
            qApp->removeEventFilter(this);
        m_following = false;
        m_source = nullptr;
    }

protected:
    // Never consumes an event. The filter on a source button sees its StatusTip before the event
    // reaches the frame, so m_pending is set before CMainFrame::event calls TakeSource; an empty
    // tip sets it to null. While a tip is followed, every other event of the application is
    // checked with PointerLeft.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::StatusTip) {
            if (IsSource(watched))
                m_pending = static_cast<QStatusTipEvent*>(event)->tip().isEmpty() ? nullptr : static_cast<QWidget*>(watched);
            return false;
        }
        if (m_following && PointerLeft(watched, event))
            m_frame.EndStatusTip();
        return false;
    }

private:
    // QPointer compares with the raw object pointer, so a deleted source matches nothing.
    bool IsSource(const QObject* watched) const
    {
        return std::any_of(m_sources.begin(), m_sources.end(),
                           [watched](const QPointer<QWidget>& source) { return source == watched; });
    }
    // A deleted or hidden button counts as left. Example: a 30 x 30 button whose global top left
    // is (100, 20) covers x 100 to 129, so a move to (135, 30) ends the tip. Events that are not
    // QSinglePointEvent fail the dynamic_cast and end nothing. A Leave counts only when it is the
    // button's own top-level window that the pointer leaves.
    bool PointerLeft(const QObject* watched, const QEvent* event) const
    {
        if (!m_source || !m_source->isVisible())
            return true;
        switch (event->type()) {
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
        case QEvent::Enter: {
            const auto* pointer = dynamic_cast<const QSinglePointEvent*>(event);
            return pointer && !QRect(m_source->mapToGlobal(QPoint(0, 0)), m_source->size())
                                   .contains(pointer->globalPosition().toPoint());
        }
        case QEvent::Leave:
            // The pointer left the window the button is in.
            return watched == m_source->window();
        default:
            return false;
        }
    }

    // The buttons a tip can come from, the button of the last tip not yet taken, the button of the
    // shown tip, and whether the application filter is installed.
    CMainFrame& m_frame;
    std::vector<QPointer<QWidget>> m_sources;
    QPointer<QWidget> m_pending;
    QPointer<QWidget> m_source;
    bool m_following = false;
};

// The order matters: menus and toolbar look up m_actions, so CreateActions runs first, and
// UpdateActions reads m_toolBar and the status bar, so it comes after both exist. The splitters
// are not made here; Build makes them.
CMainFrame::CMainFrame(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("OrvantaGUI"));
    m_editorQuestionWatch = std::make_unique<EditorQuestionWatch>(*this);
    CreateActions();
    CreateMenus();
    CreateToolBar();
    CreateStatusBar();
    // The toolbar button of "Abbrechen" starts disabled; the alphabetic sort is on.
    m_alphabeticSort = true;
    UpdateActions();
    // Slightly see-through where the window system can show it.
    setWindowOpacity(250 / 255.0);
}

// Removing the filter first also enables the editor pane again before any pane is deleted.
CMainFrame::~CMainFrame()
{
    // Input goes through again before the panes end.
    BlockEditorInput(false);
    DeleteLeftPanes();
}

// std::exchange empties m_leftPanes before any delete. A pane that was already deleted shows as a
// null QPointer, and deleting null does nothing.
void CMainFrame::DeleteLeftPanes()
{
    for (QPointer<QWidget>& pane : std::exchange(m_leftPanes, {}))
        delete pane.data();
}

// Table driven: every command's id goes into the action's data and into m_actions as the key.
// Example: "&Neues Projekt\tStrg+N" becomes the tooltip "Neues Projekt".
void CMainFrame::CreateActions()
{
    struct Command {
        int id;
        const char* text;
        QKeySequence shortcut;
        bool checkable;
    };
    const Command commands[] = {
        {cmd::FileNew, "&Neues Projekt\tStrg+N", QKeySequence(Qt::CTRL | Qt::Key_N), false},
        {cmd::FileOpen, "Projekt &öffnen...\tStrg+O", QKeySequence(Qt::CTRL | Qt::Key_O), false},
        {cmd::FileSave, "Projekt &speichern\tStrg+S", QKeySequence(Qt::CTRL | Qt::Key_S), false},
        {cmd::FileSaveAs, "Projekt speichern unter...", {}, false},
        {cmd::AppExit, "Orvanta &beenden", {}, false},
        {cmd::ViewToolbar, "&Toolbar", {}, true},
        {cmd::ViewStatusBar, "S&tatusleiste", {}, true},
        {cmd::ViewLog, "LogWindow", {}, true},
        {cmd::SortAlphabetic, "Daten&ordneranzeige alphabetisch sortieren", {}, true},
        {cmd::SortRecursive, "Spektrenanzeige &rekursiv sortieren", {}, true},
        {cmd::PrintLayout, "Fensterlayout für Dateiausgabe der Spektrenanzeige einstellen", {}, false},
        {cmd::DisplayOptions, "An&zeigeoptionen", {}, false},
        {cmd::ProjectDescription, "Projekt&beschreibung editieren", {}, false},
        {cmd::Help, "&Hilfe", QKeySequence(Qt::CTRL | Qt::Key_H), false},
        {cmd::About, "&Info über Orvanta...", {}, false},
        {cmd::Abort, "Abbrechen", QKeySequence(Qt::CTRL | Qt::Key_I), false},
    };
    for (const Command& c : commands) {
        auto* action = new QAction(QString::fromUtf8(c.text), this);
        action->setData(c.id);
        action->setShortcut(c.shortcut);
        action->setCheckable(c.checkable);
        // The menu shows the key after the tab as written; tool tips leave it out.
        QString tip = action->text().section(QLatin1Char('\t'), 0, 0);
        action->setToolTip(tip.remove(QLatin1Char('&')));
        // Shortcuts work wherever the focus is in the window, also with the toolbar hidden.
        addAction(action);
        m_actions[c.id] = action;
    }
    m_actions[cmd::Abort]->setToolTip(QStringLiteral("Abbrechen"));
    // What the button does stands in the status bar while the pointer rests on it.
    m_actions[cmd::Abort]->setStatusTip(QStringLiteral("Bricht aktuelle Berechnung ab."));

    // Toolbar and status bar follow the checked state that triggered passes. UpdateActions then
    // reads their real visibility back into the checks.
    connect(m_actions[cmd::AppExit], &QAction::triggered, this, &QWidget::close);
    connect(m_actions[cmd::ViewToolbar], &QAction::triggered, this, [this](bool on) {
        m_toolBar->setVisible(on);
        UpdateActions();
    });
    connect(m_actions[cmd::ViewStatusBar], &QAction::triggered, this, [this](bool on) {
        statusBar()->setVisible(on);
        UpdateActions();
    });
    connect(m_actions[cmd::ViewLog], &QAction::triggered, this, &CMainFrame::OnToggleLog);
    connect(m_actions[cmd::SortAlphabetic], &QAction::triggered, this, &CMainFrame::OnToggleAlphabeticSort);
    connect(m_actions[cmd::SortRecursive], &QAction::triggered, this, &CMainFrame::OnToggleRecursiveSort);
    connect(m_actions[cmd::PrintLayout], &QAction::triggered, this, &CMainFrame::OnPrintLayout);
    connect(m_actions[cmd::DisplayOptions], &QAction::triggered, this, &CMainFrame::OnDisplayOptions);
    connect(m_actions[cmd::Help], &QAction::triggered, this, &CMainFrame::OnHelp);
    connect(m_actions[cmd::Abort], &QAction::triggered, this, &CMainFrame::RequestAbort);
}

// Every menu calls UpdateActions just before it opens, so enables and check marks match the
// current state.
void CMainFrame::CreateMenus()
{
    const QPalette menuPalette = WithBackground(palette(), kMenuColour);
    auto addMenu = [&](const char* title) {
        QMenu* menu = menuBar()->addMenu(QString::fromUtf8(title));
        menu->setPalette(menuPalette);
        menu->setAutoFillBackground(true);
        connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateActions);
        return menu;
    };
    m_fileMenu = addMenu("&Datei");
    m_fileMenu->addAction(m_actions[cmd::FileNew]);
    m_fileMenu->addAction(m_actions[cmd::FileOpen]);
    m_fileMenu->addAction(m_actions[cmd::FileSave]);
    m_fileMenu->addAction(m_actions[cmd::FileSaveAs]);
    m_fileMenu->addSeparator();
    // A disabled placeholder: SetRecentFiles inserts the recent entries above it and hides it
    // while any entry exists.
    m_recentAnchor = m_fileMenu->addAction(QStringLiteral("Letzte Datei"));
    m_recentAnchor->setEnabled(false);
    m_fileMenu->addSeparator();
    m_fileMenu->addAction(m_actions[cmd::AppExit]);

    addMenu("&Bearbeiten")->addSeparator();

    QMenu* view = addMenu("&Ansicht");
    view->addAction(m_actions[cmd::ViewToolbar]);
    view->addAction(m_actions[cmd::ViewStatusBar]);
    view->addAction(m_actions[cmd::ViewLog]);
    view->addSeparator();
    view->addAction(m_actions[cmd::SortAlphabetic]);
    view->addAction(m_actions[cmd::SortRecursive]);
    view->addAction(m_actions[cmd::PrintLayout]);

    QMenu* options = addMenu("&Optionen");
    options->addAction(m_actions[cmd::DisplayOptions]);
    options->addAction(m_actions[cmd::ProjectDescription]);

    QMenu* help = addMenu("&?");
    help->addAction(m_actions[cmd::Help]);
    help->addAction(m_actions[cmd::About]);
}

// Icons come from the current style's standard set. The watch is made after the buttons exist, and
// widgetForAction gives each non-separator action's button as a tip source.
void CMainFrame::CreateToolBar()
{
    m_toolBar = addToolBar(QStringLiteral("Toolbar"));
    m_toolBar->setObjectName(QStringLiteral("Toolbar"));
    m_toolBar->setIconSize(QSize(17, 17));
    QStyle* s = style();
    m_actions[cmd::FileNew]->setIcon(s->standardIcon(QStyle::SP_FileIcon));
    m_actions[cmd::FileOpen]->setIcon(s->standardIcon(QStyle::SP_DialogOpenButton));
    m_actions[cmd::FileSave]->setIcon(s->standardIcon(QStyle::SP_DialogSaveButton));
    m_actions[cmd::Help]->setIcon(s->standardIcon(QStyle::SP_DialogHelpButton));
    m_actions[cmd::About]->setIcon(s->standardIcon(QStyle::SP_MessageBoxInformation));
    m_actions[cmd::Abort]->setIcon(s->standardIcon(QStyle::SP_BrowserStop));
    m_toolBar->addAction(m_actions[cmd::FileNew]);
    m_toolBar->addAction(m_actions[cmd::FileOpen]);
    m_toolBar->addAction(m_actions[cmd::FileSave]);
    m_toolBar->addSeparator();
    m_toolBar->addAction(m_actions[cmd::Help]);
    m_toolBar->addSeparator();
    m_toolBar->addAction(m_actions[cmd::About]);
    m_toolBar->addSeparator();
    m_toolBar->addAction(m_actions[cmd::Abort]);
    m_statusTipWatch = std::make_unique<StatusTipWatch>(*this);
    for (QAction* action : m_toolBar->actions())
        if (QWidget* button = m_toolBar->widgetForAction(action); button && !action->isSeparator())
            m_statusTipWatch->AddSource(button);
}

// The order of addWidget fixes the panes' order: state, status line (stretch 1 takes the spare
// width), progress, remaining time.
void CMainFrame::CreateStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setPalette(WithBackground(bar->palette(), kMenuColour));
    bar->setAutoFillBackground(true);
    bar->setStyleSheet(QStringLiteral("QStatusBar::item { border: 0px; }"));

    m_statePane = new CStatusStatePane(bar);
    m_statePane->setFixedWidth(70);
    m_statePane->setText(QStringLiteral("Bereit"));
    m_statusLine = new QLabel(QStringLiteral(" "), bar);
    // Modules' status texts name spectra and files as typed; no markup.
    m_statusLine->setTextFormat(Qt::PlainText);
    m_statusLine->setMinimumWidth(280);
    m_progressBar = new QProgressBar(bar);
    m_progressBar->setFixedWidth(220);
    m_progressBar->setTextVisible(false);
    // Positions run from 0 to 10000: ShowProgress(5000) fills half the bar.
    m_progressBar->setRange(0, 10000);
    m_progressBar->setValue(0);
    m_remainingTime = new QLabel(bar);
    m_remainingTime->setFixedWidth(280);

    bar->addWidget(m_statePane);
    bar->addWidget(m_statusLine, 1);
    bar->addWidget(m_progressBar);
    bar->addWidget(m_remainingTime);
}

// Runs once; later calls return true. When pane creation throws, the error is shown and
// m_layoutBuilt stays false, so OnSize, OnToggleLog and OnPrintLayout do nothing.
bool CMainFrame::BuildLayout()
{
    if (m_layoutBuilt)
        return true;
    try {
        CreateSplitterPanes();
    } catch (const std::exception&) {
        platform::ShowMessage(this, QStringLiteral("Fehler beim Initialisieren der Splitter-Fenster"),
                              QStringLiteral("Fehler"), platform::PromptIcon::Error);
        return false;
    }
    setCentralWidget(m_outerSplitter);
    m_layoutBuilt = true;
    return true;
}

// Creation order fixes the widget indices: outer = upper row, log; upper = modules, centre, right;
// centre = editor, diagram; right = spectrum list, clipboard. The first editor pane is kept in no
// member; GetEditorPane finds it as widget 0 of the centre splitter.
void CMainFrame::CreateSplitterPanes()
{
    m_outerSplitter = new CPaneSplitter(Qt::Vertical, this);
    m_upperSplitter = new MySplitter(Qt::Horizontal, m_outerSplitter);
    m_moduleView = new CModuleView(m_upperSplitter);
    m_centreSplitter = new CPaneSplitter(Qt::Vertical, m_upperSplitter);
    m_rightSplitter = new CPaneSplitter(Qt::Vertical, m_upperSplitter);
    new CVelmontView(m_centreSplitter);
    m_diagramView = new CSpecDiagramView(m_centreSplitter);
    m_specListView = new CSpecListView(m_rightSplitter);
    m_clipboardView = new CClipboardTreeView(m_rightSplitter);
    m_logView = new CLogWindowView(m_outerSplitter);
    // The panes' first sizes, from the frame's size now; the first resize of at least 800 x 400
    // lays them out anew.
    const int w = width();
    const int h = height();
    // Example for a 1000 x 700 frame: outer 400 / 300, upper 200 / 500 / 300, centre 200 / 200,
    // right 400 / 400. These are ideals; FitPanes fits them to the length each splitter has.
    const PaneSize outer[] = {{h - 300, 0}, {300, 0}};
    const PaneSize upper[] = {{200, 0}, {w - 500, 0}, {300, 0}};
    const PaneSize centre[] = {{(h - 300) / 2, 0}, {(h - 300) / 2, 0}};
    const PaneSize right[] = {{h - 300, 0}, {400, 0}};
    m_outerSplitter->SetPaneSizes(outer);
    m_upperSplitter->SetPaneSizes(upper);
    m_centreSplitter->SetPaneSizes(centre);
    m_rightSplitter->SetPaneSizes(right);
    // The panes have no minimum of their own: the splitters' pane sizes decide.
    for (QSplitter* splitter : {static_cast<QSplitter*>(m_upperSplitter), static_cast<QSplitter*>(m_centreSplitter),
                                static_cast<QSplitter*>(m_rightSplitter), static_cast<QSplitter*>(m_outerSplitter)})
        for (int i = 0; i < splitter->count(); ++i)
            splitter->widget(i)->setMinimumSize(1, 1);
}

// Three quarters of the primary screen, centred. For a 1920 x 1080 screen: 1440 x 810 at (240,
// 135). Without a screen it assumes 1024 x 768: 768 x 576 at (128, 96).
void CMainFrame::PlaceOnScreen()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize s = screen ? screen->size() : QSize(1024, 768);
    const int height = (s.height() / 4) * 3;
    const int width = (s.width() / 4) * 3;
    setGeometry(s.width() / 2 - width / 2, s.height() / 2 - height / 2, width, height);
}

// Null until the layout is built.
QWidget* CMainFrame::GetEditorPane() const
{
    return m_centreSplitter ? m_centreSplitter->widget(0) : nullptr;
}

// Does nothing before the layout, for a null view or for the pane already shown. The centre sizes
// are read before the swap and set again after it, so editor and diagram keep their split. With
// PaneEnd::Now the old pane is deleted at once together with the panes left earlier. Otherwise it
// is hidden, kept in m_leftPanes after pruning entries already gone, and handed to deleteLater.
// The delete then waits for the event loop, and the destructor or the next Now replacement deletes
// it if it is still there.
void CMainFrame::ReplaceEditorPane(QWidget* view, PaneEnd end)
{
    if (!m_centreSplitter || !view)
        return;
    QWidget* old = m_centreSplitter->widget(0);
    if (old == view)
        return;
    const QList<int> sizes = m_centreSplitter->sizes();
    view->setMinimumSize(1, 1);
    m_centreSplitter->replaceWidget(0, view);
    m_centreSplitter->setSizes(sizes);
    view->show();
    if (!old)
        return;
    old->hide();
    if (end == PaneEnd::Now) {
        delete old;
        DeleteLeftPanes();
        return;
    }
    std::erase_if(m_leftPanes, [](const QPointer<QWidget>& pane) { return pane.isNull(); });
    m_leftPanes.emplace_back(old);
    old->deleteLater();
}

// A set override always wins. Otherwise one link is kept per display: it is made again when the
// diagram's display pointer changes and dropped when there is no display.
SpecPlotLink* CMainFrame::GetSpecPlot()
{
    if (m_specPlotOverride)
        return m_specPlotOverride;
    CSpecDisplay* display = m_diagramView ? m_diagramView->GetSpecDisplay() : nullptr;
    if (!display) {
        m_specPlot.reset();
        return nullptr;
    }
    if (!m_specPlot || m_specPlotDisplay != display) {
        m_specPlot = std::make_unique<CSpecDisplayLink>(display);
        m_specPlotDisplay = display;
    }
    return m_specPlot.get();
}

// Null for a null document or for a main frame that is not a CMainFrame.
CMainFrame* MainFrameOf(const CVelmontDoc* document)
{
    return document ? dynamic_cast<CMainFrame*>(document->GetMainFrame()) : nullptr;
}

// The window is placed first, so CreateSplitterPanes reads the placed width and height for the
// panes' first sizes.
bool CMainFrame::Build()
{
    PlaceOnScreen();
    return BuildLayout();
}

// The file commands go straight to the document's slots, and About runs the callable it is given.
// The close query holds the raw document pointer, so the document must outlive every close of the
// frame.
void CMainFrame::ConnectDocument(CVelmontDoc* document, std::function<void()> about)
{
    connect(Action(cmd::FileNew), &QAction::triggered, document, &CVelmontDoc::OnFileNew);
    connect(Action(cmd::FileOpen), &QAction::triggered, document, &CVelmontDoc::OnFileOpen);
    connect(Action(cmd::FileSave), &QAction::triggered, document, &CVelmontDoc::OnFileSave);
    connect(Action(cmd::FileSaveAs), &QAction::triggered, document, &CVelmontDoc::OnFileSaveAs);
    connect(Action(cmd::About), &QAction::triggered, this, std::move(about));
    connect(this, &CMainFrame::recentFileRequested, document, &CVelmontDoc::OnOpenRecentFile);
    SetCloseQuery([document] { return document->SaveModified(); });
}

// The new panel is made without a parent; the splitter parents it in ReplaceEditorPane, and
// PaneEnd::Now deletes the old editor at once.
void CMainFrame::ShowMainPanel(CVelmontDoc* document)
{
    if (!m_centreSplitter)
        return;
    auto* panel = new CVelmontView;
    panel->SetDocument(document);
    ReplaceEditorPane(panel, PaneEnd::Now);
}

void CMainFrame::Show()
{
    show();
}

void CMainFrame::ShowTitle(const QString& title)
{
    setWindowTitle(title);
}

void CMainFrame::ShowMessage(const QString& caption, const QString& text, platform::PromptIcon icon)
{
    platform::ShowMessage(this, caption, text, icon);
}

platform::PromptAnswer CMainFrame::Ask(const QString& caption, const QString& text, platform::PromptIcon icon,
                                       platform::PromptButtons buttons)
{
    return platform::GetPrompter().Prompt(this, caption, text, icon, buttons);
}

QString CMainFrame::AskOpenFileName(const QString& caption, const QString& folder, const QString& filter)
{
    return platform::GetFileChooser().GetOpenFileName(this, caption, folder, filter);
}

QString CMainFrame::AskSaveFileName(const QString& caption, const QString& fileName, const QString& filter)
{
    return platform::GetFileChooser().GetSaveFileName(this, caption, fileName, filter);
}

// Does nothing when the editor pane is not a platform::DataExchanger.
void CMainFrame::StoreEditorForm()
{
    if (auto* form = dynamic_cast<platform::DataExchanger*>(GetEditorPane()))
        form->UpdateData(true);
}

// Counts the questions and dialogs that stand; the form is shown disabled only while none does.
class CMainFrame::EditorQuestionWatch final : public platform::QuestionWatch {
public:
    // Registers itself by address in the constructor and unregisters in the destructor, which is
    // why copies are forbidden.
    explicit EditorQuestionWatch(CMainFrame& frame) : m_frame(frame) { platform::AddQuestionWatch(this); }
    ~EditorQuestionWatch() { platform::RemoveQuestionWatch(this); }
    EditorQuestionWatch(const EditorQuestionWatch&) = delete;
    EditorQuestionWatch& operator=(const EditorQuestionWatch&) = delete;

    void OnQuestionShown() override
    {
        // The first standing question enables the held editor again, so a dialog that is a child
        // of the form can take input.
        if (m_standing++ == 0 && m_frame.m_disabledEditor)
            m_frame.m_disabledEditor->setEnabled(true);
    }
    void OnQuestionGone() override
    {
        // The count never drops below zero: an extra "gone" is ignored. Only when the last
        // question goes can the editor be disabled again.
        if (m_standing > 0 && --m_standing == 0)
            m_frame.ShowEditorDisabled();
    }
    bool Standing() const { return m_standing > 0; }

private:
    CMainFrame& m_frame;
    int m_standing = 0;
};

// All four must hold: an editor is held, a run still blocks input, no question is counted and no
// modal widget is open. Once the run ends, the blocker is gone and nothing is disabled.
void CMainFrame::ShowEditorDisabled()
{
    // A dialog opened without the prompter counts too: it is modal and may be the form's child.
    if (m_disabledEditor && m_editorInputBlocker && !m_editorQuestionWatch->Standing()
        && !QApplication::activeModalWidget())
        m_disabledEditor->setEnabled(false);
}

// Blocking twice, or unblocking while nothing is blocked, does nothing. An editor pane that is
// already disabled is not recorded, so unblocking leaves it disabled. Focus is remembered only
// when it lies inside the pane.
void CMainFrame::BlockEditorInput(bool block)
{
    if (block && !m_editorInputBlocker) {
        m_editorInputBlocker = std::make_unique<EditorInputBlocker>(*this);
        qApp->installEventFilter(m_editorInputBlocker.get());
        // Once the run lets events through, the form whose input waits is shown disabled, as
        // the panes are; a run that ends before never shows it so (no flicker). The call goes
        // with the blocker.
        QTimer::singleShot(0, m_editorInputBlocker.get(), [this] {
            QWidget* pane = GetEditorPane();
            if (!pane || !pane->isEnabled())
                return;
            QWidget* focus = QApplication::focusWidget();
            m_editorFocus = focus && pane->isAncestorOf(focus) ? focus : nullptr;
            m_disabledEditor = pane;
            ShowEditorDisabled();
        });
    } else if (!block && m_editorInputBlocker) {
        // The filter is removed before the blocker is destroyed. Focus goes back only when the
        // remembered widget is still inside the pane.
        qApp->removeEventFilter(m_editorInputBlocker.get());
        m_editorInputBlocker.reset();
        // The form takes input again where the user left it.
        if (m_disabledEditor) {
            m_disabledEditor->setEnabled(true);
            if (m_editorFocus && m_disabledEditor->isAncestorOf(m_editorFocus))
                m_editorFocus->setFocus(Qt::OtherFocusReason);
        }
        m_disabledEditor = nullptr;
        m_editorFocus = nullptr;
    }
}

// Null before the layout is built, and null for a value outside the enum.
QWidget* CMainFrame::PaneWidget(Pane pane) const
{
    switch (pane) {
    case Pane::Modules: return m_moduleView;
    case Pane::Spectra: return m_specListView;
    case Pane::Clipboard: return m_clipboardView;
    }
    return nullptr;
}

void CMainFrame::EnablePane(Pane pane, bool enabled)
{
    if (QWidget* widget = PaneWidget(pane))
        widget->setEnabled(enabled);
}

// repaint() paints at once, not with the next pass of events as update() would.
void CMainFrame::RepaintPane(Pane pane)
{
    if (QWidget* widget = PaneWidget(pane))
        widget->repaint();
}

// Returns false only before the layout exists.
bool CMainFrame::ReselectModule(const QString& name)
{
    if (!m_moduleView)
        return false;
    m_moduleView->SetReselectName(name);
    return true;
}

void CMainFrame::SetSpectrumLiveMode(bool live)
{
    if (m_specListView)
        m_specListView->SetLiveMode(live);
}

void CMainFrame::ClearClipboardOverwriteAnswers()
{
    if (m_clipboardView)
        m_clipboardView->ClearOverwriteAnswers();
}

void CMainFrame::NestDiagramSettings(CVelmontDoc* document)
{
    if (m_diagramView)
        m_diagramView->NestSettings(document);
}

// Without a diagram the tree is not asked for its inserters at all.
void CMainFrame::ShowSpectraInDiagram(SpectrumTree& tree, const std::string& selection)
{
    if (m_diagramView)
        ShowInDiagram(tree.GetInserterVector(selection));
}

// selection is filled by the list view. Without a list view the diagram gets an empty list.
void CMainFrame::ShowSpectrumSelection(std::string& selection)
{
    std::vector<Spectrum*> spectra;
    if (m_specListView)
        m_specListView->AppendSelectionAndObjects(selection, spectra);
    ShowInDiagram(std::move(spectra));
}

void CMainFrame::ShowInDiagram(std::vector<Spectrum*> spectra)
{
    if (!m_diagramView)
        return;
    // Without a plot the diagram pane only repaints.
    if (CSpecDisplay* plot = m_diagramView->GetSpecDisplay())
        plot->ShowSpectra(std::move(spectra));
    m_diagramView->update();
}

void CMainFrame::RepaintDiagram()
{
    if (m_diagramView)
        m_diagramView->update();
}

// The text is already formatted. Lines sent before the layout exists are dropped.
void CMainFrame::AddLogLine(COLORREF colour, const std::string& format, const std::string& text)
{
    if (m_logView)
        m_logView->AddFormattedColorMessage(colour, format, text);
}

// Order: editor, modules, spectrum list, clipboard, diagram. Each pane that is a CDocumentView
// gets the document before its OnInitialUpdate; null panes and other types fail the dynamic_cast
// and are skipped.
void CMainFrame::InitialUpdateAllViews(CVelmontDoc* document)
{
    QWidget* panes[] = {GetEditorPane(), m_moduleView, m_specListView, m_clipboardView, m_diagramView};
    for (QWidget* pane : panes) {
        if (auto* view = dynamic_cast<CDocumentView*>(pane)) {
            view->SetDocument(document);
            view->OnInitialUpdate();
        }
    }
}

// Pane 0 is the state pane, and any other number is the status line. Status text is always stored
// but shown only when no tip stands. Example: "Lade Datei" set while the pointer is on the abort
// button appears when EndStatusTip runs.
void CMainFrame::SetStatusPaneText(const QString& text, int pane)
{
    QLabel* label = pane == 0 ? static_cast<QLabel*>(m_statePane) : m_statusLine;
    if (!label)
        return;
    if (pane != 0) {
        m_statusText = text;
        if (!m_statusTip.isEmpty())
            return;
    }
    label->setText(text);
    // Painted with the next pass of events (a run lets them through every few tens of ms), not
    // at once for each of a run's status lines: in a real window each such paint is flushed.
    label->update();
}

// Returning true marks the tip as handled here. A tip without a button, such as a menu's, stops
// the watch and stays until an empty tip ends it.
bool CMainFrame::event(QEvent* event)
{
    if (event->type() != QEvent::StatusTip)
        return QMainWindow::event(event);
    // Not the status bar's temporary message, which would hide every pane and the bar.
    m_statusTip = static_cast<QStatusTipEvent*>(event)->tip();
    QWidget* source = m_statusTipWatch ? m_statusTipWatch->TakeSource() : nullptr;
    if (m_statusTip.isEmpty()) {
        EndStatusTip();
        return true;
    }
    if (m_statusTipWatch)
        m_statusTipWatch->Follow(source);
    if (m_statusLine)
        m_statusLine->setText(m_statusTip);
    return true;
}

// Puts the stored status text back in place of the tip.
void CMainFrame::EndStatusTip()
{
    m_statusTip.clear();
    if (m_statusTipWatch)
        m_statusTipWatch->Stop();
    if (m_statusLine)
        m_statusLine->setText(m_statusText);
}

// The text is compared first, so an unchanged text is not set again.
void CMainFrame::SetRemainingTimeText(const QString& text)
{
    // Painted with the next events the running operation lets through.
    if (m_remainingTime->text() != text)
        m_remainingTime->setText(text);
}

void CMainFrame::ShowProgress(int position)
{
    // QProgressBar leaves its value unchanged when the position is outside the range 0 to 10000.
    m_progressBar->setValue(position);
}

int CMainFrame::GetProgress() const
{
    return m_progressBar->value();
}

// Pane 1 gives the stored status text, not a tip that may be shown. Pane 2, the progress bar, and
// any other number give an empty string.
QString CMainFrame::GetStatusPaneText(int pane) const
{
    switch (pane) {
    case 0: return m_statePane->text();
    case 1: return m_statusText;
    case 3: return m_remainingTime->text();
    default: return {};
    }
}

// The dialog's abort appears only when the run is busy and abort is offered; any other state takes
// an earlier dialog abort away.
void CMainFrame::SetBusy(bool busy)
{
    m_busy = busy;
    UpdateActions();
    OfferAbortInModalDialog(busy && m_abortOffered);
}

// Only SetBusy moves the abort into a modal dialog, so OfferAbort(true) must come before
// SetBusy(true) for the dialog button to appear.
void CMainFrame::OfferAbort(bool offered)
{
    m_abortOffered = offered;
    UpdateActions();
}

// First undoes any earlier setup: it takes the action off the dialog, deletes its button, enables
// the controls it disabled (skipping deleted ones) and sets the toolbar button to the action's
// state.
void CMainFrame::OfferAbortInModalDialog(bool busy)
{
    QAction* abort = m_actions[cmd::Abort];
    QWidget* toolButton = m_toolBar ? m_toolBar->widgetForAction(abort) : nullptr;
    if (m_modalRunDialog)
        m_modalRunDialog->removeAction(abort);
    delete m_modalAbortButton.data();
    m_modalRunDialog = nullptr;
    for (const QPointer<QWidget>& control : std::exchange(m_modalDisabled, {}))
        if (control)
            control->setEnabled(true);
    if (toolButton)
        toolButton->setEnabled(abort->isEnabled());
    if (!busy)
        return;
    // A modal dialog keeps clicks and keys from the frame: the run it started (a load of its
    // "Durchsuchen") would not hear "Abbrechen". The command comes to the dialog instead: its
    // shortcut works there and a button of it sits in the dialog's lower left corner.
    QWidget* dialog = QApplication::activeModalWidget();
    if (!dialog || dialog == this || dialog->isAncestorOf(this))
        return;
    m_modalRunDialog = dialog;
    // The frame's button looked ready but got no click past the dialog; the dialog's other
    // controls wait for the run.
    if (toolButton)
        toolButton->setEnabled(false);
    // Only enabled direct children are disabled and recorded; disabling a parent also disables its
    // descendants. Controls that were disabled before are not recorded, so they stay disabled
    // afterwards. The button is made after this loop and stays enabled.
    for (QWidget* control : dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!control->isWindow() && control->isEnabled()) {
            control->setEnabled(false);
            m_modalDisabled.emplace_back(control);
        }
    dialog->addAction(abort);
    auto* button = new QToolButton(dialog);
    button->setObjectName(QStringLiteral("Abbrechen"));
    button->setDefaultAction(abort);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->adjustSize();
    // Lower left corner. Example: a dialog 300 high, a button 24 high and a margin of 9 give y =
    // 267; std::max keeps y at 0 or more in a small dialog.
    const int margin = dialog->style()->pixelMetric(QStyle::PM_LayoutLeftMargin);
    button->move(margin, std::max(0, dialog->height() - button->height() - margin));
    button->raise();
    button->show();
    m_modalAbortButton = button;
}

void CMainFrame::UpdateActions()
{
    // Each call sets every state from the member flags, so callers only change a flag and call
    // this.
    for (int id : {cmd::FileNew, cmd::FileOpen, cmd::FileSave, cmd::FileSaveAs, cmd::AppExit, cmd::Help, cmd::About})
        m_actions[id]->setEnabled(!m_busy);
    // A recent file replaces the project like "Projekt öffnen": not while a module runs.
    for (QAction* recent : m_recentActions)
        recent->setEnabled(!m_busy);
    m_actions[cmd::Abort]->setEnabled(m_busy && m_abortOffered);
    m_actions[cmd::ViewLog]->setChecked(m_logShown);
    m_actions[cmd::SortAlphabetic]->setChecked(m_alphabeticSort);
    m_actions[cmd::SortRecursive]->setChecked(m_recursiveSort);
    m_actions[cmd::PrintLayout]->setEnabled(true);
    m_actions[cmd::DisplayOptions]->setEnabled(true);
    m_actions[cmd::ProjectDescription]->setEnabled(false);
    m_actions[cmd::ViewToolbar]->setChecked(m_toolBar && !m_toolBar->isHidden());
    m_actions[cmd::ViewStatusBar]->setChecked(!statusBar()->isHidden());
}

// Returns null for an unknown id, where m_actions[] would insert an entry.
QAction* CMainFrame::Action(int id) const
{
    const auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

// Keeps at most RecentFileLast - RecentFileFirst + 1 entries. A '&' in a name is doubled so it
// shows as written: "A&B.prj" becomes "&1 A&&B.prj", with 1 as the mnemonic. The signal carries
// the list index, not the command id.
void CMainFrame::SetRecentFiles(const QStringList& displayNames)
{
    for (QAction* action : m_recentActions) {
        m_fileMenu->removeAction(action);
        delete action;
    }
    m_recentActions.clear();
    m_recentAnchor->setVisible(displayNames.isEmpty());
    for (int i = 0; i < displayNames.size() && cmd::RecentFileFirst + i <= cmd::RecentFileLast; ++i) {
        QString name = displayNames.at(i);
        name.replace(QLatin1Char('&'), QStringLiteral("&&"));
        auto* action = new QAction(QStringLiteral("&%1 %2").arg(i + 1).arg(name), m_fileMenu);
        action->setData(cmd::RecentFileFirst + i);
        connect(action, &QAction::triggered, this, [this, i] { emit recentFileRequested(i); });
        m_fileMenu->insertAction(m_recentAnchor, action);
        m_recentActions.push_back(action);
    }
    UpdateActions();
}

// The flag is atomic, so it can be read while a run is in progress.
void CMainFrame::RequestAbort()
{
    m_abortRequested.store(true);
    if (m_logView)
        m_logView->AddColorMessage(kAbortColour, "%s", "Die aktuelle Aktion wird abgebrochen...");
}

// Read by OnPrintLayout.
void CMainFrame::SetExportSize(int width, int height)
{
    m_exportWidth = width;
    m_exportHeight = height;
}

void CMainFrame::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    OnSize(width(), height());
}

// When ComputeFrameSizing gives no sizing, the layout stays as it is. The remembered width and
// height go into the upper splitter before its columns are set. m_laidOutOnce goes into the next
// computation.
void CMainFrame::OnSize(int cx, int cy)
{
    if (!m_layoutBuilt)
        return;
    const std::optional<FrameSizing> sizing = ComputeFrameSizing(
        {cx, cy, m_logShown, m_upperSplitter->GetLastColumnWidth(), m_laidOutOnce});
    if (!sizing)
        return;
    m_outerSplitter->SetPaneSizes(sizing->outerRows);
    if (sizing->rememberedWidth)
        m_upperSplitter->SetLastColumnWidth(*sizing->rememberedWidth);
    if (sizing->rememberedHeight)
        m_upperSplitter->SetFirstRowHeight(*sizing->rememberedHeight);
    m_upperSplitter->SetPaneSizes(sizing->upperColumns);
    m_centreSplitter->SetPaneSizes(sizing->centreRows);
    m_rightSplitter->SetPaneSizes(sizing->rightRows);
    m_laidOutOnce = true;
}

// Before the layout exists, only the check mark is refreshed. The frame's outer height, with its
// window border, decides the rows.
void CMainFrame::OnToggleLog()
{
    if (m_layoutBuilt) {
        const LogToggle toggle = ComputeLogToggle(frameGeometry().height(), m_logShown);
        m_outerSplitter->SetPaneSizes(toggle.outerRows);
        m_logShown = toggle.logShown;
    }
    UpdateActions();
}

// "%s" passes the text as an argument, so a '%' in it is printed and not read as a format.
void CMainFrame::LogHint(const char* text)
{
    if (m_logView)
        m_logView->AddColorMessage(kErrorColour, "%s", text);
}

// The centre row and the upper columns are set separately. Each part that fails logs the hint, so
// it can appear twice.
void CMainFrame::OnPrintLayout()
{
    if (!m_layoutBuilt)
        return;
    const PrintLayout layout =
        ComputePrintLayout(m_upperSplitter->width(), m_upperSplitter->height(), m_exportWidth, m_exportHeight);
    const char* hint = "Bitte vergrößern Sie vor Einstellung des Drucklayouts die Höhe des Anwendungsfensters";
    if (layout.centreRow0) {
        m_centreSplitter->SetPaneSize(0, *layout.centreRow0);
    } else {
        LogHint(hint);
    }
    if (layout.upperColumns)
        m_upperSplitter->SetPaneSizes(*layout.upperColumns);
    else
        LogHint(hint);
}

// The spectrum list and the clipboard tree both follow the one flag.
void CMainFrame::OnToggleAlphabeticSort()
{
    m_alphabeticSort = !m_alphabeticSort;
    if (m_specListView)
        m_specListView->SetAlphabeticSort(m_alphabeticSort);
    if (m_clipboardView)
        m_clipboardView->SetSortFlag(m_alphabeticSort);
    UpdateActions();
}

void CMainFrame::OnToggleRecursiveSort()
{
    m_recursiveSort = !m_recursiveSort;
    if (m_specListView)
        m_specListView->SetRecursiveSort(m_recursiveSort);
    UpdateActions();
}

void CMainFrame::OnDisplayOptions()
{
    // The options dialog edits the diagram's plot; without a plot there is nothing to edit.
    CSpecDisplay* plot = m_diagramView ? m_diagramView->GetSpecDisplay() : nullptr;
    if (!plot)
        return;
    // A new modeless dialog each time; closing it deletes it.
    auto* dialog = new CSpecDisplayDlg(plot, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}

void CMainFrame::OnHelp()
{
    // As the module tree's manuals: a manual that is missing or does not open says nothing.
    platform::GetDocumentOpener().Open(platform::ManualFolder() + QStringLiteral("/Orvanta-Quickstart.pdf"));
}

// While busy the window refuses to close without asking. The save question is asked only when not
// busy, and ignore() keeps the window open.
void CMainFrame::closeEvent(QCloseEvent* event)
{
    // A running module still uses the project and the panes.
    if (m_busy || (m_closeQuery && !m_closeQuery())) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}
