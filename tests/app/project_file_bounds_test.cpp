// Project loads within the load budget, with progress and abort.
#include "project_fixture.h"

#include "support/fake_prompter.h"
#include "support/temp_dir.h"
#include "core/load_budget.h"
#include "core/load_stream.h"
#include "core/log_colours.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace {

using test_support::TempDir;

// A project file of `spectra` spectra of `points` points each, every value the text `value`
// (by default the short "1", so that the stored text is small beside the points it makes), all
// spectra at one path when `samePath`.
std::string WriteProject(const TempDir& dir, int spectra, int points, const std::string& value = "1",
                         bool samePath = false)
{
    const std::string path = dir.file("gross.pxml");
    std::ofstream out(path, std::ios::binary);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xandril version=\"1\">\n"
           "<group name=\"VelmontEnvironment\">\n<group name=\"Modules\">\n"
           "<string key=\"LastModule\" comment=\"\">Be|rech|nung:Planck</string>\n</group>\n"
           "<group name=\"Spectrums\">\n";
    std::string values;
    for (int i = 0; i < points; ++i)
        values += (i ? " " : "") + value;
    for (int s = 0; s < spectra; ++s)
        out << "<group name=\"Spectrum\"><string key=\"SpecName\" comment=\"\">Gross:S" << (samePath ? 0 : s)
            << "</string><doubles key=\"XVals\" count=\"" << points << "\">" << values
            << "</doubles><doubles key=\"YVals\" count=\"" << points << "\">" << values << "</doubles></group>\n";
    out << "</group>\n<group name=\"ClipboardObjects\"><group name=\"ClipboardObject\">"
           "<string key=\"ObjectName\" comment=\"\">Gross:Objekt</string></group></group>\n"
           "</group>\n</xandril>\n";
    return path;
}

bool Logged(const FakeProjectDocument& doc, const std::string& line)
{
    return std::any_of(doc.window.begin(), doc.window.end(), [&](const auto& entry) { return entry.second == line; });
}

bool LoggedStart(const FakeProjectDocument& doc, const std::string& start)
{
    return std::any_of(doc.window.begin(), doc.window.end(),
                       [&](const auto& entry) { return entry.second.rfind(start, 0) == 0; });
}

// What the user had before the load.
void FillOld(FakeProjectDocument& doc)
{
    ASSERT_TRUE(doc.host.spectra.AddInserter(MakeSpectrum("Alt:Spektrum", 5, 1)));
    doc.lastModule = "Alte Gruppe:Altes Modul";
}

// A load that goes beyond the budget with many small spectra or with one of many points, and
// one the user aborts: nothing of the file is kept, the project is empty and has no file name,
// and the loaders' shared line says why.
TEST(ProjectFileBoundsTest, RefusedOrAbortedLoadsKeepNothing)
{
    struct Row {
        const char* what;
        int spectra;
        int points;
        double budget; // 0: the run budget
        bool abort;
    };
    const Row rows[] = {
        // Thousands of small spectra with their places in the tree pass the budget.
        {"many spectra over budget", 8000, 2, 2.0 * 1024 * 1024, false},
        // A small text of many points: its values and the points to make pass the budget.
        {"points over budget", 1, 100000, 2.0 * 1024 * 1024, false},
        {"aborted", 2000, 20, 0.0, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TempDir dir;
        const std::string path = WriteProject(dir, row.spectra, row.points);
        FakeProjectDocument doc;
        FillOld(doc);
        doc.host.wantsAbort = row.abort;
        const calc::LoadBudgetScope budget(row.budget);

        EXPECT_EQ(OpenProject(doc, path), OpenResult::Damaged);

        EXPECT_EQ(doc.host.spectra.GetInserters().size(), 0u);
        EXPECT_EQ(doc.host.clipboard.GetInserters().size(), 0u);
        EXPECT_EQ(doc.lastModule, "");
        EXPECT_TRUE(doc.selected.empty());
        const std::string line =
            row.abort ? "Hinweis: Laden der Datei '" + path + "' durch den Benutzer abgebrochen - nichts geladen."
                      : "Fehler: Projektdaten in Datei '" + path + "' brauchen mehr als 2 MB Speicher - nichts geladen.";
        EXPECT_EQ(doc.host.LogTexts(), std::vector<std::string>{line});
        EXPECT_FALSE(Logged(doc, "Orvanta-Projekt-Datei '" + path + "' geladen"));
        EXPECT_FALSE(LoggedStart(doc, "... 0 Spektren") || LoggedStart(doc, "... 1 Spektren"));
        // The load ran as a calculation and ended as one.
        EXPECT_EQ(std::count(doc.host.calls.begin(), doc.host.calls.end(), "StartCalculation"), 1);
        EXPECT_EQ(std::count(doc.host.calls.begin(), doc.host.calls.end(), "EndCalculation"), 1);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        if (row.abort) {
            EXPECT_GT(doc.host.abortPolls, 0);
        }
    }
}

// The budget holds what the load keeps: spectra are made while the file is parsed, so a
// project whose text would not fit beside its points loads when the points fit.
TEST(ProjectFileBoundsTest, SpectraAreMadeWhileTheFileIsRead)
{
    TempDir dir;
    // 9.6 MB of text for 6.4 MB of points.
    const std::string path = WriteProject(dir, 200, 2000, "0.123456789");
    FakeProjectDocument doc;
    const calc::LoadBudgetScope budget(9.0 * 1024 * 1024);

    ASSERT_EQ(OpenProject(doc, path), OpenResult::Loaded) << doc.host.LogTexts().front();

    EXPECT_EQ(doc.host.spectra.GetInserters().size(), 200u);
    EXPECT_EQ(doc.host.spectra.GetInserter("Gross:S199")->GetPointCount(), 2000);
    EXPECT_DOUBLE_EQ((*doc.host.spectra.GetInserter("Gross:S199"))[1999].y, 0.123456789);
    EXPECT_TRUE(doc.host.LogTexts().empty());
}

// Once the abort is answered nothing more is offered to the tree: no overwrite question comes
// after it, and the project ends empty.
TEST(ProjectFileBoundsTest, NoOverwriteQuestionAfterTheAbort)
{
    TempDir dir;
    const std::string path = WriteProject(dir, 400, 5, "1", true);
    FakeProjectDocument doc;
    struct Asking : SpectrumTree::EventHandler {
        RecordingHost* host = nullptr;
        int questions = 0;
        int pollsAtAbort = -1;
        int afterAbort = 0;
        bool CanReplace(Spectrum*) override
        {
            if (pollsAtAbort >= 0 && host->abortPolls > pollsAtAbort)
                ++afterAbort;
            if (++questions == 50) {
                // The user presses "Abbrechen" while the question stands.
                host->wantsAbort = true;
                pollsAtAbort = host->abortPolls;
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
            }
            return true;
        }
    } asking;
    asking.host = &doc.host;
    doc.host.spectra.SetEventHandler(&asking);

    EXPECT_EQ(OpenProject(doc, path), OpenResult::Damaged);
    doc.host.spectra.SetEventHandler(nullptr);

    EXPECT_GE(asking.questions, 50);
    EXPECT_LT(asking.questions, 400);
    EXPECT_EQ(asking.afterAbort, 0);
    EXPECT_TRUE(doc.host.spectra.GetInserters().empty());
    EXPECT_EQ(doc.host.LogTexts(),
              std::vector<std::string>{"Hinweis: Laden der Datei '" + path +
                                       "' durch den Benutzer abgebrochen - nichts geladen."});
}

// A file that cannot be read to its end is named with its reason, not as a file that is no
// XML; the project is left empty as after a damaged file.
TEST(ProjectFileBoundsTest, AFileThatCannotBeReadNamesItsReason)
{
    struct Row {
        const char* what;
        int failingCall; // the read that fails (from 1); 0: the file is gone before it is opened
        const char* reason;
    };
    const Row rows[] = {
        {"read error at once", 1, "Grund: Lesefehler des Datenträgers."},
        {"read error after a block", 2, "Grund: Lesefehler des Datenträgers."},
        {"gone", 0, "Grund: Die Datei gibt es nicht."},
    };
    static int calls = 0;
    static int failing = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TempDir dir;
        const std::string path = WriteProject(dir, 2000, 200);
        FakeProjectDocument doc;
        FillOld(doc);
        FakePrompter prompter;
        calls = 0;
        failing = row.failingCall;
        const calc::LoadStream::ReadFunction previous =
            calc::LoadStream::SetReadFunction([](int fd, void* buffer, std::size_t bytes) -> ssize_t {
                if (++calls == failing) {
                    errno = EIO;
                    return -1;
                }
                return ::read(fd, buffer, bytes);
            });
        if (row.failingCall == 0)
            doc.openStepRemoves = true;

        EXPECT_EQ(OpenProject(doc, path), OpenResult::Damaged);
        calc::LoadStream::SetReadFunction(previous);

        const std::string line = "Fehler: Die Orvanta-Projekt-Datei '" + path +
                                 "' konnte nicht gelesen werden! Laden wird abgebrochen. " + row.reason;
        EXPECT_EQ(doc.host.LogTexts(), std::vector<std::string>{line});
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_EQ(prompter.shown[0].text.toStdString(), line);
        EXPECT_TRUE(doc.host.spectra.GetInserters().empty());
        EXPECT_TRUE(doc.host.clipboard.GetInserters().empty());
        EXPECT_TRUE(Logged(doc, "Fehler: Fehler beim Laden der Orvanta-Projekt-Datei '" + path + "'"));
        EXPECT_FALSE(Logged(doc, "Orvanta-Projekt-Datei '" + path + "' geladen"));
    }
}

// A load that fits moves the bar by bytes read up to its end, asks about the abort while it
// reads and keeps everything.
TEST(ProjectFileBoundsTest, LoadWithinBudgetShowsProgressAndKeepsAll)
{
    TempDir dir;
    // About 3.3 MB: read in four blocks.
    const std::string path = WriteProject(dir, 2000, 400);
    FakeProjectDocument doc;
    const calc::LoadBudgetScope budget(64.0 * 1024 * 1024);

    ASSERT_EQ(OpenProject(doc, path), OpenResult::Loaded);

    EXPECT_EQ(doc.host.spectra.GetInserters().size(), 2000u);
    EXPECT_EQ(doc.host.spectra.GetInserter("Gross:S1999")->GetPointCount(), 400);
    EXPECT_EQ(doc.host.clipboard.GetInserters().size(), 1u);
    const std::vector<double>& bar = doc.host.progressHistory;
    EXPECT_TRUE(std::is_sorted(bar.begin(), bar.end()));
    EXPECT_GE(std::count_if(bar.begin(), bar.end(), [](double p) { return p > 0.0 && p < 100.0; }), 3);
    ASSERT_FALSE(bar.empty());
    EXPECT_DOUBLE_EQ(bar.back(), 100.0);
    EXPECT_GT(doc.host.abortPolls, 0);
    EXPECT_TRUE(Logged(doc, "Orvanta-Projekt-Datei '" + path + "' geladen"));
}

} // namespace
