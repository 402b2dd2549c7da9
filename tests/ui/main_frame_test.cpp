/*
 * Tests for CMainFrame shown at 1200 x 900. The splitter tests compare each splitter's sizes with
 * ComputeFrameSizing, ComputeLogToggle and the print layout, and check that a dragged right column
 * keeps its width. Other tests drive commands by their ids through frame.Action: the busy state,
 * the abort command and button, the status panes, the sort toggles, the help manual via a
 * recording document opener, the menus and the recent-file entries. Logged text is read from the
 * log view's model.
 */
#include "ui/main_frame.h"

#include "platform/document_opener.h"
#include "support/fake_prompter.h"
#include "support/shown_text.h"
#include "ui/clipboard_tree_view.h"
#include "ui/command_ids.h"
#include "ui/log_window_view.h"
#include "ui/spec_list_view.h"
#include "core/log_colours.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QProgressBar>
#include <QSignalSpy>
#include <QSplitterHandle>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

namespace {

// A frame as the program shows it, at 1200 x 900 (the offscreen screen is narrower than the
// 800 px below which the frame keeps its layout).
class FrameTest : public testing::Test {
protected:
    void SetUp() override
    {
        // BuildLayout must succeed before the resize, since the sizing tests read the splitters it
        // builds.
        ASSERT_TRUE(frame.BuildLayout());
        frame.resize(1200, 900);
        frame.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    }

    // The sizes of splitter against the sizes the sizing function asks for: every pane but the
    // last at its ideal size, the last the rest after the handles.
    template <std::size_t N>
    static void ExpectSizes(const QSplitter* splitter, const std::array<PaneSize, N>& panes)
    {
        const QList<int> sizes = splitter->sizes();
        ASSERT_EQ(sizes.size(), static_cast<qsizetype>(N));
        // N panes have N - 1 handles. Their widths plus all pane sizes must add up to the
        // splitter's length along its orientation.
        int total = splitter->handleWidth() * static_cast<int>(N - 1);
        for (std::size_t i = 0; i < N; ++i) {
            // The last pane is not compared with its ideal size, since it takes whatever the
            // others leave.
            if (i + 1 < N) {
                EXPECT_EQ(sizes[static_cast<qsizetype>(i)], panes[i].ideal) << "pane " << i;
            }
            total += sizes[static_cast<qsizetype>(i)];
        }
        const int length = splitter->orientation() == Qt::Horizontal ? splitter->width() : splitter->height();
        EXPECT_EQ(total, length);
    }

    // The model behind the frame's log view, which the tests read to check logged lines and their
    // colours.
    const LogModel& Log() const { return frame.GetLogView()->Model(); }

    CMainFrame frame;
};

TEST_F(FrameTest, SplittersFollowTheSizingFunction)
{
    // Uses the frame size from SetUp, so each splitter must match what the sizing function returns
    // for it.
    const auto sizing = ComputeFrameSizing({1200, 900, true, 300, false});
    ASSERT_TRUE(sizing);
    ExpectSizes(frame.GetOuterSplitter(), sizing->outerRows);
    ExpectSizes(frame.GetUpperSplitter(), sizing->upperColumns);
    ExpectSizes(frame.GetCentreSplitter(), sizing->centreRows);
    ExpectSizes(frame.GetRightSplitter(), sizing->rightRows);

    // Too small in either direction: nothing moves.
    const QList<int> upper = frame.GetUpperSplitter()->sizes();
    // 799 px is under the width from which the frame sizes its splitters. The upper splitter
    // therefore keeps its first size, and the centre splitter's first row is expected at 325.
    frame.resize(799, 1000);
    EXPECT_EQ(frame.GetUpperSplitter()->sizes()[0], upper[0]);
    EXPECT_EQ(frame.GetCentreSplitter()->sizes()[0], 325);
}

TEST_F(FrameTest, TheRightColumnKeepsTheWidthTheUserDraggedItTo)
{
    MySplitter* upper = frame.GetUpperSplitter();
    // In QSplitter, handle(i) sits before pane i, so handle 2 lies between the second and third
    // panes; dragging it 300 px left widens the pane after it.
    QSplitterHandle* handle = upper->handle(2);
    const QPoint start = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, {}, start);
    QTest::mouseMove(handle, start - QPoint(300, 0));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, start - QPoint(300, 0));
    const int dragged = upper->sizes().back();
    // The splitter records the dragged width. That width then goes into ComputeFrameSizing where
    // 300 stood in the first test, with the last value set to true.
    EXPECT_EQ(upper->GetLastColumnWidth(), dragged);
    EXPECT_GT(dragged, 550);

    frame.resize(1000, 900);
    const auto sizing = ComputeFrameSizing({1000, 900, true, dragged, true});
    ASSERT_TRUE(sizing);
    ExpectSizes(upper, sizing->upperColumns);
    frame.resize(820, 900);
    // At 820 px wide, the second column is expected to keep at least 50 px beside the dragged
    // column.
    EXPECT_GE(upper->sizes()[1], 50);
}

TEST_F(FrameTest, LogToggleHidesTheRowAndANewSizeShowsItAt250)
{
    QAction* toggle = frame.Action(cmd::ViewLog);
    EXPECT_TRUE(toggle->isChecked());
    // Toggling off hides the log row by giving it size 0, and unchecks the action.
    toggle->trigger();
    EXPECT_FALSE(frame.IsLogShown());
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_EQ(frame.GetOuterSplitter()->sizes()[1], 0);

    toggle->trigger();
    EXPECT_TRUE(frame.IsLogShown());
    // Showing the log again is sized by ComputeLogToggle from the frame's outer height, window
    // frame included, rather than by the sizing function.
    ExpectSizes(frame.GetOuterSplitter(), ComputeLogToggle(frame.frameGeometry().height(), false).outerRows);
    EXPECT_GT(frame.GetOuterSplitter()->sizes()[1], 0);

    // A resize after that goes back to ComputeFrameSizing, with its last value true.
    frame.resize(1200, 880);
    ExpectSizes(frame.GetOuterSplitter(), ComputeFrameSizing({1200, 880, true, 300, true})->outerRows);
}

TEST_F(FrameTest, PrintLayoutGivesTheDiagramTheExportSizeOrLogsWhyNot)
{
    // A picture as high as the upper part does not fit: the hint, and only the width is set.
    frame.SetExportSize(800, frame.GetUpperSplitter()->height() - 21);
    frame.Action(cmd::PrintLayout)->trigger();
    ASSERT_EQ(Log().LineCount(), 1u);
    EXPECT_EQ(Log().Lines().back(),
              "Bitte vergrößern Sie vor Einstellung des Drucklayouts die Höhe des Anwendungsfensters");
    EXPECT_EQ(Log().Colours().back(), kErrorColour);
    // The diagram column is the export width plus 35: 800 gives 835 here and 400 gives 435 below.
    // The height is not applied.
    EXPECT_EQ(frame.GetUpperSplitter()->sizes()[1], 835);

    frame.SetExportSize(400, 300);
    frame.Action(cmd::PrintLayout)->trigger();
    // A size that fits logs nothing more, so the count stays at the hint's single line.
    EXPECT_EQ(Log().LineCount(), 1u);
    EXPECT_EQ(frame.GetUpperSplitter()->sizes()[1], 435);
    // For an export height of 300, the first centre row gets the upper part's height less 321.
    EXPECT_EQ(frame.GetCentreSplitter()->sizes()[0], frame.GetUpperSplitter()->height() - 321);
}

TEST_F(FrameTest, BusyStateSwitchesTheCommandsAndThePaneColour)
{
    const int whileIdle[] = {cmd::FileNew, cmd::FileOpen, cmd::FileSave, cmd::FileSaveAs,
                             cmd::Help,    cmd::About,    cmd::AppExit};
    // Sets pane 0 again to its current text, then reads a pixel near the state pane's top-left
    // corner.
    auto paneColour = [&] {
        frame.SetStatusPaneText(frame.GetStatusPaneText(0), 0);
        QWidget* pane = frame.findChild<CStatusStatePane*>();
        return pane->grab().toImage().pixelColor(3, 3);
    };
    // Running false, true, false checks both switches, including the way back to idle.
    for (bool busy : {false, true, false}) {
        SCOPED_TRACE(busy);
        frame.SetBusy(busy);
        frame.SetStatusPaneText(busy ? QStringLiteral("Arbeite") : QStringLiteral("Bereit"), 0);
        for (int id : whileIdle)
            EXPECT_EQ(frame.Action(id)->isEnabled(), !busy) << id;
        EXPECT_EQ(frame.Action(cmd::Abort)->isEnabled(), busy);
        // ProjectDescription stays disabled, and PrintLayout and DisplayOptions stay enabled, in
        // both states.
        EXPECT_FALSE(frame.Action(cmd::ProjectDescription)->isEnabled());
        EXPECT_TRUE(frame.Action(cmd::PrintLayout)->isEnabled());
        EXPECT_TRUE(frame.Action(cmd::DisplayOptions)->isEnabled());
        // The colour follows the pane text: "Arbeite" gives (240, 214, 180) and "Bereit" gives
        // (180, 240, 214).
        EXPECT_EQ(paneColour(), busy ? QColor(240, 214, 180) : QColor(180, 240, 214));
    }
    // Only the exact text shows the busy colour.
    frame.SetStatusPaneText(QStringLiteral("Arbeite..."), 0);
    EXPECT_EQ(frame.findChild<CStatusStatePane*>()->grab().toImage().pixelColor(3, 3), QColor(180, 240, 214));
}

TEST_F(FrameTest, AbortSetsTheRequestAndLogsInRed)
{
    EXPECT_FALSE(frame.IsAbortRequested());
    frame.Action(cmd::Abort)->trigger(); // disabled while idle
    EXPECT_FALSE(frame.IsAbortRequested());
    frame.SetBusy(true);
    // Only while busy does Abort set the request and log its line with 0x0000FF, which is red
    // because red sits in the lowest byte.
    frame.Action(cmd::Abort)->trigger();
    EXPECT_TRUE(frame.IsAbortRequested());
    EXPECT_EQ(Log().Lines().back(), "Die aktuelle Aktion wird abgebrochen...");
    EXPECT_EQ(Log().Colours().back(), 0x0000FFu);
    // The request stays set until ClearAbortRequest clears it.
    frame.ClearAbortRequest();
    EXPECT_FALSE(frame.IsAbortRequested());
}

// The pointer on the toolbar's abort button shows what it does in the status bar while a run
// goes; the state pane, the module's status line, the bar and the remaining time stay in
// view, and leaving the button brings the module's status text back (also one it set
// meanwhile).
TEST_F(FrameTest, TheAbortButtonExplainsItselfInTheStatusBar)
{
    const QString tip = QStringLiteral("Bricht aktuelle Berechnung ab.");
    frame.SetBusy(true);
    frame.SetStatusPaneText(QStringLiteral("Arbeite"), 0);
    frame.SetStatusText(QStringLiteral("Iteration 5 von 200"));
    // On the bar's 0 to 10000 range, 2500 is a quarter.
    frame.ShowProgress(2500);
    frame.SetRemainingTimeText(QStringLiteral("noch 3 Minuten"));
    QToolBar* toolBar = frame.findChild<QToolBar*>();
    ASSERT_NE(toolBar, nullptr);
    QWidget* button = toolBar->widgetForAction(frame.Action(cmd::Abort));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->toolTip(), QStringLiteral("Abbrechen"));
    QStatusBar* bar = frame.statusBar();
    // Collects the texts of the status bar's visible labels; the tip must appear among them rather
    // than as a temporary message.
    const auto shownTexts = [&] {
        QStringList texts;
        for (QLabel* label : bar->findChildren<QLabel*>())
            if (label->isVisible())
                texts << label->text();
        return texts;
    };
    // Hovering the button brings up its tip in a label; qWaitFor repeats the check until it
    // appears.
    QTest::mouseMove(button);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownTexts().contains(tip); }));
    EXPECT_TRUE(bar->currentMessage().isEmpty()) << "a temporary message hides the panes";
    EXPECT_TRUE(shownTexts().contains(QStringLiteral("Arbeite")));
    EXPECT_TRUE(shownTexts().contains(QStringLiteral("noch 3 Minuten")));
    EXPECT_TRUE(frame.GetProgressBar()->isVisible());
    EXPECT_EQ(frame.GetProgressBar()->value(), 2500);
    // A new module text while the pointer rests goes to pane 1, but does not replace the tip on
    // screen.
    frame.SetStatusText(QStringLiteral("Iteration 6 von 200"));
    EXPECT_TRUE(shownTexts().contains(tip)) << "the tip stays while the pointer rests";
    EXPECT_EQ(frame.GetStatusPaneText(1), QStringLiteral("Iteration 6 von 200"));

    // Moving to the log view takes the tip away and shows the module text that was set during the
    // hover.
    QTest::mouseMove(frame.GetLogView());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shownTexts().contains(tip); }));
    EXPECT_TRUE(shownTexts().contains(QStringLiteral("Iteration 6 von 200")));
    EXPECT_EQ(frame.GetStatusPaneText(0), QStringLiteral("Arbeite"));
}

// Drops the leave events of the widget it watches: a button that never learns the pointer left.
class LeaveLost : public QObject {
protected:
    // Returning true for Leave keeps that event from the button; every other event passes through.
    bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::Leave; }
};

// The abort button's prompt leaves the status line as soon as the pointer leaves the button,
// also where the button never gets its leave event, turns disabled because the run ended or
// goes with the toolbar while the pointer rests on it; the next run's lines show in its place.
TEST_F(FrameTest, TheAbortPromptLeavesWithThePointerOnEveryPath)
{
    const QString tip = QStringLiteral("Bricht aktuelle Berechnung ab.");
    QToolBar* toolBar = frame.findChild<QToolBar*>();
    ASSERT_NE(toolBar, nullptr);
    QWidget* button = toolBar->widgetForAction(frame.Action(cmd::Abort));
    ASSERT_NE(button, nullptr);
    // True when a visible label of the status bar shows exactly text.
    const auto shown = [&](const QString& text) {
        for (QLabel* label : frame.statusBar()->findChildren<QLabel*>())
            if (label->isVisible() && label->text() == text)
                return true;
        return false;
    };

    enum class Then { MoveToLog, LeaveWindow };
    struct Row {
        const char* name;
        bool leaveLost;    // the button never gets its leave event
        bool runEnds;      // the run ends while the pointer rests: the button turns disabled
        bool toolbarGoes;  // the toolbar is hidden while the pointer rests
        // Whether the tip is expected to stay until the pointer moves; only the rows where the
        // toolbar goes expect it to leave on its own.
        bool shownWhileResting;
        Then then;
    };
    const Row rows[] = {
        {"leave lost", true, false, false, true, Then::MoveToLog},
        {"the run ends", false, true, false, true, Then::MoveToLog},
        {"the run ends, leave lost", true, true, false, true, Then::MoveToLog},
        {"the pointer leaves the window, leave lost", true, false, false, true, Then::LeaveWindow},
        {"the run ends, the pointer leaves the window, leave lost", true, true, false, true, Then::LeaveWindow},
        {"the toolbar goes", false, false, true, false, Then::MoveToLog},
        {"the toolbar goes, leave lost", true, false, true, false, Then::MoveToLog},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        frame.SetBusy(true);
        frame.SetStatusText(QStringLiteral("Iteration 3 von 5"));
        // Moving to the log view first makes the move onto the button a fresh entry, wherever the
        // previous row left the pointer.
        QTest::mouseMove(frame.GetLogView());
        QTest::mouseMove(button);
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown(tip); }));

        // A new filter for each row; it is removed at the end of the row, before it goes out of
        // scope.
        LeaveLost lost;
        if (r.leaveLost)
            button->installEventFilter(&lost);
        if (r.runEnds) {
            // Ending a run clears the module text and leaves the busy state, which disables the
            // abort button.
            frame.SetStatusText(QString());
            frame.SetBusy(false);
        }
        if (r.toolbarGoes)
            frame.Action(cmd::ViewToolbar)->trigger();
        if (r.shownWhileResting) {
            QCoreApplication::processEvents();
            EXPECT_TRUE(shown(tip));
        } else {
            EXPECT_TRUE(QTest::qWaitFor([&] { return !shown(tip); }));
        }

        if (r.then == Then::MoveToLog) {
            QTest::mouseMove(frame.GetLogView());
        } else {
            // A Leave sent to the frame stands for the pointer leaving the window, where the
            // button itself gets nothing.
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(&frame, &leave);
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return !shown(tip); }));
        // The next run's text must show once the tip has gone.
        frame.SetStatusText(QStringLiteral("Iteration 1 von 5"));
        EXPECT_TRUE(shown(QStringLiteral("Iteration 1 von 5")));

        button->removeEventFilter(&lost);
        // Shows the toolbar again; together with the SetBusy(true) at the top of the loop, each
        // row starts from the same state.
        if (r.toolbarGoes)
            frame.Action(cmd::ViewToolbar)->trigger();
        ASSERT_FALSE(toolBar->isHidden());
    }
}

TEST_F(FrameTest, StatusPanesAndProgressBar)
{
    EXPECT_EQ(frame.GetStatusPaneText(0), QStringLiteral("Bereit"));
    frame.SetStatusText(QStringLiteral("Modul läuft"));
    // Index 7 is expected to land in pane 1, replacing the module text set just before.
    frame.SetStatusPaneText(QStringLiteral("anderer Wert"), 7);
    EXPECT_EQ(frame.GetStatusPaneText(1), QStringLiteral("anderer Wert"));
    frame.SetRemainingTimeText(QStringLiteral("noch 3 Minuten"));
    // The remaining-time text sits in pane 3.
    EXPECT_EQ(frame.GetStatusPaneText(3), QStringLiteral("noch 3 Minuten"));
    EXPECT_EQ(frame.GetProgressBar()->minimum(), 0);
    EXPECT_EQ(frame.GetProgressBar()->maximum(), 10000);
}

// A module's status text names spectra and files as typed.
TEST_F(FrameTest, TheStatusLineShowsNamesAsTyped)
{
    QLabel* line = nullptr;
    frame.SetStatusText(QStringLiteral("x"));
    // Finds the status line as the label that shows "x".
    for (QLabel* label : frame.statusBar()->findChildren<QLabel*>())
        if (label->text() == QStringLiteral("x"))
            line = label;
    ASSERT_NE(line, nullptr);
    // Tags and a line-break tag in the text must come back from ShownText unchanged, not be read
    // as rich text.
    for (const char* text : {"Lade 'Filter <b>rot</b>'", "Spektrum <i>A</i> fertig", "a<br>b"}) {
        SCOPED_TRACE(text);
        frame.SetStatusText(QString::fromUtf8(text));
        EXPECT_EQ(ShownText(*line), QString::fromUtf8(text));
    }
}

TEST_F(FrameTest, SortTogglesReachTheTreePanes)
{
    // Alphabetic sort starts on; triggering turns it off and turns recursive sort on.
    EXPECT_TRUE(frame.Action(cmd::SortAlphabetic)->isChecked());
    frame.Action(cmd::SortAlphabetic)->trigger();
    frame.Action(cmd::SortRecursive)->trigger();
    // Both trees follow: the spec list takes both flags and the clipboard tree takes the
    // alphabetic one.
    EXPECT_FALSE(frame.GetSpecListView()->GetAlphabeticSort());
    EXPECT_FALSE(frame.GetClipboardView()->GetSortFlag());
    EXPECT_TRUE(frame.GetSpecListView()->GetRecursiveSort());
    EXPECT_FALSE(frame.Action(cmd::SortAlphabetic)->isChecked());
    EXPECT_TRUE(frame.Action(cmd::SortRecursive)->isChecked());
}

class RecordingOpener : public platform::DocumentOpener {
public:
    // SetDocumentOpener returns the opener it replaces, and the destructor puts that one back, so
    // this opener is in use only while the object lives.
    RecordingOpener() : m_previous(platform::SetDocumentOpener(this)) {}
    ~RecordingOpener() override { platform::SetDocumentOpener(m_previous); }
    bool Open(const QString& path) override
    {
        opened.append(path);
        // Records each path asked for and returns found as the result of opening it.
        return found;
    }
    QStringList opened;
    bool found = true;

private:
    platform::DocumentOpener* m_previous;
};

TEST_F(FrameTest, HelpOpensTheQuickStartManual)
{
    RecordingOpener opener;
    frame.Action(cmd::Help)->trigger();
    ASSERT_EQ(opener.opened.size(), 1);
    // Help is expected to ask for exactly one document, the quick-start PDF in the program's Doc
    // folder.
    EXPECT_TRUE(opener.opened[0].endsWith(QStringLiteral("/Orvanta/Doc/Orvanta-Quickstart.pdf")));
}

// As the module tree's manuals: whether the manual opens or not, nothing is said.
TEST_F(FrameTest, HelpOpensTheManualWithoutCheckingTheResult)
{
    for (const bool found : {true, false}) {
        SCOPED_TRACE(found);
        RecordingOpener opener;
        // With found false the open fails; either way, no prompt and no new log line are expected.
        opener.found = found;
        FakePrompter prompter;
        const std::size_t lines = Log().Lines().size();
        frame.Action(cmd::Help)->trigger();
        EXPECT_EQ(opener.opened.size(), 1);
        EXPECT_TRUE(prompter.shown.empty());
        EXPECT_EQ(Log().Lines().size(), lines);
    }
}

// The popups and their commands in the order of the command table; the print layout stands
// with the other view commands.
TEST_F(FrameTest, MenusHoldTheirCommands)
{
    const struct {
        const char* title;
        std::vector<int> commands;
    } menus[] = {
        {"&Ansicht",
         {cmd::ViewToolbar, cmd::ViewStatusBar, cmd::ViewLog, cmd::SortAlphabetic, cmd::SortRecursive,
          cmd::PrintLayout}},
        {"&Optionen", {cmd::DisplayOptions, cmd::ProjectDescription}},
        {"&?", {cmd::Help, cmd::About}},
    };
    for (const auto& m : menus) {
        SCOPED_TRACE(m.title);
        QMenu* menu = nullptr;
        // Finds each menu by its exact title, ampersand included, and each command by the int in
        // the action's data(), skipping separators.
        for (QAction* entry : frame.menuBar()->actions())
            if (entry->text() == QString::fromUtf8(m.title))
                menu = entry->menu();
        ASSERT_NE(menu, nullptr);
        std::vector<int> commands;
        for (QAction* action : menu->actions())
            if (!action->isSeparator())
                commands.push_back(action->data().toInt());
        EXPECT_EQ(commands, m.commands);
    }
    EXPECT_EQ(frame.Action(cmd::PrintLayout)->text(),
              QStringLiteral("Fensterlayout für Dateiausgabe der Spektrenanzeige einstellen"));
}

TEST_F(FrameTest, RecentFilesAppearAsNumberedEntries)
{
    QSignalSpy requested(&frame, &CMainFrame::recentFileRequested);
    // The second name contains "&". In the entry it is doubled so that it is not read as a
    // shortcut, after the number shortcut "&2".
    frame.SetRecentFiles({QStringLiteral("/ho.../a/x.pxml"), QStringLiteral("R&D.pxml")});
    QList<QAction*> entries;
    for (QAction* action : frame.findChildren<QAction*>())
        if (action->data().toInt() >= cmd::RecentFileFirst && action->data().toInt() <= cmd::RecentFileLast)
            entries.append(action);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[1]->text(), QStringLiteral("&2 R&&D.pxml"));
    entries[1]->trigger();
    ASSERT_EQ(requested.size(), 1);
    // The signal carries the zero-based position: 1 for the second entry.
    EXPECT_EQ(requested[0][0].toInt(), 1);
    frame.SetBusy(true);
    // The busy state disables the recent-file entries as it does the file commands.
    EXPECT_FALSE(entries[0]->isEnabled());
}

} // namespace
