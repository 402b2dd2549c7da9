// Project files that are damaged, foreign or only partly fitting, and saves that fail.
#include "project_fixture.h"

#include "support/fake_prompter.h"
#include "support/file_size_limit.h"
#include "support/ordinary_user.h"
#include "support/temp_dir.h"
#include "core/log_colours.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <unistd.h>

#include <xandril/xandril.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using test_support::ReadFile;

using test_support::TempDir;

// Builds the path of a stored sample file in the "project" subfolder of the test data folder set
// at build time, without checking that it exists; for example "fremd.pxml" gives "<data
// folder>/project/fremd.pxml".
std::string Fixture(const std::string& name)
{
    return std::string(ORVANTA_TEST_DATA_DIR) + "/project/" + name;
}

// Lists the names directly inside a folder, without descending into subfolders, so a later listing
// can be compared with an earlier one. The failed-save test uses it to show that no file was left
// behind.
std::vector<std::string> FolderEntries(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // directory_iterator gives no fixed order, so the names are sorted before two listings are
    // compared.
    std::sort(names.begin(), names.end());
    return names;
}

// A project that is not empty, to see what opening leaves of it.
void FillSomething(FakeProjectDocument& doc)
{
    // The cast is unchecked, so the fixture's first module inserter must be a KindsModule; filling
    // it changes the module dump away from a fresh document's.
    static_cast<KindsModule*>(doc.host.modules.GetInserters().front())->Fill(3);
    // One spectrum and one clipboard object are added so that an empty tree after opening shows a
    // real change; the ASSERTs stop the calling test if either insertion fails.
    ASSERT_TRUE(doc.host.spectra.AddInserter(MakeSpectrum("Alt:Spektrum", 5, 1)));
    auto* object = new ClipboardObject;
    object->SetName("Alt:Objekt");
    ASSERT_TRUE(doc.host.clipboard.AddInserter(object));
    *doc.plot.SampleDist = 7;
    // A non-empty last module lets the tests see whether opening clears it or keeps it.
    doc.lastModule = "Alte Gruppe:Altes Modul";
}

// Each file must open as Damaged, not Failed. It must leave modules equal to a fresh document's
// and no spectra or clipboard objects. Only the two rows with xmlError set expect a log line and a
// warning prompt; the foreign file is rejected silently.
TEST(ProjectFileDamageTest, BrokenFilesLeaveAnEmptyProject)
{
    struct Row {
        const char* file;
        bool xmlError;
    } rows[] = {{"kein_xml.pxml", true}, {"abgeschnitten.pxml", true}, {"fremd.pxml", false}};
    FakeProjectDocument freshDoc;
    // Module dump of an untouched document, the baseline every damaged open must return to.
    const std::string fresh = DumpModules(freshDoc.host.modules);
    for (const Row& row : rows) {
        // Labels any failure in this pass with the file name, since all rows share the same
        // checks.
        SCOPED_TRACE(row.file);
        // Built inside the loop so its shown list starts empty for each row and counts only this
        // open's prompts.
        FakePrompter prompter;
        FakeProjectDocument doc;
        FillSomething(doc);
        const std::string path = Fixture(row.file);

        EXPECT_EQ(OpenProject(doc, path), OpenResult::Damaged);
        EXPECT_EQ(DumpModules(doc.host.modules), fresh);
        EXPECT_TRUE(doc.host.spectra.GetInserters().empty());
        EXPECT_TRUE(doc.host.clipboard.GetInserters().empty());
        // The loading line shortens the path to ".../" plus the file name, while the failure line
        // quotes the full path.
        EXPECT_EQ(doc.WindowLines(),
                  (std::vector<std::string>{"7000|Lade die Orvanta-Projekt-Datei .../" + std::string(row.file),
                                            "70|Fehler: Fehler beim Laden der Orvanta-Projekt-Datei '" + path + "'"}));
        // The same text is expected in the log and in the prompt, so a single string serves both
        // checks.
        const std::string xmlLine =
            "Fehler: Die Datei '" + path + "' scheint keine korrekte XML-Datei zu sein! Laden wird abgebrochen.";
        if (row.xmlError) {
            ASSERT_EQ(doc.host.log.size(), 1u);
            EXPECT_EQ(doc.host.log[0].text, xmlLine);
            EXPECT_EQ(doc.host.log[0].colour, kErrorColour);
            ASSERT_EQ(prompter.shown.size(), 1u);
            EXPECT_EQ(prompter.shown[0].caption, "Fehler");
            EXPECT_EQ(prompter.shown[0].text.toStdString(), xmlLine);
            EXPECT_EQ(prompter.shown[0].icon, platform::PromptIcon::Warning);
        } else {
            EXPECT_TRUE(doc.host.log.empty());
            EXPECT_TRUE(prompter.shown.empty());
        }
        // The selection from the filled project must not survive a damaged open.
        EXPECT_TRUE(doc.selected.empty());
        // The replaced project's last module is neither told nor kept for the next save.
        EXPECT_EQ(doc.lastModule, "");
        // "Lade" again once the load runs as a calculation, whose state it replaces.
        EXPECT_EQ(doc.states, (std::vector<std::string>{"Lade", "Lade", "Bereit"}));
        // The wait cursor must be gone even though loading stopped early.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}

// A missing file is Failed, not Damaged. Nothing is reset (resets stays 0), and the filled
// modules, spectra and clipboard object all remain, unlike the damaged cases, which leave an empty
// project.
TEST(ProjectFileDamageTest, UnreadableFileLeavesTheProjectUntouched)
{
    TempDir dir;
    FakeProjectDocument doc;
    FillSomething(doc);
    // Modules and spectra are captured as one string; the clipboard has no dump here, so its
    // single object is counted separately below.
    const std::string before = DumpModules(doc.host.modules) + DumpSpectra(doc.host.spectra);

    // The temporary folder starts empty, so this name never exists and the file cannot be read.
    EXPECT_EQ(OpenProject(doc, dir.file("fehlt.pxml")), OpenResult::Failed);
    EXPECT_EQ(doc.resets, 0);
    EXPECT_EQ(DumpModules(doc.host.modules) + DumpSpectra(doc.host.spectra), before);
    EXPECT_EQ(doc.host.clipboard.GetInserters().size(), 1u);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(ProjectFileDamageTest, PartlyFittingFileLoadsWhatFits)
{
    FakeProjectDocument doc;
    // Set before opening so the test can show that a file without these groups keeps the values
    // already present.
    doc.description = "Alte Beschreibung";
    *doc.plot.SampleDist = 7;
    ASSERT_EQ(OpenProject(doc, Fixture("teilweise.pxml")), OpenResult::Loaded);

    // The first XML writer's group has no parameter container: it keeps its defaults and is not
    // counted; the second reads the second group. The device group has no module.
    std::vector<int> counts;
    // getIntParameter is dereferenced unchecked, so every module in the list must have an "Anzahl"
    // parameter; the counts follow GetInserters order and tie each stored group to a module
    // position.
    for (Module* module : doc.host.modules.GetInserters())
        counts.push_back(*module->getParameters().getIntParameter("Anzahl"));
    EXPECT_EQ(counts, (std::vector<int>{11, 12, 10, 14, 10}));
    // A stored value of another kind leaves the parameter alone.
    EXPECT_EQ(*(*std::next(doc.host.modules.GetInserters().begin()))->getParameters().getDoubleParameter("Gewicht"),
              0.25);

    // Unequal arrays give a spectrum without points, and a line that says so; names that tidy
    // to nothing are dropped with a line each; the second of two equal paths replaces the first.
    SpectrumTree& spectra = doc.host.spectra;
    // Of the file's spectra, only the unequal one and the surviving "Messung:Doppelt" remain: '::'
    // and spectrum Nr. 5 are dropped, and the duplicate path holds one entry.
    ASSERT_EQ(spectra.GetInserters().size(), 2u);
    EXPECT_EQ(spectra.GetInserter("Messung:Ungleich")->GetPointCount(), 0);
    // Colour 2 marks the second stored copy; the refusing test below expects colour 1 for the same
    // path.
    EXPECT_EQ(spectra.GetInserter("Messung:Doppelt")->GetColor(), 2u);
    ASSERT_EQ(doc.host.clipboard.GetInserters().size(), 1u);
    EXPECT_EQ(doc.host.clipboard.GetInserters().front()->GetName(), "Gruppe:Objekt");

    // No description and no workspace group: both keep what they had.
    EXPECT_EQ(doc.description, "Alte Beschreibung");
    EXPECT_EQ(*doc.plot.SampleDist, 7);
    // The last module and the selection come from the file even though there is no workspace
    // group, and the window's last-module line names the same module.
    EXPECT_EQ(doc.lastModule, "Berechnung");
    EXPECT_EQ(doc.selected, std::vector<std::string>{"Be|rech|nung"});
    const std::vector<std::string> lines = doc.WindowLines();
    const std::vector<std::string> expected = {
        "70|Fehler: Der gespeicherte Parameter 'Gewicht' des Moduls 'Datenexport:Clipboard speichern:ASCII-Text' "
        "wurde nicht geladen: Sein Typ passt nicht.",
        "70|Fehler: Die gespeicherten Parameter des Moduls 'Datenexport:Spektren speichern:XML' passen nicht zum "
        "Modul und wurden nicht geladen.",
        "70|Fehler: Für die gespeicherten Parameter des Moduls 'Device_Lentiva' gibt es kein geladenes Modul; sie "
        "wurden nicht geladen.",
        "7000|... 3 Module und Modulparameter",
        "70|Fehler: Im Spektrum 'Messung:Ungleich' passen Wellenlängen und Werte nicht zusammen (XVals: 3, YVals: 2 "
        "Einträge); es wurde ohne Punkte geladen.",
        "70|Fehler: Der Name des Spektrums '::' ergibt keinen gültigen Pfad; das Spektrum wurde nicht geladen.",
        "70|Fehler: Spektrum Nr. 5 hat keinen Namen und wurde nicht geladen.",
        "7000|... 2 Spektren", // what stands: the replaced first "Messung:Doppelt" is not counted
        "70|Fehler: Clipboard-Eintrag Nr. 2 hat keinen Namen und wurde nicht geladen.",
        "7000|... 1 Clipboard-/Numerikdaten",
        "7000|Orvanta-Projekt-Datei '" + Fixture("teilweise.pxml") + "' geladen",
        "700000|Das zuletzt verwendete Modul war 'Berechnung' im Ordner 'Berechnung'. Wenn Sie möchten, arbeiten "
        "Sie dort weiter.",
        "0|Projektbeschreibung: ",
        "303030|Alte Beschreibung",
    };
    // The first window line, the loading line, is skipped; asserting one more line than expected
    // first makes the slice below safe and ensures no extra line goes unnoticed.
    ASSERT_EQ(lines.size(), expected.size() + 1);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()), expected);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// A tree handler that refuses every replacement, as a "Nein" to the overwrite question.
template <class Tree, class Object>
class RefusingHandler : public Tree::EventHandler {
public:
    // Counts each replacement question and always answers no. Tests detach the handler after
    // opening because it is a local that goes out of scope.
    bool CanReplace(Object*) override
    {
        ++asked;
        return false;
    }
    // Number of replacement questions asked; one conflicting path in a file gives exactly 1.
    int asked = 0;
};

// Refusing the second "Messung:Doppelt" keeps the first (colour 1); the spectra count stays 2,
// because it counts what stands in the tree.
TEST(ProjectFileDamageTest, RefusedDuplicateIsDropped)
{
    FakeProjectDocument doc;
    RefusingHandler<SpectrumTree, Spectrum> handler;
    doc.host.spectra.SetEventHandler(&handler);
    ASSERT_EQ(OpenProject(doc, Fixture("teilweise.pxml")), OpenResult::Loaded);
    // Detached before the handler is destroyed, so the tree holds no pointer to it.
    doc.host.spectra.SetEventHandler(nullptr);
    EXPECT_EQ(handler.asked, 1);
    EXPECT_EQ(doc.host.spectra.GetInserter("Messung:Doppelt")->GetColor(), 1u);
    const std::vector<std::string> lines = doc.WindowLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "7000|... 2 Spektren"), lines.end());
}

// Each row makes one save fail in a different way and expects one error line and one prompt. The
// message says the old file stays unchanged only when one existed, and the folder must look
// exactly as before.
TEST(ProjectFileDamageTest, FailedSaveReportsAndKeepsTheOldFile)
{
    TempDir dir;
    // A folder named like a project file, the target of the "folder" row.
    std::filesystem::create_directory(dir.path() / "ordner.pxml");
    // A plain file used as a parent folder by the "parent is a file" row.
    std::ofstream(dir.file("datei.txt")) << "keine Ordner";
    FakeProjectDocument old;
    // A successful first save gives the old file that later rows save over; its bytes are the
    // reference for the final check.
    ASSERT_TRUE(SaveProject(old, dir.file("alt.pxml")));
    const std::string oldFile = ReadFile(dir.file("alt.pxml"));

    // Only where a file was there does the message say that it stays unchanged; every message
    // says why. fileError imposes an error on the writer's file (a folder without write
    // permission does not stop root, who runs the tests).
    struct Row {
        const char* name;
        std::string path;
        // Caps the file size during the save at the old file's size plus 100 bytes.
        bool full;
        // Chooses the message form that says the previous file stays unchanged.
        bool hadFile;
        // errno value forced on the writer's file for this save only; 0 forces nothing.
        int fileError;
        const char* reason;
        bool readOnly = false; // the old file read-only, saved over by an ordinary user
    } rows[] = {
        {"folder", dir.file("ordner.pxml"), false, false, 0, "Grund: Unter diesem Namen gibt es schon einen Ordner."},
        {"parent is a file", dir.file("datei.txt/projekt.pxml"), false, false, 0,
         "Grund: Ein Teil des Pfades ist kein Ordner."},
        {"file size limit while writing a new file", dir.file("neu.pxml"), true, false, 0,
         "Grund: Die Datei überschreitet die erlaubte Dateigröße."},
        {"file size limit while writing over an old file", dir.file("alt.pxml"), true, true, 0,
         "Grund: Die Datei überschreitet die erlaubte Dateigröße."},
        {"no write permission", dir.file("alt.pxml"), false, true, EACCES,
         "Grund: Im Ordner fehlt die Schreibberechtigung."},
        {"read-only file", dir.file("alt.pxml"), false, true, 0, "Grund: Die Datei ist schreibgeschützt.", true},
        {"disk full", dir.file("neu.pxml"), false, false, ENOSPC,
         "Grund: Auf dem Datenträger ist nicht genug Platz frei."},
    };
    // Taken once before all rows: ordner.pxml, datei.txt and alt.pxml. Every row must leave
    // exactly these, so neither neu.pxml nor a temporary file may remain.
    const std::vector<std::string> entries = FolderEntries(dir.path());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakePrompter prompter;
        FakeProjectDocument doc;
        FillSomething(doc);
        std::optional<std::string> written;
        {
            // Both guards live only in this inner block, so they end before the file and folder
            // are inspected below.
            std::optional<test_support::ReadOnlyForOrdinaryUser> readOnly;
            if (row.readOnly) {
                readOnly.emplace(row.path, dir.path());
                ASSERT_TRUE(readOnly->Ok());
            }
            std::optional<test_support::FileSizeLimit> limit;
            if (row.full)
                limit.emplace(oldFile.size() + 100);
            // Reset right after the save, so the forced error reaches neither later rows nor other
            // tests.
            ns_xandril::SetFileErrorForTesting(row.fileError);
            written = SaveProject(doc, row.path);
            ns_xandril::SetFileErrorForTesting(0);
        }
        EXPECT_FALSE(written);
        // With hadFile the text reads "...gespeichert werden! Die bisherige Datei bleibt
        // unverändert. Grund: ..."; without it a single space separates the reason.
        const std::string message = "Fehler: Die Orvanta-Projekt-Datei '" + row.path +
                                    "' konnte nicht gespeichert werden!" +
                                    (row.hadFile ? " Die bisherige Datei bleibt unverändert. " : " ") + row.reason;
        // Only two window lines: one before the failure and the error line, with its "70|" prefix.
        ASSERT_EQ(doc.window.size(), 2u);
        EXPECT_EQ(doc.WindowLines()[1], "70|" + message);
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_EQ(prompter.shown[0].caption, "Fehler");
        EXPECT_EQ(prompter.shown[0].text.toStdString(), message);
        EXPECT_EQ(doc.states, (std::vector<std::string>{"Speichere", "Bereit"}));
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        // No temporary file stays behind; the old file is whole.
        EXPECT_EQ(FolderEntries(dir.path()), entries);
        // Byte-for-byte comparison with the first save, proving no failed row touched the old
        // file, including those that saved over it.
        EXPECT_TRUE(ReadFile(dir.file("alt.pxml")) == oldFile);
    }
}

// Texts holding single bytes above 0x7F are saved and read back; the loaded name, comment and
// description must be the UTF-8 texts named in the comment below.
TEST(ProjectFileDamageTest, BytesThatAreNotUtf8StillGiveAValidFile)
{
    TempDir dir;
    FakeProjectDocument saved;
    // Windows-1252 text from an old file: "Größe", "µW", "ä".
    Spectrum* spectrum = MakeSpectrum("Messung:Gr\xF6\xDF" "e", 3, 0);
    spectrum->SetComment("\xB5W");
    ASSERT_TRUE(saved.host.spectra.AddInserter(spectrum));
    saved.description = "M\xE4rz";
    ASSERT_TRUE(SaveProject(saved, dir.file("alt.pxml")));

    FakeProjectDocument loaded;
    ASSERT_EQ(OpenProject(loaded, dir.file("alt.pxml")), OpenResult::Loaded);
    ASSERT_EQ(loaded.host.spectra.GetInserters().size(), 1u);
    EXPECT_EQ(loaded.host.spectra.GetInserters().front()->GetName(), "Messung:Größe");
    EXPECT_EQ(loaded.host.spectra.GetInserters().front()->GetComment(), "µW");
    EXPECT_EQ(loaded.description, "März");
}

// A project file of one spectrum and one clipboard object; the object's container holds a chain
// of `containers` nested containers.
std::string HostileProject(const std::string& spectrumName, const std::string& objectName, int containers,
                           const std::string& count = "2")
{
    // Names are pasted in without escaping, so callers pass plain text. The count attribute goes
    // on both arrays, while each array holds only two numbers.
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xandril version=\"1\"><group "
                       "name=\"VelmontEnvironment\"><group name=\"Spectrums\"><group name=\"Spectrum\">"
                       "<string key=\"SpecName\">" + spectrumName + "</string>"
                       "<doubles key=\"XVals\" count=\"" + count + "\">400 500</doubles>"
                       "<doubles key=\"YVals\" count=\"" + count + "\">1 2</doubles></group></group>"
                       "<group name=\"ClipboardObjects\"><group name=\"ClipboardObject\"><string key=\"ObjectName\">" +
                       objectName + "</string>";
    std::string name = "ObjectData";
    // Each pass opens a container group and its parameter group; parameter K of type code 1 has a
    // Value naming the next group, N. With containers = 2 the chain is ObjectData, K, N, K, N, and
    // the last N holds "Tiefe".
    for (int i = 0; i < containers; ++i) {
        text += "<group name=\"" + name + "\"><group name=\"Parameter\"><string key=\"Name\">K</string>"
                "<int key=\"Type\">1</int><string key=\"Value\">N</string>";
        name = "N";
    }
    // The innermost parameter, type code 6, is the one the loaded check reads back as a string.
    text += "<group name=\"" + name + "\"><group name=\"Parameter\"><string key=\"Name\">Tiefe</string>"
            "<int key=\"Type\">6</int><string key=\"Value\">unten</string></group></group>";
    // Closes the two groups each pass opened; the final line closes the object, the clipboard
    // objects and the environment group.
    for (int i = 0; i < containers; ++i)
        text += "</group></group>";
    return text + "</group></group></group></xandril>\n";
}

std::string Levels(int count)
{
    // Joins count copies of "Ebene" with colons: Levels(3) is "Ebene:Ebene:Ebene", and a count of
    // 1 or less gives a single "Ebene".
    std::string path = "Ebene";
    for (int i = 1; i < count; ++i)
        path += ":Ebene";
    return path;
}

TEST(ProjectFileDamageTest, HostileFilesLoadWholeOrAreRefusedWhole)
{
    // The clipboard object's container stands four groups deep; each nested container takes two
    // more (its own and its parameter's).
    const int deepest = (ns_xandril::kMaxNesting - 5) / 2;
    TempDir dir;
    struct Row {
        const char* name;
        std::string text;
        bool loaded;
        int points; // of the spectrum, when loaded
    } rows[] = {
        {"containers just under the limit", HostileProject("S", "O", deepest), true, 2},
        {"containers just over the limit", HostileProject("S", "O", deepest + 1), false, 0},
        {"containers 14,000 deep", HostileProject("S", "O", 14000), false, 0},
        {"spectrum path at the limit", HostileProject(Levels(ns_xandril::kMaxNesting), "O", 0), true, 2},
        {"spectrum path over the limit", HostileProject(Levels(ns_xandril::kMaxNesting + 1), "O", 0), false, 0},
        {"object path over the limit", HostileProject("S", Levels(ns_xandril::kMaxNesting + 1), 0), false, 0},
        {"doubled colons tidy to the limit", HostileProject(Levels(ns_xandril::kMaxNesting) + "::::", "O", 0), true, 2},
        // Nothing is made for the count: the points are the numbers the text holds.
        {"array count beyond the text", HostileProject("S", "O", 0, "2147483647"), true, 2},
        {"zero bytes, 2 GiB - 1", "", false, 0},
    };
    FakeProjectDocument freshDoc;
    const std::string fresh = DumpModules(freshDoc.host.modules);
    // Every row writes the same file name and is opened by a freshly filled document, so either
    // the whole file loads or the project ends as empty as a fresh one.
    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = dir.file("feindlich.pxml");
        // Written in binary and truncated, so each row's text replaces the previous row's
        // entirely.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << row.text;
        if (row.text.empty()) {
            // The empty text row is extended to INT_MAX bytes of zeros without writing them; the
            // reader meets a file of 2 GiB - 1 bytes that must be refused as damaged.
            ASSERT_EQ(::truncate(path.c_str(), INT_MAX), 0); // sparse
        }
        FakePrompter prompter;
        FakeProjectDocument doc;
        FillSomething(doc);

        if (row.loaded) {
            ASSERT_EQ(OpenProject(doc, path), OpenResult::Loaded);
            ASSERT_EQ(doc.host.spectra.GetInserters().size(), 1u);
            EXPECT_EQ(doc.host.spectra.GetInserters().front()->GetPointCount(), row.points);
            ASSERT_EQ(doc.host.clipboard.GetInserters().size(), 1u);
            // Follows K containers down until a level has no K, then requires "Tiefe" there,
            // proving the whole chain loaded. The const_casts exist only because these getters are
            // not const.
            const ns_param::Paramora* level = &doc.host.clipboard.GetInserters().front()->GetParameters();
            while (level->getParameter("K") != nullptr)
                level = const_cast<ns_param::Paramora*>(level)->getContainerParameter("K");
            EXPECT_NE(const_cast<ns_param::Paramora*>(level)->getStringParameter("Tiefe"), nullptr);
            EXPECT_TRUE(prompter.shown.empty());
            // Loaded rows stop here; the checks below hold only for refused files.
            continue;
        }
        EXPECT_EQ(OpenProject(doc, path), OpenResult::Damaged);
        // Nothing of the file is loaded: the project is the empty one of the damaged-file path.
        EXPECT_EQ(DumpModules(doc.host.modules), fresh);
        EXPECT_TRUE(doc.host.spectra.GetInserters().empty());
        EXPECT_TRUE(doc.host.clipboard.GetInserters().empty());
        // The file is read as it is parsed: a damage behind the spectra comes after their line.
        std::vector<std::string> lines = doc.WindowLines();
        lines.erase(std::remove(lines.begin(), lines.end(), "7000|... 1 Spektren"), lines.end());
        EXPECT_EQ(lines, (std::vector<std::string>{"7000|Lade die Orvanta-Projekt-Datei .../feindlich.pxml",
                                                   "70|Fehler: Fehler beim Laden der Orvanta-Projekt-Datei '" + path +
                                                       "'"}));
        const std::string xmlLine =
            "Fehler: Die Datei '" + path + "' scheint keine korrekte XML-Datei zu sein! Laden wird abgebrochen.";
        ASSERT_EQ(doc.host.log.size(), 1u);
        EXPECT_EQ(doc.host.log[0].text, xmlLine);
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_EQ(prompter.shown[0].text.toStdString(), xmlLine);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}

} // namespace

namespace {

// A project of one spectrum Messung:S whose XVals and YVals hold these texts (a null text
// leaves the key out).
std::string OneSpectrumProject(const char* xs, const char* ys)
{
    // Unlike HostileProject, no count attribute is written, so the arrays' lengths come only from
    // their texts.
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xandril version=\"1\"><group "
                       "name=\"VelmontEnvironment\"><group name=\"Spectrums\"><group name=\"Spectrum\">"
                       "<string key=\"SpecName\">Messung:S</string>";
    if (xs)
        text += std::string("<doubles key=\"XVals\">") + xs + "</doubles>";
    if (ys)
        text += std::string("<doubles key=\"YVals\">") + ys + "</doubles>";
    return text + "</group></group></group></xandril>\n";
}

} // namespace

// Only points whose wavelength and value are both finite are kept, in order. The log names the
// dropped 1-based positions, at most ten followed by "...", using "Punkt" for one and "Punkte" for
// several. Unequal or missing arrays give a spectrum with no points.
TEST(ProjectFileDamageTest, SpectraKeepTheirFinitePointsAndTheLogNamesWhatWasLeftOut)
{
    using Points = std::vector<std::pair<double, double>>;
    const std::string lost = "70|Fehler: Im Spektrum 'Messung:S' ";
    TempDir dir;
    const struct {
        const char* name;
        const char* xs;
        const char* ys;
        Points points;
        std::string line; // between the module count and the spectra count; "" for none
    } rows[] = {
        {"all finite", "380 390 400", "1 2 3", {{380, 1}, {390, 2}, {400, 3}}, ""},
        // Too small for the doubles reads as 0; too large is no finite number.
        {"values beyond the doubles", "380 390 1e309", "1e-400 -1e-999 1", {{380, 0}, {390, 0}},
         lost + "wurde 1 Punkt ohne endliche Zahlenwerte ausgelassen (Punkt 3)."},
        {"an undefined value", "380 390 400", "1 nan 3", {{380, 1}, {400, 3}},
         lost + "wurde 1 Punkt ohne endliche Zahlenwerte ausgelassen (Punkt 2)."},
        {"an infinite wavelength", "380 inf 400", "1 2 3", {{380, 1}, {400, 3}},
         lost + "wurde 1 Punkt ohne endliche Zahlenwerte ausgelassen (Punkt 2)."},
        {"minus infinity is no wavelength 0", "-inf 390 400", "1 2 3", {{390, 2}, {400, 3}},
         lost + "wurde 1 Punkt ohne endliche Zahlenwerte ausgelassen (Punkt 1)."},
        {"another program's texts cost their points only", "380 390 400 410", "1 1.#QNAN 3 -1.#IND",
         {{380, 1}, {400, 3}}, lost + "wurden 2 Punkte ohne endliche Zahlenwerte ausgelassen (Punkte 2, 4)."},
        {"beyond the doubles", "380 390", "1e999 2", {{390, 2}},
         lost + "wurde 1 Punkt ohne endliche Zahlenwerte ausgelassen (Punkt 1)."},
        {"the first ten positions shown", "1 2 3 4 5 6 7 8 9 10 11 12 13",
         "nan nan nan nan nan nan nan nan nan nan 0 nan 0", {{11, 0}, {13, 0}},
         lost + "wurden 11 Punkte ohne endliche Zahlenwerte ausgelassen (Punkte 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, ...)."},
        {"unequal counts", "380 390 400", "1 2", {},
         lost + "passen Wellenlängen und Werte nicht zusammen (XVals: 3, YVals: 2 Einträge); es wurde ohne Punkte "
                "geladen."},
        {"values missing", "380 390", nullptr, {},
         lost + "passen Wellenlängen und Werte nicht zusammen (XVals: 2, YVals: 0 Einträge); es wurde ohne Punkte "
                "geladen."},
        {"no points stored", nullptr, nullptr, {}, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = dir.file("punkte.pxml");
        std::ofstream(path, std::ios::binary | std::ios::trunc) << OneSpectrumProject(row.xs, row.ys);
        FakeProjectDocument doc;

        ASSERT_EQ(OpenProject(doc, path), OpenResult::Loaded);
        ASSERT_EQ(doc.host.spectra.GetInserters().size(), 1u);
        const Spectrum& spectrum = *doc.host.spectra.GetInserters().front();
        Points points;
        // Points are read back by index so the expectation compares wavelength and value pairs,
        // not just their number.
        for (int i = 0; i < spectrum.GetPointCount(); ++i)
            points.emplace_back(spectrum[i].x, spectrum[i].y);
        EXPECT_EQ(points, row.points);
        // The whole window is compared. The file has no module or clipboard group, yet a clipboard
        // count of 0 is still expected, and the drop line, when present, stands before the spectra
        // count.
        std::vector<std::string> expected{"7000|Lade die Orvanta-Projekt-Datei .../punkte.pxml"};
        if (!row.line.empty())
            expected.push_back(row.line);
        expected.push_back("7000|... 1 Spektren");
        expected.push_back("7000|... 0 Clipboard-/Numerikdaten");
        expected.push_back("7000|Orvanta-Projekt-Datei '" + path + "' geladen");
        EXPECT_EQ(doc.WindowLines(), expected);
    }
}

namespace {

// Pieces of a project file in the reader's layout.
std::string Group(const std::string& name, const std::string& body)
{
    // Group, Text and Int insert their arguments without escaping, so callers pass plain names and
    // values.
    return "<group name=\"" + name + "\">" + body + "</group>";
}

std::string Text(const std::string& key, const std::string& value)
{
    return "<string key=\"" + key + "\">" + value + "</string>";
}

std::string Int(const std::string& key, const std::string& value)
{
    return "<int key=\"" + key + "\">" + value + "</int>";
}

// A stored parameter: name, type code and the value's keys.
std::string Parameter(const std::string& name, int type, const std::string& value)
{
    // The value is passed as finished keys, so the caller picks the element kind, such as doubles
    // for an array parameter.
    return Group("Parameter", Text("Name", name) + Int("Type", std::to_string(type)) + value);
}

std::string ModuleGroup(const std::string& type, const std::string& parameters)
{
    // The row testing a module group without its parameters builds its group by hand instead,
    // because this helper always adds "Parameters".
    return Group(type, Group("Parameters", parameters));
}

// A spectrum of one point; a null name leaves the key out.
std::string SpectrumGroup(const char* name, const char* y = "1")
{
    // One point at wavelength 380; passing "nan" as y makes that point non-finite.
    return Group("Spectrum", (name ? Text("SpecName", name) : "") + "<doubles key=\"XVals\">380</doubles>" +
                                 "<doubles key=\"YVals\">" + y + "</doubles>");
}

// A clipboard object; a null name leaves the key out.
std::string ObjectGroup(const char* name, const std::string& parameters = "")
{
    // The ObjectData group is always written, even with no parameters.
    return Group("ClipboardObject", (name ? Text("ObjectName", name) : "") + Group("ObjectData", parameters));
}

std::string Environment(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xandril version=\"1\">" + Group("VelmontEnvironment", body) +
           "</xandril>\n";
}

std::vector<std::string> PathsOf(const auto& objects)
{
    std::vector<std::string> paths;
    for (const auto* object : objects)
        paths.push_back(object->GetName());
    return paths;
}

} // namespace

// Each row loads one small file and expects the error lines it names, in order, the surviving
// spectrum and object paths, and one replacement question exactly when refuse is set. Rows cover
// unknown modules, surplus groups, wrong types and values, names that tidy to nothing or to an
// existing path, and paths that collide with groups.
TEST(ProjectFileDamageTest, WhatTheProjectCannotTakeIsNamedInTheLog)
{
    using Lines = std::vector<std::string>;
    using Paths = std::vector<std::string>;
    const std::string error = "70|Fehler: ";
    // Ending of every refused-replacement line; the quoted name is the one stored in the file, not
    // its tidied path, as ":Messung::A" shows.
    const std::string notReplaced = "' wurde nicht geladen, da der vorhandene Eintrag an seiner Stelle nicht "
                                    "überschrieben wurde.";
    // Middle of every parameter line for the Planck module, so a row only adds the parameter name
    // and the reason.
    const std::string planck = "' des Moduls 'Berechnung:Planck' wurde nicht geladen: ";
    const struct {
        const char* name;
        std::string body; // inside "VelmontEnvironment"
        bool refuse;      // the trees' handlers refuse every replacement ("Nein")
        Lines lines;      // the error lines, in order
        Paths spectra;
        Paths objects;
    } rows[] = {
        {"a module no loaded plug-in provides",
         Group("Modules", ModuleGroup("Device_Lentiva", Parameter("Anzahl", 5, Int("Value", "15")))),
         false,
         {error + "Für die gespeicherten Parameter des Moduls 'Device_Lentiva' gibt es kein geladenes Modul; sie "
                  "wurden nicht geladen."},
         {},
         {}},
        {"more groups of a type than modules of it",
         Group("Modules", ModuleGroup("Calculation_Planck", "") + ModuleGroup("Calculation_Planck", "")),
         false,
         {error + "Für die gespeicherten Parameter des Moduls 'Calculation_Planck' gibt es kein geladenes Modul; sie "
                  "wurden nicht geladen."},
         {},
         {}},
        {"a module group without its parameters",
         Group("Modules", Group("Calculation_Planck", Group("Einstellungen", Parameter("Anzahl", 5, Int("Value", "3"))))),
         false,
         {error + "Die gespeicherten Parameter des Moduls 'Berechnung:Planck' passen nicht zum Modul und wurden nicht "
                  "geladen."},
         {},
         {}},
        {"a parameter of another type",
         Group("Modules", ModuleGroup("Calculation_Planck", Parameter("Anzahl", 6, Text("Value", "viele")))),
         false,
         {error + "Der gespeicherte Parameter 'Anzahl" + planck + "Sein Typ passt nicht."},
         {},
         {}},
        {"a parameter the module does not have",
         Group("Modules", ModuleGroup("Calculation_Planck", Parameter("Veraltet", 5, Int("Value", "1")))),
         false,
         {error + "Der gespeicherte Parameter 'Veraltet" + planck + "Einen Parameter dieses Namens gibt es nicht."},
         {},
         {}},
        {"values that do not fit their parameters",
         Group("Modules", ModuleGroup("Calculation_Planck",
                                      Parameter("Kanal", 3, Int("Value", "300")) + Parameter("Modus", 2, Int("Value", "7")) +
                                          Parameter("Stützwerte", 18, "<doubles key=\"Value\">1 2</doubles>"))),
         false,
         {error + "Der gespeicherte Parameter 'Kanal" + planck + "Sein Wert passt nicht.",
          error + "Der gespeicherte Parameter 'Modus" + planck + "Sein Wert passt nicht.",
          error + "Der gespeicherte Parameter 'Stützwerte" + planck + "Sein Wert passt nicht."},
         {},
         {}},
        {"a parameter of a nested container",
         Group("Modules",
               ModuleGroup("Calculation_Planck",
                           Parameter("Innen", 1,
                                     Text("Value", "Inner") +
                                         Group("Inner", Parameter("Temperatur", 6, Text("Value", "warm")))))),
         false,
         {error + "Der gespeicherte Parameter 'Innen:Temperatur" + planck + "Sein Typ passt nicht."},
         {},
         {}},
        {"a plot setting of another type",
         Group("WorkspaceParams",
               Parameter("MainSpecViewContainer", 1,
                         Text("Value", "MainSpectrumView") +
                             Group("MainSpectrumView", Parameter("SampleDist", 6, Text("Value", "fein"))))),
         false,
         {error + "Der gespeicherte Parameter 'MainSpecViewContainer:SampleDist' der Arbeitsumgebung wurde nicht "
                  "geladen: Sein Typ passt nicht."},
         {},
         {}},
        {"a spectrum without a name", Group("Spectrums", SpectrumGroup("Messung:A") + SpectrumGroup(nullptr)), false,
         {error + "Spektrum Nr. 2 hat keinen Namen und wurde nicht geladen."},
         {"Messung:A"},
         {}},
        {"a spectrum with an empty name", Group("Spectrums", SpectrumGroup("")), false,
         {error + "Spektrum Nr. 1 hat keinen Namen und wurde nicht geladen."},
         {},
         {}},
        {"a spectrum name of colons only", Group("Spectrums", SpectrumGroup(":::")), false,
         {error + "Der Name des Spektrums ':::' ergibt keinen gültigen Pfad; das Spektrum wurde nicht geladen."},
         {},
         {}},
        // The points it would have lost are not told for a spectrum that was not loaded.
        {"a refused spectrum of the same path",
         Group("Spectrums", SpectrumGroup("Messung:A") + SpectrumGroup(":Messung::A", "nan")), true,
         {error + "Das Spektrum ':Messung::A" + notReplaced},
         {"Messung:A"},
         {}},
        {"a refused spectrum at a group", Group("Spectrums", SpectrumGroup("Messung:A") + SpectrumGroup("Messung")),
         true,
         {error + "Das Spektrum 'Messung" + notReplaced},
         {"Messung:A"},
         {}},
        {"a refused spectrum below a spectrum",
         Group("Spectrums", SpectrumGroup("Messung") + SpectrumGroup("Messung:A")), true,
         {error + "Das Spektrum 'Messung:A" + notReplaced},
         {"Messung"},
         {}},
        {"a clipboard object without a name",
         Group("ClipboardObjects", ObjectGroup("Tabelle") + ObjectGroup(nullptr)), false,
         {error + "Clipboard-Eintrag Nr. 2 hat keinen Namen und wurde nicht geladen."},
         {},
         {"Tabelle"}},
        {"a clipboard object name of colons only", Group("ClipboardObjects", ObjectGroup("::")), false,
         {error + "Der Name des Clipboard-Eintrags '::' ergibt keinen gültigen Pfad; der Eintrag wurde nicht geladen."},
         {},
         {}},
        {"a refused clipboard object of the same path",
         Group("ClipboardObjects", ObjectGroup("Ergebnis:Tabelle") + ObjectGroup("Ergebnis:Tabelle:")), true,
         {error + "Der Clipboard-Eintrag 'Ergebnis:Tabelle:" + notReplaced},
         {},
         {"Ergebnis:Tabelle"}},
        {"clipboard values that cannot be taken",
         Group("ClipboardObjects",
               ObjectGroup("Ergebnis:Tabelle", Parameter("Zeilen", 99, Int("Value", "3")) +
                                                   Parameter("Spalten", 5, Text("Value", "drei")))),
         false,
         {error + "Der gespeicherte Parameter 'Zeilen' des Clipboard-Eintrags 'Ergebnis:Tabelle' wurde nicht "
                  "geladen: Sein Typ passt nicht.",
          error + "Der gespeicherte Parameter 'Spalten' des Clipboard-Eintrags 'Ergebnis:Tabelle' wurde nicht "
                  "geladen: Sein Wert passt nicht."},
         {},
         {"Ergebnis:Tabelle"}},
    };
    TempDir dir;
    // Each row writes over the same file, and a new document and new handlers keep rows apart.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = dir.file("verlust.pxml");
        std::ofstream(path, std::ios::binary | std::ios::trunc) << Environment(row.body);
        FakeProjectDocument doc;
        RefusingHandler<SpectrumTree, Spectrum> spectrumHandler;
        RefusingHandler<ClipboardTree, ClipboardObject> objectHandler;
        // Handlers exist in every row but are attached only when refuse is set, so their summed
        // asked count is 0 otherwise.
        if (row.refuse) {
            doc.host.spectra.SetEventHandler(&spectrumHandler);
            doc.host.clipboard.SetEventHandler(&objectHandler);
        }

        ASSERT_EQ(OpenProject(doc, path), OpenResult::Loaded);
        doc.host.spectra.SetEventHandler(nullptr);
        doc.host.clipboard.SetEventHandler(nullptr);
        Lines errors;
        // Keeps only lines starting with "70|", the prefix of every expected error line, so
        // loading and count lines need not be listed per row.
        for (const std::string& line : doc.WindowLines())
            if (line.starts_with("70|"))
                errors.push_back(line);
        EXPECT_EQ(errors, row.lines);
        EXPECT_EQ(PathsOf(doc.host.spectra.GetInserters()), row.spectra);
        EXPECT_EQ(PathsOf(doc.host.clipboard.GetInserters()), row.objects);
        // One conflicting path per refusing row gives exactly one question across both trees.
        EXPECT_EQ(spectrumHandler.asked + objectHandler.asked, row.refuse ? 1 : 0);
    }
}
