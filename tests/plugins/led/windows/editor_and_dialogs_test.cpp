// The list editor with its commands, the load/save flows and their remembered choice, the
// view settings and the text prompt, all through the fake prompter and file chooser.
#include "windows/editor_win.h"
#include "windows/param_container_edit_wnd.h"
#include "windows/param_db_load_save_dlg.h"
#include "windows/text_enter_dlg.h"
#include "windows/view_settings_dlg.h"

#include "engine/engine_log.h"
#include "engine/led_db.h"
#include "support/fake_file_chooser.h"
#include "support/fake_prompter.h"
#include "support/recording_host.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The load and save tests expect this fixture to hold four entries, LED_Blau, LED_Gruen, LED_Rot
// and LED_Amber, in that order.
const QString kLeds = QStringLiteral(ORVANTA_TEST_DATA_DIR "/led/leds.txt");

// Looks a child up by an object name equal to the decimal id, so an id of 1234 matches the child
// named "1234". A missing child records a non-fatal failure that names the id and returns nullptr.
template <class W>
W* Child(QWidget& parent, int id)
{
    W* w = parent.findChild<W*>(QString::number(id));
    EXPECT_NE(w, nullptr) << id;
    return w;
}

// Reads key from every row the list shows, in display order, so a condition that hides entries
// also shortens the result; the text is the second member of the pair FindValue returns.
std::vector<std::string> Column(const CEditorWin& list, const char* key)
{
    std::vector<std::string> values;
    for (int i = 0; i < list.RowCount(); ++i)
        values.push_back(list.RowAt(i)->FindValue(key).second);
    return values;
}

// The remembered choice is per process: each test starts from the first-use values.
class ListEditor : public ::testing::Test {
protected:
    // The record editor and the host are attached before showing, so a selection reaches the
    // record window and command messages reach the host. The sizes leave room for the pixel probes
    // at x 95, 195 and 295 in the colour test.
    void SetUp() override
    {
        CParamDBLoadSaveDlg::GetRemembered() = CParamDBLoadSaveDlg::Remembered();
        list.SetRecordEditor(&record);
        list.SetHost(&host);
        list.resize(500, 200);
        record.resize(300, 300);
        list.show();
        record.show();
    }
    // Resetting again keeps a choice made here from reaching the next test, since the remembered
    // value outlives any one fixture.
    void TearDown() override { CParamDBLoadSaveDlg::GetRemembered() = CParamDBLoadSaveDlg::Remembered(); }

    // Loads the fixture through the list's own command and the load dialog.
    void LoadFixture()
    {
        // The fake prompter calls onModal in place of a real modal loop. This lambda types the
        // fixture path, accepts, and returns Accepted to the list. It is cleared afterwards so a
        // later dialog is not answered with the same path.
        prompter.onModal = [](QDialog& dlg) {
            Child<QLineEdit>(dlg, CParamDBLoadSaveDlg::IDC_FILEPATH)->setText(kLeds);
            dlg.accept();
            return dlg.result();
        };
        list.OnLoadData();
        prompter.onModal = nullptr;
    }

    FakePrompter prompter;
    FakeFileChooser chooser;
    RecordingHost host;
    LedDB db;
    CParamContainerEditWnd record;
    // Members are destroyed in reverse order, so the list goes first, before the record editor and
    // the set it points to.
    CEditorWin list;
};

// Both column-key counts read 65 while the list still has no rows, so the key list comes from
// LedDB itself and not from loaded entries.
TEST_F(ListEditor, RowsColumnsAndCellColours)
{
    list.SetParamContainerSet(&db);
    EXPECT_EQ(list.GetColumnKeys().size(), 65u);
    EXPECT_EQ(list.RowCount(), 0);
    LoadFixture();
    EXPECT_EQ(Column(list, "Name"), (std::vector<std::string>{"LED_Blau", "LED_Gruen", "LED_Rot", "LED_Amber"}));
    // Column 3 is PeakWavelength, and row 2 (LED_Rot) shows its value with three decimals,
    // "0.630".
    EXPECT_EQ(list.model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("PeakWavelength"));
    EXPECT_EQ(list.model()->data(list.model()->index(2, 3)).toString(), QStringLiteral("0.630"));
    EXPECT_EQ(list.columnWidth(0), 100);
    // The command logged to the owner's host, though no module run was under way.
    EXPECT_NE(std::find(host.LogTexts().begin(), host.LogTexts().end(), "Erstelle Elementliste..."),
              host.LogTexts().end());
    // The global CurrentHost stays null: the list logs through the host set on it, not through a
    // process-wide current run.
    EXPECT_EQ(CurrentHost.load(), nullptr);

    // Stored green, derived yellow (Material from the peak), missing red; selected navy.
    list.SetColumnKeys({"Name", "Material", "Shape"});
    // Width 100 is set again after SetColumnKeys, so the probes at x 95, 195 and 295 fall just
    // left of the right border of the Name, Material and Shape cells.
    list.setColumnWidth(0, 100);
    const QImage image = list.viewport()->grab().toImage();
    // Two pixels above the bottom of row 0 lies inside the cell background but below the text.
    const int y = list.rowViewportPosition(0) + list.rowHeight(0) - 2;
    EXPECT_EQ(image.pixelColor(95, y), QColor(196, 255, 196));
    EXPECT_EQ(image.pixelColor(195, y), QColor(255, 255, 196));
    EXPECT_EQ(image.pixelColor(295, y), QColor(255, 196, 196));
    // Row 1 is probed at its vertical middle, where the selection fill covers the cell.
    list.SelectRow(1);
    const int y1 = list.rowViewportPosition(1) + list.rowHeight(1) / 2;
    EXPECT_EQ(list.viewport()->grab().toImage().pixelColor(95, y1), QColor(0, 0, 128));

    // A condition that rejects every entry shows no rows; the columns stay.
    db.SetCondition("PeakWavelength > 5");
    // RebuildRows applies the condition to each entry again; the fixture's peaks are values like
    // 0.630, so none passes "> 5".
    list.RebuildRows();
    EXPECT_EQ(list.RowCount(), 0);
    EXPECT_EQ(list.GetColumnKeys().size(), 3u);
}

// If keys were compared only up to a fixed length, stem+"A" and stem+"B" would collide and column
// 1 would show "erster". The header length of 1101 shows the key is not truncated for display
// either.
TEST_F(ListEditor, KeysOfAnyLengthAreLookedUpWhole)
{
    // Two keys that agree in their first 1100 characters.
    const std::string stem(1100, 'k');
    ParamContainerSet set;
    ParamContainer r;
    r.AddKeyValue(stem + "A", "erster");
    r.AddKeyValue(stem + "B", "zweiter");
    set.AddEntry(r);
    list.SetParamContainerSet(&set);
    ASSERT_EQ(list.model()->columnCount(), 2);
    EXPECT_EQ(list.model()->data(list.model()->index(0, 1)).toString(), QStringLiteral("zweiter"));
    EXPECT_EQ(list.model()->headerData(1, Qt::Horizontal).toString().size(), 1101);
    // The set is a local that dies before the fixture's list, so the list is detached from it
    // first.
    list.SetParamContainerSet(nullptr);
}

TEST_F(ListEditor, SelectionShowsTheRecordAndARightPressOnlyOpensTheMenu)
{
    list.SetParamContainerSet(&db);
    LoadFixture();
    list.SelectRow(2);
    // The record editor shows the very container of row 2, not a copy.
    EXPECT_EQ(record.GetParamContainer(), list.RowAt(2));

    // The point is 10 pixels in and 2 pixels below the top of row 0, which is a different row from
    // the one selected.
    const QPoint p(10, list.rowViewportPosition(0) + 2);
    QMouseEvent right(QEvent::MouseButtonPress, p, list.viewport()->mapToGlobal(p), Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &right);
    EXPECT_TRUE(list.GetContextMenu()->isVisible());
    list.GetContextMenu()->hide();
    // After a right press on row 0, the selection is still the single row 2: the press opens the
    // menu and leaves the selection alone.
    EXPECT_EQ(list.selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(list.selectionModel()->selectedRows().front().row(), 2);

    QStringList texts;
    // Each action is listed as text=data, with the command id kept in the action's data, and a
    // separator becomes "-", so the order and the ids are checked together.
    for (QAction* a : list.GetContextMenu()->actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text() + QLatin1Char('=') + a->data().toString());
    EXPECT_EQ(texts, (QStringList{"Neuer Eintrag=5003", "Eintrag duplizieren=5004", "-", "Daten laden=5001",
                                  "Daten speichern=5002", "Anzeige-Einstellungen=5000"}));
}

TEST_F(ListEditor, NewDuplicateAndTheirRefusals)
{
    // Without a set the commands do nothing; loading and saving say so.
    list.OnNewEntry();
    list.OnDuplicateEntry();
    list.OnLoadData();
    list.OnSaveData();
    EXPECT_EQ(host.LogTexts(), (std::vector<std::string>{"Es ist kein Datenobjekt mit der Liste verknüpft.",
                                                          "Es ist kein Datenobjekt mit der Liste verknüpft."}));
    // Neither a message box nor a modal dialog was shown for the refusals.
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_TRUE(prompter.dialogs.empty());

    list.SetParamContainerSet(&db);
    LoadFixture();
    list.OnNewEntry();
    // The new entry is appended as the last row and holds no key-value pairs.
    ASSERT_EQ(list.RowCount(), 5);
    EXPECT_EQ(list.RowAt(4)->Count(), 0);

    // Duplicating needs exactly one selected row.
    list.SelectRow(-1);
    list.OnDuplicateEntry();
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].caption, QStringLiteral("Achtung"));
    EXPECT_EQ(prompter.shown[0].text, QStringLiteral("Bitte wählen Sie genau eine Zeile aus."));
    EXPECT_EQ(prompter.shown[0].icon, platform::PromptIcon::Information);
    EXPECT_EQ(list.RowCount(), 5);
    list.SelectRow(1);
    // Duplicating row 1 (LED_Gruen) appends the copy at the end. The set then holds six entries:
    // four loaded, one new and one duplicate.
    list.OnDuplicateEntry();
    EXPECT_EQ(Column(list, "Name").back(), "LED_Gruen");
    EXPECT_EQ(db.EntryCount(), 6);
}

TEST_F(ListEditor, ASetEmptiedElsewhereLeavesNoRowsOnFreedEntries)
{
    list.SetParamContainerSet(&db);
    LoadFixture();
    list.SelectRow(0);
    ASSERT_NE(record.GetParamContainer(), nullptr);
    // The set is emptied directly, with no call on the list, yet the rows and the record editor's
    // container both clear. The emptying therefore reaches them from the set.
    db.DeleteAllEntries();
    EXPECT_EQ(list.RowCount(), 0);
    EXPECT_EQ(record.GetParamContainer(), nullptr);
    list.viewport()->grab(); // paints without touching freed entries (ASan watches)
    record.viewport()->grab();
}

TEST_F(ListEditor, ViewSettingsChooseColumnsInSetOrderAndTheCondition)
{
    list.SetParamContainerSet(&db);
    LoadFixture();
    // Narrowing to Name first makes the dialog's preselection checkable: only the Name row starts
    // selected.
    list.SetColumnKeys({"Name"});
    prompter.onModal = [](QDialog& dlg) {
        auto& settings = dynamic_cast<CViewSettingsDlg&>(dlg);
        EXPECT_EQ(settings.windowTitle(), QStringLiteral("Anzeige-/Auswahl-Einstellungen"));
        QListView* keys = settings.GetKeyList();
        QAbstractItemModel* rows = keys->model();
        QItemSelectionModel* selected = keys->selectionModel();
        // Finds the first row whose display text equals key exactly.
        const auto row = [&](const char* key) {
            return rows->match(rows->index(0, 0), Qt::DisplayRole, QString::fromUtf8(key), 1, Qt::MatchExactly).front();
        };
        EXPECT_EQ(rows->rowCount(), 65);
        EXPECT_TRUE(selected->isSelected(rows->index(0, 0)));
        EXPECT_FALSE(selected->isSelected(rows->index(1, 0)));
        // The columns are chosen as FWHM, then Company, with Name deselected.
        selected->select(rows->index(0, 0), QItemSelectionModel::Deselect);
        selected->select(row("FWHM"), QItemSelectionModel::Select);
        selected->select(row("Company"), QItemSelectionModel::Select);
        Child<QLineEdit>(dlg, CViewSettingsDlg::IDC_CONDITION)->setText(QStringLiteral("Company == \"Werk2\""));
        dlg.accept();
        return dlg.result();
    };
    list.OnViewSettings();
    // The result is Company before FWHM, which is the order of the set's key list and not the
    // order of selection.
    EXPECT_EQ(list.GetColumnKeys(), (std::vector<std::string>{"Company", "FWHM"}));
    EXPECT_EQ(list.GetConditionText(), "Company == \"Werk2\"");
    // With the condition applied at once, only LED_Rot and LED_Amber pass the Company test in the
    // fixture.
    EXPECT_EQ(Column(list, "Name"), (std::vector<std::string>{"LED_Rot", "LED_Amber"}));

    // Cancel keeps columns and condition.
    prompter.onModal = [](QDialog& dlg) {
        // Applied, an empty selection would leave no columns. Reject discards it, so the list
        // keeps its columns.
        dynamic_cast<CViewSettingsDlg&>(dlg).GetKeyList()->clearSelection();
        dlg.reject();
        return dlg.result();
    };
    list.OnViewSettings();
    EXPECT_EQ(list.GetColumnKeys(), (std::vector<std::string>{"Company", "FWHM"}));
    EXPECT_EQ(list.GetConditionText(), "Company == \"Werk2\"");
}

TEST_F(ListEditor, LoadKeepsChosenColumnsAndFillsEmptyOnes)
{
    list.SetParamContainerSet(&db);
    // An empty column list is filled with all 65 keys on load, while a non-empty one is kept as
    // chosen.
    list.SetColumnKeys({});
    LoadFixture();
    EXPECT_EQ(list.GetColumnKeys().size(), 65u);
    list.SetColumnKeys({"Name"});
    LoadFixture();
    EXPECT_EQ(list.GetColumnKeys(), std::vector<std::string>{"Name"});
}

TEST_F(ListEditor, LoadSaveFlowsRememberTheChoiceUntilTheProcessEnds)
{
    QTemporaryDir dir;
    const QString saved = dir.filePath(QStringLiteral("saved.txt"));
    list.SetParamContainerSet(&db);
    // The accepted load in LoadFixture has already stored kLeds as the remembered path, so the
    // save dialog below shows kLeds and not an empty path.
    LoadFixture();

    // The first use shows the defaults; the save chooser is asked through the browse button.
    chooser.answer = saved;
    prompter.onModal = [](QDialog& dlg) {
        EXPECT_TRUE(Child<QRadioButton>(dlg, CParamDBLoadSaveDlg::IDC_FILEOPTION)->isChecked());
        EXPECT_EQ(Child<QRadioButton>(dlg, CParamDBLoadSaveDlg::IDC_FILEOPTION)->text(),
                  QStringLiteral("Daten in eine Datei speichern"));
        EXPECT_EQ(Child<QLineEdit>(dlg, CParamDBLoadSaveDlg::IDC_FILEPATH)->text(), kLeds);
        // The data-source and table fields show their first-use texts, and the data-source field
        // stays disabled while the file option is checked.
        EXPECT_EQ(Child<QLineEdit>(dlg, CParamDBLoadSaveDlg::IDC_DATASOURCE)->text(), QStringLiteral("DSN="));
        EXPECT_EQ(Child<QLineEdit>(dlg, CParamDBLoadSaveDlg::IDC_TABLENAME)->text(), QStringLiteral("DataTable"));
        EXPECT_FALSE(Child<QLineEdit>(dlg, CParamDBLoadSaveDlg::IDC_DATASOURCE)->isEnabled());
        // On the save flow, browse asks the save chooser once and never the open chooser. Its
        // answer becomes the path that accept writes and remembers.
        Child<QAbstractButton>(dlg, CParamDBLoadSaveDlg::IDC_BROWSE)->click();
        dlg.accept();
        return dlg.result();
    };
    list.OnSaveData();
    EXPECT_EQ(chooser.saveRequests, 1);
    EXPECT_EQ(chooser.openRequests, 0);
    EXPECT_TRUE(QFileInfo::exists(saved));
    EXPECT_EQ(CParamDBLoadSaveDlg::GetRemembered().filePath, saved.toStdString());

    // Cancel after editing changes nothing remembered.
    prompter.onModal = [](QDialog& dlg) {
        // The path is edited and the table option clicked before reject, and none of it is stored.
        Child<QLineEdit>(dlg, CParamDBLoadSaveDlg::IDC_FILEPATH)->setText(QStringLiteral("/anders.txt"));
        Child<QAbstractButton>(dlg, CParamDBLoadSaveDlg::IDC_TABLEOPTION)->click();
        dlg.reject();
        return dlg.result();
    };
    list.OnLoadData();
    EXPECT_EQ(CParamDBLoadSaveDlg::GetRemembered().filePath, saved.toStdString());
    EXPECT_TRUE(CParamDBLoadSaveDlg::GetRemembered().useFile);
    // The rejected load loaded nothing, so the four fixture rows remain.
    EXPECT_EQ(list.RowCount(), 4);

    // The data-table option: the set logs that tables are not supported, and the next use of
    // either flow starts with that option.
    host.log.clear();
    prompter.onModal = [](QDialog& dlg) {
        EXPECT_EQ(Child<QRadioButton>(dlg, CParamDBLoadSaveDlg::IDC_TABLEOPTION)->text(),
                  QStringLiteral("Daten aus einer ODBC-Datentabelle importieren"));
        Child<QAbstractButton>(dlg, CParamDBLoadSaveDlg::IDC_TABLEOPTION)->click();
        // Choosing the table option enables the table-name field and disables the file path.
        EXPECT_TRUE(Child<QLineEdit>(dlg, CParamDBLoadSaveDlg::IDC_TABLENAME)->isEnabled());
        EXPECT_FALSE(Child<QLineEdit>(dlg, CParamDBLoadSaveDlg::IDC_FILEPATH)->isEnabled());
        dlg.accept();
        return dlg.result();
    };
    list.OnLoadData();
    EXPECT_EQ(host.LogTexts().front(), "Fehler: ODBC-Datentabellen werden nicht unterstützt.");
    prompter.onModal = [](QDialog& dlg) {
        // The accepted load stored useFile as false, so the save dialog now opens on the table
        // option. It is rejected, so nothing is written.
        EXPECT_TRUE(Child<QRadioButton>(dlg, CParamDBLoadSaveDlg::IDC_TABLEOPTION)->isChecked());
        dlg.reject();
        return dlg.result();
    };
    list.OnSaveData();

    // A file that fails to load keeps the set and its rows; the set logs why.
    CParamDBLoadSaveDlg::GetRemembered() = CParamDBLoadSaveDlg::Remembered();
    host.log.clear();
    prompter.onModal = [](QDialog& dlg) {
        Child<QLineEdit>(dlg, CParamDBLoadSaveDlg::IDC_FILEPATH)->setText(QStringLiteral("/gibt/es/nicht.txt"));
        dlg.accept();
        return dlg.result();
    };
    list.OnLoadData();
    EXPECT_EQ(list.RowCount(), 4);
    EXPECT_FALSE(host.log.empty());
}

TEST_F(ListEditor, BrowseNamesANewFileWhenSavingAndAnyFileWhenLoading)
{
    QTemporaryDir dir;
    list.SetParamContainerSet(&db);
    LoadFixture();
    const struct {
        const char* name;
        bool save;
        QString chosen;
        int saveRequests, openRequests;
        bool fileAfter; // the chosen file exists after the flow
    } cases[] = {
        // A name that no file has yet: the save chooser offers it, the set writes it.
        {"save under a new name", true, dir.filePath(QStringLiteral("neu.txt")), 1, 0, true},
        // The open chooser lets a missing name through; the set's load names it and keeps the rows.
        {"load a missing file", false, dir.filePath(QStringLiteral("fehlt.txt")), 0, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The counters and the log restart for each case, so each expectation counts only that
        // flow.
        chooser.saveRequests = chooser.openRequests = chooser.uncheckedOpenRequests = 0;
        chooser.answer = c.chosen;
        host.log.clear();
        // Captures c by reference; the lambda runs within this iteration, while c is alive.
        prompter.onModal = [&](QDialog& dlg) {
            Child<QAbstractButton>(dlg, CParamDBLoadSaveDlg::IDC_BROWSE)->click();
            // Browse puts the chooser's answer into the path field before accept.
            EXPECT_EQ(Child<QLineEdit>(dlg, CParamDBLoadSaveDlg::IDC_FILEPATH)->text(), c.chosen);
            dlg.accept();
            return dlg.result();
        };
        if (c.save)
            list.OnSaveData();
        else
            list.OnLoadData();
        EXPECT_EQ(chooser.saveRequests, c.saveRequests);
        EXPECT_EQ(chooser.uncheckedOpenRequests, c.openRequests);
        EXPECT_EQ(chooser.openRequests, 0) << "no chooser that insists on an existing file";
        EXPECT_EQ(QFileInfo::exists(c.chosen), c.fileAfter);
        // The chosen path is remembered even when the load then fails.
        EXPECT_EQ(CParamDBLoadSaveDlg::GetRemembered().filePath, c.chosen.toStdString());
        // In both cases the rows stay the four loaded ones: the save changes no rows, and the
        // failed load keeps them.
        EXPECT_EQ(list.RowCount(), 4);
    }
    // The missing-file message names the full path and the reason; it comes from the load case,
    // since the save case wrote its file.
    const std::vector<std::string> log = host.LogTexts();
    EXPECT_NE(std::find(log.begin(), log.end(),
                        "Datei konnte nicht geöffnet werden: '" + dir.filePath(QStringLiteral("fehlt.txt")).toStdString() +
                            "' Grund: Die Datei gibt es nicht."),
              log.end());
}

// "Daten laden" of a file is a run of the host (busy, bar, abort). A file that cannot be
// loaded keeps the rows and is shown in a message box with the set's line; an aborted load
// has its hint in the log only.
TEST_F(ListEditor, AFailedLoadIsShownAndTheLoadIsARun)
{
    QTemporaryDir dir;
    list.SetParamContainerSet(&db);
    LoadFixture();
    const std::string damaged = dir.filePath(QStringLiteral("kaputt.txt")).toStdString();
    std::ofstream(damaged) << "[BeginEntry]\nName = LED\nPeakWavelength 0.465\n[EndEntry]\n";
    const std::string missing = dir.filePath(QStringLiteral("fehlt.txt")).toStdString();
    const struct {
        const char* name;
        std::string path;
        bool abort;
        std::string shown; // empty: no box
    } cases[] = {
        {"damaged", damaged, false,
         "Fehler: Die Datei '" + damaged + "' ist in Zeile 3 beschädigt: Nach 'PeakWavelength' fehlt \"=\" - nichts geladen."},
        {"missing", missing, false, "Datei konnte nicht geöffnet werden: '" + missing + "' Grund: Die Datei gibt es nicht."},
        {"aborted", kLeds.toStdString(), true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prompter.shown.clear();
        host.log.clear();
        host.calls.clear();
        // With wantsAbort set, the host asks the running load to stop. It is reset right after the
        // flow so that later cases and loads run to the end.
        host.wantsAbort = c.abort;
        prompter.onModal = [&](QDialog& dlg) {
            Child<QLineEdit>(dlg, CParamDBLoadSaveDlg::IDC_FILEPATH)->setText(QString::fromStdString(c.path));
            dlg.accept();
            return dlg.result();
        };
        list.OnLoadData();
        host.wantsAbort = false;
        EXPECT_EQ(list.RowCount(), 4);
        // Every case, failed or aborted, brackets the load with exactly one StartCalculation and
        // one EndCalculation.
        EXPECT_EQ(host.calls, (std::vector<std::string>{"StartCalculation", "EndCalculation"}));
        const std::vector<std::string> log = host.LogTexts();
        const auto logged = [&](const std::string& line) { return std::find(log.begin(), log.end(), line) != log.end(); };
        // The aborted case shows no box, and its hint goes to the log alone.
        if (c.shown.empty()) {
            EXPECT_TRUE(prompter.shown.empty());
            EXPECT_TRUE(logged("Hinweis: Laden der Datei '" + c.path + "' durch den Benutzer abgebrochen - nichts geladen."));
            continue;
        }
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_EQ(prompter.shown[0].caption, QStringLiteral("Fehler"));
        // The box text is the exact line the set logged, shown with caption Fehler and the error
        // icon.
        EXPECT_EQ(prompter.shown[0].text.toStdString(), c.shown);
        EXPECT_EQ(prompter.shown[0].icon, platform::PromptIcon::Error);
        EXPECT_TRUE(logged(c.shown));
    }
}

TEST(SmallDialogs, ViewSettingsShowAndReturnTheSelection)
{
    FakePrompter prompter;
    CViewSettingsDlg dlg;
    dlg.allKeys = {"A", "B", "C"};
    // visibleKeys is a std::set, so the order C, A given here does not carry through.
    dlg.visibleKeys = {"C", "A"};
    prompter.onModal = [](QDialog& d) {
        auto& s = dynamic_cast<CViewSettingsDlg&>(d);
        QListView* keys = s.GetKeyList();
        QAbstractItemModel* rows = keys->model();
        QItemSelectionModel* selected = keys->selectionModel();
        EXPECT_EQ(rows->rowCount(), 3);
        // Rows follow allKeys order; selection marks A and C from visibleKeys and leaves B.
        EXPECT_EQ(rows->index(0, 0).data().toString(), QStringLiteral("A"));
        EXPECT_TRUE(selected->isSelected(rows->index(0, 0)));
        EXPECT_FALSE(selected->isSelected(rows->index(1, 0)));
        EXPECT_TRUE(selected->isSelected(rows->index(2, 0)));
        selected->select(rows->index(0, 0), QItemSelectionModel::Deselect);
        d.accept();
        return d.result();
    };
    EXPECT_EQ(dlg.DoModal(), QDialog::Accepted);
    // Accept writes the current selection back, so deselecting A leaves only C.
    EXPECT_EQ(dlg.visibleKeys, std::set<std::string>{"C"});
}

TEST(SmallDialogs, AskTextKeepsThePresetOnCancel)
{
    FakePrompter prompter;
    std::string text = "vorher";
    // With no onModal, the fake prompter dismisses the dialog, so the preset text is kept; the
    // fake still records the dialog, whose caption is Eingabe.
    AskText("Name:", text); // dismissed
    EXPECT_EQ(text, "vorher");
    EXPECT_EQ(prompter.dialogs.back().caption, QStringLiteral("Eingabe"));
    prompter.onModal = [](QDialog& d) {
        EXPECT_EQ(Child<QLabel>(d, CTextEnterDlg::IDC_PROMPT)->text(), QStringLiteral("Name:"));
        EXPECT_EQ(Child<QLineEdit>(d, CTextEnterDlg::IDC_TEXT)->text(), QStringLiteral("vorher"));
        Child<QLineEdit>(d, CTextEnterDlg::IDC_TEXT)->setText(QStringLiteral("nachher"));
        d.accept();
        return d.result();
    };
    AskText("Name:", text);
    EXPECT_EQ(text, "nachher");
    prompter.onModal = nullptr;
    // The overload that returns text gives "" when the prompt is dismissed.
    EXPECT_EQ(AskText("Name:"), "");
}

} // namespace
