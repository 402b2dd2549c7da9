// The column-text spectra loader: layouts, options, decimal marks, names, and every failure.
#include "load_ascii_module.h"
#include "loadsave_test_support.h"
#include "messages.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <filesystem>

using namespace loadsave_test;

namespace {

using Points = std::vector<std::pair<double, double>>;

// Every expected name in these tests that has no PreName begins with the group "rot", which the
// loader takes from this file name. The '!' and '?' in the name check that such characters do not
// end up in the group.
constexpr char kFileName[] = "Messung!LED?rot.txt";

// Test-side copy of the loader's parameters. The defaults here are what a row gets when its
// designated initializer leaves a field out, so a row names only what it changes.
struct Options {
    // ";" is the plain case. An empty string selects whitespace mode, and a string of several
    // characters makes each of them a separator, as the rows below show.
    std::string separator = ";";
    // When false, columns get generated names (BaseName plus index, or Spec plus index) even if
    // the file has a name line.
    bool useNames = false;
    std::string baseName{};
    std::string preName{};
    // Multiplies every wavelength. For example, 0.38 with factor 1000 is stored as 380.
    double factor = 1;
};

// What one load leaves behind, captured before the temporary directory and host are destroyed.
struct Loaded {
    bool ok;
    std::vector<SpectrumView> spectra;
    std::vector<std::string> log;
};

// Writes content to a fresh file, loads it with a fresh host and loader, and returns the result.
// Nothing is shared between calls, so each table row is independent of the others.
Loaded LoadAscii(const std::string& content, const Options& options, const std::string& fileName = kFileName)
{
    // The directory and its file live only for this call. The results are copied out below before
    // they go.
    test_support::TempDir dir;
    const std::string path = dir.file(fileName);
    WriteBytes(path, content);
    RecordingHost host;
    auto& loader = AddModule<LoadASCIIModule>(host, kLoadAsciiPath);
    ns_param::Paramora& p = loader.getParameters();
    // All five parameters are set on every call, so a row never inherits a value left over from
    // another row.
    p.setStringParameter("Trennzeichen", options.separator);
    p.setBoolParameter("UseNamesFromFile", options.useNames);
    p.setStringParameter("ObjBaseName", options.baseName);
    p.setStringParameter("PreName", options.preName);
    p.setDoubleParameter("WavelengthNorm2nm", options.factor);
    // The second argument has no effect on the expected results. Other tests in this file pass an
    // empty string and get the same naming.
    const bool ok = loader.LoadFile(path, "Ziel wird nicht verwendet");
    return {ok, Spectra(host), Log(host)};
}

} // namespace

// Every file in this table must load without a log line. Each row pins one layout or option to the
// exact spectra it yields.
TEST(LoadAscii, LayoutsAndOptions)
{
    using S = std::vector<SpectrumView>;
    // Each row gives the file text, the options, and the spectra expected in tree order: name,
    // then (x, y) points.
    const struct {
        const char* name;
        std::string file;
        Options options;
        S spectra;
    } rows[] = {
        {"name line taken for a name line and skipped",
         ";LED1;LED2\r\n380;1;2\r\n390;3;4\r\n",
         {},
         S{{"rot:Spec0", {{380, 1}, {390, 3}}}, {"rot:Spec1", {{380, 2}, {390, 4}}}}},
        {"generated names from ObjBaseName",
         ";LED1;LED2\r\n380;1;2\r\n",
         {.baseName = " Probe "},
         S{{"rot:Probe0", {{380, 1}}}, {"rot:Probe1", {{380, 2}}}}},
        {"names from the file",
         "; LED1 ;LED2\r\n380;1;2\r\n",
         {.useNames = true, .baseName = "Probe"},
         S{{"rot:LED1", {{380, 1}}}, {"rot:LED2", {{380, 2}}}}},
        {"PreName replaces the group", "380;1\r\n", {.preName = " Import:Serie "}, S{{"Import:Serie:Spec0", {{380, 1}}}}},
        {"separator given with blanks", "380;1\r\n", {.separator = " ; "}, S{{"rot:Spec0", {{380, 1}}}}},
        {"several separator characters", "380;1|2\r\n", {.separator = ";|"},
         S{{"rot:Spec0", {{380, 1}}}, {"rot:Spec1", {{380, 2}}}}},
        {"German decimal mark, the first wavelength included",
         "380,5;1,25;2\r\n390,5;3,5;4\r\n",
         {},
         S{{"rot:Spec0", {{380.5, 1.25}, {390.5, 3.5}}}, {"rot:Spec1", {{380.5, 2}, {390.5, 4}}}}},
        {"a first data line without marks keeps the decimals of later lines",
         "380;1;2\r\n390;2.7;4\r\n",
         {},
         S{{"rot:Spec0", {{380, 1}, {390, 2.7}}}, {"rot:Spec1", {{380, 2}, {390, 4}}}}},
        {"a comma among the separators leaves the point as decimal mark",
         "380,117.812;0.0341\r\n390,1.5;2\r\n",
         {.separator = ",;"},
         S{{"rot:Spec0", {{380, 117.812}, {390, 1.5}}}, {"rot:Spec1", {{380, 0.0341}, {390, 2}}}}},
        {"whitespace mode splits at blanks only; tabs around a field pass", "380 1\t 2\r\n390\t 3 \t4\r\n",
         {.separator = ""}, S{{"rot:Spec0", {{380, 1}, {390, 3}}}, {"rot:Spec1", {{380, 2}, {390, 4}}}}},
        {"an empty field is 0", "380;1;;2\r\n", {}, S{{"rot:Spec0", {{380, 1}}}, {"rot:Spec1", {{380, 0}}}, {"rot:Spec2", {{380, 2}}}}},
        {"a wavelength of 0 marks a name line", "0;1;2\r\n380;3;4\r\n", {},
         S{{"rot:Spec0", {{380, 3}}}, {"rot:Spec1", {{380, 4}}}}},
        {"whitespace mode: runs of blanks", "380  0  1\r\n390 2   3 \r\n", {.separator = "  "},
         S{{"rot:Spec0", {{380, 0}, {390, 2}}}, {"rot:Spec1", {{380, 1}, {390, 3}}}}},
        {"whitespace mode: a leading blank empties the first field", " 380 1 2\r\n390 3 4\r\n", {.separator = ""},
         S{{"rot:Spec0", {{390, 3}}}, {"rot:Spec1", {{390, 4}}}}},
        {"wavelength factor", "0.38;1\r\n0.39;2\r\n", {.factor = 1000}, S{{"rot:Spec0", {{380, 1}, {390, 2}}}}},
        {"wavelength factor 0", "380;1\r\n", {.factor = 0}, S{{"rot:Spec0", {{0, 1}}}}},
        {"a separator at the end of a line adds no spectrum", "380;1;\r\n390;2;\r\n", {},
         S{{"rot:Spec0", {{380, 1}, {390, 2}}}}},
        {"blank lines and leading blanks pass", "380;1\r\n\r\n   \r\n  390;2\r\n", {},
         S{{"rot:Spec0", {{380, 1}, {390, 2}}}}},
        {"values too small for the doubles read as 0", "380;1e-400;-1.5e-999;1e-310\r\n", {},
         S{{"rot:Spec0", {{380, 0}}}, {"rot:Spec1", {{380, 0}}}, {"rot:Spec2", {{380, 1e-310}}}}},
        {"fewer names than columns, and empty names, get generated ones",
         ";A;;C\r\n380;1;2;3;4\r\n",
         {.useNames = true},
         S{{"rot:A", {{380, 1}}}, {"rot:Spec1", {{380, 2}}}, {"rot:C", {{380, 3}}}, {"rot:Spec3", {{380, 4}}}}},
        {"names of colons only are generated as well", ";:;B\r\n380;1;2\r\n", {.useNames = true},
         S{{"rot:Spec0", {{380, 1}}}, {"rot:B", {{380, 2}}}}},
        {"Windows-1252 names", ";M\xFCller;\x80\r\n380;1;2\r\n", {.useNames = true},
         S{{"rot:M\xC3\xBCller", {{380, 1}}}, {"rot:\xE2\x82\xAC", {{380, 2}}}}},
        {"a UTF-8 byte order mark", "\xEF\xBB\xBF;A\r\n380;1\r\n", {.useNames = true}, S{{"rot:A", {{380, 1}}}}},
    };
    // SCOPED_TRACE puts the row's name on any failure, so a broken row can be found in the table.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Loaded loaded = LoadAscii(row.file, row.options);
        EXPECT_TRUE(loaded.ok);
        EXPECT_EQ(loaded.spectra, row.spectra);
        // Success must be silent. Even a hint-level line in the log fails the row.
        EXPECT_EQ(loaded.log, std::vector<std::string>{});
    }
}

// The same four lines joined with CRLF, LF, CR or a mix must give identical spectra, whether or
// not the last line has an end.
TEST(LoadAscii, EveryLineEndReadsAlike)
{
    // Each pass covers a semicolon file and a blank-separated file. In both, the name line starts
    // with the separator, so its first field is empty.
    for (const std::string separator : {";", " "}) {
        SCOPED_TRACE("separator '" + separator + "'");
        // The first line has an empty first field, which makes it a name line. With useNames, the
        // columns are named A and B.
        const std::string lines[] = {separator + "A" + separator + "B", "380" + separator + "1" + separator + "2",
                                     "390" + separator + "3" + separator + "4", "400" + separator + "5" + separator + "6"};
        // endLast false leaves the ending off the last line only. The last line is recognised by
        // its address in the array, not by its text.
        const auto join = [&](const std::string& end, bool endLast) {
            std::string text;
            for (const std::string& line : lines)
                text += line + (endLast || &line != &lines[3] ? end : "");
            return text;
        };
        const Options options{.separator = separator, .useNames = true};
        // CRLF with a final ending is the reference. It is checked to hold two spectra of three
        // points each before the other endings are compared with it.
        const Loaded reference = LoadAscii(join("\r\n", true), options);
        ASSERT_EQ(reference.spectra.size(), 2u);
        EXPECT_EQ(reference.spectra[0].points, (Points{{380, 1}, {390, 3}, {400, 5}}));
        for (const std::string end : {"\n", "\r"}) {
            EXPECT_EQ(LoadAscii(join(end, true), options).spectra, reference.spectra);
            EXPECT_EQ(LoadAscii(join(end, false), options).spectra, reference.spectra);
        }
        // Mixes LF, CRLF and CR in one file, with no ending after the last line.
        const std::string mixed = lines[0] + "\n" + lines[1] + "\r\n" + lines[2] + "\r" + lines[3];
        EXPECT_EQ(LoadAscii(mixed, options).spectra, reference.spectra);
    }
}

// Each row is a two-line file. The first line is fixed to set the decimal mark and the column
// count. Only the second point of each spectrum is checked.
TEST(LoadAscii, LaterRowsReadAlikeWhateverTheirFields)
{
    // Rows after the first are read in one pass while their fields are plain decimals and by
    // the general rule otherwise; each row here holds a field of the second kind among plain
    // ones, and must give the values the general rule gives.
    const struct {
        const char* name;
        std::string row;
        Options options;
        // Entry 0 is the expected wavelength. Entries 1 and 2 are the y of Spec0 and Spec1.
        std::vector<double> values; // the second row's x and values
    } rows[] = {
        {"plain and padded fields", "   390.25;   -1.5 ;+2", {}, {390.25, -1.5, 2}},
        {"an exponent", "390;1.5e2;2", {}, {390, 150, 2}},
        {"an exponent in the wavelength", "3.9E2;1;2", {}, {390, 1, 2}},
        {"more than 19 digits", "390;12345678901234567890.5;2", {}, {390, 12345678901234567890.5, 2}},
        {"digits above 2^53", "390;9007199254740993;2", {}, {390, 9007199254740993.0, 2}},
        {"a tab inside a field", "390;\t3\t;4", {}, {390, 3, 4}},
        {"an empty middle field is 0", "390;;4", {}, {390, 0, 4}},
        {"a field of blanks is 0", "390;   ;4", {}, {390, 0, 4}},
        {"blanks before the separator of the wavelength", "390   ;1;2", {}, {390, 1, 2}},
        {"a decimal mark without digits after it", "390.;1.;.5", {}, {390, 1, 0.5}},
        {"more fields than spectra", "390;1;2;x", {}, {390, 1, 2}},
        {"a negative wavelength is stored as 0", "-390;1;2", {}, {0, 1, 2}},
        {"comma mark from the first row", "390,5;1,25;2", {}, {390.5, 1.25, 2}},
        {"tabs beside the fields of whitespace mode", "390\t 1 \t2\t", {.separator = ""}, {390, 1, 2}},
        {"whitespace mode", "390 \t1   2", {.separator = ""}, {390, 1, 2}},
        {"whitespace mode with an exponent", "390 1e0 2E+0", {.separator = ""}, {390, 1, 2}},
        {"separators of two characters", "390;1|2", {.separator = ";|"}, {390, 1, 2}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A row holding a comma gets the first line "380,0;1;2". That makes the comma the decimal
        // mark, so "390,5" reads as 390.5 rather than as two fields.
        const bool comma = row.row.find(',') != std::string::npos;
        std::string first = "380" + std::string(comma ? ",0" : "") + ";1;2";
        // The first line must use the row's own separators. Otherwise the first line could not be
        // split the same way and the file would be refused before the second row is read.
        if (row.options.separator.empty())
            first = "380 1 2";
        else if (row.options.separator == ";|")
            first = "380;1|2";
        const Loaded loaded = LoadAscii(first + "\r\n" + row.row + "\r\n", row.options);
        ASSERT_TRUE(loaded.ok);
        ASSERT_EQ(loaded.spectra.size(), 2u);
        EXPECT_EQ(loaded.log, std::vector<std::string>{});
        // For spectrum s the second point must be (values[0], values[s+1]). For example,
        // "-390;1;2" gives (0, 1) and (0, 2).
        for (std::size_t s = 0; s < 2; ++s) {
            ASSERT_EQ(loaded.spectra[s].points.size(), 2u);
            EXPECT_EQ(loaded.spectra[s].points[1], (std::pair<double, double>{row.values[0], row.values[s + 1]}));
        }
    }
}

// The first field of the head lines is read whole, as every other field: one that is empty, 0
// or no number at all marks a name line; one that starts as a number and is not one as a whole
// refuses the file with its line, in the first line as after a name line.
TEST(LoadAscii, TheFirstFieldIsReadWhole)
{
    // Builds the log line for a field that is not a number, quoting the 1-based line number and
    // the whole field.
    const auto noNumber = [](int line, const std::string& value) {
        return "[000070] Fehler: Laden fehlgeschlagen! Zeile " + std::to_string(line) + ": Der Wert '" + value +
               "' ist keine Zahl (Dezimalzeichen und Trennzeichen prüfen).";
    };
    // What remains when the head is a name line: only the fixed "390;3;4" row, as one point per
    // spectrum.
    const std::vector<SpectrumView> second{{"rot:Spec0", {{390, 3}}}, {"rot:Spec1", {{390, 4}}}};
    const struct {
        const char* name;
        std::string head; // the lines before "390;3;4"
        Options options;
        // An empty vector means the file must be refused. The log then holds exactly the given
        // line.
        std::vector<SpectrumView> spectra; // empty: refused with the line
        std::string log;
    } rows[] = {
        {"a cut wavelength", "380x;1;2\r\n", {}, {}, noNumber(1, "380x")},
        {"a point where the line's mark is a comma", "380.5;1,5;2\r\n", {}, {}, noNumber(1, "380.5")},
        {"an exponent without digits", "1e;1;2\r\n", {}, {}, noNumber(1, "1e")},
        {"a leading 0 with text behind it", "0abc;1;2\r\n", {}, {}, noNumber(1, "0abc")},
        {"a cut wavelength after a name line", ";A;B\r\n12abc;1;2\r\n", {}, {}, noNumber(2, "12abc")},
        {"a cut wavelength after the names of the file", ";A;B\r\n12abc;1;2\r\n", {.useNames = true}, {},
         noNumber(2, "12abc")},
        {"a cut wavelength in whitespace mode", "380x 1 2\r\n", {.separator = ""}, {}, noNumber(1, "380x")},
        {"a word marks a name line", "Wellenlänge;A;B\r\n", {}, second, ""},
        {"a sign alone marks a name line", "-;A;B\r\n", {}, second, ""},
        {"a NaN marks a name line", "nan;A;B\r\n", {}, second, ""},
        {"an infinity marks a name line", "inf;A;B\r\n", {}, second, ""},
        {"0 with the line's comma marks a name line", "0,0;A;B\r\n", {}, second, ""},
        {"a comma wavelength is read whole", "389,5;7;8\r\n", {},
         {{"rot:Spec0", {{389.5, 7}, {390, 3}}}, {"rot:Spec1", {{389.5, 8}, {390, 4}}}}, ""},
        {"0,5 is a wavelength, not a name line", "0,5;7;8\r\n", {},
         {{"rot:Spec0", {{0.5, 7}, {390, 3}}}, {"rot:Spec1", {{0.5, 8}, {390, 4}}}}, ""},
        {"blanks around the wavelength", "  381 ;7;8\r\n", {},
         {{"rot:Spec0", {{381, 7}, {390, 3}}}, {"rot:Spec1", {{381, 8}, {390, 4}}}}, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The appended data row follows the row's separator mode, so a whitespace-mode head is not
        // followed by a semicolon row.
        const std::string rest = row.options.separator.empty() ? "390 3 4\r\n" : "390;3;4\r\n";
        const Loaded loaded = LoadAscii(row.head + rest, row.options);
        // ok is expected exactly when spectra are expected, so refusal and success are read from
        // the same column.
        EXPECT_EQ(loaded.ok, !row.spectra.empty());
        EXPECT_EQ(loaded.spectra, row.spectra);
        // An empty log text stands for no log line at all, not for one empty line.
        EXPECT_EQ(loaded.log, row.log.empty() ? std::vector<std::string>{} : std::vector<std::string>{row.log});
    }
}

// The first line fixes three spectra. "390;4" adds a point to Spec0 only, "400" adds none, and the
// fifth field 8 of the last line is dropped. The hint about missing values is logged once for the
// whole file, not once per short row.
TEST(LoadAscii, RaggedRowsAddNoPointForMissingFieldsAndSayItOnce)
{
    const Loaded loaded = LoadAscii("380;1;2;3\r\n390;4\r\n400\r\n410;5;6;7;8\r\n", {});
    EXPECT_TRUE(loaded.ok);
    EXPECT_EQ(loaded.spectra, (std::vector<SpectrumView>{{"rot:Spec0", {{380, 1}, {390, 4}, {410, 5}}},
                                                          {"rot:Spec1", {{380, 2}, {410, 6}}},
                                                          {"rot:Spec2", {{380, 3}, {410, 7}}}}));
    EXPECT_EQ(loaded.log, std::vector<std::string>{
                              "[007000] Hinweis: Einige Datenzeilen enthalten weniger Werte als Spektren; für die "
                              "fehlenden Werte wurden keine Punkte angelegt."});
}

// Each failing file must return false, put nothing in the tree, and log exactly one line.
TEST(LoadAscii, FailuresAreLoggedAndLeaveTheTreeAsItWas)
{
    using namespace std::string_literals;
    // A separator containing '.' or ',' alone is refused before the file is read.
    const std::string refused = "[000070] Fehler: Laden fehlgeschlagen! Dieses Trennzeichen ist nicht erlaubt!";
    const std::string maybeOpen = "[000070] Fehler: Laden fehlgeschlagen! Die Datei ist möglicherweise noch geöffnet.";
    const std::string notUsed =
        "[000070] Fehler: Laden fehlgeschlagen! Das gewählte Trennzeichen wird offenbar nicht verwendet!";
    // The message names 120000 characters as a line limit. The rows below reach this line through
    // name lines with no data, data lines without values, and binary bytes.
    const std::string unreadable =
        "[000070] Fehler: Laden fehlgeschlagen! Datenzeile nicht lesbar (Abweichende Formatierung, unterschiedliche "
        "Trennzeichen oder Datenzeile länger als 120000 Zeichen?).";
    const auto badValue = [](int line, const std::string& value) {
        return "[000070] Fehler: Laden fehlgeschlagen! Zeile " + std::to_string(line) + ": Der Wert '" + value +
               "' ist keine Zahl (Dezimalzeichen und Trennzeichen prüfen).";
    };
    // Used for values that parse as numbers but do not fit a finite double, and for wavelengths
    // that leave the range once multiplied by the factor.
    const auto outOfRange = [](int line, const std::string& value) {
        return "[000070] Fehler: Laden fehlgeschlagen! Zeile " + std::to_string(line) + ": Der Wert '" + value +
               "' liegt außerhalb des Zahlenbereichs.";
    };
    const struct {
        const char* name;
        std::string file;
        Options options;
        std::string log;
    } rows[] = {
        {"separator .", "380.1;2\r\n", {.separator = " . "}, refused},
        {"separator ,", "380,1;2\r\n", {.separator = ","}, refused},
        {"empty file", "", {}, maybeOpen},
        {"empty first line", "\r\n380;1\r\n", {}, maybeOpen},
        {"separator not in the first line", "380 1 2\r\n", {}, notUsed},
        {"two lines whose first field reads as 0", ";A;B\r\n;C;D\r\n380;1;2\r\n", {}, unreadable},
        {"a name line and nothing else", ";A;B\r\n", {.useNames = true}, unreadable},
        {"a wavelength without values", "380\r\n", {.separator = " "}, notUsed},
        {"a data line without values", ";A\r\n380;\r\n", {}, unreadable},
        {"binary bytes", std::string("\x00\x01\xFF;\x80\x00\n\x01", 9), {}, unreadable},
        {"a value that is no number", "380;abc;2\r\n", {}, badValue(1, "abc")},
        {"a later wavelength that is no number", "380;1\r\n\r\nxyz;3\r\n", {}, badValue(3, "xyz")},
        {"a point where the first line set the comma as mark", "380,5;1,5\r\n390;117.812\r\n", {},
         badValue(2, "117.812")},
        {"a later value with trailing text", "380;1;2\r\n390;1.5x;2\r\n", {}, badValue(2, "1.5x")},
        {"a later value after blanks", "380;1;2\r\n390;1 2;2\r\n", {}, badValue(2, "1 2")},
        {"a later value in whitespace mode", "380 1 2\r\n390 1 -\r\n", {.separator = ""}, badValue(2, "-")},
        // A value too large for the doubles is no finite number: refused, wherever it stands,
        // and named as beyond the doubles.
        {"a value too large for the doubles", "380;1;2\r\n390;1;-1.5e999\r\n", {}, outOfRange(2, "-1.5e999")},
        {"a first value too large for the doubles", "380;1e309\r\n", {}, outOfRange(1, "1e309")},
        {"a first wavelength too large for the doubles", "1e309;1\r\n", {}, outOfRange(1, "1e309")},
        {"a later wavelength too large for the doubles", "380;1\r\n1e400;2\r\n", {}, outOfRange(2, "1e400")},
        {"a value too large with text behind it is no number", "380;1\r\n390;1e999x\r\n", {},
         badValue(2, "1e999x")},
        // An infinity lies beyond the range of numbers, as in every reader; a NaN is no number.
        {"an infinity", "380;1\r\n390;inf\r\n", {}, outOfRange(2, "inf")},
        {"a NaN", "380;1\r\n390;NaN\r\n", {}, badValue(2, "NaN")},
        // A wavelength times its factor beyond the doubles is refused with its line.
        {"a first wavelength times the factor beyond the doubles", "1e305;1\r\n", {.factor = 1e6},
         outOfRange(1, "1e305")},
        {"a later wavelength times the factor beyond the doubles", "380;1\r\n-1e305;2\r\n", {.factor = 1e6},
         outOfRange(2, "-1e305")},
        // Tabs separate nothing: a tab-separated file does not use the blank of whitespace mode,
        // and the two characters "\t" are two separator characters.
        {"a tab-separated file in whitespace mode", "380\t1\t2\r\n390\t3\t4\r\n", {.separator = ""}, notUsed},
        {"\\t is no tab", "380\t1\t2\r\n", {.separator = "\\t"}, notUsed},
        // The line shows the whole field, a control character in it as a blank: a NUL does not
        // end the line's text at "0.2", a tab stands in no line.
        {"a tab inside a field in whitespace mode", "380 1\r\n390\t3 4\r\n", {.separator = ""}, badValue(2, "390 3")},
        {"a NUL inside a value", "380;1\r\n390;0.2\0""5\r\n"s, {}, badValue(2, "0.2 5")},
        {"a NUL inside the first wavelength", "38\0""0;1\r\n"s, {}, badValue(1, "38 0")},
        {"a NUL behind a value", "380;1\r\n390;0.2\0\r\n"s, {}, badValue(2, "0.2 ")},
    };
    // Unlike the success table, the loader must also leave the tree empty here: a partial load
    // must not show.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Loaded loaded = LoadAscii(row.file, row.options);
        EXPECT_FALSE(loaded.ok);
        EXPECT_TRUE(loaded.spectra.empty());
        EXPECT_EQ(loaded.log, std::vector<std::string>{row.log});
    }

    // Not a file at all: the line of a file that cannot be read, and why.
    RecordingHost host;
    auto& loader = AddModule<LoadASCIIModule>(host, kLoadAsciiPath);
    test_support::TempDir dir;
    // The file was never created, so the failure line carries the reason for a missing file.
    EXPECT_FALSE(loader.LoadFile(dir.file("fehlt.txt"), ""));
    // A directory path must be refused with its own reason, distinct from the missing file.
    EXPECT_FALSE(loader.LoadFile(dir.path().string(), ""));
    EXPECT_EQ(Log(host), (std::vector<std::string>{maybeOpen + " Grund: Die Datei gibt es nicht.",
                                                   maybeOpen + " Grund: Unter diesem Namen steht ein Ordner."}));
    // Neither failed call may leave a spectrum in the tree.
    EXPECT_TRUE(host.spectra.GetInserters().empty());
}

// A field of 1 << 20 = 1048576 sevens is far beyond a double's range. The log shows only its first
// 40 characters, so the message stays short whatever the field's length.
TEST(LoadAscii, LongLinesAndManyColumns)
{
    // A value of a million digits (far beyond the doubles: refused, named by its first 40
    // characters), and a line of 20000 columns.
    const Loaded huge = LoadAscii("380.0;" + std::string(1 << 20, '7') + "\r\n", {});
    EXPECT_FALSE(huge.ok);
    EXPECT_EQ(huge.log, (std::vector<std::string>{"[000070] Fehler: Laden fehlgeschlagen! Zeile 1: Der Wert '" +
                                                  std::string(40, '7') + "' liegt außerhalb des Zahlenbereichs."}));

    // "380;0;1;...;19999" gives 20000 spectra. The last one, Spec19999, holds the single point
    // (380, 19999).
    std::string wide = "380";
    for (int i = 0; i < 20000; ++i)
        wide += ";" + std::to_string(i);
    const Loaded many = LoadAscii(wide + "\r\n", {});
    ASSERT_EQ(many.spectra.size(), 20000u);
    EXPECT_EQ(many.spectra.back(), (SpectrumView{"rot:Spec19999", {{380, 19999}}}));
}

// The file gives Spec0 and Spec1. An existing Spec1 with no points is already in the tree, and the
// handler refuses every replacement.
TEST(LoadAscii, ARefusedReplacementKeepsTheOldSpectrum)
{
    // The spectra enter the tree in column order once the file is read; a refused
    // replacement leaves the old spectrum, and the new one is freed (ASan checks the leak).
    struct Refuser : SpectrumTree::EventHandler {
        // Refuses every replacement the loader asks for.
        bool CanReplace(Spectrum*) override { return false; }
    } refuser;
    test_support::TempDir dir;
    const std::string path = dir.file("rot.txt");
    WriteBytes(path, "380;1;2\r\n");
    RecordingHost host;
    auto& loader = AddModule<LoadASCIIModule>(host, kLoadAsciiPath);
    // Ownership passes to the tree once AddInserter accepts it.
    auto* old = new Spectrum;
    old->SetName("rot:Spec1");
    ASSERT_TRUE(host.spectra.AddInserter(old));
    host.spectra.SetEventHandler(&refuser);
    // The load still reports success even though one replacement was refused.
    EXPECT_TRUE(loader.LoadFile(path, ""));
    host.spectra.SetEventHandler(nullptr);
    // The old empty Spec1 stays first. The new Spec0 is appended after it, and the file's Spec1 is
    // absent.
    EXPECT_EQ(Spectra(host), (std::vector<SpectrumView>{{"rot:Spec1", {}}, {"rot:Spec0", {{380, 1}}}}));
}

// Script loads take the path from the FileName parameter. The group comes from the file name
// "Serie.csv" until PreName is set, and then PreName replaces it.
TEST(LoadAscii, ScriptLoadUsesFileNameAndPreName)
{
    test_support::TempDir dir;
    const std::string path = dir.file("Serie.csv");
    WriteBytes(path, "380;1\r\n");
    RecordingHost host;
    auto& loader = AddModule<LoadASCIIModule>(host, kLoadAsciiPath);
    loader.getParameters().setStringParameter("FileName", path);
    // RunAutomation returns an optional<bool>. It must hold true for "load".
    EXPECT_EQ(loader.RunAutomation("load"), std::optional<bool>(true));
    loader.getParameters().setStringParameter("PreName", "Import");
    EXPECT_EQ(loader.RunAutomation("load"), std::optional<bool>(true));
    // Both loads are kept because their names differ: "Serie:Spec0" from the first run and
    // "Import:Spec0" from the second.
    EXPECT_EQ(Spectra(host), (std::vector<SpectrumView>{{"Serie:Spec0", {{380, 1}}}, {"Import:Spec0", {{380, 1}}}}));
    // host.calls must stay empty, so "load" only reads the file into the tree.
    EXPECT_TRUE(host.calls.empty()) << "\"load\" does not start a calculation";
}
