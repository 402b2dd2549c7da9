// Project loads within the load budget, with progress and abort.
#include "project_fixture.h"

#include "support/temp_dir.h"
#include "core/load_budget.h"
#include "core/log_colours.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

namespace {

using test_support::TempDir;

// A project file of `spectra` spectra of `points` points each; every value is the short text
// "1", so that the stored text is small beside the points it makes.
std::string WriteProject(const TempDir& dir, int spectra, int points)
{
    const std::string path = dir.file("gross.pxml");
    std::ofstream out(path, std::ios::binary);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xandril version=\"1\">\n"
           "<group name=\"VelmontEnvironment\">\n<group name=\"Modules\">\n"
           "<string key=\"LastModule\" comment=\"\">Be|rech|nung:Planck</string>\n</group>\n"
           "<group name=\"Spectrums\">\n";
    std::string values;
    for (int i = 0; i < points; ++i)
        values += i ? " 1" : "1";
    for (int s = 0; s < spectra; ++s)
        out << "<group name=\"Spectrum\"><string key=\"SpecName\" comment=\"\">Gross:S" << s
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

// A load that goes beyond the budget, while the file is parsed or before its spectra are
// made, and one the user aborts: nothing of the file is kept, the project is empty and has
// no file name, and the line says why.
TEST(ProjectFileBoundsTest, RefusedOrAbortedLoadsKeepNothing)
{
    struct Row {
        const char* what;
        int spectra;
        int points;
        double budget; // 0: the run budget
        bool abort;
        const char* line;
    };
    const Row rows[] = {
        // Thousands of small groups: their parsed nodes alone pass the budget.
        {"document over budget", 5000, 2, 2.0 * 1024 * 1024, false, "braucht mehr als 2 MB Speicher - nichts geladen."},
        // A small text of many points: the points to make pass the budget.
        {"points over budget", 1, 100000, 2.0 * 1024 * 1024, false, "braucht mehr als 2 MB Speicher - nichts geladen."},
        {"aborted", 2000, 20, 0.0, true, "abgebrochen - nichts geladen."},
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
        const std::string start = row.abort ? "Fehler: Laden der Orvanta-Projekt-Datei '" + path + "' "
                                            : "Fehler: Die Orvanta-Projekt-Datei '" + path + "' ";
        EXPECT_TRUE(Logged(doc, start + row.line)) << doc.WindowLines().back();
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

// A load that fits moves the bar by bytes read up to its end, asks about the abort while it
// reads and keeps everything.
TEST(ProjectFileBoundsTest, LoadWithinBudgetShowsProgressAndKeepsAll)
{
    TempDir dir;
    const std::string path = WriteProject(dir, 2000, 20);
    FakeProjectDocument doc;
    const calc::LoadBudgetScope budget(64.0 * 1024 * 1024);

    ASSERT_EQ(OpenProject(doc, path), OpenResult::Loaded);

    EXPECT_EQ(doc.host.spectra.GetInserters().size(), 2000u);
    EXPECT_EQ(doc.host.spectra.GetInserter("Gross:S1999")->GetPointCount(), 20);
    EXPECT_EQ(doc.host.clipboard.GetInserters().size(), 1u);
    const std::vector<double>& bar = doc.host.progressHistory;
    ASSERT_GT(bar.size(), 10u);
    EXPECT_TRUE(std::is_sorted(bar.begin(), bar.end()));
    EXPECT_DOUBLE_EQ(bar.back(), 100.0);
    EXPECT_GT(doc.host.abortPolls, 0);
    EXPECT_TRUE(Logged(doc, "Orvanta-Projekt-Datei '" + path + "' geladen"));
}

} // namespace
