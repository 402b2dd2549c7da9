// The two exports: the plot script (bytes, errors, abort, rendered by gnuplot when it is
// installed) and the C source (bytes, checks, name escaping, and the file built by the C
// compiler with a harness that prints what it holds).
#include "led_modules_fixture.h"

#include "modules/c_source.h"
#include "modules/create_source_module.h"
#include "modules/gnuplot_export_module.h"

#include "engine/ls_matrix.h"

#include "core/log_colours.h"
#include "core/number_text.h"
#include "support/file_size_limit.h"
#include "support/temp_dir.h"

#include <xandril/xandril.h>

#include <QImage>
#include <QProcess>
#include <QStandardPaths>

#include <cmath>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

namespace {

using test_support::ReadFile;
using test_support::WriteFile;

using led_test::ModulesTest;
using test_support::TempDir;

// Drives the plot-script and C-source export modules through a shared fixture that fills the
// host's clipboard and spectra stores, with every output file placed in a temporary directory
// owned by the fixture. The plot-script tests put arrays into clipboard group "M", call do_export,
// and compare the file bytes, the log line and its colour; each failure case first writes "old" to
// the target and checks that it survives. The C-source tests put curves into groups L, T and I,
// call create_source, and compare the whole text, the progress history and the status history.
// They then build the output with a C compiler and a harness, and parse the harness's printed
// report back into matrices and names. Table-driven cases reset the stores, the filename and the
// log before each case, because all cases share one fixture.
class ExportsTest : public ModulesTest {
protected:
    // Stores the values as a double array under key in a new object and registers it through
    // AddInserter; a refused insert fails the test without stopping it. The returned pointer lets
    // a case add more parameters to the same object, as the lightness case does.
    ClipboardObject* AddArray(const std::string& name, const char* key, const std::vector<double>& values)
    {
        auto* o = new ClipboardObject;
        o->SetName(name);
        o->GetParameters().addDouble1DArrayParameter(key, "", static_cast<int>(values.size()), values.data(), 0.0);
        EXPECT_TRUE(host.clipboard.AddInserter(o));
        return o;
    }

    // Every test's output files are created through dir.file, so each test starts with an empty
    // directory.
    TempDir dir;
};

// --- plot script -------------------------------------------------------------------------

class GnuplotExportTest : public ExportsTest {
protected:
    GnuplotExportTest()
    {
        Attach(module);
        // Every object the tests add is named "M:...", so the selection "M" takes all of them, in
        // the order they were added.
        p.setStringParameter("Filename", file);
        p.setStringParameter("ClipboardObjectsDesc", "M");
    }

    GnuplotExportModule module;
    // Members are built in declaration order, so the module exists before p binds to its
    // parameters, and dir, from the base class, exists before file asks it for a path.
    ns_param::Paramora& p = module.getParameters();
    std::string file = dir.file("plot.gp");
};

TEST_F(GnuplotExportTest, WritesTheScriptByteForByte)
{
    // This is the InitSequence the loop restores, followed by the blank line the exporter writes
    // after it. Each value is right-aligned in 16 characters with 8 decimals: 1.5 becomes
    // "1.50000000", which is 10 characters, so 6 spaces precede it.
    const std::string head = "set terminal png\nset output \"output.png\"\n\n";
    const struct {
        const char* name;
        std::function<void()> setup;
        std::string expected;
    } cases[] = {
        {"two objects, three series",
         [this] {
             // Series k holds element k of every object and rows number the objects, so three
             // elements give three "'-'" entries, each with two rows.
             AddArray("M:a", "Measures", {1.5, -0.5, 2});
             AddArray("M:b", "Measures", {3, 4, 5});
         },
         head + "plot '-' with dots, '-' with dots, '-' with dots\n"
                "\t0\t      1.50000000\n\t1\t      3.00000000\ne\n"
                "\t0\t     -0.50000000\n\t1\t      4.00000000\ne\n"
                "\t0\t      2.00000000\n\t1\t      5.00000000\ne\n"},
        {"an object of another count is left out, rows stay consecutive",
         [this] {
             AddArray("M:a", "Measures", {1, 2});
             // The count of the first object (2) decides which objects take part: b with 1 value
             // and the string d are skipped, so c becomes row 1.
             AddArray("M:b", "Measures", {9});
             AddArray("M:c", "Measures", {3, 4});
             AddObject("M:d", {{"Measures", "5 6"}}); // a string, not an array
         },
         head + "plot '-' with dots, '-' with dots\n"
                "\t0\t      1.00000000\n\t1\t      3.00000000\ne\n"
                "\t0\t      2.00000000\n\t1\t      4.00000000\ne\n"},
        {"lightnesses win over measures",
         [this] {
             ClipboardObject* o = AddArray("M:a", "Measures", {7, 7, 7});
             // A one-element Lightnesses array with no data takes its default 0.25 and is used
             // instead of the object's three measures. The series count therefore becomes 1, b
             // (measures only) drops out, and c supplies 0.75 as row 1.
             o->GetParameters().addDouble1DArrayParameter("Lightnesses", "", 1, nullptr, 0.25);
             AddArray("M:b", "Measures", {8});
             AddArray("M:c", "Lightnesses", {0.75});
         },
         head + "plot '-' with dots\n\t0\t      0.25000000\n\t1\t      0.75000000\ne\n"},
        {"wide values in full, percent signs and an empty style as they stand",
         [this] {
             p.setStringParameter("InitSequence", "set title '100%d %s'\n");
             p.setStringParameter("ViewSettings", "");
             // 12345678901 needs 20 characters, more than the 16-character width, and is written
             // unpadded; -1e-9 rounds to zero but keeps its minus sign. With ViewSettings empty,
             // each entry is "'-' " with a trailing space.
             AddArray("M:a", "Measures", {12345678901.0, -1e-9});
         },
         "set title '100%d %s'\n\nplot '-' , '-' \n\t0\t12345678901.00000000\ne\n\t0\t     -0.00000000\ne\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset before setup, so that a case may override the defaults and whatever the previous
        // case left behind is gone.
        host.clipboard.DeleteInserters("M");
        p.setStringParameter("InitSequence", "set terminal png\nset output \"output.png\"\n");
        p.setStringParameter("ViewSettings", "with dots");
        c.setup();
        // Cleared after setup, so that only lines logged by do_export are checked.
        host.log.clear();
        ASSERT_TRUE(module.do_export());
        EXPECT_EQ(ReadFile(file), c.expected);
        EXPECT_TRUE(host.log.empty());
    }
    // Only the last status text is checked, the one left by the final export.
    EXPECT_EQ(host.statusTexts.back(), "Schreibe Datei...");
}

TEST_F(GnuplotExportTest, RowNumbersCountOnAcrossEveryDigitBoundary)
{
    // The rows are numbered in text, digit by digit: 9 -> 10, 99 -> 100, 999 -> 1000, and
    // each series starts at 0 again.
    constexpr int kRows = 1002;
    for (int i = 0; i < kRows; ++i)
        AddArray("M:o" + std::to_string(i), "Measures", {static_cast<double>(i), -0.5});
    ASSERT_TRUE(module.do_export());
    std::string expected = "set terminal png\nset output \"output.png\"\n\nplot '-' with dots, '-' with dots\n";
    for (const char* fraction : {".00000000", "-0.50000000"}) {
        for (int i = 0; i < kRows; ++i) {
            // The first series holds i itself: for i = 1001 the text is "1001.00000000", 13
            // characters, padded with 3 spaces.
            const std::string value = fraction[0] == '.' ? std::to_string(i) + fraction : fraction;
            expected += "\t" + std::to_string(i) + "\t" + std::string(16 - value.size(), ' ') + value + "\n";
        }
        expected += "e\n";
    }
    EXPECT_EQ(ReadFile(file), expected);
}

TEST_F(GnuplotExportTest, ErrorsAndAbortKeepTheOldFile)
{
    const std::string full = "Fehler: Die Datei '" + file +
                             "' konnte nicht gespeichert werden! Die bisherige Datei bleibt unverändert. Grund: Die "
                             "Datei überschreitet die erlaubte Dateigröße.";
    const struct {
        const char* name;
        std::function<void()> setup;
        const char* line;
        COLORREF colour;
        // When set, the case runs under a FileSizeLimit of 16 bytes; "old" fits, but any complete
        // script is larger.
        bool limited = false; // files may not grow beyond 16 bytes
    } cases[] = {
        {"nothing selected", [] {}, "Fehler: Keine Messwerte oder Helligkeiten angegeben!",
         kErrorColour},
        {"first object without array",
         [this] {
             // The first object decides the format, so b's array does not rescue the export.
             AddObject("M:a", {{"Name", "x"}});
             AddArray("M:b", "Measures", {1});
         },
         "Fehler: Unbekanntes Datenformat im ersten Element!", kErrorColour},
        {"first array empty",
         [this] {
             AddArray("M:a", "Measures", {});
             AddArray("M:b", "Measures", {1});
         },
         "Fehler: Keine Messwerte oder Helligkeiten angegeben!", kErrorColour},
        {"abort while writing",
         [this] {
             AddArray("M:a", "Measures", {1, 2, 3});
             // An abort request is reported in the hint colour, not the error colour, and also
             // leaves the old file in place.
             host.wantsAbort = true;
         },
         "Hinweis: Export abgebrochen, die Datei wurde nicht geschrieben.", kHintColour},
        {"unwritable path",
         [this] {
             AddArray("M:a", "Measures", {1});
             p.setStringParameter("Filename", dir.file("missing/plot.gp"));
         },
         nullptr, kErrorColour},
        {"the medium full for the file", [this] { AddArray("M:a", "Measures", {1, 2, 3}); }, full.c_str(),
         kErrorColour, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.clipboard.DeleteInserters("M");
        // The abort flag and the filename are restored, and "old" is rewritten, so that each case
        // checks only its own export.
        host.wantsAbort = false;
        p.setStringParameter("Filename", file);
        WriteFile(file, "old");
        c.setup();
        host.log.clear();
        {
            // The limit lives only inside this block, so ReadFile below and WriteFile in the next
            // case run without it.
            std::optional<test_support::FileSizeLimit> limit;
            if (c.limited)
                limit.emplace(16);
            EXPECT_FALSE(module.do_export());
        }
        // Each failure logs exactly one line.
        ASSERT_EQ(host.log.size(), 1u);
        const std::string line = c.line ? c.line
                                        : "Fehler: Konnte Datei '" + *p.getStringParameter("Filename") +
                                              "' nicht zum Schreiben öffnen! Grund: Den Ordner gibt es nicht.";
        EXPECT_EQ(host.log[0].text, line);
        EXPECT_EQ(host.log[0].colour, c.colour);
        EXPECT_EQ(ReadFile(file), "old");
    }
}

TEST_F(GnuplotExportTest, GnuplotRendersTheScript)
{
    const QString gnuplot = QStandardPaths::findExecutable("gnuplot");
    // The test is skipped, not failed, when gnuplot is not on the search path.
    if (gnuplot.isEmpty())
        GTEST_SKIP() << "gnuplot not installed (scripts/install-deps.sh installs gnuplot-nox)";
    // Three objects of seven values each give seven series of three points each.
    AddArray("M:a", "Measures", {1, 2, 3, 4, 5, 6, 7});
    AddArray("M:b", "Measures", {2, 3, 1, 5, 4, 7, 6});
    AddArray("M:c", "Measures", {3, 1, 2, 6, 7, 4, 5});
    p.setStringParameter("ViewSettings", "with linespoints");
    const auto run = [&](QString* output) {
        QProcess process;
        // The script's "set output" names a relative file, so gnuplot runs in the temporary
        // directory and output.png appears there.
        process.setWorkingDirectory(QString::fromStdString(dir.path().string()));
        process.start(gnuplot, {QString::fromStdString(file)});
        EXPECT_TRUE(process.waitForFinished(60000));
        if (output)
            *output = QString::fromUtf8(process.readAllStandardOutput());
        // A crash reports -1 rather than an exit code, so the checks below see it as a failure.
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    };

    ASSERT_TRUE(module.do_export());
    EXPECT_EQ(run(nullptr), 0);
    const QImage png(QString::fromStdString(dir.file("output.png")));
    // The exported script sets no size, so the test expects this size from the png terminal.
    EXPECT_EQ(png.size(), QSize(640, 480));

    // The dumb terminal draws the plot as text, and with no output file set, that text goes to
    // standard output, where run collects it.
    p.setStringParameter("InitSequence", "set terminal dumb\n");
    ASSERT_TRUE(module.do_export());
    QString text;
    EXPECT_EQ(run(&text), 0);
    EXPECT_GT(text.count('\n'), 10) << text.toStdString();
    // The plot marks the test looks for are '+' or '*'.
    EXPECT_TRUE(text.contains('+') || text.contains('*')) << text.toStdString();
}

// --- C source ----------------------------------------------------------------------------

class CreateSourceTest : public ExportsTest {
protected:
    CreateSourceTest()
    {
        Attach(module);
        p.setStringParameter("Filename", file);
        // Each spec names the group whose spectra feed one part of the file: LED spectra, target
        // spectra and interpolators.
        p.setStringParameter("LEDSpecs", "L");
        p.setStringParameter("TargetSpecs", "T");
        p.setStringParameter("InterpolatorSpecs", "I");
    }

    // count spectra under group, 3 points from 400 nm in steps of 10, y = first + i*3 + k.
    void AddSpectra(const std::string& group, int count, double first, const char* stem = "s")
    {
        // Numbering from 10 keeps all names the same length for up to 90 spectra, so text order
        // and number order agree.
        for (int i = 0; i < count; ++i) {
            const double base = first + i * 3;
            // At x = 400, 410 and 420 the lambda gives base, base + 1 and base + 2.
            AddCurve(group + ":" + stem + std::to_string(10 + i), 400, 10, 3,
                     [base](double x) { return base + (x - 400) / 10; });
        }
    }

    CreateSourceModule module;
    // p and file rely on declaration order just as in the plot-script fixture.
    ns_param::Paramora& p = module.getParameters();
    std::string file = dir.file("leds.c");
};

TEST(CreateSourceText, MatrixBlockByteForByte)
{
    LSMatrixHandle m(3, 2);
    const double values[] = {1, 4, 2, 5, 3, 6};
    // Flat index k runs row by row: the output shows row 0 as 1, 4, then row 1 as 2, 5.
    for (int k = 0; k < 6; ++k)
        m[k] = values[k];
    std::string out;
    c_source::AppendMatrix(out, "g_pLedSpecs", m);
    // Each row goes on its own line, with ", " after every value except the last, and lines end in
    // CR LF.
    EXPECT_EQ(out, "struct {\r\n    int rows;\r\n    int cols;\r\n"
                   "    double values[6]; } _static_g_pLedSpecs __attribute__((far)) = { 3, 2, {\r\n"
                   "    1, 4, \r\n    2, 5, \r\n    3, 6} };\r\n"
                   "LSMatrix g_pLedSpecs = &(_static_g_pLedSpecs.values[0]);\r\n\r\n");
    LSMatrixHandle g(1, 3);
    g[0] = 1234567.0;
    g[1] = 0.000012345678;
    g[2] = -2.5;
    out.clear();
    c_source::AppendMatrix(out, "m", g);
    // Values are written with six significant digits, switching to exponent form, as printf's %g
    // does.
    EXPECT_NE(out.find("{ 1, 3, {\r\n    1.23457e+06, 1.23457e-05, -2.5} };\r\n"), std::string::npos) << out;
}

TEST(CreateSourceText, NamesAreCutEncodedAndEscaped)
{
    const std::pair<std::string, std::string> cases[] = {
        {"Group:Sub:T1", "T1"},
        {"T2", "T2"},
        {":Wurzel", ":Wurzel"},
        {"A:", ""},
        {"Gr\xC3\xBCn \xE2\x82\xAC", "Gr\xFCn \x80"},         // ü and € have Windows-1252 bytes
        {"\xCE\xA9", "\\316\\251"},                           // Ω has none: its UTF-8 bytes
        {"a\"b\\c\td\r", "a\\\"b\\\\c\\011d\\015"},             // quote, backslash, controls
        {"wer?" "?/was?", "wer\\?\\?/was\\?"},               // no trigraph survives
        {"x\x7F" "1", "x\\1771"},                              // octal escapes are three digits
        {"Gr\xFCn", "Gr\xFCn"},                               // a Windows-1252 byte stays
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(c_source::CName(name), expected) << name;
    // Names are cut to 10000 characters after the colon cut: the 10001 y's before the colon go
    // entirely, and the z's are cut like the x's.
    EXPECT_EQ(c_source::CName(std::string(10001, 'x')), std::string(10000, 'x'));
    EXPECT_EQ(c_source::CName(std::string(10001, 'y') + ":" + std::string(10001, 'z')),
              std::string(10000, 'z'));
    std::string umlauts;
    for (int i = 0; i < 10001; ++i)
        umlauts += "\xC3\xA4";
    // Each two-byte UTF-8 umlaut becomes one byte, and the limit counts those characters: 10001
    // characters become 10000 bytes.
    EXPECT_EQ(c_source::CName(umlauts), std::string(10000, '\xE4')) << "characters, not bytes";
}

TEST_F(CreateSourceTest, WritesTheWholeFileByteForByte)
{
    // The LED curves give columns 1, 2, 3 and 4, 5, 6, so the matrix rows read "1, 4", "2, 5", "3,
    // 6".
    AddCurve("L:a", 400, 10, 3, [](double x) { return (x - 390) / 10; });     // 1 2 3
    AddCurve("L:b", 400, 10, 3, [](double x) { return (x - 390) / 10 + 3; }); // 4 5 6
    // Only "T1" is kept as this target's name, and T2's values equal its wavelengths 400, 410,
    // 420.
    AddCurve("T:Group:Sub:T1", 400, 10, 3, [](double) { return 0.5; });
    AddCurve("T:T2", 400, 10, 3, [](double x) { return x; });
    // Two interpolators for two targets means one per target, so each interpolator matrix has a
    // single column.
    AddCurve("I:i0", 400, 10, 3, [](double) { return 1; });
    AddCurve("I:i1", 400, 10, 3, [](double) { return 2; });
    ASSERT_TRUE(module.create_source());
    const std::string star = "/" + std::string(58, '*') + "\r\n";
    const std::string framed = " *" + std::string(56, ' ') + "*\r\n";
    // The umlaut in the header is a single byte, the same encoding CName gives to names. The names
    // array ends with 0 after two spaces.
    const std::string expected =
        star + framed + " * Automatisch generierter Quelltext f\xFCr die LED-Regelung *\r\n" + framed + " " +
        std::string(58, '*') + "/\r\n\r\n#define LSMatrix double*\r\n\r\n/* Definition der LED-Spektren */\r\n"
        "struct {\r\n    int rows;\r\n    int cols;\r\n"
        "    double values[6]; } _static_g_pLedSpecs __attribute__((far)) = { 3, 2, {\r\n"
        "    1, 4, \r\n    2, 5, \r\n    3, 6} };\r\nLSMatrix g_pLedSpecs = &(_static_g_pLedSpecs.values[0]);\r\n\r\n"
        "\r\n/* Definition der Zielspektren */\r\n"
        "struct {\r\n    int rows;\r\n    int cols;\r\n"
        "    double values[6]; } _static_g_pTargetSpecs __attribute__((far)) = { 3, 2, {\r\n"
        "    0.5, 400, \r\n    0.5, 410, \r\n    0.5, 420} };\r\n"
        "LSMatrix g_pTargetSpecs = &(_static_g_pTargetSpecs.values[0]);\r\n\r\n"
        "\r\n/* Definition der Namen der Zielspektren */\r\nchar *g_pSpecNames[] = {\r\n\"T1\", \"T2\",  0};\r\n"
        "struct {\r\n    int rows;\r\n    int cols;\r\n"
        "    double values[3]; } _static_g_pInterpolator00 __attribute__((far)) = { 3, 1, {\r\n"
        "    1, \r\n    1, \r\n    1} };\r\nLSMatrix g_pInterpolator00 = &(_static_g_pInterpolator00.values[0]);\r\n\r\n"
        "struct {\r\n    int rows;\r\n    int cols;\r\n"
        "    double values[3]; } _static_g_pInterpolator01 __attribute__((far)) = { 3, 1, {\r\n"
        "    2, \r\n    2, \r\n    2} };\r\nLSMatrix g_pInterpolator01 = &(_static_g_pInterpolator01.values[0]);\r\n\r\n"
        "LSMatrix g_pInterpolators[] = {&(_static_g_pInterpolator00.values[0]), "
        "&(_static_g_pInterpolator01.values[0]), 0};\r\n";
    EXPECT_EQ(ReadFile(file), expected);
    // Writing the interpolators moves progress from 40 to 90 in one step here.
    EXPECT_EQ(host.progressHistory, (std::vector<double>{10, 20, 30, 40, 90, 100}));
    EXPECT_EQ(host.statusTexts, (std::vector<std::string>{"Schreibe Header", "Schreibe LED-Matrix",
                                                          "Schreibe Zielspektren-Matrix", "Schreibe Interpolatoren",
                                                          "Schreibe Interpolator-Zugriffs-Array"}));
    // The grid of the first set stays.
    EXPECT_DOUBLE_EQ(XStart, 0.4);
    // XStart, checked just above, XEnd and XStep are the curve grid 400 to 420 with step 10, each
    // divided by 1000.
    EXPECT_DOUBLE_EQ(XEnd, 0.42);
    EXPECT_DOUBLE_EQ(XStep, 0.01);
    // The module is no longer running once create_source has returned.
    EXPECT_FALSE(module.InRun());
}

TEST_F(CreateSourceTest, ChecksInOrderAndKeepsTheOldFile)
{
    const struct {
        const char* name;
        int leds, targets, interpolators;
        std::function<void()> extra;
        std::string line;
        bool limited = false; // files may not grow beyond 16 bytes
    } cases[] = {
        {"nothing", 0, 0, 0, nullptr, "Fehler: Keine LED-Spektren angegeben!"},
        {"no targets", 2, 0, 0, nullptr, "Fehler: Keine Ziel-Spektren angegeben!"},
        {"no interpolators", 2, 2, 0, nullptr, "Fehler: Keine Interpolator-Spektren angegeben!"},
        {"5 interpolators for 2 targets", 2, 2, 5, nullptr,
         "Fehler: Anzahl der Interpolator-Spektren ist kein ganzzahliges Vielfaches der Anzahl der Zielspektren!"},
        {"a value that is not finite", 2, 2, 3,
         [this] { AddCurve("T:z", 400, 10, 3, [](double x) { return x > 405 ? NAN : 1.0; }); },
         "Fehler: Spektrum 'T:z' enthält ungültige Werte!"},
        {"unwritable path", 1, 1, 1,
         [this] { p.setStringParameter("Filename", dir.file("none/leds.c")); },
         "Fehler: Konnte Datei '" + dir.file("none/leds.c") + "' nicht zum Schreiben öffnen Grund: Den Ordner gibt es nicht."},
        {"the medium full for the file", 1, 1, 1, nullptr,
         "Fehler: Die Datei '" + file +
             "' konnte nicht gespeichert werden! Die bisherige Datei bleibt unverändert. Grund: Die Datei überschreitet "
             "die erlaubte Dateigröße.",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All three groups are emptied because the spectra of the previous case are still stored;
        // a count of 0 then adds nothing.
        for (const char* group : {"L", "T", "I"})
            host.spectra.DeleteInserters(group);
        p.setStringParameter("Filename", file);
        AddSpectra("L", c.leds, 1);
        AddSpectra("T", c.targets, 2);
        AddSpectra("I", c.interpolators, 3);
        if (c.extra)
            c.extra();
        WriteFile(file, "old");
        // Cleared after adding the spectra, so that only lines logged by create_source are
        // checked.
        host.log.clear();
        {
            std::optional<test_support::FileSizeLimit> limit;
            if (c.limited)
                limit.emplace(16);
            EXPECT_FALSE(module.create_source());
        }
        ASSERT_EQ(host.log.size(), 1u);
        EXPECT_EQ(host.log[0].text, c.line);
        EXPECT_EQ(host.log[0].colour, kErrorColour);
        EXPECT_EQ(ReadFile(file), "old");
        // A failed run also leaves the module not running.
        EXPECT_FALSE(module.InRun());
    }
    // A set that the reader refuses (another grid than the set before it, not equidistant)
    // stays empty: its lines, then the empty-set line for that set; the old file stays.
    const std::string mismatch = "Fehler: Der Definitionsbereich stimmt nicht mit vorhergehender Spektrenmenge überein:";
    // The second grid is 5 points from 400 with step 5, which also ends at 420, so only the step
    // differs from the first set's 10.
    const std::string otherGrid = "   (400 bis 420 mit Schrittweite 10) zu (400 bis 420 mit Schrittweite 5)";
    // Two spectra in one group on different grids: the group as a whole is reported as not
    // equidistant.
    const auto uneven = [this](const std::string& group) {
        AddCurve(group + ":a", 400, 10, 3, [](double) { return 1.0; });
        AddCurve(group + ":b", 400, 5, 5, [](double) { return 1.0; });
    };
    const struct {
        const char* name;
        const char* group;
        std::function<void()> fill;
        std::vector<std::string> lines;
    } refused[] = {
        {"targets on another grid", "T", [this] { AddCurve("T:other", 400, 5, 5, [](double) { return 1.0; }); },
         {mismatch, otherGrid, "Fehler: Keine Ziel-Spektren angegeben!"}},
        {"targets not equidistant", "T", [&] { uneven("T"); },
         {"Fehler: Spektren sind nicht äquidistant oder haben unterschiedliche Defintionsbereiche in 'T'",
          "Fehler: Keine Ziel-Spektren angegeben!"}},
        {"interpolators on another grid", "I",
         [this] { AddCurve("I:other", 400, 5, 5, [](double) { return 1.0; }); },
         {mismatch, otherGrid, "Fehler: Keine Interpolator-Spektren angegeben!"}},
        {"LED spectra not equidistant", "L", [&] { uneven("L"); },
         {"Fehler: Spektren sind nicht äquidistant oder haben unterschiedliche Defintionsbereiche in 'L'",
          "Fehler: Keine LED-Spektren angegeben!"}},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        for (const char* group : {"L", "T", "I"}) {
            host.spectra.DeleteInserters(group);
            // Every other group gets one valid spectrum, so only the refused group can fail.
            if (std::string(group) != c.group)
                AddSpectra(group, 1, 1);
        }
        c.fill();
        p.setStringParameter("Filename", file);
        WriteFile(file, "old");
        host.log.clear();
        EXPECT_FALSE(module.create_source());
        std::vector<std::string> texts;
        for (const auto& line : host.log)
            texts.push_back(line.text);
        // The whole sequence of lines is compared, so the order of messages is part of the check.
        EXPECT_EQ(texts, c.lines);
        ASSERT_FALSE(host.log.empty());
        EXPECT_EQ(host.log.back().colour, kErrorColour);
        EXPECT_EQ(ReadFile(file), "old");
        EXPECT_FALSE(module.InRun());
    }
}

// The harness's report: matrices by name (rows, cols, values) and the names.
struct Compiled {
    // rows and cols come from the matrix's header line, and values are in the order the harness
    // printed them.
    struct Matrix {
        int rows = 0, cols = 0;
        std::vector<double> values;
    };
    // Keyed by the printed name; a repeated name would replace the earlier entry.
    std::map<std::string, Matrix> matrices;
    std::vector<std::string> names;
};

// Builds the exported file together with the harness as C99, with all warnings treated as errors
// except attribute warnings, so the far attribute in the declarations does not fail the build. It
// then runs the program and collects its report.
Compiled CompileAndRun(const TempDir& dir, const std::string& source)
{
    Compiled result;
    const QString exe = QString::fromStdString(dir.file("harness"));
    QProcess cc;
    cc.start(ORVANTA_C_COMPILER, {"-std=c99", "-Wall", "-Wno-attributes", "-Werror", "-o", exe,
                                  QString::fromStdString(source), ORVANTA_TEST_DATA_DIR "/led/c_export_harness.c"});
    EXPECT_TRUE(cc.waitForFinished(120000));
    // The compiler's error output is shown in the failure message, so a failed build explains
    // itself.
    EXPECT_EQ(cc.exitCode(), 0) << cc.readAllStandardError().toStdString();
    QProcess run;
    run.start(exe, {});
    EXPECT_TRUE(run.waitForFinished(60000));
    EXPECT_EQ(run.exitCode(), 0);
    std::istringstream lines(run.readAllStandardOutput().toStdString());
    std::string line;
    Compiled::Matrix* current = nullptr;
    // A line "matrix NAME ROWS COLS" starts a new matrix; every following line that matches
    // neither form is one value of it, and lines before the first header are dropped.
    while (std::getline(lines, line)) {
        if (line.rfind("matrix ", 0) == 0) {
            std::istringstream head(line.substr(7));
            std::string name;
            Compiled::Matrix m;
            head >> name >> m.rows >> m.cols;
            // A pointer into a std::map stays valid when later entries are inserted, so current
            // can be kept across headers.
            current = &(result.matrices[name] = m);
        } else if (line.rfind("name <", 0) == 0 && line.back() == '>') {
            // The text between the angle brackets is kept: "name <ab>" has size 9, and substr(6,
            // 2) yields "ab".
            result.names.push_back(line.substr(6, line.size() - 7));
        } else if (current) {
            current->values.push_back(number_text::ToDouble(line.c_str()));
        }
    }
    return result;
}

TEST_F(CreateSourceTest, TheCCompilerBuildsTheExportWithTheSpectraItCameFrom)
{
    // 3 targets, 12 interpolators: three matrices of 4 columns; values with many digits.
    const auto value = [](int spectrum, double x) { return std::sin(spectrum * 0.7 + x * 0.013) * 1234.56789e-3; };
    for (int i = 0; i < 2; ++i)
        AddCurve("L:led" + std::to_string(i), 380, 2, 201, [&](double x) { return value(i, x); });
    // The first name contains a quote, a backslash and a tab; the second contains a UTF-8 umlaut.
    // These exercise CName's escaping and encoding after the compiler has read them.
    const std::string targetNames[] = {"Ziele:quote\"back\\slash\ttab", "Ziele:Gr\xC3\xBCn", "Ziele:plain"};
    for (int i = 0; i < 3; ++i)
        AddCurve("T:" + targetNames[i], 380, 2, 201, [&](double x) { return value(10 + i, x); });
    // 12 interpolators for 3 targets gives 4 per target, so there are three interpolator matrices
    // with 4 columns each.
    for (int i = 0; i < 12; ++i)
        AddCurve("I:i" + std::to_string(10 + i), 380, 2, 201, [&](double x) { return value(20 + i, x); });
    ASSERT_TRUE(module.create_source());

    const Compiled c = CompileAndRun(dir, file);
    // The harness prints the names as the compiled strings hold them: the escapes are undone, and
    // the umlaut is the single byte CName produced.
    EXPECT_EQ(c.names, (std::vector<std::string>{"quote\"back\\slash\ttab", "Gr\xFCn", "plain"}));
    const auto check = [&](const std::string& name, int firstSpectrum, int cols) {
        SCOPED_TRACE(name);
        ASSERT_EQ(c.matrices.count(name), 1u);
        const Compiled::Matrix& m = c.matrices.at(name);
        ASSERT_EQ(m.rows, 201);
        ASSERT_EQ(m.cols, cols);
        ASSERT_EQ(m.values.size(), 201u * cols);
        for (int r = 0; r < 201; ++r)
            for (int k = 0; k < cols; ++k) {
                const double expected = value(firstSpectrum + k, 380 + 2 * r);
                // Six significant digits leave a relative error of at most 5e-6; the tiny absolute
                // term keeps the bound above zero when the expected value is 0.
                EXPECT_NEAR(m.values[r * cols + k], expected, std::abs(expected) * 5e-6 + 1e-300) << r << "," << k;
            }
    };
    check("leds", 0, 2);
    check("targets", 10, 3);
    for (int i = 0; i < 3; ++i)
        check("interpolator" + std::to_string(i), 20 + 4 * i, 4);
    // The five matrices are leds, targets and three interpolators, so no extra matrix is printed.
    EXPECT_EQ(c.matrices.size(), 5u);
}

TEST_F(CreateSourceTest, ElevenTargetsNameTheLastInterpolatorTen)
{
    AddSpectra("L", 1, 1);
    AddSpectra("T", 11, 2);
    // One interpolator per target gives indices 00 to 10: two digits with zero padding, and 10 is
    // written as "10", not "010".
    AddSpectra("I", 11, 3);
    ASSERT_TRUE(module.create_source());
    const std::string text = ReadFile(file);
    EXPECT_NE(text.find("_static_g_pInterpolator09 __attribute__"), std::string::npos);
    EXPECT_NE(text.find("_static_g_pInterpolator10 __attribute__"), std::string::npos);
    EXPECT_NE(text.find("&(_static_g_pInterpolator10.values[0]), 0};\r\n"), std::string::npos);
    EXPECT_EQ(text.find("g_pInterpolator11"), std::string::npos);
    EXPECT_EQ(text.find("g_pInterpolator010"), std::string::npos);
    // Every line ends in CR LF.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << i;
        }
    }
    // The count is one LED matrix, one target matrix and 11 interpolators.
    EXPECT_EQ(CompileAndRun(dir, file).matrices.size(), 13u);
}

} // namespace
