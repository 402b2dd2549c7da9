#include "file_test_support.h"

#include "engine/spectra_set.h"

#include "core/calc_form.h"
#include "core/load_budget.h"
#include "core/log_colours.h"
#include "support/failing_reads.h"
#include "support/heap_in_use.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace {

// One value as the writer formats it.
std::string Value(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%16.7f", v);
    return buf;
}

std::string Header(int count, int points, const std::string& start, const std::string& end, const std::string& step)
{
    auto pad = [](const std::string& s) { return std::string(16 - s.size(), ' ') + s; };
    return "Speks:" + pad(std::to_string(count)) + pad(std::to_string(points)) + pad(start) + pad(end) + pad(step) + "\r\n";
}

// A set of two spectra on the grid in force: a ramp and a bump, values with few decimals.
void FillSet(SpectraSet& set)
{
    const int n = GridPointCount();
    LSMatrixHandle v(n, 1);
    for (int i = 0; i < n; ++i)
        v[i] = (i % 97) * 0.125;
    set.AddSpectrum("Rampe", v);
    for (int i = 0; i < n; ++i)
        v[i] = std::round(1e4 * std::exp(-0.5 * std::pow((i - n / 2.0) / (n / 8.0), 2))) / 1e4;
    set.AddSpectrum("Glocke mit Leerzeichen", v);
}

TEST(SpeksFile, RoundTripsByteExactly)
{
    const struct {
        const char* name;
        double start, end, step;
        int points;
        const char* header; // start, end, step fields as written
    } grids[] = {
        {"2 nm", 0.4, 0.75, 0.002, 176, "400|750|2"},
        {"2.5 nm", 0.4, 0.75, 0.0025, 141, "400|750|2.5"},
        {"0.5 nm", 0.38, 0.78, 0.0005, 801, "380|780|0.5"},
        {"ends at 1001 nm", 0.401, 1.001, 0.004, 151, "401|1001|4"},
    };
    TempFolder dir;
    for (const auto& g : grids) {
        SCOPED_TRACE(g.name);
        GridScope grid(g.start, g.end, g.step);
        ASSERT_EQ(GridPointCount(), g.points);
        SpectraSet set;
        FillSet(set);
        ASSERT_TRUE(set.SaveToFile(dir.file("a.txt")));
        const std::string first = ReadFile(dir.file("a.txt"));
        std::string fields = g.header;
        const auto bar1 = fields.find('|'), bar2 = fields.rfind('|');
        EXPECT_EQ(first.substr(0, first.find('\n') + 1),
                  Header(2, g.points, fields.substr(0, bar1), fields.substr(bar1 + 1, bar2 - bar1 - 1),
                         fields.substr(bar2 + 1)));
        EXPECT_EQ(first.find('\n'), first.find("\r\n") + 1);
        EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), std::count(first.begin(), first.end(), '\r'));

        SpectraSet back;
        ASSERT_TRUE(back.LoadFromFile(dir.file("a.txt")));
        ASSERT_EQ(back.GetCount(), 2);
        EXPECT_EQ(back.GetName(1), "Glocke mit Leerzeichen");
        for (int s = 0; s < 2; ++s)
            for (int i = 0; i < g.points; ++i)
                ASSERT_EQ(back.GetSpectrum(s)[i], set.GetSpectrum(s)[i]) << s << ":" << i;
        ASSERT_TRUE(back.SaveToFile(dir.file("b.txt")));
        EXPECT_EQ(ReadFile(dir.file("b.txt")), first);
    }
}

TEST(SpeksFile, EightValuesPerLine)
{
    TempFolder dir;
    for (const auto& [end, lines] : {std::pair{0.75, 22}, std::pair{0.752, 23}}) {
        SCOPED_TRACE(lines);
        GridScope grid(0.4, end, 0.002);
        const int n = GridPointCount();
        LSMatrixHandle v(n, 1);
        MatFill(v, 1.5);
        SpectraSet set;
        set.AddSpectrum("Rot", v);
        ASSERT_TRUE(set.SaveToFile(dir.file("s.txt")));
        std::istringstream text(ReadFile(dir.file("s.txt")));
        std::string line;
        std::vector<std::string> all;
        while (std::getline(text, line))
            all.push_back(line);
        ASSERT_EQ(all.size(), 2u + lines);
        EXPECT_EQ(all[1], "Rot :\r");
        std::string full;
        for (int i = 0; i < 8; ++i)
            full += Value(1.5);
        EXPECT_EQ(all[2], full + "\r");
        EXPECT_EQ(all.back().size(), (n % 8 == 0 ? 8 : n % 8) * 16u + 1);
    }
}

// Values whose "%16.7f" text fills the field (or more) must not run into the field before
// them: every value comes back within the format's precision, and values that fit keep the
// old bytes.
TEST(SpeksFile, WideValuesRoundTrip)
{
    const double denormal = std::numeric_limits<double>::denorm_min();
    const struct {
        const char* name;
        double value;
        const char* field; // the value's text in the file, blanks included
    } cases[] = {
        {"fits", 9999999.9999999, "9999999.9999999"},
        {"1e7", 1e7, " 10000000.0000000"},
        {"-1e6", -1e6, " -1000000.0000000"},
        {"just inside", -999999.5, "-999999.5000000"},
        {"1e55", 1e55, nullptr},
        {"-1e55", -1e55, nullptr},
        {"1e300", 1e300, nullptr},
        {"largest double", std::numeric_limits<double>::max(), nullptr},
        {"-0", -0.0, "-0.0000000"},
        {"denormal", denormal, "0.0000000"},
        {"negative denormal", -denormal, "-0.0000000"},
        {"rounds to 1e-7", 0.00000006, "0.0000001"},
    };
    TempFolder dir;
    GridScope grid(0.4, 0.414, 0.002); // 8 points: one full line
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The value between two others, at each place of a line.
        for (int at = 0; at < 8; ++at) {
            LSMatrixHandle v(8, 1);
            for (int i = 0; i < 8; ++i)
                v[i] = i == at ? c.value : 1234567.5 + i;
            SpectraSet set;
            set.AddSpectrum("Rot", v);
            set.AddSpectrum("Grün", v);
            ASSERT_TRUE(set.SaveToFile(dir.file("s.txt")));
            const std::string text = ReadFile(dir.file("s.txt"));
            if (c.field) {
                const std::string field = std::string(16 - std::min<std::size_t>(16, std::strlen(c.field)), ' ') + c.field;
                EXPECT_NE(text.find(field), std::string::npos) << text;
            }
            SpectraSet back;
            ASSERT_TRUE(back.LoadFromFile(dir.file("s.txt")));
            ASSERT_EQ(back.GetCount(), 2);
            for (int s = 0; s < 2; ++s) {
                for (int i = 0; i < 8; ++i) {
                    const double want = v[i];
                    const double got = back.GetSpectrum(s)[i];
                    EXPECT_LE(std::fabs(got - want), 0.5e-7 + std::fabs(want) * 1e-15) << s << ":" << i;
                }
            }
            if (c.value == 0.0 && std::signbit(c.value)) {
                EXPECT_TRUE(std::signbit(back.GetSpectrum(0)[at]));
            }
        }
    }
}

TEST(SpeksFile, ResamplesOntoTheSetsGrid)
{
    TempFolder dir;
    // 5 nm file from 450 to 500 nm: 0, 10, 20, ... 100.
    std::string file = Header(1, 11, "450", "500", "5") + "Linie :\r\n";
    for (int i = 0; i <= 10; ++i)
        file += Value(10.0 * i) + (i % 8 == 7 || i == 10 ? "\r\n" : "");
    WriteFile(dir.file("coarse.txt"), file);

    GridScope grid(0.44, 0.51, 0.002); // 36 points, starting outside the file's range
    SpectraSet set;
    ASSERT_TRUE(set.LoadFromFile(dir.file("coarse.txt")));
    const LSMatrix v = set.GetSpectrum(0);
    ASSERT_EQ(MatRows(v), 36);
    for (int i = 0; i < 36; ++i) {
        const double nm = 440 + 2 * i;
        const double expected = nm < 450 || nm > 500 ? 0.0 : 2.0 * (nm - 450);
        EXPECT_NEAR(v[i], expected, 1e-9) << nm;
    }

    // One-point file: its value only at its own wavelength.
    WriteFile(dir.file("one.txt"), Header(1, 1, "460", "460", "1") + "Punkt :\r\n       7.0000000\r\n");
    ASSERT_TRUE(set.LoadFromFile(dir.file("one.txt")));
    EXPECT_EQ(MatSum(set.GetSpectrum(0)), 7.0);
    EXPECT_EQ(set.GetSpectrum(0)[10], 7.0); // 0.44 + 10*0.002 = 0.46

    // One-point set at XStart.
    GridScope single(0.46, 0.46, 0.001);
    SpectraSet point;
    ASSERT_TRUE(point.LoadFromFile(dir.file("coarse.txt")));
    ASSERT_EQ(point.PointCount, 1);
    EXPECT_NEAR(point.GetSpectrum(0)[0], 20.0, 1e-9);
}

TEST(SpeksFile, LoadTakesTheGridInForce)
{
    TempFolder dir;
    SpectraSet set; // made on the initial grid
    FillSet(set);
    ASSERT_TRUE(set.SaveToFile(dir.file("a.txt")));
    GridScope grid(0.5, 0.6, 0.001);
    ASSERT_TRUE(set.LoadFromFile(dir.file("a.txt")));
    EXPECT_EQ(set.PointCount, 101);
    EXPECT_EQ(set.XStart, 0.5);
    EXPECT_EQ(MatRows(set.GetSpectrum(0)), 101);

    SpectraSet own;
    ASSERT_TRUE(own.LoadFromFileOnFileGrid(dir.file("a.txt")));
    EXPECT_EQ(own.PointCount, 176);
    EXPECT_DOUBLE_EQ(own.XStep, 0.002);
}

TEST(SpeksFile, BadFiles)
{
    const std::string good = Header(1, 3, "400", "404", "2") + "Rot :\r\n       1.0000000       2.0000000       3.0000000\r\n";
    const std::string body = "Rot :\r\n 1 2 3\r\n";
    const struct {
        const char* name;
        std::string text;
        bool ok;
        int count;
    } cases[] = {
        {"good", good, true, 1},
        {"LF only", "Speks: 1 3 400 404 2\nRot :\n1 2 3\n", true, 1},
        {"CR only", "Speks: 1 3 400 404 2\rRot :\r1 2 3\r", true, 1},
        {"header only", "Speks: 0 3 400 404 2", true, 0},
        {"empty", "", false, 0},
        {"wrong keyword", "Spectra: 1 3 400 404 2\n" + body, false, 0},
        {"keyword glued to a number", "Speks:1 3 400 404 2\n" + body, false, 0},
        {"point count disagrees", "Speks: 1 4 400 404 2\n" + body, false, 0},
        {"step 0", "Speks: 1 3 400 404 0\n" + body, false, 0},
        {"negative step", "Speks: 1 3 404 400 -2\n" + body, false, 0},
        {"end below start", "Speks: 1 1 404 400 2\n" + body, false, 0},
        {"1e999 in the header", "Speks: 1 3 400 1e999 2\n" + body, false, 0},
        {"nan in the header", "Speks: 1 3 nan 404 2\n" + body, false, 0},
        {"huge point count, few values", "Speks: 1 2000000001 0 2000000000 1\n" + body, true, 1},
        {"point count beyond int", "Speks: 1 3000000001 0 3000000000 1\n" + body, false, 0},
        {"1e999 as a value", "Speks: 1 3 400 404 2\nRot :\n1 1e999 3\n", false, 0},
        {"name without blank before colon", "Speks: 1 3 400 404 2\nRot:\n1 2 3\n", false, 0},
        {"second name bad", "Speks: 2 3 400 404 2\nRot :\n1 2 3\nGruen\n1 2 3\n", false, 1},
        {"more spectra announced than present", "Speks: 5 3 400 404 2\n" + body, true, 1},
        {"as many spectra announced as bytes follow", "Speks: 15 3 400 404 2\n" + body, true, 1},
        {"more spectra announced than bytes follow", "Speks: 16 3 400 404 2\n" + body, true, 1},
        {"a billion spectra announced", "Speks: 1e9 3 400 404 2\n" + body, true, 1},
        {"1e308 spectra announced", "Speks: 1.7976931348623157e308 3 400 404 2\n" + body, true, 1},
        {"values missing at the end", "Speks: 1 3 400 404 2\nRot :\n1", true, 1},
        {"binary", std::string("Speks:\0\x01\x02\xff\xfe", 11), false, 0},
        {"1 MB name line", "Speks: 1 3 400 404 2\n" + std::string(1 << 20, 'n') + "\n1 2 3\n", false, 0},
        {"1 MB token", "Speks: 1 3 400 404 2\nRot :\n" + std::string(1 << 20, '9') + " 2 3\n", false, 0},
        // Tokens and name lines beyond 64 KiB are no "Speks:" file, whatever they hold.
        {"name line beyond 64 KiB", "Speks: 1 3 400 404 2\n" + std::string(70000, 'n') + " :\n1 2 3\n", false, 0},
        {"value token of zeros beyond 64 KiB", "Speks: 1 3 400 404 2\nRot :\n" + std::string(70000, '0') + " 2 3\n", false, 0},
        {"header token beyond 64 KiB", "Speks: " + std::string(70000, '0') + "1 3 400 404 2\n" + body, false, 0},
        {"values written wider than their field", "Speks: 1 3 400 404 2\nRot :\n 10000000.0000000 -1000000.0000000 1\n", true, 1},
    };
    TempFolder dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(dir.file("in.txt"), c.text);
        SpectraSet set;
        EXPECT_EQ(set.LoadFromFile(dir.file("in.txt")), c.ok);
        EXPECT_EQ(set.GetCount(), c.count);
        for (int i = 0; i < set.GetCount(); ++i)
            EXPECT_EQ(MatRows(set.GetSpectrum(i)), set.PointCount);
    }
    SpectraSet set;
    EXPECT_FALSE(set.LoadFromFile(dir.file("missing.txt")));
    EXPECT_FALSE(set.LoadFromFile(dir.path()));
}

TEST(SpeksFile, MissingValuesReadAsZero)
{
    TempFolder dir;
    WriteFile(dir.file("in.txt"), "Speks: 1 3 400 404 2\nRot :\n5");
    GridScope grid(0.4, 0.404, 0.002);
    SpectraSet set;
    ASSERT_TRUE(set.LoadFromFile(dir.file("in.txt")));
    EXPECT_EQ(set.GetSpectrum(0)[0], 5.0);
    EXPECT_EQ(set.GetSpectrum(0)[1], 0.0);
    EXPECT_EQ(set.GetSpectrum(0)[2], 0.0);
    SpectraSet own; // a table kept on its own grid must be complete
    EXPECT_FALSE(own.LoadFromFileOnFileGrid(dir.file("in.txt")));
}

TEST(SpeksFile, RefusesWhatCouldNotBeReadBack)
{
    TempFolder dir;
    const int n = GridPointCount();
    LSMatrixHandle v(n, 1);
    MatFill(v, 1.0);
    const double nan = std::nan("");
    const struct {
        const char* name;
        std::string spectrum;
        double bad;
    } cases[] = {
        {"line end in a name", "Rot\nGruen", 1.0},
        {"CR in a name", "Rot\r", 1.0},
        {"empty name", "", 1.0},
        {"leading blank", " Rot", 1.0},
        {"NaN value", "Rot", nan},
        {"infinite value", "Rot", INFINITY},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(dir.file("old.txt"), "old");
        v[3] = c.bad;
        SpectraSet set;
        set.AddSpectrum("Gut", v);
        set.AddSpectrum(c.spectrum, v);
        EXPECT_FALSE(set.SaveToFile(dir.file("old.txt")));
        EXPECT_EQ(ReadFile(dir.file("old.txt")), "old");
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
    SpectraSet set;
    EXPECT_FALSE(set.SaveToFile("/nonexistent-folder/s.txt"));
}

TEST(SpeksFile, RefusedSaveLogsTheSpectrumAsTyped)
{
    TempFolder dir;
    LSMatrixHandle good(GridPointCount(), 1), bad(GridPointCount(), 1);
    MatFill(good, 1.0);
    MatFill(bad, 1.0);
    bad[5] = std::nan("");
    const struct {
        const char* name;
        std::string spectrum;
        LSMatrix values;
    } cases[] = {
        {"line end in the name", "Rot 100%s\nGrün", good},
        {"NaN value", "50% Blau %d", bad},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SpectraSet set;
        set.AddSpectrum("Gut", good);
        set.AddSpectrum(c.spectrum, c.values);
        LogScope log;
        EXPECT_FALSE(set.SaveToFile(dir.file("s.txt")));
        EXPECT_EQ(log.Take(), (Lines{"Speichere Spektren...", "Speichere...Gut", "Speichere..." + c.spectrum,
                                     "Fehler: Ungültiger Eintrag '" + c.spectrum + "' - Datei nicht gespeichert."}));
    }
}

TEST(SpeksFile, LoadLines)
{
    TempFolder dir;
    const std::string file = dir.file("Spektren 100%s.txt");
    const struct {
        const char* name;
        std::string text; // empty: no file
        bool ok;
        Lines after; // the lines behind "Lade Spektren..." and "Öffne Datei..."
    } cases[] = {
        {"missing file", "", false, {}},
        {"two spectra", "Speks: 2 3 400 404 2\nRot %d :\n1 2 3\nGrün :\n4 5 6\n", true,
         {"Lade...Rot %d", "Lade...Grün"}},
        {"bad second name line", "Speks: 2 3 400 404 2\nRot :\n1 2 3\nGruen\n1 2 3\n", false, {"Lade...Rot"}},
        {"1e999 as a value", "Speks: 1 3 400 404 2\nRot 100% :\n1 1e999 3\n", false,
         {"Lade...Rot 100%", "Fehler: Wert '1e999' in Spektrum 'Rot 100%' liegt außerhalb des Zahlenbereichs.",
          "Spektren in Datei '" + file + "' konnten nicht geladen werden !!!"}},
        {"count beyond the file: the spectra present", "Speks: 99 3 400 404 2\nRot :\n1 2 3\n", true, {"Lade...Rot"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(file);
        if (!c.text.empty())
            WriteFile(file, c.text);
        SpectraSet set;
        LogScope log;
        EXPECT_EQ(set.LoadFromFile(file), c.ok);
        Lines expected = {"Lade Spektren...", "Öffne Datei..."};
        expected.insert(expected.end(), c.after.begin(), c.after.end());
        EXPECT_EQ(log.Take(), expected);
    }
}

// Every value is one number as a whole: one below the doubles' range reads as 0, a subnormal
// one as itself. Anything else stops the load at it with a line naming the value, the
// spectrum and the cause (one too large and "inf" lie beyond the range of numbers; "nan", a
// number with text behind it, a comma or a hexadecimal form are no number), and keeps the
// spectra before it.
TEST(SpeksFile, EveryValueIsOneNumberAsAWhole)
{
    TempFolder dir;
    const std::string file = dir.file("werte.txt");
    const std::string range = "liegt außerhalb des Zahlenbereichs";
    const std::string noNumber = "ist keine Zahl";
    const struct {
        std::string value;
        std::string cause; // empty: loads
        double read;
        std::string shown = ""; // empty: the value as it stands (cut to 40 characters)
    } cases[] = {
        {"1e-400", "", 0.0},  {"-1e-400", "", 0.0}, {"1e-310", "", 1e-310}, {"-4.9e-324", "", -4.9e-324},
        {"2.5e-300", "", 2.5e-300}, {"+.5", "", 0.5}, {"5.", "", 5.0},
        {"1e309", range, 0.0},  {"-1e309", range, 0.0}, {"inf", range, 0.0}, {"-Infinity", range, 0.0},
        {std::string(400, '9'), range, 0.0}, // shown cut to 40 characters
        {"nan", noNumber, 0.0}, {"1.5x", noNumber, 0.0}, {"abc", noNumber, 0.0}, {"0x10", noNumber, 0.0},
        {"1,5", noNumber, 0.0}, {"1e", noNumber, 0.0},
        {std::string("0.2\0" "5", 5), noNumber, 0.0, "0.2 5"}, // the whole token, the NUL as a blank
    };
    GridScope grid(0.4, 0.404, 0.002);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        WriteFile(file, "Speks: 2 3 400 404 2\nErst :\n1 2 3\nZweit :\n4 " + c.value + " 6\n");
        SpectraSet set;
        LogScope log;
        EXPECT_EQ(set.LoadFromFile(file), c.cause.empty());
        const Lines lines = log.Take();
        if (c.cause.empty()) {
            ASSERT_EQ(set.GetCount(), 2);
            EXPECT_EQ(set.GetSpectrum(1)[1], c.read);
            continue;
        }
        EXPECT_EQ(set.GetCount(), 1); // the spectrum before stays
        std::string shown = c.shown.empty() ? c.value : c.shown;
        if (shown.size() > 40)
            shown = shown.substr(0, 40) + "...";
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[lines.size() - 2], "Fehler: Wert '" + shown + "' in Spektrum 'Zweit' " + c.cause + ".");
        EXPECT_EQ(lines.back(), "Spektren in Datei '" + file + "' konnten nicht geladen werden !!!");
    }
}

// A read that fails in the middle of the file is no end of the file: the load fails with a
// line naming the file and keeps the spectra read whole before the failure.
TEST(SpeksFile, ReadErrorFailsTheLoad)
{
    TempFolder dir;
    const std::string file = dir.file("Spektren 100%s.txt");
    GridScope grid(0.4, 0.75, 0.002);
    SpectraSet three;
    LSMatrixHandle v(GridPointCount(), 1);
    MatFill(v, 0.25);
    for (const char* name : {"Rot", "Grün", "Blau"})
        three.AddSpectrum(name, v);
    ASSERT_TRUE(three.SaveToFile(file));
    const std::size_t size = ReadFile(file).size();
    ASSERT_GT(size, 3000u);

    const struct {
        const char* name;
        std::size_t failAfter;
        int kept;
    } cases[] = {
        {"in the header", 20, 0},
        {"in the first spectrum", 1000, 0},
        {"in the third spectrum", size - 100, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SpectraSet set;
        LogScope log;
        {
            const test_support::FailingReads failing(c.failAfter);
            EXPECT_FALSE(set.LoadFromFile(file));
        }
        EXPECT_EQ(set.GetCount(), c.kept);
        const Lines lines = log.Take();
        ASSERT_GE(lines.size(), 1u);
        EXPECT_EQ(lines.back(),
                  "Spektren in Datei '" + file + "' konnten nicht geladen werden !!! Grund: Lesefehler des Datenträgers.");
    }
    const test_support::FailingReads late(size + 1); // the end of the file comes first
    SpectraSet set;
    EXPECT_TRUE(set.LoadFromFile(file));
    EXPECT_EQ(set.GetCount(), 3);
}

TEST(SpeksFile, LongNamesAreCutAtACharacterBoundary)
{
    TempFolder dir;
    LSMatrixHandle v(GridPointCount(), 1);
    MatFill(v, 0.5);
    // 1019 ASCII bytes and then "ä" (2 bytes): byte 1020 would split the "ä".
    const std::string name = std::string(1019, 'a') + "\xC3\xA4" + "rest";
    SpectraSet set;
    set.AddSpectrum(name, v);
    ASSERT_TRUE(set.SaveToFile(dir.file("s.txt")));
    SpectraSet back;
    ASSERT_TRUE(back.LoadFromFile(dir.file("s.txt")));
    EXPECT_EQ(back.GetName(0), std::string(1019, 'a'));
}

// Sets the budget of spectra-set loads for its lifetime; the run budget afterwards.
class LoadBudgetScope {
public:
    explicit LoadBudgetScope(double bytes) { SpectraSet::SetLoadBudget(bytes); }
    ~LoadBudgetScope() { SpectraSet::SetLoadBudget(0.0); }
    LoadBudgetScope(const LoadBudgetScope&) = delete;
    LoadBudgetScope& operator=(const LoadBudgetScope&) = delete;
};

// n spectra of one value at 500 nm, the header announcing all of them.
std::string OnePointSpectra(int n)
{
    std::string text = "Speks: " + std::to_string(n) + " 1 500 500 1\r\n";
    for (int i = 0; i < n; ++i)
        text += "S" + std::to_string(i) + " :\r\n 1.5\r\n";
    return text;
}

// The texts of a load's lines that begin with prefix.
int CountLines(const std::vector<RecordingHost::LogLine>& lines, const std::string& prefix)
{
    return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                          [&](const RecordingHost::LogLine& l) { return l.text.rfind(prefix, 0) == 0; }));
}

int CountContaining(const std::vector<RecordingHost::LogLine>& lines, const std::string& text)
{
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const RecordingHost::LogLine& l) {
        return l.text.find(text) != std::string::npos;
    }));
}

// How the line of a stopped load ends, written from what it keeps.
std::string KeptEnding(int kept)
{
    if (kept == 0)
        return "nichts geladen.";
    if (kept == 1)
        return "das vorher gelesene Spektrum bleibt erhalten.";
    return "die " + std::to_string(kept) + " vorher gelesenen Spektren bleiben erhalten.";
}

// What a load holds stays within the budget whatever the header says: the spectra taken so
// far and the values of the one being read are checked before each allocation. A file that
// would pass the budget is refused with its line; the spectra read before stay, as after any
// failed load, and a hint says so (a small budget stands for the run budget; the refused files
// would take 30 MB, 80 MB and 1.6 MB).
TEST(SpeksFile, LoadsStayWithinTheBudget)
{
    constexpr double kBudget = 1024.0 * 1024.0;
    const LoadBudgetScope budget(kBudget);
    std::string values200k = "Speks: 1 200000 0 199999 1\r\nLang :\r\n";
    for (int i = 0; i < 200000; ++i)
        values200k += "1\n";
    const struct {
        const char* name;
        std::string text;
        double start, end, step; // the global grid
        bool onFileGrid;
        int loaded; // -1: refused
    } cases[] = {
        {"400 one-point spectra on 176 points", OnePointSpectra(400), 0.4, 0.75, 0.002, false, 400},
        {"20,000 one-point spectra on 176 points", OnePointSpectra(20000), 0.4, 0.75, 0.002, false, -1},
        {"one spectrum on a grid of 10 million points", OnePointSpectra(1), 0.0, 10.0, 1e-6, false, -1},
        {"200,000 values on their own grid", values200k, 0.4, 0.75, 0.002, true, -1},
        {"200,000 values onto 176 points", values200k, 0.4, 0.75, 0.002, false, -1},
        {"2,000 one-point spectra on their own grid", OnePointSpectra(2000), 0.4, 0.75, 0.002, true, 2000},
    };
    TempFolder dir;
    const std::string file = dir.file("viele 100%s.txt");
    const std::string refusal = "Fehler: Spektren in Datei '" + file + "' brauchen mehr als 1 MB Speicher - ";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(file, c.text);
        GridScope grid(c.start, c.end, c.step);
        SpectraSet set;
        LogScope log;
        const bool loaded = c.onFileGrid ? set.LoadFromFileOnFileGrid(file) : set.LoadFromFile(file);
        const std::vector<RecordingHost::LogLine> lines = log.TakeLines();
        ASSERT_FALSE(lines.empty());
        if (c.loaded >= 0) {
            EXPECT_TRUE(loaded);
            EXPECT_EQ(set.GetCount(), c.loaded);
            continue;
        }
        EXPECT_FALSE(loaded);
        // The spectrum read when the budget ran out is not kept.
        const int kept = set.GetCount();
        EXPECT_EQ(kept, std::max(0, CountLines(lines, "Lade...") - 1));
        for (int i = 0; i < kept; ++i)
            EXPECT_EQ(MatRows(set.GetSpectrum(i)), set.PointCount);
        // One line, the last, says what stays: nothing, or the spectra read before.
        EXPECT_EQ(lines.back().text, refusal + KeptEnding(kept));
        EXPECT_EQ(lines.back().colour, kErrorColour);
        EXPECT_EQ(CountContaining(lines, "nichts geladen"), kept == 0 ? 1 : 0);
        if (kept == 0)
            continue;
        // Those kept fit the budget, one more each with room to spare would not (so the
        // refusal came near the budget).
        const double vector = GridPointCount() * sizeof(double);
        EXPECT_LE(kept * vector, kBudget);
        EXPECT_GT((kept + 1) * (vector + 512.0), kBudget);
    }

    // A file the user chose gets the load-failure line in the error colour after the reason.
    WriteFile(file, OnePointSpectra(20000));
    RecordingHost host;
    CurrentHost = &host;
    SpectraSet chosen;
    EXPECT_FALSE(chosen.LoadChosenFile(file));
    CurrentHost = nullptr;
    ASSERT_GE(host.log.size(), 2u);
    EXPECT_EQ(host.log[host.log.size() - 2].text.rfind(refusal + "die ", 0), 0u);
    EXPECT_EQ(host.log.back().text, "Spektren in Datei '" + file + "' konnten nicht geladen werden !!!");
    EXPECT_EQ(host.log.back().colour, kErrorColour);
}

// A header may announce more spectra than the file holds: only a file of which not one
// spectrum fits is refused before reading; any other is read until its spectra pass the
// budget, so that an overstated count of spectra that fit (long names, a coarse file grid)
// is no reason to refuse them.
TEST(SpeksFile, OnlyAFileThatCannotFitIsRefusedBeforeReading)
{
    std::string overstated = "Speks: 100 1 500 500 1\r\n";
    for (int i = 0; i < 10; ++i)
        overstated += "S" + std::to_string(i) + " :\r\n 1.5\r\n";
    std::string longNames = "Speks: 100000 1 500 500 1\r\n";
    for (int i = 0; i < 300; ++i)
        longNames += std::string(1000, 'n') + std::to_string(i) + " :\r\n 1.5\r\n";
    std::string coarse = "Speks: 10000 5 400 750 87.5\r\n";
    for (int i = 0; i < 300; ++i)
        coarse += "S" + std::to_string(i) + " :\r\n" + Value(1) + Value(2) + Value(3) + Value(4) + Value(5) + "\r\n";
    std::string tooLongNames = "Speks: 20 1 500 500 1\r\n";
    for (int i = 0; i < 20; ++i)
        tooLongNames += std::string(60000, 'n') + " :\r\n 1.5\r\n";
    constexpr int kAtOnce = -1, kWhileReading = -2;
    const struct {
        const char* name;
        std::string text;
        double end; // of the global grid, which starts at 400 nm in steps of 2 nm
        double budget;
        int loaded; // or how it was refused
    } cases[] = {
        {"100 announced, 10 present", overstated, 0.75, 64.0 * 1024.0, 10},
        {"100,000 announced, 300 present with names of 1,000 bytes", longNames, 0.75, 1024.0 * 1024.0, 300},
        {"10,000 announced, 300 present on a grid of 5 points", coarse, 0.75, 1024.0 * 1024.0, 300},
        {"20,000 one-point spectra onto 176 points", OnePointSpectra(20000), 0.75, 1024.0 * 1024.0, kWhileReading},
        {"20 names of 60,000 bytes", tooLongNames, 0.75, 1024.0 * 1024.0, kWhileReading},
        {"a grid whose one spectrum passes the budget", overstated, 1000.0, 1024.0 * 1024.0, kAtOnce},
    };
    TempFolder dir;
    const std::string file = dir.file("viele.txt");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(file, c.text);
        GridScope grid(0.4, c.end, 0.002);
        const calc::LoadBudgetScope budget(c.budget);
        SpectraSet set;
        LogScope log;
        const bool loaded = set.LoadFromFile(file);
        const std::vector<RecordingHost::LogLine> lines = log.TakeLines();
        if (c.loaded >= 0) {
            EXPECT_TRUE(loaded);
            EXPECT_EQ(set.GetCount(), c.loaded);
            continue;
        }
        EXPECT_FALSE(loaded);
        char refusal[256];
        std::snprintf(refusal, sizeof refusal, "Fehler: Spektren in Datei '%s' brauchen mehr als %.0f MB Speicher - ",
                      file.c_str(), c.budget / (1024.0 * 1024.0));
        EXPECT_EQ(CountLines(lines, refusal), 1);
        EXPECT_EQ(lines.back().text, refusal + KeptEnding(set.GetCount()));
        if (c.loaded == kAtOnce) {
            EXPECT_EQ(lines.size(), 3u) << "no spectrum was read";
            EXPECT_EQ(set.GetCount(), 0);
        } else {
            EXPECT_GT(CountLines(lines, "Lade..."), 1) << "spectra were read before the refusal";
        }
    }
}

// A load moves the bar of the engine's host by the bytes read and answers its abort: the
// spectra read before stay, as after any failed load, with a hint that says so; a file the
// user chose gets no failure line beside the hint.
TEST(SpeksFile, ShowsTheBarAndAnswersTheAbort)
{
    TempFolder dir;
    const std::string file = dir.file("spektren.txt");
    WriteFile(file, OnePointSpectra(3000));
    const std::string abortedStart = "Hinweis: Laden der Datei '" + file + "' durch den Benutzer abgebrochen - ";
    const std::string aborted = abortedStart + "nichts geladen.";
    constexpr int kNoAbort = 1000000;
    const struct {
        const char* name;
        int answers; // questions the host answers before the user aborts
        bool chosen;
    } cases[] = {
        {"whole", kNoAbort, false},
        {"aborted before", 0, false},
        {"aborted while reading", 2, false},
        {"a chosen file aborted while reading", 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<RecordingHost> owned = c.answers == kNoAbort ? std::make_unique<RecordingHost>()
                                                                      : std::make_unique<AbortingHost>(c.answers);
        RecordingHost& host = *owned;
        SpectraSet set;
        LogScope log(host);
        const bool loaded = c.chosen ? set.LoadChosenFile(file) : set.LoadFromFile(file);
        const std::vector<RecordingHost::LogLine> lines = log.TakeLines();
        ASSERT_FALSE(lines.empty());
        if (c.answers == kNoAbort) {
            EXPECT_TRUE(loaded);
            EXPECT_EQ(set.GetCount(), 3000);
            ASSERT_FALSE(host.progressHistory.empty());
            EXPECT_EQ(host.progressHistory.back(), 100.0);
            continue;
        }
        EXPECT_FALSE(loaded);
        const int kept = set.GetCount();
        if (c.answers == 0) {
            EXPECT_EQ(kept, 0);
            EXPECT_EQ(lines.back().text, aborted);
            EXPECT_EQ(lines.back().colour, kHintColour);
            continue;
        }
        EXPECT_GT(kept, 0);
        EXPECT_LT(kept, 3000);
        // One line says what stays, without "nichts geladen".
        EXPECT_EQ(lines.back().text, abortedStart + KeptEnding(kept));
        EXPECT_EQ(lines.back().colour, kHintColour);
        EXPECT_EQ(CountContaining(lines, "nichts geladen"), 0);
        EXPECT_EQ(set.GetName(kept - 1), "S" + std::to_string(kept - 1));
    }
}

// A file the user chose that cannot be opened gets the load-failure line with the reason.
TEST(SpeksFile, AChosenFileThatCannotBeOpenedNamesTheReason)
{
    TempFolder dir;
    const struct {
        const char* name;
        std::string path;
        const char* reason;
    } cases[] = {
        {"no such file", dir.file("fehlt.txt"), "Grund: Die Datei gibt es nicht."},
        {"a folder", dir.path(), "Grund: Unter diesem Namen steht ein Ordner."},
        {"a path through a file", dir.file("a.txt") + "/b.txt", "Grund: Ein Teil des Pfades ist kein Ordner."},
    };
    WriteFile(dir.file("a.txt"), "Speks: 0 3 400 404 2\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingHost host;
        LogScope log(host);
        SpectraSet set;
        EXPECT_FALSE(set.LoadChosenFile(c.path));
        const std::vector<RecordingHost::LogLine> lines = log.TakeLines();
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[2].text, "Spektren in Datei '" + c.path + "' konnten nicht geladen werden !!! " + c.reason);
        EXPECT_EQ(lines[2].colour, kErrorColour);
        EXPECT_FALSE(set.LoadFromFile(c.path)); // the designed load logs nothing of its own
        EXPECT_EQ(log.Take(), (Lines{"Lade Spektren...", "Öffne Datei..."}));
    }
}

// What a load counts against its budget is at least what its spectra hold when it ends, as
// the allocator counts it, and not much more: a budget a little below refuses the file, one
// half as large again loads it.
TEST(SpeksFile, TheBudgetCountsWhatTheSpectraHold)
{
    std::string longNames = "Speks: 500 4 400 406 2\r\n";
    for (int i = 0; i < 500; ++i)
        longNames += "Spektrum mit einem langen Namen Nummer " + std::to_string(i) + " :\r\n 1 2 3 4\r\n";
    const struct {
        const char* name;
        std::string text;
        double end; // of the global grid from 400 nm in steps of 2 nm
    } cases[] = {
        {"3,000 one-point spectra onto 176 points", OnePointSpectra(3000), 0.75},
        {"500 spectra with long names onto 4 points", longNames, 0.406},
        {"50 spectra onto 5,000 points", OnePointSpectra(50), 10.398},
    };
    TempFolder dir;
    const std::string file = dir.file("spektren.txt");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(file, c.text);
        GridScope grid(0.4, c.end, 0.002);
        test_support::ExpectTheCountCoversWhatTheAllocatorHolds([] { return std::make_unique<SpectraSet>(); },
                                                                [&](SpectraSet& set) { return set.LoadFromFile(file); });
    }
}

TEST(SpeksFile, LoadBudgetIsTheRunBudgetUnlessSet)
{
    EXPECT_EQ(SpectraSet::LoadBudget(), calc::RunMemoryBudget());
    {
        const LoadBudgetScope budget(4096.0);
        EXPECT_EQ(SpectraSet::LoadBudget(), 4096.0);
    }
    EXPECT_EQ(SpectraSet::LoadBudget(), calc::RunMemoryBudget());
}

TEST(SpectraSetContent, AddFindNormalize)
{
    SpectraSet set;
    const int n = set.PointCount;
    ASSERT_EQ(n, 176);
    LSMatrixHandle shortV(n - 1, 1), wide(n, 2), v(n, 1);
    MatFill(v, 2.0);
    set.AddSpectrum("kurz", shortV);
    set.AddSpectrum("breit", wide);
    set.AddSpectrum("null", nullptr);
    EXPECT_EQ(set.GetCount(), 0);
    set.AddSpectrum("a", v);
    v[7] = 4.0;
    set.AddSpectrum("b", v);
    set.AddSpectrum("a", v);
    EXPECT_EQ(set.GetCount(), 3);
    EXPECT_EQ(set.GetName(-1), "");
    EXPECT_EQ(set.GetName(3), "");
    EXPECT_EQ(set.GetSpectrum(3), nullptr);
    EXPECT_EQ(set.FindSpectrum("a"), set.GetSpectrum(0)); // the first of that name
    EXPECT_EQ(set.FindSpectrum("A"), nullptr);
    EXPECT_NE(set.GetSpectrum(1), v.get()); // the set keeps its own copy

    set.Normalize();
    EXPECT_EQ(set.GetSpectrum(0)[0], 0.5);
    EXPECT_EQ(set.GetSpectrum(1)[7], 1.0);
    SpectraSet empty;
    empty.Normalize();
    EXPECT_EQ(empty.GetCount(), 0);
}

// The set keeps its vectors in blocks of many: every vector keeps its place and its values
// while more are added, also in the large blocks, and a load gives up the room it did not use
// without losing a value (under AddressSanitizer a read beyond a vector is caught).
TEST(SpectraSetContent, VectorsKeepTheirPlaceAndValuesAsTheSetGrows)
{
    const struct {
        const char* name;
        double end; // of the global grid from 400 nm in steps of 2 nm
        int count;
        bool loaded;
    } cases[] = {
        {"300 vectors of 176 points added", 0.75, 300, false},
        {"70 vectors of 20,001 points added (blocks of megabytes)", 40.4, 70, false},
        {"300 one-point spectra loaded onto 176 points", 0.75, 300, true},
        {"45 one-point spectra loaded onto 20,001 points", 40.4, 45, true},
    };
    TempFolder dir;
    const std::string file = dir.file("spektren.txt");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GridScope grid(0.4, c.end, 0.002);
        SpectraSet set;
        const int n = set.PointCount;
        std::vector<LSMatrix> places;
        if (c.loaded) {
            std::string text = "Speks: " + std::to_string(c.count) + " 1 400 400 1\r\n";
            for (int i = 0; i < c.count; ++i)
                text += "S" + std::to_string(i) + " :\r\n " + std::to_string(i + 1) + "\r\n";
            WriteFile(file, text);
            ASSERT_TRUE(set.LoadFromFile(file));
        } else {
            LSMatrixHandle v(n, 1);
            for (int i = 0; i < c.count; ++i) {
                MatFill(v, 0.0);
                v[0] = i + 1;
                v[n - 1] = -(i + 1);
                set.AddSpectrum("S" + std::to_string(i), v);
                places.push_back(set.GetSpectrum(i));
            }
        }
        ASSERT_EQ(set.GetCount(), c.count);
        for (int i = 0; i < c.count; ++i) {
            const LSMatrix s = set.GetSpectrum(i);
            if (!c.loaded)
                EXPECT_EQ(s, places[static_cast<std::size_t>(i)]) << i;
            ASSERT_EQ(MatRows(s), n);
            ASSERT_EQ(MatCols(s), 1);
            EXPECT_EQ(s[0], i + 1) << i;
            EXPECT_EQ(s[n - 1], c.loaded ? 0.0 : -(i + 1)) << i;
            EXPECT_EQ(set.GetName(i), "S" + std::to_string(i));
        }
        set.Normalize();
        EXPECT_EQ(set.GetSpectrum(c.count - 1)[0], 1.0);
        set.Clear();
        EXPECT_EQ(set.GetCount(), 0);
    }
}

// Every value is multiplied by 1 / the largest value of the whole set, whatever its sign; a
// largest value of 0 (a division by zero) or one that is not finite leaves the set as it is. A
// subnormal largest value, whose reciprocal is infinite, divides; a value that the scaling
// would take beyond the doubles leaves the set as it is.
TEST(SpectraSetContent, NormalizeDividesByTheLargestValueOfTheSet)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double tiny = std::numeric_limits<double>::denorm_min();
    const struct {
        const char* what;
        double a, b;             // the first point of two spectra
        double rest;             // every other point
        double normedA, normedB; // those points afterwards
        double normedRest;
    } cases[] = {
        {"largest positive, in the second spectrum", 2, 4, -8, 0.5, 1, -2},
        {"all negative", -2, -4, -8, 1, 2, 4},
        {"largest -8 elsewhere", -8, -8, -8, 1, 1, 1},
        {"largest 0", 0, -4, -8, 0, -4, -8},
        {"largest infinite", inf, 4, -8, inf, 4, -8},
        {"an infinite value below the largest stays infinite", -inf, 4, -8, -inf, 1, -2},
        {"largest subnormal", 1000 * tiny, 500 * tiny, 0, 1, 0.5, 0},
        {"largest subnormal beside -8", 1000 * tiny, 500 * tiny, -8, 1000 * tiny, 500 * tiny, -8},
        {"largest tiny beside a large negative value", 1e-300, 1e-301, -1e10, 1e-300, 1e-301, -1e10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SpectraSet set;
        LSMatrixHandle v(set.PointCount, 1);
        MatFill(v, c.rest);
        v[0] = c.a;
        set.AddSpectrum("a", v);
        v[0] = c.b;
        set.AddSpectrum("b", v);
        set.Normalize();
        EXPECT_EQ(set.GetSpectrum(0)[0], c.normedA);
        EXPECT_EQ(set.GetSpectrum(1)[0], c.normedB);
        EXPECT_EQ(set.GetSpectrum(0)[1], c.normedRest);
        EXPECT_EQ(set.GetSpectrum(1)[set.PointCount - 1], c.normedRest);
    }
}

} // namespace
