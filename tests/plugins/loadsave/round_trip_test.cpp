// What a writer writes, its loader reads back: one table, under the decimal point and the
// decimal comma.
#include "load_ascii_module.h"
#include "load_clip_ascii_module.h"
#include "load_ovclp_module.h"
#include "load_xml_module.h"
#include "loadsave_test_support.h"
#include "save_tabbed_data_module.h"
#include "save_xml_module.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

using namespace loadsave_test;

namespace {

// The source project: three spectra on one grid, two numeric clipboard records and two Meta
// records.
struct Source {
    // Builds the source project in a fixed order: the spectra 'Messung:LED 1' to 'Messung:LED 3',
    // then the records, then the Meta objects. The checks compare by position, so this is also the
    // order expected back.
    Source()
    {
        // Row s holds the y values of spectrum s. Written with eight decimals, as the
        // byte-for-byte layouts show, 1.0 / 3 comes back as 0.33333333, off by about 3.3e-9.
        // 0.123456789 comes back as 0.12345679, off by 1e-9. Both stay inside the 5e-9 allowed in
        // ExpectSpectraBack.
        const double values[3][3] = {{0.123456789, -2.5, 1e-3}, {12345.678, 0, 1.0 / 3}, {7, 8.25, -0.0625}};
        for (int s = 0; s < 3; ++s) {
            auto* spectrum = new Spectrum;
            spectrum->SetName("Messung:LED " + std::to_string(s + 1));
            // The comment carries escaped bytes outside ASCII. Only the XML row compares comments,
            // so only that format is held to keeping them.
            spectrum->SetComment("Kommentar \xC3\xBC " + std::to_string(s));
            // Gives the colours 0x102030, 0x204060 and 0x306090 for s = 0, 1, 2. They differ, so
            // the XML row can tell them apart.
            spectrum->SetColor(0x102030u * static_cast<unsigned>(s + 1));
            // Every spectrum gets x = 380, 390, 400. The text writer needs this one shared grid,
            // because it refuses spectra on different grids.
            for (int i = 0; i < 3; ++i)
                spectrum->AddPoint(SPoint(380 + 10 * i, values[s][i]));
            host.spectra.AddInserter(spectrum);
        }
        // Numeric clipboard records under 'Gruppe'. ExpectRecordsBack expects these values back,
        // with 1e-3 shown as 0.001.
        AddRecord(host, "Gruppe:Probe1", {1.5, 2.5, -3.25});
        AddRecord(host, "Gruppe:Probe2", {0.125, 4, 1e-3});
        // The Meta records share the group 'Messung' with the spectra. The spectra rows select
        // 'Messung:*' and still expect exactly the three spectra back.
        AddMeta("Messung:Probe1", "rot", 3, 0.5);
        AddMeta("Messung:Probe2", "blau gr\xC3\xBCn", -7, 1.25);
    }

    // Adds one clipboard object with four parameters in the order Farbe, Anzahl, Faktor, Null. The
    // plain-form row expects them back in name order: Anzahl, Faktor, Farbe, Null. It also expects
    // 'Null' back as a string parameter, although it is added as an int.
    void AddMeta(const std::string& name, const std::string& colour, int count, double factor)
    {
        ns_param::Paramora& p = AddObject(host, name)->GetParameters();
        p.addStringParameter("Farbe", "", colour, "");
        p.addIntParameter("Anzahl", "", count, -100, 100, 0);
        p.addDoubleParameter("Faktor", "", factor, 0, 10, 0);
        p.addIntParameter("Null", "", 0, -100, 100, 0);
    }

    // The project the writers read from. Each run of a row builds a new Source, so no row sees
    // another row's objects or modules.
    RecordingHost host;
};

// Writer and loader settings for one text round trip. A brace list such as {";", true} leaves
// compact at false.
struct Options {
    std::string separator;
    bool names = false;
    bool compact = false;
};

// Writes the selection with the text writer at menuPath and reads it back with loader L.
template <class L>
void TextRoundTrip(Source& source, RecordingHost& target, const char* writerPath, const char* loaderPath,
                   const std::string& selection, const Options& options, char mark, const std::string& path)
{
    // The writer path picks the instance: the spectra path writes spectra, and the clipboard path
    // writes the clipboard objects of the same selection.
    auto& writer = AddModule<SaveTabbedDataModule>(source.host, writerPath);
    // Set outright, so the run does not follow the system locale, which the writer's default mark
    // does.
    writer.SetDecimalMark(mark);
    ns_param::Paramora& w = writer.getParameters();
    w.setStringParameter("Trennzeichen", options.separator);
    w.setBoolParameter("SaveNames", options.names);
    w.setBoolParameter("CompactFile", options.compact);
    // NoNames is kept as the negation of SaveNames, so both settings describe the same file.
    w.setBoolParameter("NoNames", !options.names);
    // A failed ASSERT returns only from this helper. The caller's checks still run and also report
    // the missing data.
    ASSERT_TRUE(writer.SaveObjects(path, selection));

    // The loader goes into a separate host, so everything found there was read from the file.
    auto& loader = AddModule<L>(target, loaderPath);
    // The loader gets the separator and the names setting but no decimal mark. Each row runs under
    // both '.' and ',', so the loader has to read either mark from the file.
    loader.getParameters().setStringParameter("Trennzeichen", options.separator);
    loader.getParameters().setBoolParameter("UseNamesFromFile", options.names);
    ASSERT_TRUE(loader.LoadFile(path, ""));
}

// Compares spectrum s read with spectrum s written. It checks the name, then each x exactly and
// each y within 5e-9, which covers the rounding to eight decimals.
void ExpectSpectraBack(Source& source, RecordingHost& target, bool names)
{
    const std::vector<SpectrumView> written = Spectra(source.host);
    const std::vector<SpectrumView> read = Spectra(target);
    ASSERT_EQ(read.size(), written.size());
    for (std::size_t s = 0; s < read.size(); ++s) {
        // With names, the leaf is the text after the last ':', so 'Messung:LED 2' gives 'LED 2'.
        // If a name had no ':', rfind would give npos and npos + 1 would wrap to 0, making the
        // whole name the leaf. Without names, the spectra are expected back as Spec0, Spec1 and
        // Spec2.
        const std::string leaf = names ? written[s].name.substr(written[s].name.rfind(':') + 1)
                                       : "Spec" + std::to_string(s);
        // The group expected back is 'Messung', which is also the stem of the file both spectra
        // rows write.
        EXPECT_EQ(read[s].name, "Messung:" + leaf);
        ASSERT_EQ(read[s].points.size(), written[s].points.size());
        for (std::size_t i = 0; i < read[s].points.size(); ++i) {
            // The x values are whole numbers, which eight decimals write exactly, so they are
            // compared with ==.
            EXPECT_EQ(read[s].points[i].first, written[s].points[i].first);
            EXPECT_NEAR(read[s].points[i].second, written[s].points[i].second, 5e-9);
        }
    }
}

void ExpectRecordsBack(RecordingHost& target, bool names)
{
    // Without names, the records are expected back as ClpObj0 and ClpObj1, in the order written.
    // 'Gruppe' is also the stem of the file Gruppe.txt.
    const std::string first = names ? "Gruppe:Probe1" : "Gruppe:ClpObj0";
    const std::string second = names ? "Gruppe:Probe2" : "Gruppe:ClpObj1";
    EXPECT_EQ(ClipboardObjects(target),
              (std::vector<std::string>{first + " ClpRefs:a=1 1 1  ClpValues:a=1.5 2.5 -3.25 ",
                                        second + " ClpRefs:a=1 1 1  ClpValues:a=0.125 4 0.001 "}));
}

} // namespace

// Each row is a lambda that writes, reads back and checks. The loop below runs every row under
// both decimal marks.
TEST(RoundTrip, WhatAWriterWritesItsLoaderReadsBack)
{
    const struct {
        const char* name;
        std::function<void(Source&, RecordingHost&, char, const std::string& dir)> run;
    } rows[] = {
        {"spectra text ; with names",
         [](Source& s, RecordingHost& t, char mark, const std::string& dir) {
             TextRoundTrip<LoadASCIIModule>(s, t, kSaveSpectraTextPath, kLoadAsciiPath, "Messung:*", {";", true}, mark,
                                            dir + "/Messung.txt");
             ExpectSpectraBack(s, t, true);
         }},
        {"spectra text | without names",
         [](Source& s, RecordingHost& t, char mark, const std::string& dir) {
             // A '|' separator with a .csv name. The file holds no names, so the loader is
             // expected to number the spectra.
             TextRoundTrip<LoadASCIIModule>(s, t, kSaveSpectraTextPath, kLoadAsciiPath, "Messung:*", {"|", false}, mark,
                                            dir + "/Messung.csv");
             ExpectSpectraBack(s, t, false);
         }},
        {"clipboard compact ; with names",
         [](Source& s, RecordingHost& t, char mark, const std::string& dir) {
             // Compact clipboard layout: one line per record, with the record names written first.
             TextRoundTrip<LoadClipASCIIModule>(s, t, kSaveClipTextPath, kLoadClipAsciiPath, "Gruppe:*", {";", true, true}, mark,
                                                dir + "/Gruppe.txt");
             ExpectRecordsBack(t, true);
         }},
        {"clipboard compact ; without names",
         [](Source& s, RecordingHost& t, char mark, const std::string& dir) {
             TextRoundTrip<LoadClipASCIIModule>(s, t, kSaveClipTextPath, kLoadClipAsciiPath, "Gruppe:*", {";", false, true}, mark,
                                                dir + "/Gruppe.txt");
             ExpectRecordsBack(t, false);
         }},
        {"clipboard compact without separator, with names",
         [](Source& s, RecordingHost& t, char mark, const std::string& dir) {
             // An empty separator; in the compact layout the values are then separated by blanks.
             TextRoundTrip<LoadClipASCIIModule>(s, t, kSaveClipTextPath, kLoadClipAsciiPath, "Gruppe:*", {"", true, true}, mark,
                                                dir + "/Gruppe.txt");
             ExpectRecordsBack(t, true);
         }},
        {"clipboard compact without separator or names",
         [](Source& s, RecordingHost& t, char mark, const std::string& dir) {
             TextRoundTrip<LoadClipASCIIModule>(s, t, kSaveClipTextPath, kLoadClipAsciiPath, "Gruppe:*", {"", false, true}, mark,
                                                dir + "/Gruppe.txt");
             ExpectRecordsBack(t, false);
         }},
        {"clipboard plain form of Meta records",
         [](Source& s, RecordingHost& t, char mark, const std::string& dir) {
             // Two Meta records, chosen by name and joined with ';', written in the plain
             // (non-compact) layout. Each comes back as one object, with every parameter keeping
             // its type except 'Null'.
             TextRoundTrip<LoadClipASCIIModule>(s, t, kSaveClipTextPath, kLoadClipAsciiPath, "Messung:Probe1;Messung:Probe2",
                                                {";", true, false}, mark, dir + "/anders.txt");
             EXPECT_EQ(ClipboardObjects(t),
                       (std::vector<std::string>{"Messung:Probe1 Anzahl:i=3 Faktor:d=0.5 Farbe:s=rot Null:s=0",
                                                 "Messung:Probe2 Anzahl:i=-7 Faktor:d=1.25 Farbe:s=blau gr\xC3\xBCn "
                                                 "Null:s=0"}));
         }},
        {"spectra XML, bit for bit",
         [](Source& s, RecordingHost& t, char, const std::string& dir) {
             // This row ignores the decimal mark, so both passes of the outer loop run the same
             // save.
             auto& saver = AddModule<SaveXMLModule>(s.host, kSaveSpectraXmlPath);
             // The name has no extension; the loader then opens 'spektren.xml', the name the saver
             // gives the file.
             ASSERT_TRUE(saver.SaveObjects(dir + "/spektren", "Messung:*"));
             auto& loader = AddModule<LoadXMLModule>(t, kLoadXmlPath);
             ASSERT_TRUE(loader.LoadFile(dir + "/spektren.xml", ""));
             // Requires exact equality of names and points, unlike the 5e-9 allowed for text.
             EXPECT_EQ(Spectra(t), Spectra(s.host));
             const auto& written = s.host.spectra.GetInserters();
             const auto& read = t.spectra.GetInserters();
             ASSERT_EQ(read.size(), written.size());
             // The sizes were asserted equal just before, so w stays within written while r walks
             // through read.
             for (auto w = written.begin(), r = read.begin(); r != read.end(); ++w, ++r) {
                 EXPECT_EQ((*r)->GetComment(), (*w)->GetComment());
                 EXPECT_EQ((*r)->GetColor(), (*w)->GetColor());
             }
         }},
    };
    for (const char mark : {'.', ','}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(row.name) + ", mark " + mark);
            // A new temporary folder, source and target for each row and mark, so rows share no
            // files or objects.
            test_support::TempDir dir;
            Source source;
            RecordingHost target;
            row.run(source, target, mark, dir.path().string());
        }
    }
}

// Writes layouts the loaders are not expected to read back and feeds each file to both text
// loaders under three separators. The results of LoadFile are ignored. The test only asks that
// nothing crashes and that any spectrum filed holds finite numbers.
TEST(RoundTrip, SettingsThatAreNotReadBackDoNotCrash)
{
    for (const char mark : {'.', ','}) {
        SCOPED_TRACE(mark);
        test_support::TempDir dir;
        // One Source per mark, shared by the four rows below; each row registers its own writer in
        // it.
        Source source;
        const struct {
            const char* name;
            const char* writer;
            const char* selection;
            Options options;
        } rows[] = {
            {"tab mode", kSaveSpectraTextPath, "Messung:*", {"", true}},
            {"separator .", kSaveSpectraTextPath, "Messung:*", {".", true}},
            {"separator ,", kSaveSpectraTextPath, "Messung:*", {",", true}},
            {"plain form of records", kSaveClipTextPath, "Gruppe:*", {";", true, false}},
        };
        for (const auto& row : rows) {
            SCOPED_TRACE(row.name);
            RecordingHost target;
            auto& writer = AddModule<SaveTabbedDataModule>(source.host, row.writer);
            writer.SetDecimalMark(mark);
            writer.getParameters().setStringParameter("Trennzeichen", row.options.separator);
            writer.getParameters().setBoolParameter("SaveNames", row.options.names);
            // The same file serves every row, and each row writes over the last one's.
            const std::string path = dir.file("datei.txt");
            ASSERT_TRUE(writer.SaveObjects(path, row.selection));
            // Tries the row's own separator, then ';', then none. Each pass adds new loader
            // modules to target, so what they file piles up there.
            for (const std::string& separator : {row.options.separator, std::string(";"), std::string("")}) {
                auto& ascii = AddModule<LoadASCIIModule>(target, kLoadAsciiPath);
                auto& clip = AddModule<LoadClipASCIIModule>(target, kLoadClipAsciiPath);
                ascii.getParameters().setStringParameter("Trennzeichen", separator);
                clip.getParameters().setStringParameter("Trennzeichen", separator);
                ascii.LoadFile(path, "");
                clip.LoadFile(path, "");
            }
            // Every spectrum any loader filed in this row must hold only finite x and y values.
            for (const SpectrumView& spectrum : Spectra(target)) {
                for (const auto& [x, y] : spectrum.points)
                    EXPECT_TRUE(std::isfinite(x) && std::isfinite(y)) << spectrum.name;
            }
        }
    }
}

// A file beyond 1 GiB (a sparse file) is not refused for its size: the XML loader reads it as it
// parses it and refuses this one at its first bytes, which are no XML (without a line of its own,
// as for any file that is no XML), and files nothing. The text loaders' large files are in the
// benchmarks.
TEST(LoadersOfWholeFiles, ALargeFileThatIsNoXmlIsRefusedAtItsFirstBytes)
{
    test_support::TempDir dir;
    const std::string huge = dir.file("riesig.txt");
    { std::ofstream(huge, std::ios::binary) << "380;1\r\n"; }
    // 2^30 + 1 = 1073741825 bytes, one byte past 1 GiB; the extended part reads as zero bytes.
    std::filesystem::resize_file(huge, (std::uintmax_t(1) << 30) + 1);
    RecordingHost host;
    // Load is expected to fail, and the next checks require that the loader writes no log line and
    // files no spectrum or clipboard object.
    EXPECT_FALSE(AddModule<LoadXMLModule>(host, kLoadXmlPath).Load(huge, ""));
    EXPECT_TRUE(Log(host).empty());
    EXPECT_TRUE(host.spectra.GetInserters().empty());
    EXPECT_TRUE(host.clipboard.GetInserters().empty());
}
