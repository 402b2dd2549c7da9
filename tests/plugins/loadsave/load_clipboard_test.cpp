// The clipboard-data loaders: separated, blank-separated and Meta text, and the program's own
// clipboard text.
#include "load_clip_ascii_module.h"
#include "load_ovclp_module.h"
#include "loadsave_test_support.h"

#include <gtest/gtest.h>

using namespace loadsave_test;

namespace {

using Objects = std::vector<std::string>;

// Every load writes all three fields into the module's parameters, so a row that gives none of
// them still loads with the separator ";" and with empty ObjBaseName and PreName.
struct Options {
    std::string separator = ";";
    std::string baseName{};
    std::string preName{};
};

// What one load leaves behind: LoadFile's result, the clipboard tree as strings and the host's log
// lines. All are read after LoadFile returns, so objects filed before a failure would still show
// in objects.
struct Loaded {
    bool ok;
    Objects objects;
    std::vector<std::string> log;
};

// Each call makes its own folder, file, host and module, so no parameter, object, log line or
// generated-name counter carries over from one row to the next.
template <class M>
Loaded Load(const char* menuPath, const std::string& content, const Options& options)
{
    test_support::TempDir dir;
    // Every expected record of a file loaded here begins with "rot:" unless a header, a Meta line
    // or PreName gives another group. RefusedReplacementsFreeTheNewObject gets the same "rot:"
    // from a file named "rot.txt".
    const std::string path = dir.file("Messung!LED?rot.txt");
    // The content is a std::string, so rows built with the s suffix bring NUL bytes into the file
    // instead of ending the content there.
    WriteBytes(path, content);
    RecordingHost host;
    auto& loader = AddModule<M>(host, menuPath);
    ns_param::Paramora& p = loader.getParameters();
    // The parameters are set before LoadFile, which is when the loader reads them. The names must
    // match the loader's parameter names byte for byte.
    p.setStringParameter("Trennzeichen", options.separator);
    p.setStringParameter("ObjBaseName", options.baseName);
    p.setStringParameter("PreName", options.preName);
    // Failures show in the return value and the log, and every table below checks both.
    const bool ok = loader.LoadFile(path, "Ziel wird nicht verwendet");
    return {ok, ClipboardObjects(host), Log(host)};
}

// Loads with the separated, blank-separated and Meta loader. The default Options let a row write
// {} for the plain ";" layout.
Loaded LoadClipAscii(const std::string& content, const Options& options = {})
{
    return Load<LoadClipASCIIModule>(kLoadClipAsciiPath, content, options);
}

// Loads with the loader of the program's own clipboard text. The rows show that it skips a header
// line, ignores the separator and reads a name, an optional middle field and blank-separated
// values.
Loaded LoadOwnClip(const std::string& content, const Options& options = {})
{
    return Load<LoadOVClpModule>(kLoadOwnClipPath, content, options);
}

// The description of an object with the loaders' "ClpRefs" and "ClpValues".
std::string Record(const std::string& name, const std::string& values, const std::string& refs)
{
    // Record("rot:A", "1 ", "1 ") gives "rot:A ClpRefs:a=1  ClpValues:a=1 ", because each value
    // and each ref carries a trailing blank. An object without values is written as its bare name
    // instead, as "rot:B" is in the rows.
    return name + " ClpRefs:a=" + refs + " ClpValues:a=" + values;
}

// A file that loads without a log line into the listed objects.
struct LoadRow {
    // Shown by SCOPED_TRACE, so a failing expectation names its row.
    const char* name;
    std::string file;
    Options options;
    // Compared as a whole vector, so both the count and the order of the objects matter.
    Objects objects;
};

// N is deduced from the array, so a table can grow without a count. load defaults to
// LoadClipAscii, and LoadOwnClip is passed for the own clipboard text.
template <std::size_t N>
void ExpectLoads(const LoadRow (&rows)[N], Loaded (*load)(const std::string&, const Options&) = LoadClipAscii)
{
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Loaded loaded = load(row.file, row.options);
        // A loading row must succeed, file exactly its objects and log nothing at all.
        EXPECT_TRUE(loaded.ok);
        EXPECT_EQ(loaded.objects, row.objects);
        EXPECT_TRUE(loaded.log.empty());
    }
}

} // namespace

TEST(LoadClipAscii, SeparatedRecords)
{
    // "P;1;2" has no decimal mark, so the later "2.7" keeps its point, while "1,5" in a first line
    // is read as "1.5". " Pro be " loses its blanks and numbers from 0 as "Probe0" and "Probe1". A
    // first field "0.25" is a name because its whole part is 0. The single byte of the
    // Windows-1252 row comes out as two UTF-8 bytes. With ",;" as separators the comma is no
    // decimal mark, so "117.812" keeps its point.
    const LoadRow rows[] = {
        {"names and German decimals", "Probe1;1,5;2,5\r\nProbe2;3;4\r\n", {},
         Objects{Record("rot:Probe1", "1.5 2.5 ", "1 1 "), Record("rot:Probe2", "3 4 ", "1 1 ")}},
        {"a number first: no names, generated ones", "1;2;3\r\n4;5;6\r\n", {},
         Objects{Record("rot:ClpObj0", "1 2 3 ", "1 1 1 "), Record("rot:ClpObj1", "4 5 6 ", "1 1 1 ")}},
        {"ObjBaseName without blanks", "1;2\r\n3;4\r\n", {.baseName = " Pro be "},
         Objects{Record("rot:Probe0", "1 2 ", "1 1 "), Record("rot:Probe1", "3 4 ", "1 1 ")}},
        {"ObjBaseName replaces names from the file", "A;1\r\nB;2\r\n", {.baseName = "Satz"},
         Objects{Record("rot:Satz0", "1 ", "1 "), Record("rot:Satz1", "2 ", "1 ")}},
        {"a first line without marks keeps the decimals of later lines", "P;1;2\r\nQ;2.7\r\n", {},
         Objects{Record("rot:P", "1 2 ", "1 1 "), Record("rot:Q", "2.7 ", "1 ")}},
        {"value rows after a first line without marks keep their decimals", "1;2\r\n3.5;-0.25\r\n", {},
         Objects{Record("rot:ClpObj0", "1 2 ", "1 1 "), Record("rot:ClpObj1", "3.5 -0.25 ", "1 1 ")}},
        {"a first field 0.25 is a name: its whole number is 0", "0.25;1\r\n0.5;2\r\n", {},
         Objects{Record("rot:0.25", "1 ", "1 "), Record("rot:0.5", "2 ", "1 ")}},
        {"an empty name is generated", ";1;2\r\n;3\r\n", {},
         Objects{Record("rot:ClpObj0", "1 2 ", "1 1 "), Record("rot:ClpObj1", "3 ", "1 ")}},
        {"a line with a name alone adds an object without values", "A;1\r\nB\r\n", {},
         Objects{Record("rot:A", "1 ", "1 "), "rot:B"}},
        {"blank lines, leading blanks, LF and CR", "A;1\n\n  B;2\rC;3", {},
         Objects{Record("rot:A", "1 ", "1 "), Record("rot:B", "2 ", "1 "), Record("rot:C", "3 ", "1 ")}},
        {"PreName", "A;1\r\n", {.preName = "Import:Serie"}, Objects{Record("Import:Serie:A", "1 ", "1 ")}},
        {"Windows-1252 names", "M\xFCller;1\r\n", {}, Objects{Record("rot:M\xC3\xBCller", "1 ", "1 ")}},
        {"an empty field is 0", "A;;1.5\r\n", {}, Objects{Record("rot:A", "0 1.5 ", "1 1 ")}},
        {"a comma among the separators leaves the point as decimal mark", "A,1.5;2\r\nB,117.812\r\n",
         {.separator = ",;"}, Objects{Record("rot:A", "1.5 2 ", "1 1 "), Record("rot:B", "117.812 ", "1 ")}},
    };
    ExpectLoads(rows);
}

TEST(LoadClipAscii, BlankSeparatedAndMetaRecords)
{
    const char* metaHeader = "Meta-Parametervektor(en) aus Gruppe \"Messung\"\r\n";
    // In the blank layout a line with a name alone ("Q", "R ") adds no object, while the separated
    // "B" adds a bare "rot:B". A quoted text in the first line gives the group, here "G 1:P". In
    // the Meta rows the expected entries stand in name order, not file order, each with its kind.
    // "1e5" becomes i=100000 and "2,5" becomes d=2.5. Text, "0", "0.0" and "1e999", which lies
    // beyond the doubles, stay s.
    const LoadRow rows[] = {
        {"runs of blanks", "Probe1   1  2\r\nProbe2 3,5 4\r\n", {.separator = ""},
         Objects{Record("rot:Probe1", "1 2 ", "1 1 "), Record("rot:Probe2", "3.5 4 ", "1 1 ")}},
        {"a quoted group in the first line", "Parametervektor(en) aus Gruppe \"G 1\"\r\nP 1 2\r\n", {.separator = " "},
         Objects{Record("G 1:P", "1 2 ", "1 1 ")}},
        {"number names are values", "1 2 3\r\n0.5 4\r\n", {.separator = ""},
         Objects{Record("rot:ClpObj0", "1 2 3 ", "1 1 1 "), Record("rot:ClpObj1", "0.5 4 ", "1 1 ")}},
        {"a record without values adds nothing", "P 1\r\nQ\r\nR \r\n", {.separator = ""},
         Objects{Record("rot:P", "1 ", "1 ")}},
        {"Meta kinds", std::string(metaHeader) + "Probe1: Farbe=rot Anzahl=3 Faktor=0.5 \r\n", {},
         Objects{"Messung:Probe1 Anzahl:i=3 Faktor:d=0.5 Farbe:s=rot"}},
        {"Meta 0 stays text", std::string(metaHeader) + "P: Null=0 Leer=0.0\r\n", {},
         Objects{"Messung:P Leer:s=0.0 Null:s=0"}},
        {"Meta numbers only when the whole text is one",
         std::string(metaHeader) + "P: Modell=3D-Modell Klein=1e-10 Gross=1e5 Riesig=1e999 Komma=2,5\r\n", {},
         Objects{"Messung:P Gross:i=100000 Klein:d=1e-10 Komma:d=2.5 Modell:s=3D-Modell Riesig:s=1e999"}},
        {"Meta values with blanks lose nothing", std::string(metaHeader) + "P: Farbe=dunkel  rot  Anzahl=2 \r\n", {},
         Objects{"Messung:P Anzahl:i=2 Farbe:s=dunkel  rot"}},
        {"Meta: the first of two equal names wins", std::string(metaHeader) + "P: a=1 a=2\r\n", {},
         Objects{"Messung:P a:i=1"}},
        {"Meta ignores the separator and keeps records without entries",
         std::string(metaHeader) + "P1: x=1\r\n\r\nP2:\r\n", {.separator = "|"},
         Objects{"Messung:P1 x:i=1", "Messung:P2"}},
        {"Meta header alone", metaHeader, {}, Objects{}},
        {"Meta Windows-1252 texts", std::string(metaHeader) + "Gr\xFC\xDF" "e: Ma\xDF=\x80\r\n", {},
         Objects{"Messung:Gr\xC3\xBC\xC3\x9F" "e Ma\xC3\x9F:s=\xE2\x82\xAC"}},
    };
    ExpectLoads(rows);
}

// A first field names its record unless its leading whole number is not 0; then it is the
// record's first value and the record gets a generated name. The separated layout decides
// once, by the first line; the Meta layout line by line. The blank-separated layout decides
// line by line and also takes a field that is a number as a whole ("0", "0.5") for a value.
TEST(LoadClipAscii, AFirstFieldIsAValueOnlyWhenItsWholeNumberIsNotZero)
{
    const char* metaHeader = "Meta-Parametervektor(en) aus Gruppe \"Messung\"\r\n";
    // "3", "007", "+3", "-2", "3.0" and "2,5" begin with a whole number that is not 0, so each is
    // a value and its record is named "ClpObj0". "0", "00", "-0", "0.5" and "0,5" are names. In
    // the blank row "0 1 2" and "0.5 6" are values because each first field is a number as a
    // whole, while "0x" is a name. The generated names count on across the lines, from ClpObj0 to
    // ClpObj2.
    const LoadRow rows[] = {
        {"3", "3;1\r\n", {}, Objects{Record("rot:ClpObj0", "3 1 ", "1 1 ")}},
        {"007", "007;1\r\n", {}, Objects{Record("rot:ClpObj0", "7 1 ", "1 1 ")}},
        {"+3", "+3;1\r\n", {}, Objects{Record("rot:ClpObj0", "3 1 ", "1 1 ")}},
        {"-2", "-2;1\r\n", {}, Objects{Record("rot:ClpObj0", "-2 1 ", "1 1 ")}},
        {"3.0", "3.0;1\r\n", {}, Objects{Record("rot:ClpObj0", "3 1 ", "1 1 ")}},
        {"2,5 under the German mark", "2,5;1\r\n", {}, Objects{Record("rot:ClpObj0", "2.5 1 ", "1 1 ")}},
        {"0", "0;1\r\n", {}, Objects{Record("rot:0", "1 ", "1 ")}},
        {"00", "00;1\r\n", {}, Objects{Record("rot:00", "1 ", "1 ")}},
        {"-0", "-0;1\r\n", {}, Objects{Record("rot:-0", "1 ", "1 ")}},
        {"0.5", "0.5;1\r\n", {}, Objects{Record("rot:0.5", "1 ", "1 ")}},
        {"0,5 under the German mark", "0,5;1\r\n", {}, Objects{Record("rot:0,5", "1 ", "1 ")}},
        {"a name 0 in the first line leaves the names of later lines names", "0;1;2\r\nA;3;4\r\n", {},
         Objects{Record("rot:0", "1 2 ", "1 1 "), Record("rot:A", "3 4 ", "1 1 ")}},
        {"blank layout, line by line", "A 3 4\r\n-2 5\r\n0 1 2\r\n0.5 6\r\n0x 7\r\n", {.separator = ""},
         Objects{Record("rot:A", "3 4 ", "1 1 "), Record("rot:ClpObj0", "-2 5 ", "1 1 "),
                 Record("rot:ClpObj1", "0 1 2 ", "1 1 1 "), Record("rot:ClpObj2", "0.5 6 ", "1 1 "),
                 Record("rot:0x", "7 ", "1 ")}},
        {"Meta names", std::string(metaHeader) + "0.5: x=1\r\n3: x=2\r\n0: x=3\r\n", {},
         Objects{"Messung:0.5 x:i=1", "Messung:ClpObj0 x:i=2", "Messung:0 x:i=3"}},
    };
    ExpectLoads(rows);
}

TEST(LoadClipAscii, Failures)
{
    // The rows refuse "." and " , ". A "," among other separators, as ",;" in SeparatedRecords,
    // loads.
    const std::string refused = "[000070] Fehler: Laden fehlgeschlagen! Dieses Trennzeichen ist nicht erlaubt!";
    // Given when the first line holds no separator, when the file is empty, and in the blank
    // layout when the first record has no blank. Tabs do not count as blanks.
    const std::string notUsed = "[000070] Fehler: Laden fehlgeschlagen! Das gewählte Trennzeichen wird nicht verwendet!";
    // log lists the exact lines expected. The blank-layout file with only a header fails with an
    // empty list.
    const struct {
        const char* name;
        std::string file;
        Options options;
        std::vector<std::string> log;
    } rows[] = {
        {"separator .", "A;1\r\n", {.separator = "."}, {refused}},
        {"separator ,", "A;1\r\n", {.separator = " , "}, {refused}},
        {"no separator in the first line", "A 1 2\r\n", {}, {notUsed}},
        {"empty file", "", {}, {notUsed}},
        {"blank layout: first record without a blank", "A\r\nB 1\r\n", {.separator = ""}, {notUsed}},
        {"blank layout: a file separated by tabs", "A\t1\t2\r\nB\t3\r\n", {.separator = ""}, {notUsed}},
        {"blank layout: header alone", "Parametervektor(en) aus Gruppe \"G\"\r\n", {.separator = ""}, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Loaded loaded = LoadClipAscii(row.file, row.options);
        EXPECT_FALSE(loaded.ok);
        // No failure leaves a partly loaded object in the tree.
        EXPECT_TRUE(loaded.objects.empty());
        EXPECT_EQ(loaded.log, row.log);
    }
}

TEST(LoadClipAscii, RefusedReplacementsFreeTheNewObject)
{
    // The tree's handler answers "Nein": the old objects stay, the new ones are the loader's
    // to delete (ASan checks the leak).
    struct Refuser : ClipboardTree::EventHandler {
        // Answers false for every clash, so the "rot:A" already in the tree is kept and the loaded
        // "A" is not filed.
        bool CanReplace(ClipboardObject*) override { return false; }
    } refuser;
    test_support::TempDir dir;
    const std::string path = dir.file("rot.txt");
    WriteBytes(path, "A;1\r\nB;2\r\n");
    RecordingHost host;
    auto& loader = AddModule<LoadClipASCIIModule>(host, kLoadClipAsciiPath);
    auto* old = new ClipboardObject;
    old->SetName("rot:A");
    // ASSERT stops the test here, because without "rot:A" in the tree no clash would reach the
    // handler.
    ASSERT_TRUE(host.clipboard.AddInserter(old));
    // Set after the add above, so only the loader's objects are put to the handler.
    host.clipboard.SetEventHandler(&refuser);
    // A refused replacement still counts as a successful load.
    EXPECT_TRUE(loader.LoadFile(path, ""));
    // Cleared before the tree is read and before refuser leaves scope, so the tree keeps no
    // pointer to it.
    host.clipboard.SetEventHandler(nullptr);
    // The old "rot:A" keeps its empty contents, and "B", which has no clash, is filed as usual.
    EXPECT_EQ(ClipboardObjects(host), (Objects{"rot:A", Record("rot:B", "2 ", "1 ")}));
}

TEST(LoadOwnClipboardText, Records)
{
    // The first line is skipped whatever it holds; "Kopf" in other rows is skipped the same way.
    const std::string header = "Orvanta Clipboard\r\n";
    // "Probe1:Gruppe:1.5 2.5" is filed as "rot:Probe1", because the middle field does not enter
    // the name; "A:1 2 3" with one colon works as well. With ObjBaseName "S" the record "B:"
    // without values files nothing but still uses S1, so "C" becomes "S2". A later line without a
    // colon, "5 6", is both the name and the values.
    const LoadRow rows[] = {
        {"names and decimals", header + "Probe1:Gruppe:1.5 2.5\r\nProbe2:Gruppe:3 4\r\n", {},
         Objects{Record("rot:Probe1", "1.5 2.5 ", "1 1 "), Record("rot:Probe2", "3 4 ", "1 1 ")}},
        {"ObjBaseName", header + "Probe1:Gruppe:1.5 2.5\r\nProbe2:Gruppe:3 4\r\n", {.baseName = "Satz"},
         Objects{Record("rot:Satz0", "1.5 2.5 ", "1 1 "), Record("rot:Satz1", "3 4 ", "1 1 ")}},
        {"a first record without marks keeps the decimals of later records", header + "A:1 2 3\r\nB:2.5 -0.75\r\n",
         {}, Objects{Record("rot:A", "1 2 3 ", "1 1 1 "), Record("rot:B", "2.5 -0.75 ", "1 1 ")}},
        {"German marks", header + " A :x: 1,5   2 \r\n", {}, Objects{Record("rot:A", "1.5 2 ", "1 1 ")}},
        {"a record without values adds nothing; the counter goes on", header + "A:1\r\nB:\r\nC:3\r\n",
         {.baseName = "S"}, Objects{Record("rot:S0", "1 ", "1 "), Record("rot:S2", "3 ", "1 ")}},
        {"a later line without a colon is name and values", header + "A:1\r\n5 6\r\n", {},
         Objects{Record("rot:A", "1 ", "1 "), Record("rot:5 6", "5 6 ", "1 1 ")}},
        {"empty names are generated", header + ":1\r\n  :2\r\n", {},
         Objects{Record("rot:ClpObj0", "1 ", "1 "), Record("rot:ClpObj1", "2 ", "1 ")}},
        {"LF, CR and blank lines", "Kopf\n\nA:1\rB:2", {}, Objects{Record("rot:A", "1 ", "1 "), Record("rot:B", "2 ", "1 ")}},
        {"PreName; the separator is not used", header + "A:1 2\r\n", {.separator = ";", .preName = "Import"},
         Objects{Record("Import:A", "1 2 ", "1 1 ")}},
    };
    ExpectLoads(rows, LoadOwnClip);

    // These fail without any log line: an empty file, a header alone, and a header followed by a
    // line with no colon.
    for (const std::string file : {"", "Kopf\r\n", "Kopf\r\nohne Doppelpunkt\r\n"}) {
        SCOPED_TRACE(file);
        const Loaded loaded = LoadOwnClip(file);
        EXPECT_FALSE(loaded.ok);
        EXPECT_TRUE(loaded.objects.empty());
        EXPECT_TRUE(loaded.log.empty());
    }
}

// Every field that holds a value is one number as a whole, or the file is refused with a line
// naming the field and its line: no prefix of a field ("117.812" under a comma mark, "1.5x",
// "3Probe") is taken for its value, no word for 0, and a value beyond the doubles is never the
// largest double. An infinity lies beyond the range of numbers; a NaN is no number. Nothing of
// a refused file is filed.
TEST(ClipboardLoaders, AFieldThatIsNotOneNumberRefusesTheFileByName)
{
    using namespace std::string_literals;
    const auto line = [](int number, const std::string& value, bool range) {
        return "[000070] Fehler: Laden fehlgeschlagen! Zeile " + std::to_string(number) + ": Der Wert '" + value +
               (range ? "' liegt außerhalb des Zahlenbereichs." : "' ist keine Zahl (Dezimalzeichen und Trennzeichen prüfen).");
    };
    const struct {
        const char* name;
        // One table covers both loaders, and each row names the function it loads with.
        Loaded (*load)(const std::string&, const Options&);
        std::string file;
        Options options;
        std::vector<std::string> log;
    } rows[] = {
        {"separated, beyond the doubles", LoadClipAscii, "A;1;2\r\nB;1;1e309\r\n", {}, {line(2, "1e309", true)}},
        {"separated, an infinity", LoadClipAscii, "A;1\r\nB;-INF\r\n", {}, {line(2, "-INF", true)}},
        {"separated, a NaN", LoadClipAscii, "A;nan;1\r\n", {}, {line(1, "nan", false)}},
        {"separated, a value row", LoadClipAscii, "1;2e400\r\n", {}, {line(1, "2e400", true)}},
        {"separated, a point after a first line with a comma", LoadClipAscii, "A;1,5\r\nB;117.812\r\n", {},
         {line(2, "117.812", false)}},
        {"separated, text behind a number", LoadClipAscii, "A;1.5x\r\n", {}, {line(1, "1.5x", false)}},
        {"separated, a word", LoadClipAscii, "A;x;1.5\r\n", {}, {line(1, "x", false)}},
        {"separated, words that begin like an infinity or a NaN", LoadClipAscii, "A;info;nano;1\r\n", {},
         {line(1, "info", false)}},
        {"separated, a value row whose first field begins with a digit", LoadClipAscii, "3Probe;1\r\n", {},
         {line(1, "3Probe", false)}},
        {"blank-separated", LoadClipAscii, "P 1 -1e999\r\n", {.separator = ""}, {line(1, "-1e999", true)}},
        {"blank-separated after a header", LoadClipAscii, "Werte \"G\"\r\nP 1\r\nQ infinity\r\n", {.separator = ""},
         {line(3, "infinity", true)}},
        {"blank-separated, text behind a number", LoadClipAscii, "P 1.5x 2\r\n", {.separator = ""},
         {line(1, "1.5x", false)}},
        {"own clipboard text", LoadOwnClip, "Kopf\r\nA:1 2\r\nB:x:3 1e309\r\n", {}, {line(3, "1e309", true)}},
        {"own clipboard text, a NaN", LoadOwnClip, "Kopf\r\nA:NaN\r\n", {}, {line(2, "NaN", false)}},
        {"own clipboard text, a point after a first record with a comma", LoadOwnClip, "Kopf\r\nA:1,5\r\nB:2.5\r\n",
         {}, {line(3, "2.5", false)}},
        {"own clipboard text, text behind a number", LoadOwnClip, "Kopf\r\nA:1.5x 2\r\n", {}, {line(2, "1.5x", false)}},
        {"own clipboard text, values not separated by blanks", LoadOwnClip, "Kopf\r\nA:1;2\r\n", {.separator = ";"},
         {line(2, "1;2", false)}},
        // The line shows the whole field, a control character in it as a blank: a NUL does not
        // end the line's text at "0.2", a tab stands in no line.
        {"separated, a NUL inside a number", LoadClipAscii, "A;0.2\0""5;1\r\n"s, {}, {line(1, "0.2 5", false)}},
        {"separated, a tab inside a number", LoadClipAscii, "A;0.2\t5;1\r\n", {}, {line(1, "0.2 5", false)}},
        {"blank-separated, a NUL inside a number", LoadClipAscii, "P 1 0.2\0""5\r\n"s, {.separator = ""},
         {line(1, "0.2 5", false)}},
        {"own clipboard text, a NUL inside a number", LoadOwnClip, "Kopf\r\nA:0.2\0""5\r\n"s, {},
         {line(2, "0.2 5", false)}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Loaded loaded = row.load(row.file, row.options);
        EXPECT_FALSE(loaded.ok);
        EXPECT_TRUE(loaded.objects.empty());
        EXPECT_EQ(loaded.log, row.log);
    }
}

// A file that cannot be read: the loader's line for it stays where its layout has one, and the
// reason follows.
TEST(ClipboardLoaders, AFileThatCannotBeReadSaysWhy)
{
    test_support::TempDir dir;
    const std::string missing = dir.file("fehlt.txt");
    // The temp folder's own path, so the folder row opens a folder and not a file.
    const std::string folder = dir.path().string();
    // The separated layout puts this line before the reason. The blank-separated layout and the
    // own text use the plain failure line below.
    const std::string notUsed = "[000070] Fehler: Laden fehlgeschlagen! Das gewählte Trennzeichen wird nicht verwendet!";
    const std::string failed = "[000070] Fehler: Laden fehlgeschlagen!";
    const struct {
        const char* name;
        bool own;
        std::string separator;
        std::string path;
        std::string log;
    } rows[] = {
        {"separated, missing", false, ";", missing, notUsed + " Grund: Die Datei gibt es nicht."},
        {"separated, a folder", false, ";", folder, notUsed + " Grund: Unter diesem Namen steht ein Ordner."},
        {"blank-separated, missing", false, "", missing, failed + " Grund: Die Datei gibt es nicht."},
        {"own clipboard text, missing", true, ";", missing, failed + " Grund: Die Datei gibt es nicht."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RecordingHost host;
        // The two AddModule results have different types, so the conditional needs one branch cast
        // to LoadModuleBase& to get a common type.
        LoadModuleBase& loader = row.own ? static_cast<LoadModuleBase&>(AddModule<LoadOVClpModule>(host, kLoadOwnClipPath))
                                         : AddModule<LoadClipASCIIModule>(host, kLoadClipAsciiPath);
        // Only the separator is set. It picks the separated or the blank-separated wording even
        // when no file can be read.
        loader.getParameters().setStringParameter("Trennzeichen", row.separator);
        EXPECT_FALSE(loader.LoadFile(row.path, ""));
        // Exactly one line, with the failure text and its reason joined.
        EXPECT_EQ(Log(host), std::vector<std::string>{row.log});
    }
}
