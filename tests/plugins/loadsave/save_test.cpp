// The savers: the text layouts byte for byte, the XML layouts, file names, the selection and
// failed writes.
#include "loadsave_test_support.h"
#include "save_tabbed_data_module.h"
#include "save_xml_module.h"

#include "support/file_size_limit.h"
#include "support/ordinary_user.h"

#include <xandril/xandril.h>

#include <gtest/gtest.h>

#include <QLocale>

#include <filesystem>
#include <optional>

using namespace loadsave_test;

namespace {

// The clipboard objects of host that match the selection, as ClipboardText takes them.
std::list<ClipboardObject*> Objects(RecordingHost& host, const std::string& selection)
{
    return host.clipboard.GetInserters(selection, false);
}

SpectrumList SpectraOf(RecordingHost& host, const std::string& selection)
{
    SpectrumList list;
    list = host.spectra.GetInserters(selection, false);
    return list;
}

} // namespace

TEST(SaveText, SpectraLayoutsByteForByte)
{
    RecordingHost host;
    // 'Messung:Serie:B' shows that the header keeps only the text after the last ':', writing 'B'
    // and not 'Serie:B'.
    AddSpectrum(host, "Messung:A", {{380, 0.5}, {390, -1.25}});
    AddSpectrum(host, "Messung:Serie:B", {{380, 0.25}, {390, 1234.5}});
    const SpectrumList spectra = SpectraOf(host, "Messung:*");
    ASSERT_EQ(spectra.size(), 2u);
    // Each row gives the separator, whether names are written, the decimal mark and the exact
    // bytes. With ';', each number fills 16 characters: '    380.00000000' is 4 blanks and 12
    // characters. In tab mode the y columns widen to 17, as '       0.50000000' shows, while x
    // stays at 16. A single blank as separator also gives tab mode. A separator equal to the
    // decimal mark makes the writer use the other mark.
    const struct {
        const char* name;
        std::string separator;
        bool saveNames;
        char mark;
        std::string text;
    } rows[] = {
        {"names, ;", ";", true, '.',
         ";A; B; \r\n"
         "    380.00000000;      0.50000000;      0.25000000\r\n"
         "    390.00000000;     -1.25000000;   1234.50000000\r\n"},
        {"German mark", ";", false, ',',
         "    380,00000000;      0,50000000;      0,25000000\r\n"
         "    390,00000000;     -1,25000000;   1234,50000000\r\n"},
        {"tab mode", "", true, '.',
         "\t A\tB\t\r\n"
         "    380.00000000\t       0.50000000\t       0.25000000\r\n"
         "    390.00000000\t      -1.25000000\t    1234.50000000\r\n"},
        {"one blank is tab mode", " ", false, '.',
         "    380.00000000\t       0.50000000\t       0.25000000\r\n"
         "    390.00000000\t      -1.25000000\t    1234.50000000\r\n"},
        {"separator , with the German mark writes points", ",", true, ',',
         ",A, B, \r\n"
         "    380.00000000,      0.50000000,      0.25000000\r\n"
         "    390.00000000,     -1.25000000,   1234.50000000\r\n"},
        {"separator . with a point writes commas", ".", false, '.',
         "    380,00000000.      0,50000000.      0,25000000\r\n"
         "    390,00000000.     -1,25000000.   1234,50000000\r\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(loadsave::SpectraText(spectra, row.separator, row.saveNames, row.mark), row.text);
    }
}

TEST(SaveText, ClipboardLayoutsByteForByte)
{
    RecordingHost host;
    // The objects cover the layouts: a Meta object with string and int parameters, an object with
    // one double, two numeric records (one with an extra parameter), and a record 'Ohne' with no
    // group.
    ClipboardObject* meta = AddObject(host, "Messung:Probe1");
    meta->GetParameters().addStringParameter("Farbe", "", "rot", "");
    meta->GetParameters().addIntParameter("Anzahl", "", 3, 0, 10, 0);
    ClipboardObject* x = AddObject(host, "G:P");
    x->GetParameters().addDoubleParameter("X", "", 1.5, 0, 10, 0);
    AddRecord(host, "Gruppe:Probe1", {1.5, 2.5});
    ClipboardObject* three = AddRecord(host, "Gruppe:Probe2", {3, 4});
    three->GetParameters().addDoubleParameter("Zusatz", "", 0.75, 0, 10, 0);
    AddRecord(host, "Ohne", {5});

    // The plain form writes a header naming the group and lists the Meta parameters by name,
    // Anzahl before Farbe, although Farbe was added first. Compact writes one line per record with
    // a blank before the CRLF. An empty separator puts blanks between values and two before the
    // CRLF. A ',' separator under the ',' mark writes points. Probe2's extra parameter 'Zusatz'
    // follows its two values.
    const struct {
        const char* name;
        std::string selection;
        std::string separator;
        bool compact;
        bool noNames;
        char mark;
        std::string text;
    } rows[] = {
        {"plain Meta form", "Messung:Probe1", ";", false, false, '.',
         "Meta-Parametervektor(en) aus Gruppe \"Messung\"\r\nProbe1: Anzahl=3 Farbe=rot \r\n"},
        {"plain parameter form", "G:P", ";", false, false, ',',
         "Parametervektor(en) aus Gruppe \"G\"\r\nP: X:1,5 \r\n"},
        {"plain form without a group", "Ohne", "", false, false, '.', "Ohne: ClpRefs:1  ClpValues:5  \r\n"},
        {"compact", "Gruppe:Probe1", ";", true, false, '.', "Probe1; 1.5; 2.5 \r\n"},
        {"compact without names", "Gruppe:Probe1", ";", true, true, '.', "1.5; 2.5 \r\n"},
        {"compact without separator", "Gruppe:Probe1", "", true, false, '.', "Probe1 1.5 2.5  \r\n"},
        {"compact German", "Gruppe:Probe1", ";", true, false, ',', "Probe1; 1,5; 2,5 \r\n"},
        {"compact, separator , with the German mark", "Gruppe:Probe1", ",", true, false, ',',
         "Probe1, 1.5, 2.5 \r\n"},
        {"compact writes every parameter after the first once", "Gruppe:Probe2", ";", true, false, '.',
         "Probe2; 3; 4; 0.75 \r\n"},
        {"compact with another separator", "Gruppe:*", "|", true, false, '.',
         "Probe1| 1.5| 2.5 \r\nProbe2| 3| 4| 0.75 \r\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(loadsave::ClipboardText(Objects(host, row.selection), row.separator, row.compact, row.noNames,
                                          row.mark),
                  row.text);
    }
    // A single value: its text has no blank after it.
    EXPECT_EQ(loadsave::ClipboardText(Objects(host, "Ohne"), ";", true, false, '.'), "Ohne; 5 \r\n");
}

TEST(SaveText, ModulesWriteFilesAndRefuseWhatTheyCannotWrite)
{
    test_support::TempDir dir;
    RecordingHost host;
    // One writer per instance; both get '.' and ';', and the clipboard writer is made compact.
    auto& spectraWriter = AddModule<SaveTabbedDataModule>(host, kSaveSpectraTextPath);
    auto& clipWriter = AddModule<SaveTabbedDataModule>(host, kSaveClipTextPath);
    spectraWriter.SetDecimalMark('.');
    clipWriter.SetDecimalMark('.');
    spectraWriter.getParameters().setStringParameter("Trennzeichen", ";");
    clipWriter.getParameters().setBoolParameter("CompactFile", true);
    clipWriter.getParameters().setStringParameter("Trennzeichen", ";");
    AddSpectrum(host, "Messung:A", {{380, 0.5}});
    AddSpectrum(host, "Andere:B", {{381, 0.5}});
    // The selections below mix the spectrum Messung:A with the record Messung:P; each instance
    // takes only its own kind.
    AddRecord(host, "Messung:P", {1});

    // A whole group, named as the tree views name a selected group; the ".txt" rule, which
    // looks at the whole path, so the name is given relative to the folder (whose own path may
    // hold a dot).
    {
        // While inDir lives, the relative name 'export' lands in dir. The writer adds '.txt'
        // because the name has no extension.
        const test_support::InFolder inDir(dir.path());
        EXPECT_TRUE(spectraWriter.SaveObjects("export", "Messung:*"));
    }
    EXPECT_EQ(ReadBytes(dir.file("export.txt")), "    380.00000000;      0.50000000\r\n");
    // A name that already has an extension, '.dat', keeps it.
    EXPECT_TRUE(spectraWriter.SaveObjects(dir.file("export.dat"), "Messung:A;Messung:P"));
    EXPECT_EQ(ReadBytes(dir.file("export.dat")), "    380.00000000;      0.50000000\r\n");
    // The clipboard instance takes the clipboard objects of the same selection.
    EXPECT_TRUE(clipWriter.SaveObjects(dir.file("clip.txt"), "Messung:A;Messung:P"));
    // Only record P is written, as 'P; 1 ', without its group.
    EXPECT_EQ(ReadBytes(dir.file("clip.txt")), "P; 1 \r\n");
    EXPECT_TRUE(host.log.empty());

    const std::string differentGrids =
        "[000070] Fehler: In diesem Format können nur Spektren mit einheitlich verteilten Stützstellen gespeichert "
        "werden!";
    const std::string cannotOpen = "[000070] Fehler: Die gewählte Datei konnte nicht geöffnet werden ! Grund: ";
    // A regular file that a later path tries to use as a folder, and a folder under a '.txt' name
    // holding a file that must outlast the refused save.
    WriteBytes(dir.file("regular"), "x");
    std::filesystem::create_directory(dir.file("folder.txt"));
    WriteBytes(dir.file("folder.txt/old"), "alt");
    // Each row expects SaveObjects to return false with the listed log. A selection with nothing
    // of the writer's kind is refused without a log line.
    const struct {
        const char* name;
        SaveTabbedDataModule& module;
        std::string file;
        std::string selection;
        std::vector<std::string> log;
    } rows[] = {
        {"spectra on different grids", spectraWriter, dir.file("grids.txt"), "Messung:A;Andere:B", {differentGrids}},
        {"no spectra", spectraWriter, dir.file("none.txt"), "Messung:P;Fehlt", {}},
        {"no clipboard objects", clipWriter, dir.file("none.txt"), "Messung:A", {}},
        {"a path below a regular file", spectraWriter, dir.file("regular/out.txt"), "Messung:A",
         {cannotOpen + "Ein Teil des Pfades ist kein Ordner."}},
        {"a folder in the way", clipWriter, dir.file("folder.txt"), "Messung:P",
         {cannotOpen + "Unter diesem Namen gibt es schon einen Ordner."}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Log and calls are cleared so that each row sees only its own save.
        host.log.clear();
        host.calls.clear();
        EXPECT_FALSE(row.module.SaveObjects(row.file, row.selection));
        EXPECT_EQ(Log(host), row.log);
        // Even a refused save is bracketed on the host by StartCalculation and EndCalculation.
        EXPECT_EQ(host.calls, (std::vector<std::string>{"StartCalculation", "EndCalculation"}));
    }
    EXPECT_EQ(ReadBytes(dir.file("folder.txt/old")), "alt");
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    // Only the files written above and the two obstacles remain.
    EXPECT_EQ(files, (std::vector<std::string>{"clip.txt", "export.dat", "export.txt", "folder.txt", "regular"}))
        << "no file for a refusal, no temporary file left";
}

TEST(SaveText, TheUsersDecimalMarkAndTheScriptCommand)
{
    test_support::TempDir dir;
    RecordingHost host;
    auto& writer = AddModule<SaveTabbedDataModule>(host, kSaveSpectraTextPath);
    AddSpectrum(host, "A", {{380, 0.5}});
    // Without SetDecimalMark, the writer's mark follows the system locale's decimal point. When
    // LC_ALL starts with de_DE, it must be ','.
    const char expected = QLocale::system().decimalPoint() == QStringLiteral(",") ? ',' : '.';
    EXPECT_EQ(writer.GetDecimalMark(), expected);
    if (qEnvironmentVariable("LC_ALL").startsWith(QStringLiteral("de_DE"))) {
        EXPECT_EQ(writer.GetDecimalMark(), ',') << "the German run writes decimal commas";
    }
    // Set to ',' after the check, so the file's bytes below do not depend on the locale.
    writer.SetDecimalMark(',');
    ns_param::Paramora& p = writer.getParameters();
    // Relative: the ".txt" rule looks at the whole path, and the folder's may hold a dot.
    p.setStringParameter("FileName", "skript");
    p.setStringParameter("SpecListDesc", "A");
    p.setStringParameter("Trennzeichen", ";");
    {
        const test_support::InFolder inDir(dir.path());
        // The script command 'save' takes the name, selection and separator from the parameters
        // set above. It returns an engaged optional holding true.
        EXPECT_EQ(writer.RunAutomation("save"), std::optional<bool>(true));
    }
    EXPECT_EQ(ReadBytes(dir.file("skript.txt")), "    380,00000000;      0,50000000\r\n");
}

TEST(SaveXml, Layouts)
{
    test_support::TempDir dir;
    RecordingHost host;
    auto& spectraSaver = AddModule<SaveXMLModule>(host, kSaveSpectraXmlPath);
    auto& clipSaver = AddModule<SaveXMLModuleClp>(host, kSaveClipXmlPath);
    Spectrum* spectrum = AddSpectrum(host, "Serie:LED", {{380, 0.5}, {390, 0.25}});
    spectrum->SetComment("Kommentar");
    spectrum->SetColor(0x00FF00);
    AddRecord(host, "Gruppe:Probe", {0.3, 0.7});

    {
        // Relative: the ".xml" rule looks at the whole path, which may hold ".xml" elsewhere.
        const test_support::InFolder inDir(dir.path());
        ASSERT_TRUE(spectraSaver.SaveObjects("spektren", "Serie:*"));
        ASSERT_TRUE(clipSaver.SaveObjects("clip", "Gruppe:Probe"));
        // A selection that matches nothing still returns true here and writes a file, unlike the
        // text writer, which refuses.
        ASSERT_TRUE(spectraSaver.SaveObjects("leer", "Fehlt"));
    }

    // 'Spectrums' holds one 'Spectrum' group per spectrum, with the entries SpecName, SpecComment,
    // SpecColor, XVals and YVals.
    ns_xandril::XMLReadModul reader;
    reader.readFromFile(dir.file("spektren.xml"));
    ASSERT_TRUE(reader.enterGroup("Spectrums"));
    ASSERT_TRUE(reader.enterFirstGroup("Spectrum"));
    std::string name, comment, text;
    int color = 0;
    std::vector<double> xs, ys;
    EXPECT_TRUE(reader.readString("SpecName", name));
    EXPECT_TRUE(reader.readString("SpecComment", text));
    // The variable named comment only receives the entry comment argument of readInt and
    // read1DDoubleArray; the spectrum's comment is read into text.
    EXPECT_TRUE(reader.readInt("SpecColor", comment, color));
    EXPECT_TRUE(reader.read1DDoubleArray("XVals", comment, xs));
    EXPECT_TRUE(reader.read1DDoubleArray("YVals", comment, ys));
    EXPECT_EQ(name, "Serie:LED");
    EXPECT_EQ(text, "Kommentar");
    EXPECT_EQ(color, 0x00FF00);
    EXPECT_EQ(xs, (std::vector<double>{380, 390}));
    EXPECT_EQ(ys, (std::vector<double>{0.5, 0.25}));
    reader.leaveGroup();
    // No second Spectrum group: one spectrum selected, one written.
    EXPECT_FALSE(reader.enterNextGroup());

    ns_xandril::XMLReadModul clip;
    clip.readFromFile(dir.file("clip.xml"));
    ASSERT_TRUE(clip.enterGroup("Clipboards"));
    ASSERT_TRUE(clip.enterFirstGroup("Clipboard"));
    EXPECT_TRUE(clip.readString("SpecName", name));
    EXPECT_TRUE(clip.read1DDoubleArray("XVals", comment, xs));
    EXPECT_TRUE(clip.read1DDoubleArray("YVals", comment, ys));
    EXPECT_EQ(name, "Gruppe:Probe");
    // A record's XVals are 1 and 2 for its two values, and its YVals are the values themselves.
    EXPECT_EQ(xs, (std::vector<double>{1, 2}));
    EXPECT_EQ(ys, (std::vector<double>{0.3, 0.7}));

    ns_xandril::XMLReadModul empty;
    empty.readFromFile(dir.file("leer.xml"));
    ASSERT_TRUE(empty.enterGroup("Spectrums"));
    // The empty file still has its Spectrums group, with no Spectrum inside.
    EXPECT_FALSE(empty.enterFirstGroup("Spectrum"));
}

TEST(SaveXml, FileNamesAndRefusals)
{
    const struct {
        const char* path;
        const char* saved;
    } names[] = {{"spektren", "spektren.xml"}, {"spektren.XML", "spektren.XML.xml"}, {"a.xml.bak", "a.xml.bak"}};
    for (const auto& row : names)
        EXPECT_EQ(loadsave::WithXmlExtension(row.path), row.saved);

    test_support::TempDir dir;
    RecordingHost host;
    auto& spectraSaver = AddModule<SaveXMLModule>(host, kSaveSpectraXmlPath);
    auto& clipSaver = AddModule<SaveXMLModuleClp>(host, kSaveClipXmlPath);
    AddSpectrum(host, "S", {{380, 1}});
    AddRecord(host, "Gruppe:Probe", {0.3});
    ClipboardObject* meta = AddObject(host, "Gruppe:Meta");
    meta->GetParameters().addStringParameter("Farbe", "", "rot", "");
    ClipboardObject* scalar = AddObject(host, "Gruppe:Skalar");
    // Here 'ClpValues' is a single double, not an array, so the object is refused like one without
    // it.
    scalar->GetParameters().addDoubleParameter("ClpValues", "", 1, 0, 2, 0);

    // An object without a double array "ClpValues" stops the save: no file at all.
    EXPECT_FALSE(clipSaver.SaveObjects(dir.file("meta.xml"), "Gruppe:Probe;Gruppe:Meta"));
    EXPECT_FALSE(clipSaver.SaveObjects(dir.file("skalar.xml"), "Gruppe:Skalar"));
    // 'S' is a spectrum, so the clipboard saver has nothing to write and refuses.
    EXPECT_FALSE(clipSaver.SaveObjects(dir.file("nichts.xml"), "S"));
    // None of these refusals writes a log line.
    EXPECT_TRUE(host.log.empty());

    // A failed write is reported and leaves an old file whole.
    WriteBytes(dir.file("regular"), "x");
    std::filesystem::create_directory(dir.file("folder.xml"));
    // Opening fails here: once for a path below a regular file, and once for a folder under the
    // target name. Each failure leaves one log line with its reason.
    EXPECT_FALSE(spectraSaver.SaveObjects(dir.file("regular/s.xml"), "S"));
    EXPECT_FALSE(clipSaver.SaveObjects(dir.file("folder.xml"), "Gruppe:Probe"));
    EXPECT_EQ(Log(host), (std::vector<std::string>{
                             "[000070] Fehler: Die gewählte Datei konnte nicht geöffnet werden ! Grund: Ein Teil des "
                             "Pfades ist kein Ordner.",
                             "[000070] Fehler: Die gewählte Datei konnte nicht geöffnet werden ! Grund: Unter diesem "
                             "Namen gibt es schon einen Ordner."}));
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    // No refusal leaves a file; only the two obstacles remain.
    EXPECT_EQ(files, (std::vector<std::string>{"folder.xml", "regular"}));
}

// A save of many objects lets the window's events through as it goes (it asks the host), and it
// runs to its end: an "Abbrechen" pressed meanwhile leaves no cut file. Oracle: the same save
// with nobody pressing (the spectra's random IDs aside).
TEST(Saves, ManyObjectsLetEventsThroughAndASaveRunsToItsEnd)
{
    // Drops each line that holds key="SpecID" and ends each kept line with '\n'; a '\r' before the
    // '\n' stays in the line. For the last line, find gives npos, min turns that into text.size(),
    // and start then moves past the end.
    const auto withoutIds = [](const std::string& text) {
        std::string kept;
        std::size_t start = 0;
        while (start < text.size()) {
            const std::size_t end = std::min(text.find('\n', start), text.size());
            const std::string_view line(text.data() + start, end - start);
            if (line.find("key=\"SpecID\"") == std::string_view::npos)
                kept.append(line).push_back('\n');
            start = end + 1;
        }
        return kept;
    };
    test_support::TempDir dir;
    RecordingHost host;
    // 1500 spectra and 1500 records. All spectra have the single x 380, one grid for the text
    // writer.
    constexpr int kCount = 1500;
    for (int i = 0; i < kCount; ++i) {
        AddSpectrum(host, "G:S" + std::to_string(i), {{380, 0.5 + i}});
        AddRecord(host, "G:P" + std::to_string(i), {0.25 * i});
    }
    auto& spectraText = AddModule<SaveTabbedDataModule>(host, kSaveSpectraTextPath);
    auto& clipText = AddModule<SaveTabbedDataModule>(host, kSaveClipTextPath);
    spectraText.SetDecimalMark('.');
    clipText.SetDecimalMark('.');
    const struct {
        const char* name;
        // A reference to the common base, so the two XML savers and both text instances run
        // through one loop.
        SaveModuleBase& saver;
        const char* extension;
    } rows[] = {{"spectra as XML", AddModule<SaveXMLModule>(host, kSaveSpectraXmlPath), ".xml"},
                {"clipboard as XML", AddModule<SaveXMLModuleClp>(host, kSaveClipXmlPath), ".xml"},
                {"spectra as text", spectraText, ".txt"},
                {"clipboard as text", clipText, ".txt"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SaveModuleBase& saver = row.saver;
        const std::string quiet = dir.file(std::string("ruhig") + row.extension);
        const std::string pressed = dir.file(std::string("gedrueckt") + row.extension);
        // The first save runs with no abort wanted and counts how often it asks the host.
        host.wantsAbort = false;
        host.abortPolls = 0;
        ASSERT_TRUE(saver.SaveObjects(quiet, "G:*"));
        // Expects at least five polls while the 1500 objects are written.
        EXPECT_GE(host.abortPolls, 5) << "the window's events pass while the objects are written";
        host.wantsAbort = true;
        // With an abort wanted at every poll, the save still returns true, and its file, with the
        // IDs removed, must equal the quiet one.
        ASSERT_TRUE(saver.SaveObjects(pressed, "G:*"));
        const std::string written = withoutIds(ReadBytes(quiet));
        EXPECT_TRUE(withoutIds(ReadBytes(pressed)) == written) << "the pressed save's file differs";
        // More bytes than objects, so the comparison is not between two near-empty files.
        EXPECT_GT(written.size(), static_cast<std::size_t>(kCount));
    }
}

// Every failed save names its cause: the open line with the reason where the file could not be
// opened, the line of a save that failed while it was written (a full medium) otherwise, which
// says whether an old file stays. An old file stays whole and no temporary file is left.
TEST(Saves, AFailedSaveNamesItsCause)
{
    // Each of the four savers meets five failures. The expected log line tells an open failure
    // from a failure during writing.
    test_support::TempDir dir;
    RecordingHost host;
    auto& spectraText = AddModule<SaveTabbedDataModule>(host, kSaveSpectraTextPath);
    auto& clipText = AddModule<SaveTabbedDataModule>(host, kSaveClipTextPath);
    auto& spectraXml = AddModule<SaveXMLModule>(host, kSaveSpectraXmlPath);
    auto& clipXml = AddModule<SaveXMLModuleClp>(host, kSaveClipXmlPath);
    std::vector<std::pair<double, double>> points;
    std::vector<double> values;
    // 100 points and 100 values, so each save writes well past the 100-byte limit the 'full' rows
    // set.
    for (int i = 0; i < 100; ++i) {
        points.emplace_back(380 + i, 0.25 * i);
        values.push_back(0.5 * i);
    }
    AddSpectrum(host, "Messung:A", points);
    AddRecord(host, "Messung:P", values);
    // Old files with known contents, plus folders named 'ordner.txt' and 'ordner.xml' that block
    // those names.
    const std::string old = dir.file("alt.txt");
    const std::string oldXml = dir.file("alt.xml");
    WriteBytes(old, "alter Inhalt");
    WriteBytes(oldXml, "alter Inhalt");
    std::filesystem::create_directory(dir.file("ordner.txt"));
    std::filesystem::create_directory(dir.file("ordner.xml"));
    const std::string open = "[000070] Fehler: Die gewählte Datei konnte nicht geöffnet werden ! Grund: ";
    // The line for a failed write. oldStays adds the sentence that the previous file is unchanged,
    // which is expected only where an old file existed.
    const auto failed = [](const std::string& path, bool oldStays) {
        return "[000070] Fehler: Die Datei '" + path + "' konnte nicht gespeichert werden!" +
               (oldStays ? " Die bisherige Datei bleibt unverändert." : "") +
               " Grund: Die Datei überschreitet die erlaubte Dateigröße.";
    };
    struct Saver {
        const char* name;
        SaveModuleBase& module;
        const char* selection;
        const char* extension;
    };
    const Saver savers[] = {
        {"spectra text", spectraText, "Messung:A", ".txt"},
        {"clipboard text", clipText, "Messung:P", ".txt"},
        {"spectra XML", spectraXml, "Messung:A", ".xml"},
        {"clipboard XML", clipXml, "Messung:P", ".xml"},
    };
    for (const Saver& saver : savers) {
        const std::string ext = saver.extension;
        // The two 'old file' rows write over alt.txt or alt.xml, matching the saver's extension.
        const std::string oldFile = ext == ".txt" ? old : oldXml;
        const struct {
            const char* name;
            std::string path;
            bool full; // files may not grow beyond 100 bytes
            std::string line;
            bool readOnly = false; // the file read-only, saved over by an ordinary user
        } rows[] = {
            {"no such folder", dir.file("fehlt/neu" + ext), false, open + "Den Ordner gibt es nicht."},
            {"a folder of that name", dir.file("ordner" + ext), false,
             open + "Unter diesem Namen gibt es schon einen Ordner."},
            {"the medium full for a new file", dir.file("neu" + ext), true, failed(dir.file("neu" + ext), false)},
            {"the medium full for an old file", oldFile, true, failed(oldFile, true)},
            {"a read-only old file", oldFile, false, open + "Die Datei ist schreibgeschützt.", true},
        };
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(saver.name) + ", " + row.name);
            host.log.clear();
            {
                // Both guards live only in this block, so the read-only state and the size limit
                // end before the log check and the next row. limit is made last, so it is lifted
                // first.
                std::optional<test_support::ReadOnlyForOrdinaryUser> readOnly;
                if (row.readOnly) {
                    readOnly.emplace(row.path, dir.path());
                    ASSERT_TRUE(readOnly->Ok());
                }
                std::optional<test_support::FileSizeLimit> limit;
                if (row.full)
                    limit.emplace(100);
                EXPECT_FALSE(saver.module.SaveObjects(row.path, saver.selection));
            }
            // Exactly one log line per failed save.
            EXPECT_EQ(Log(host), std::vector<std::string>{row.line});
        }
    }
    // After every row, including the full-medium and read-only ones, the old contents are
    // unchanged.
    EXPECT_EQ(ReadBytes(old), "alter Inhalt");
    EXPECT_EQ(ReadBytes(oldXml), "alter Inhalt");
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    // No failed save leaves a new or temporary file.
    EXPECT_EQ(files, (std::vector<std::string>{"alt.txt", "alt.xml", "ordner.txt", "ordner.xml"}));
}
