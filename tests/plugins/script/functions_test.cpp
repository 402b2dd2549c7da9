// The script functions: their results, their error texts in the order of their checks, and
// what they leave in the trees and modules.
#include "fixture.h"

#include "script/script_values.h"


#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {

using script_test::ScriptHost;

// kProbe wraps the fixture's probe path in double quotes, so it can be pasted into script source
// as the string-literal first argument of run, setParameter and getParameter.
const std::string kProbe = std::string("\"") + script_test::kProbePath + "\"";

// Points copies each point of a spectrum into a vector. A null spectrum gives an empty vector
// because the loop condition tests s first, so a check on a spectrum that was never filed fails on
// a size or Same comparison instead of crashing.
std::vector<SPoint> Points(const Spectrum* s)
{
    std::vector<SPoint> out;
    for (int i = 0; s && i < s->GetPointCount(); ++i)
        out.push_back((*s)[i]);
    return out;
}

// Same compares two point lists with exact equality on both x and y. A size mismatch returns false
// before any element is read, so lists of different lengths are never indexed past the shorter
// one.
bool Same(const std::vector<SPoint>& a, const std::vector<SPoint>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].x != b[i].x || a[i].y != b[i].y)
            return false;
    return true;
}

// The test spectra: a group of two and a single one.
void AddSpectra(ScriptHost& s)
{
    // AddSpectra files three spectra. The rows below take an inserter count of 3 to mean nothing
    // was added, and 7 to mean four new spectra were added.
    s.AddSpectrum("Gruppe:Erstes", {{400, 1}, {410, 2}}, RGB(1, 2, 3));
    s.AddSpectrum("Gruppe:Zweites", {{500, 5}}, RGB(4, 5, 6));
    s.AddSpectrum("Einzeln", {{600, 6}, {610, 7}, {620, 8}}, RGB(7, 8, 9));
}

// Row describes one script run: a trace name, the script source, the expected error suffix and an
// optional check.
struct Row {
    const char* name;
    std::string source;
    std::string error; // empty: the run succeeds; else the text its one log line ends with
    // check runs whether or not the script failed, so failing rows can also assert that the trees
    // or the probe were left unchanged; a null check is skipped.
    std::function<void(ScriptHost&)> check;
};

// RunRows runs each row on a fresh host. It requires Run to return true exactly when no error is
// expected. On failure it only checks that the last log line ends with ": " plus the error text,
// so whatever precedes that colon is not tested.
void RunRows(const std::vector<Row>& rows)
{
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new ScriptHost per row keeps rows independent. For example, a failed setParameter row
        // can still expect Count to hold the probe's starting value 5.
        ScriptHost s;
        AddSpectra(s);
        const bool ok = s.Run(row.source);
        EXPECT_EQ(ok, row.error.empty());
        if (!row.error.empty()) {
            const std::vector<std::string> lines = s.host.LogTexts();
            // ASSERT returns from RunRows itself, so a failing run that logged nothing skips the
            // remaining rows. It also keeps back() from being called on an empty vector.
            ASSERT_FALSE(lines.empty());
            const std::string& last = lines.back();
            const std::string end = ": " + row.error;
            // The size guard comes first because compare with a start position past the end of
            // last would throw out_of_range.
            EXPECT_TRUE(last.size() >= end.size() && last.compare(last.size() - end.size(), end.size(), end) == 0)
                << last;
        }
        if (row.check)
            row.check(s);
    }
}

TEST(SpectrumFunctions, ReadWriteAndColourSpectra)
{
    const std::vector<Row> rows = {
        {"getSpectrum of a group gives its first spectrum", "s = getSpectrum(\"Gruppe\");", "",
         [](ScriptHost& s) {
             // getSpectrum returns a 2xN matrix with wavelengths in row 0, values in row 1 and one
             // column per point. Gruppe:Erstes holds (400,1) and (410,2), so column 1 reads 410
             // over 2.
             const CMCVariable* v = s.Var("s");
             ASSERT_EQ(v->getRows(), 2);
             ASSERT_EQ(v->getCols(), 2);
             EXPECT_EQ(v->getData(0, 1), 410);
             EXPECT_EQ(v->getData(1, 1), 2);
         }},
        {"getSpectrum of nothing", "s = getSpectrum(\"Gruppe:Drittes\");", "Spektrum nicht gefunden", nullptr},
        {"getSpectrum with two rows", "s = getSpectrum([65; 66]);", "Parameter 1 muss 1xX Matrix sein", nullptr},
        {"setSpectrum files a new spectrum, negative wavelengths as 0",
         "setSpectrum(\"Neu:Eins\", [-5, 400, 410; 1, 2, 3]);", "",
         [](ScriptHost& s) {
             // setSpectrum reads row 0 of the data as x and row 1 as y. The wavelength -5 is
             // stored as 0, while 400 and 410 are kept.
             const std::vector<SPoint> points = Points(s.Find("Neu:Eins"));
             ASSERT_EQ(points.size(), 3u);
             EXPECT_EQ(points[0].x, 0);
             EXPECT_EQ(points[1].x, 400);
             EXPECT_EQ(points[2].y, 3);
         }},
        // A value that is no number is refused wherever it stands; nothing is filed or changed.
        {"setSpectrum with NaN and Inf values", "setSpectrum(\"X:Z\", [400, 300, 500; 1, NaN, Inf]);",
         "Parameter 2 enthält ungültige Werte (NaN oder unendlich)",
         [](ScriptHost& s) { EXPECT_EQ(s.Find("X:Z"), nullptr); }},
        {"setSpectrum with an infinite wavelength", "setSpectrum(\"Einzeln\", [400, -Inf; 1, 2]);",
         "Parameter 2 enthält ungültige Werte (NaN oder unendlich)",
         [](ScriptHost& s) { EXPECT_TRUE(Same(Points(s.Find("Einzeln")), {{600, 6}, {610, 7}, {620, 8}})); }},
        {"setSpectrumAutoName with a NaN value", "setSpectrumAutoName(\"Laser:Spek\", 7, [400; NaN]);",
         "Parameter 3 enthält ungültige Werte (NaN oder unendlich)",
         [](ScriptHost& s) { EXPECT_EQ(s.Find("Laser:Spek7"), nullptr); }},
        {"setSpectrum reuses the spectrum and its colour", "setSpectrum(\"Einzeln\", [1; 2]);", "",
         [](ScriptHost& s) {
             // The one-column matrix [1; 2] replaces all three points of Einzeln with the single
             // point (1,2). The spectrum's colour RGB(7,8,9) stays.
             EXPECT_TRUE(Same(Points(s.Find("Einzeln")), {{1, 2}}));
             EXPECT_EQ(s.Find("Einzeln")->GetColor(), RGB(7, 8, 9));
         }},
        {"setSpectrum on a group reuses its first spectrum", "setSpectrum(\"Gruppe\", zeros(2, 0));", "",
         [](ScriptHost& s) {
             // Naming the group writes into its first member only. Zweites keeps its one point,
             // and the inserter count stays at the three from AddSpectra.
             EXPECT_EQ(s.Find("Gruppe:Erstes")->GetPointCount(), 0);
             EXPECT_EQ(s.Find("Gruppe:Zweites")->GetPointCount(), 1);
             EXPECT_EQ(s.host.spectra.GetInserters().size(), 3u);
         }},
        {"setSpectrum with a 2x0 matrix", "setSpectrum(\"Neu:Leer\", zeros(2, 0));", "",
         [](ScriptHost& s) {
             // A 2x0 matrix is accepted and files a spectrum with no points, not an error.
             ASSERT_NE(s.Find("Neu:Leer"), nullptr);
             EXPECT_EQ(s.Find("Neu:Leer")->GetPointCount(), 0);
         }},
        {"setSpectrum with three rows", "setSpectrum(\"Neu:Eins\", zeros(3, 2));", "Parameter 2 muss 2xX Matrix sein",
         [](ScriptHost& s) { EXPECT_EQ(s.Find("Neu:Eins"), nullptr); }},
        {"setSpectrum with a name matrix", "setSpectrum(zeros(2, 2), zeros(3, 2));",
         "Parameter 1 muss 1xX Matrix sein", nullptr},
        {"setSpectrumAutoName", "d = [1; 2]; setSpectrumAutoName(\"Laser:Spek\", 7, d); "
                                "setSpectrumAutoName(\"Laser:Spek\", 8.9, d); setSpectrumAutoName(\"Laser:Spek\", -3, d); "
                                "setSpectrumAutoName(\"Laser:Spek\", 1234, d);",
         "",
         [](ScriptHost& s) {
             // The number is appended to the base name after the same truncation as ToInt: 8.9
             // gives Spek8 and -3 gives Spek-3. Four new spectra plus the three from AddSpectra
             // make 7.
             for (const char* name : {"Laser:Spek7", "Laser:Spek8", "Laser:Spek-3", "Laser:Spek1234"})
                 EXPECT_TRUE(Same(Points(s.Find(name)), {{1, 2}})) << name;
             EXPECT_EQ(s.host.spectra.GetInserters().size(), 7u);
         }},
        {"setSpectrumAutoName checks the data before the number", "setSpectrumAutoName(\"A:B\", [1, 2], [1, 2]);",
         "Parameter 3 muss 2xX Matrix sein", nullptr},
        {"setSpectrumAutoName with two numbers", "setSpectrumAutoName(\"A:B\", [1, 2], [1; 2]);",
         "Parameter 2 muss skalarer Wert sein", nullptr},
        {"setSpectrumAutoName with NaN", "setSpectrumAutoName(\"A:B\", NaN, [1; 2]);",
         "Parameter 2 muss skalarer Wert sein",
         [](ScriptHost& s) { EXPECT_EQ(s.host.spectra.GetInserters().size(), 3u); }},
        {"setSpectrumColor colours every spectrum of the name, low 8 bits",
         "setSpectrumColor(\"Gruppe\", 256, -1, 7.9);", "",
         [](ScriptHost& s) {
             // Every spectrum under Gruppe gets the colour, and Einzeln is untouched. Each channel
             // follows the ToByte rule tested in DoubleToIntegerRules: 256 gives 0, -1 gives 255
             // and 7.9 gives 7. In the next row, NaN gives 0, 1e300 gives 255 and -1e300 gives 0.
             EXPECT_EQ(s.Find("Gruppe:Erstes")->GetColor(), RGB(0, 255, 7));
             EXPECT_EQ(s.Find("Gruppe:Zweites")->GetColor(), RGB(0, 255, 7));
             EXPECT_EQ(s.Find("Einzeln")->GetColor(), RGB(7, 8, 9));
         }},
        {"setSpectrumColor with NaN and out-of-range numbers", "setSpectrumColor(\"Einzeln\", NaN, 1e300, -1e300);",
         "", [](ScriptHost& s) { EXPECT_EQ(s.Find("Einzeln")->GetColor(), RGB(0, 255, 0)); }},
        {"setSpectrumColor takes the first element", "setSpectrumColor(\"Einzeln\", [10, 20], 30, 40);", "",
         [](ScriptHost& s) { EXPECT_EQ(s.Find("Einzeln")->GetColor(), RGB(10, 30, 40)); }},
        {"setSpectrumColor with an empty channel", "setSpectrumColor(\"Einzeln\", 1, [], 3);",
         "Parameter 3 muss skalarer Wert sein",
         [](ScriptHost& s) { EXPECT_EQ(s.Find("Einzeln")->GetColor(), RGB(7, 8, 9)); }},
        {"setSpectrumColor of nothing", "setSpectrumColor(\"Keins\", 1, 2, 3);", "", nullptr},
    };
    // Rows run in order, each on its own host, so their order does not matter.
    RunRows(rows);
}

TEST(SpectrumFunctions, NamesThatCannotBeFiledAreRefused)
{
    // Each name has a ';', '*' or '|' in it, or a colon that is doubled, leading or trailing.
    // Every one must be refused with the inserter count left at 3.
    for (const char* name : {"A;B", "A:*", "Neu:Eins|401", "A::B", ":A", "A:"}) {
        SCOPED_TRACE(name);
        RunRows({{"refused", std::string("setSpectrum(\"") + name + "\", [1; 2]);", "Spektrum kann nicht angelegt werden",
                  [](ScriptHost& s) { EXPECT_EQ(s.host.spectra.GetInserters().size(), 3u); }}});
    }
}

TEST(SpectrumFunctions, AReadSpectrumIsACopy)
{
    // The spectrum changes after the read; the script keeps what it read.
    RunRows({{"copy", "s = getSpectrum(\"Einzeln\"); setSpectrum(\"Einzeln\", zeros(2, 0)); t = s;", "",
              [](ScriptHost& s) {
                  // After setSpectrum empties Einzeln, t, copied from s, still has three columns
                  // and 8 at (1,2), the value of the point (620,8).
                  EXPECT_EQ(s.Var("t")->getCols(), 3);
                  EXPECT_EQ(s.Var("t")->getData(1, 2), 8);
              }}});
}

TEST(ModuleFunctions, RunSetAndReadOtherModules)
{
    const std::vector<Row> rows = {
        {"run counts and answers", "a = run(" + kProbe + ", \"calculate\"); b = run(" + kProbe + ", \"fail\");", "",
         [](ScriptHost& s) {
             // Both calls reach the probe, so runs is 2. "calculate" answers 1 and "fail" answers
             // 0 as a result rather than an error, so the script carries on.
             EXPECT_EQ(s.probe->runs, 2);
             EXPECT_EQ(s.Var("a")->scalar(), 1);
             EXPECT_EQ(s.Var("b")->scalar(), 0);
         }},
        {"run with a command in other case", "run(" + kProbe + ", \"Calculate\");", "Methode in Modul nicht gefunden",
         [](ScriptHost& s) { EXPECT_EQ(s.probe->runs, 0); }},
        {"run of an unknown module", "run(\"Test|grup|pe:Probe\", \"calculate\");", "Modul nicht gefunden", nullptr},
        {"run with a command matrix", "run(" + kProbe + ", [1; 2]);", "Parameter 2 muss 1xX Matrix sein", nullptr},
        {"numbers are converted", "setParameter(" + kProbe + ", \"Count\", 3.7); setParameter(" + kProbe +
                                      ", \"Byte\", 300); setParameter(" + kProbe + ", \"Flag\", 0.5); setParameter(" +
                                      kProbe + ", \"Ratio\", 1.23456789); setParameter(" + kProbe +
                                      ", \"Value\", 1.23456789);",
         "",
         [](ScriptHost& s) {
             // Count 3.7 is truncated to 3 and Byte 300 keeps its low 8 bits, 300 & 0xFF = 44.
             // Flag 0.5 is non-zero and so true. Ratio and Value are both rounded to six
             // significant digits, 1.23456789 becoming 1.23457.
             ns_param::Paramora& p = s.probe->getParameters();
             EXPECT_EQ(*p.getIntParameter("Count"), 3);
             EXPECT_EQ(*p.getByteParameter("Byte"), 44);
             EXPECT_TRUE(*p.getBoolParameter("Flag"));
             EXPECT_EQ(*p.getFloatParameter("Ratio"), 1.23457f);
             EXPECT_EQ(*p.getDoubleParameter("Value"), 1.23457);
         }},
        {"the first element of a matrix", "setParameter(" + kProbe + ", \"Count\", [4, 9]);", "",
         [](ScriptHost& s) { EXPECT_EQ(*s.probe->getParameters().getIntParameter("Count"), 4); }},
        {"an empty value", "setParameter(" + kProbe + ", \"Count\", []);", "Parameter 3 muss skalarer Wert sein",
         [](ScriptHost& s) { EXPECT_EQ(*s.probe->getParameters().getIntParameter("Count"), 5); }},
        {"a text", "setParameter(" + kProbe + ", \"Text\", \"Spek|tren:Grün\");", "",
         [](ScriptHost& s) { EXPECT_EQ(*s.probe->getParameters().getStringParameter("Text"), "Spek|tren:Grün"); }},
        {"a text of two rows", "setParameter(" + kProbe + ", \"Text\", [65; 66]);", "Stringwert muss 1xX Matrix sein",
         [](ScriptHost& s) { EXPECT_EQ(*s.probe->getParameters().getStringParameter("Text"), "Grün"); }},
        {"other kinds stay", "setParameter(" + kProbe + ", \"Choice\", 1); setParameter(" + kProbe + ", \"List\", 7);",
         "",
         [](ScriptHost& s) {
             // Choice and List are neither numbers nor text. Setting them succeeds but leaves
             // index 0 and first element 1 as they were.
             EXPECT_EQ(s.probe->getParameters().getEnumParameter("Choice")->getIndex(), 0);
             EXPECT_EQ(s.probe->getParameters().getDouble1DArrayParameter("List")[0], 1);
         }},
        {"an unknown parameter", "setParameter(" + kProbe + ", \"count\", 1);", "Parameter in Modul nicht gefunden",
         nullptr},
        {"setParameter of an unknown module", "setParameter(\"Probe\", \"Count\", 1);", "Modul nicht gefunden", nullptr},
        {"getParameter of every kind",
         "b = getParameter(" + kProbe + ", \"Byte\"); f = getParameter(" + kProbe + ", \"Flag\"); c = getParameter(" +
             kProbe + ", \"Count\"); r = getParameter(" + kProbe + ", \"Ratio\"); t = getParameter(" + kProbe +
             ", \"Text\"); v = getParameter(" + kProbe + ", \"Value\"); en = getParameter(" + kProbe + ", \"Choice\");",
         "",
         [](ScriptHost& s) {
             // These are the probe's starting values. Text has 5 columns because ü takes two bytes
             // in UTF-8, and column 2 holds its lead byte 0xC3 as the signed value -61.
             EXPECT_EQ(s.Var("b")->scalar(), 7);
             EXPECT_EQ(s.Var("f")->scalar(), 0);
             EXPECT_EQ(s.Var("c")->scalar(), 5);
             EXPECT_EQ(s.Var("r")->scalar(), 0.5);
             EXPECT_EQ(s.Var("v")->scalar(), 2.5);
             EXPECT_EQ(s.Var("t")->getCols(), 5); // "Grün" in UTF-8
             EXPECT_EQ(s.Var("t")->getData(0, 2), -61);
             // Another kind gives nothing, not the value of the call before.
             EXPECT_TRUE(s.Var("en")->isEmpty());
         }},
        {"a text read and written back keeps its bytes",
         "setParameter(" + kProbe + ", \"Text\", getParameter(" + kProbe + ", \"Text\") + 0); same = strcmp(getParameter(" +
             kProbe + ", \"Text\"), \"Grün\");",
         "",
         [](ScriptHost& s) {
             // Adding 0 turns the text into a numeric row of byte codes, negative ones included.
             // setParameter turns that back into the same bytes, and the script's strcmp gives 1
             // for these equal texts.
             EXPECT_EQ(*s.probe->getParameters().getStringParameter("Text"), "Grün");
             EXPECT_EQ(s.Var("same")->scalar(), 1);
         }},
        {"getParameter with a parameter matrix", "x = getParameter(" + kProbe + ", zeros(2, 2));",
         "Parameter 2 muss 1xX Matrix sein", nullptr},
        {"getParameter of an unknown parameter", "x = getParameter(" + kProbe + ", \"count\");",
         "Parameter in Modul nicht gefunden", nullptr},
        {"getParameter of an unknown module", "x = getParameter(\"Probe\", \"Count\");", "Modul nicht gefunden", nullptr},
    };
    // Each row's expected error is matched only as the suffix of the last log line.
    RunRows(rows);
}

TEST(ModuleFunctions, DoubleToIntegerRules)
{
    // Case pairs one double with the results expected from ToInt and ToByte.
    struct Case {
        double value;
        int asInt;
        int asByte;
    };
    // Values are first rounded to six significant digits, then truncated toward zero: 123456.7
    // becomes 123457. Out-of-range values clamp to the int limits, whose low 8 bits give the byte
    // results 255 and 0. NaN gives 0, and -3.7 truncates to -3, whose low byte is 253.
    const Case cases[] = {
        {3.7, 3, 3},
        {-3.7, -3, 253},
        {123456.7, 123457, 123457 & 0xFF}, // six significant digits first
        {999999.6, 999999, 999999 & 0xFF}, // its six-digit text has an exponent
        {1e6, 1000000, 1000000 & 0xFF},
        {1e-5, 0, 0},
        {1e300, std::numeric_limits<int>::max(), 255},
        {-1e300, std::numeric_limits<int>::min(), 0},
        {std::numeric_limits<double>::quiet_NaN(), 0, 0},
        {std::numeric_limits<double>::infinity(), std::numeric_limits<int>::max(), 255},
    };
    // The trace carries the input value, so a failing case names which double it was.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(script::ToInt(c.value), c.asInt);
        EXPECT_EQ(script::ToByte(c.value), c.asByte);
    }
    // ToBool treats NaN as false and any other non-zero value, -0.1 included, as true.
    EXPECT_FALSE(script::ToBool(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_TRUE(script::ToBool(-0.1));
    // ToFloat overflows to infinity instead of clamping.
    EXPECT_EQ(script::ToFloat(1e300), std::numeric_limits<float>::infinity());
    // FromFloat yields exactly 0.1, not the float's widened binary value, and FromDouble rounds
    // 2/3 to six digits, 0.666667.
    EXPECT_EQ(script::FromFloat(0.1f), 0.1);
    EXPECT_EQ(script::FromDouble(2.0 / 3.0), 0.666667);
}

TEST(HostFunctions, LogAbortRedrawAndVariables)
{
    // 300 bytes, so the 255-byte cut in msgOut shows.
    const std::string long300(300, 'a');
    // 254 bytes, then an umlaut across the 255-byte limit.
    const std::string umlaut = std::string(254, 'b') + "ü";
    const std::vector<Row> rows = {
        {"msgOut is one plain line", "msgOut(\"100%s %n sicher\");", "",
         [](ScriptHost& s) {
             // The text is logged as-is: %s and %n are not expanded as format codes, and no colour
             // is set.
             ASSERT_EQ(s.host.log.size(), 1u);
             EXPECT_EQ(s.host.log[0].text, "100%s %n sicher");
             EXPECT_FALSE(s.host.log[0].colour.has_value());
         }},
        {"msgOut keeps 255 bytes", "msgOut(\"" + long300 + "\");", "",
         [](ScriptHost& s) { EXPECT_EQ(s.host.LogTexts(), std::vector<std::string>{std::string(255, 'a')}); }},
        {"msgOut cuts back to a whole character", "msgOut(\"" + umlaut + "\");", "",
         [](ScriptHost& s) { EXPECT_EQ(s.host.LogTexts(), std::vector<std::string>{std::string(254, 'b')}); }},
        {"msgOut with two rows", "msgOut([65; 66]);", "Parameter 1 muss 1xX Matrix sein", nullptr},
        {"wantAbort", "a = wantAbort();", "", [](ScriptHost& s) { EXPECT_EQ(s.Var("a")->scalar(), 0); }},
        {"redraw", "redraw();", "",
         [](ScriptHost& s) {
             // One redraw call reaches the host as exactly one RepaintSpecView.
             EXPECT_EQ(std::count(s.host.calls.begin(), s.host.calls.end(), "RepaintSpecView"), 1);
         }},
        {"getVar copies a variable", "double m[]; m = [1, 2; 3, 4]; t = \"Grün\"; x = getVar(\"m\"); y = getVar(\"t\");",
         "",
         [](ScriptHost& s) {
             // getVar returns a copy of the named variable: x keeps m's two rows, with 3 at (1,0),
             // and y reads back as the text Grün.
             EXPECT_EQ(s.Var("x")->getRows(), 2);
             EXPECT_EQ(s.Var("x")->getData(1, 0), 3);
             EXPECT_EQ(script::TextOf(*s.Var("y")), "Grün");
         }},
        {"getVar of an unknown name", "x = getVar(\"nix\");", "nix ist keine Variable", nullptr},
    };
    RunRows(rows);
}

TEST(HostFunctions, WantAbortAnswersTheHost)
{
    // wantsAbort is set before Run, so wantAbort answers 1. No spectra are needed, so AddSpectra
    // is skipped.
    ScriptHost s;
    s.host.wantsAbort = true;
    ASSERT_TRUE(s.Run("a = wantAbort();"));
    EXPECT_EQ(s.Var("a")->scalar(), 1);
}

TEST(ScriptValues, TextsRoundTripTheirBytes)
{
    // Each text, the empty one and one with arbitrary high bytes included, becomes a one-row value
    // and reads back to the same bytes.
    for (const std::string& text : {std::string(), std::string("Grün"), std::string("\xff\x80\x01", 3)}) {
        const CMCVariable value = script::TextValue(text);
        EXPECT_EQ(value.getRows(), 1);
        EXPECT_EQ(script::TextOf(value), text);
    }
    // TextOf truncates 65.9 to A, keeps the low 8 bits of 256 + 66 as B and turns NaN into a zero
    // byte. The expected string is built with an explicit length of 3 so that the zero byte is
    // kept.
    CMCVariable codes(1, 3);
    codes.setData(0, 0, 65.9);
    codes.setData(0, 1, 256 + 66);
    codes.setData(0, 2, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(script::TextOf(codes), std::string("AB\0", 3));
}

} // namespace
