// The normalising module: parameters, the grid reference, the run and its destinations,
// name search, shifts, sorting, and the mended faults.
#include "calculation/normalize_module.h"

#include "fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

using calc_test::AddCurve;
using calc_test::AddSpectrum;
using calc_test::ChildNames;
using calc_test::Xs;
using calc_test::Ys;

// Tests NormalizeModule against a RecordingHost: each test puts spectra into the host's tree, sets
// the module's parameters by name, calls normalize or setrefspec, and checks the tree, the logged
// lines, the status texts and the progress values the host recorded. The fixture connects the
// module to the host and to a counting seed source, and sets a 400..410 nm grid in 1 nm with
// linear interpolation and extrapolation, so every resampled spectrum has 11 points. Some tests
// call the module's static helpers (SearchName, ShiftSteps, ShiftSuffix, SortsBefore, Normalized)
// with no host. kParameterError is the whole log line expected when the grid numbers fail the
// module's own check.
const std::string kParameterError = "Fehler: Das Funktionsmodul wurde nicht korrekt parametriert. ";

class Normalize : public ::testing::Test {
protected:
    // Runs before every TEST_F body, so each test starts from this grid and these methods unless
    // it sets them again.
    void SetUp() override
    {
        module.SetModuleInterface(&host);
        // The seed source returns 1, 2, 3 … on successive calls, which lets
        // RandomDrawsRepeatWithAFixedSeedSource recompute each draw with std::mt19937 seeded by
        // the same numbers.
        module.SetSeedSource([this] { return seed++; });
        // 400..420 nm onto 400..410 in 1 nm, linear inside, linear outside.
        P().setDoubleParameter("XStart", 400);
        P().setDoubleParameter("XEnd", 410);
        P().setDoubleParameter("XStep", 1);
        // Sel 1 and 2 index the entry lists checked in RegistersItsParameters: "Linear Spline"
        // inside the curve and "Linear" beyond it.
        P().setIntParameter("InterpolatorSel", 1);
        P().setIntParameter("ExtrapolatorSel", 2);
    }

    // Returns the fixture module's own parameters, so a value set here stays for every later run
    // of this test; tests that copy P() into a fresh module take a snapshot instead.
    ns_param::Paramora& P() { return module.getParameters(); }
    // Looks a spectrum up by its full "Group:Name"; tests compare the result with nullptr, so a
    // missing name gives nullptr rather than an exception.
    Spectrum* At(const std::string& name) { return host.spectra.GetInserterByName(name); }
    // y = x - 400 on 400..420 in 0.5 nm.
    Spectrum* Ramp(const std::string& name) { return AddCurve(host, name, 400, 0.5, 41, [](double x) { return x - 400; }); }

    RecordingHost host;
    NormalizeModule module;
    // Counter read by the seed source lambda; it keeps rising across runs within one test.
    std::uint32_t seed = 1;
};

// Uses a fresh module so the fixture's SetUp values do not hide the registered defaults.
TEST_F(Normalize, RegistersItsParameters)
{
    NormalizeModule fresh;
    ns_param::Paramora& p = fresh.getParameters();
    EXPECT_EQ(fresh.getClassName(), "NormalizeModule");
    const char* doubles[] = {"SigScale", "SigOffset", "XStart", "XEnd", "XStep", "XShift"};
    const char* strings[] = {"SpecDesc", "RefSpecDesc", "TargetGroup", "SuchStr"};
    const char* ints[] = {"RandomAnz", "IntPrec", "ExtrapolatorSel", "InterpolatorSel"};
    const char* bools[] = {"SuchModus",    "UseTargetGroup", "UseAutoMaxNorm", "UseNoNegValues", "AutoName",
                           "AutoNameSuche", "AutoNameXShift", "CleanFolder",    "SortSpecs"};
    for (const char* n : doubles)
        EXPECT_NE(p.getDoubleParameter(n), nullptr) << n;
    for (const char* n : strings)
        EXPECT_NE(p.getStringParameter(n), nullptr) << n;
    for (const char* n : ints)
        EXPECT_NE(p.getIntParameter(n), nullptr) << n;
    for (const char* n : bools)
        EXPECT_NE(p.getBoolParameter(n), nullptr) << n;
    int count = 0;
    for (auto it = p.getFirstParameter(); it != p.getLastParameter(); ++it)
        ++count;
    // 6 doubles, 4 strings, 4 ints and 9 bools make 23; the two enumerations Interpolator and
    // Extrapolator bring the count to 25.
    EXPECT_EQ(count, 25);
    EXPECT_EQ(*p.getDoubleParameter("XStep"), 1);
    EXPECT_EQ(*p.getDoubleParameter("SigScale"), 1);
    const ns_xandril::XMLEnumClass& ipol = *p.getEnumParameter("Interpolator");
    const ns_xandril::XMLEnumClass& epol = *p.getEnumParameter("Extrapolator");
    // The enumerations' default indexes equal the Sel values the fixture sets, so both describe
    // linear inside and linear outside.
    EXPECT_EQ(ipol.getIndex(), 1);
    EXPECT_EQ(epol.getIndex(), 2);
    const std::vector<std::string> ipolEntries = {"Nächster Nachbar", "Linear Spline", "Kubisch Linear",
                                                  "Kubisch Spline ausgleichend"};
    const std::vector<std::string> epolEntries = {"Null", "Werte", "Linear", "Hyperbolisch, abflachend"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(ipol.getEntry(i), ipolEntries[static_cast<std::size_t>(i)]);
        EXPECT_EQ(epol.getEntry(i), epolEntries[static_cast<std::size_t>(i)]);
    }
    const auto operations = fresh.GetAutomationPtr();
    // The automation table lists exactly these two operations, in this order.
    ASSERT_EQ(operations.size(), 2u);
    EXPECT_EQ(operations[0].name, "normalize");
    EXPECT_EQ(operations[1].name, "setrefspec");
}

// Every row resets the grid to 1, 2, 7 first, so the expected numbers show which of them
// setrefspec overwrites and which it leaves.
TEST_F(Normalize, SetRefSpecTakesTheGrid)
{
    struct Row {
        const char* name;
        std::vector<double> x;
        bool ok;
        double start, end, step;
        std::vector<std::string> log;
    } rows[] = {
        {"equidistant", {400, 410, 420, 430}, true, 400, 430, 10, {}},
        {"two points take x1 - x0", {400, 405}, true, 400, 405, 5, {}},
        {"not equidistant: whole limits", {400.4, 401, 403.6}, true, 400, 404, 7,
         {"Hinweis: Bezugsspektrum ist nicht äquidistant. Es werden nur ganzzahlige Grenzen übernommen."}},
        // One point is equidistant, as the arithmetic takes it; it has no step.
        {"one point: its wavelength, the step stays", {401.5}, true, 401.5, 401.5, 7, {}},
        {"no points", {}, false, 1, 2, 7, {"Fehler: Fehlerhaftes Bezugsspektrum!"}},
    };
    // Row "not equidistant": the wavelengths 400.4, 401 and 403.6 give the whole limits 400 and
    // 404, and the step keeps its 7; with two points the step is 405 - 400 = 5; with no points
    // nothing changes and the call fails.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Each row clears the tree and the log, so one row's reference spectrum or message never
        // reaches the next.
        host.spectra.ClearTree();
        host.log.clear();
        AddSpectrum(host, "Ref:Lampe", r.x, std::vector<double>(r.x.size(), 1.0));
        P().setDoubleParameter("XStart", 1);
        P().setDoubleParameter("XEnd", 2);
        P().setDoubleParameter("XStep", 7);
        P().setStringParameter("RefSpecDesc", "Ref:Lampe");
        EXPECT_EQ(module.setrefspec(), r.ok);
        EXPECT_EQ(*P().getDoubleParameter("XStart"), r.start);
        EXPECT_EQ(*P().getDoubleParameter("XEnd"), r.end);
        EXPECT_EQ(*P().getDoubleParameter("XStep"), r.step);
        EXPECT_EQ(host.LogTexts(), r.log);
    }
    // An empty reference name fails with the same line as a spectrum without points.
    host.log.clear();
    P().setStringParameter("RefSpecDesc", "");
    EXPECT_FALSE(module.setrefspec());
    EXPECT_EQ(host.LogTexts(), std::vector<std::string>{"Fehler: Fehlerhaftes Bezugsspektrum!"});
}

// Bad parameters (a script can set any value) stop the run before anything is written.
TEST_F(Normalize, BadParametersStopTheRun)
{
    // Each row checks that exactly one log line is written, and that the tree keeps only the
    // untouched source with its 41 points.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The range line of a number outside its registered range.
    const auto outside = [](const std::string& name, const std::string& range) {
        return "Fehler: Parameter '" + name + "' liegt außerhalb des zulässigen Bereichs (" + range + ")!";
    };
    struct Row {
        const char* name;
        const char* parameter;
        double value;
        std::string line;
    } rows[] = {
        // The grid check has its own line, before the range rule.
        {"start equal to end", "XEnd", 400, kParameterError},
        {"start beyond the end and beyond its range", "XStart", 2e6, kParameterError},
        {"NaN start", "XStart", nan, kParameterError},
        {"step 0", "XStep", 0, kParameterError},
        // What that check lets through gets the range line of the first number outside.
        {"infinite end", "XEnd", std::numeric_limits<double>::infinity(), outside("XEnd", "0 bis 1.79769e+308")},
        {"negative step (never ended)", "XStep", -1, outside("XStep", "0.01 bis 1e+06")},
        {"NaN step", "XStep", nan, outside("XStep", "0.01 bis 1e+06")},
        {"more than 10^7 points", "XStep", 1e-6, outside("XStep", "0.01 bis 1e+06")},
        // An end of any size is taken, and a grid it makes too large has the run's own line.
        {"fine grid of a shift above 10^7 points", "XEnd", 2.5e6, kParameterError},
        {"NaN scale", "SigScale", nan, outside("SigScale", "0 bis 1e+06")},
        {"infinite offset", "SigOffset", std::numeric_limits<double>::infinity(),
         outside("SigOffset", "-1.79769e+308 bis 1.79769e+308")},
        {"interpolator number 4", "InterpolatorSel", 4, outside("InterpolatorSel", "0 bis 3")},
        {"extrapolator number -1", "ExtrapolatorSel", -1, outside("ExtrapolatorSel", "0 bis 3")},
        {"negative draws", "RandomAnz", -1, outside("RandomAnz", "0 bis 1000000")},
        {"more draws than registered", "RandomAnz", 2000000, outside("RandomAnz", "0 bis 1000000")},
        {"nine decimals", "IntPrec", 9, outside("IntPrec", "0 bis 8")},
    };
    Ramp("G:A");
    P().setStringParameter("SpecDesc", "G:A");
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // A fresh module per row takes a copy of the fixture parameters, so one row's bad value
        // never reaches the next row or the fixture module.
        NormalizeModule fresh;
        fresh.SetModuleInterface(&host);
        fresh.getParameters() = P();
        ns_param::Paramora& p = fresh.getParameters();
        // A nonzero shift in every row is what makes the 2.5e6 end fail: the end passes its range,
        // but the fine grid the shift needs grows above 10^7 points.
        p.setDoubleParameter("XShift", 0.4);
        // Integer parameters are recognised by getIntParameter returning non-null; every other
        // name is set as a double.
        if (p.getIntParameter(r.parameter))
            p.setIntParameter(r.parameter, static_cast<int>(r.value));
        else
            p.setDoubleParameter(r.parameter, r.value);
        host.log.clear();
        EXPECT_FALSE(fresh.normalize());
        EXPECT_EQ(host.LogTexts(), std::vector<std::string>{r.line});
        EXPECT_EQ(calc_test::Names(host), std::vector<std::string>{"G:A"});
        EXPECT_EQ(At("G:A")->GetPointCount(), 41);
    }
    // No sources: their line comes first, whatever the numbers hold.
    for (double step : {1.0, 0.0, -1.0}) {
        SCOPED_TRACE(step);
        host.log.clear();
        P().setStringParameter("SpecDesc", "");
        P().setDoubleParameter("XStep", step);
        EXPECT_FALSE(module.normalize());
        EXPECT_EQ(host.LogTexts(), std::vector<std::string>{"Fehler: Es wurden keine Spektren angegeben! "});
    }
    P().setDoubleParameter("XStep", 1);
    P().setStringParameter("SpecDesc", "G:A");
    P().setBoolParameter("UseTargetGroup", true);
    // A target group made only of separators stops the run; only the result is checked here, not
    // the log.
    P().setStringParameter("TargetGroup", ":::");
    EXPECT_FALSE(module.normalize());
}

// Without a target group the result takes the source's place: the same Spectrum object, name and
// colour, with 11 points.
TEST_F(Normalize, ResamplesInPlaceKeepingNameAndColour)
{
    Spectrum* a = AddCurve(host, "G:A", 400, 0.5, 41, [](double x) { return x - 400; });
    a->SetColor(0x00ff00);
    P().setStringParameter("SpecDesc", "G");
    P().setDoubleParameter("SigScale", 2);
    P().setDoubleParameter("SigOffset", 1);
    // The group name "G" selects all of its spectra; at x = 400 + i the ramp gives i, scaled and
    // offset to 2 * i + 1.
    ASSERT_TRUE(module.normalize());
    EXPECT_EQ(At("G:A"), a);
    EXPECT_EQ(a->GetColor(), COLORREF(0x00ff00));
    EXPECT_EQ(Xs(*a), (std::vector<double>{400, 401, 402, 403, 404, 405, 406, 407, 408, 409, 410}));
    for (int i = 0; i <= 10; ++i)
        EXPECT_DOUBLE_EQ((*a)[i].y, 2 * i + 1);
    EXPECT_EQ(host.statusTexts, std::vector<std::string>{"Normalisiere Spektrum 1 von 1"});
    // One spectrum gives one status text and progress values 0 before it and 100 after it.
    EXPECT_EQ(host.progressHistory, (std::vector<double>{0, 100}));
}

// The interpolator and extrapolator come from the Sel numbers, which are written into the
// enumerations; with EpolNull the grid beyond the curve is 0.
TEST_F(Normalize, SelNumbersChooseTheMethods)
{
    AddSpectrum(host, "G:A", {402, 404, 406}, {1, 3, 1});
    P().setStringParameter("SpecDesc", "G:A");
    P().setIntParameter("InterpolatorSel", 0);
    P().setIntParameter("ExtrapolatorSel", 0);
    // Nearest neighbour with the zero extrapolator: 403 and 405 lie midway between points and take
    // the value of the point to their right (3 and 1), and the grid beyond 402..406 is 0.
    ASSERT_TRUE(module.normalize());
    EXPECT_EQ(Ys(*At("G:A")), (std::vector<double>{0, 0, 1, 3, 3, 1, 1, 0, 0, 0, 0}));
    EXPECT_EQ(P().getEnumParameter("Interpolator")->getIndex(), 0);
    EXPECT_EQ(P().getEnumParameter("Extrapolator")->getIndex(), 0);
}

TEST_F(Normalize, MaximumNormNoNegativesAndRounding)
{
    // On the 2.5 nm grid the linear values are -2, 1, 4, 3, 2; the negative one becomes 0 and the
    // maximum 4 divides the rest, giving 0, 0.25, 1, 0.75, 0.5.
    AddSpectrum(host, "G:A", {400, 405, 410}, {-2, 4, 2});
    P().setStringParameter("SpecDesc", "G:A");
    P().setBoolParameter("UseAutoMaxNorm", true);
    P().setBoolParameter("UseNoNegValues", true);
    P().setDoubleParameter("XStep", 2.5);
    ASSERT_TRUE(module.normalize());
    EXPECT_EQ(Ys(*At("G:A")), (std::vector<double>{0, 0.25, 1, 0.75, 0.5}));

    // The grid's wavelengths are rounded to IntPrec decimals when they are more than the six
    // of the step's text 0.333333.
    host.spectra.ClearTree();
    AddSpectrum(host, "G:A", {400, 410}, {1, 1});
    P().setDoubleParameter("XStep", 1.0 / 3);
    P().setIntParameter("IntPrec", 7);
    P().setDoubleParameter("XEnd", 401);
    ASSERT_TRUE(module.normalize());
    // A step of 1/3 up to 401 gives four wavelengths, rounded to the 7 decimals of IntPrec.
    EXPECT_EQ(Xs(*At("G:A")), (std::vector<double>{400, 400.3333333, 400.6666667, 401}));
}

// The search text is padded with a space and a tab; the expected results show the padding is
// ignored.
TEST_F(Normalize, TargetGroupNamesAndSearch)
{
    struct Row {
        const char* name;
        std::string search;
        bool excludes, autoName;
        std::vector<std::string> expected; // names in the tree afterwards
        bool result;
    } rows[] = {
        {"no search", "", false, false, {"Serie:Probe1", "Serie:X;Y%Z", "Ziel:Probe1", "Ziel:XYZ"}, true},
        // Probe12 contains the short name Probe1; nothing fits X;Y%Z.
        {"text holds the short name", "Probe12", false, false,
         {"Serie:Probe1", "Serie:X;Y%Z", "Ziel:Probe1", "_NormalizeUnfound:X;Y%Z"}, false},
        {"excluding", "Probe12", true, false, {"Serie:Probe1", "Serie:X;Y%Z", "Ziel:XYZ"}, true},
        // From the end: Z fits, then the rest X;Y fits too (the name holds "X;Y").
        {"auto name from the rest", "X;Y;Z", false, true,
         {"Serie:Probe1", "Serie:X;Y%Z", "_NormalizeUnfound:Probe1", "Ziel_X;Y:XYZ"}, false},
        {"auto name", "Probe;Q", false, true, {"Serie:Probe1", "Serie:X;Y%Z", "Ziel_Probe:Probe1",
                                               "_NormalizeUnfound:X;Y%Z"}, false},
    };
    // In the target group the short name "X;Y%Z" appears as "XYZ", while its copy in
    // _NormalizeUnfound keeps the name as it was.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        host.spectra.ClearTree();
        host.log.clear();
        Ramp("Serie:Probe1");
        Ramp("Serie:X;Y%Z");
        P().setStringParameter("SpecDesc", "Serie");
        P().setBoolParameter("UseTargetGroup", true);
        P().setStringParameter("TargetGroup", "Ziel");
        P().setStringParameter("SuchStr", " " + r.search + "\t");
        P().setBoolParameter("SuchModus", r.excludes);
        P().setBoolParameter("AutoName", r.autoName);
        // Any spectrum the search does not fit goes to _NormalizeUnfound and makes the run return
        // false; excluding mode instead drops the spectra it fits and copies only the rest.
        EXPECT_EQ(module.normalize(), r.result);
        std::vector<std::string> names = calc_test::Names(host), expected = r.expected;
        std::sort(names.begin(), names.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(names, expected);
        EXPECT_EQ(At("Serie:Probe1")->GetPointCount(), 41); // sources stay
        // A run that returns false ends its log with the hint to check both output folders.
        if (!r.result) {
            ASSERT_FALSE(host.log.empty());
            EXPECT_EQ(host.log.back().text,
                      "Hinweis: Überprüfen Sie, ob das Ergebnis im gewählten Ausgabeordner und im Ordner "
                      "_NormalizeUnfound ihren Erwartungen entspricht. Modifizieren Sie bedarfsweise die Auswahlnamen.");
        }
    }
}

// The last candidate is tested first; if it fits, the rest before it is tested as one candidate,
// and the match is that rest when it fits too, else the last candidate. A candidate also fits when
// it contains the short name, as "Probe12" holds "Probe1".
TEST_F(Normalize, SearchTakesCandidatesFromTheEnd)
{
    struct Row {
        std::string text, name;
        bool found;
        std::string matched;
    } rows[] = {
        {"Probe12", "Serie:Probe1", true, "Probe12"},
        {"A;B", "G:xAyB", true, "A"},
        {"A;B", "G:xB", true, "B"},
        {"C;A;B", "G:xB", true, "B"},  // "C;A" is tested as one candidate and does not fit
        {"Q;R", "G:xB", false, ""},
        {"A;", "G:xB", true, ""},      // an empty candidate fits every name
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text + " / " + r.name);
        const NormalizeModule::Match m = NormalizeModule::SearchName(r.text, r.name);
        EXPECT_EQ(m.found, r.found);
        EXPECT_EQ(m.text, r.matched);
    }
}

// The numbers follow a fine grid of 0.2 nm: the shift is rounded to a whole count of 0.2 nm steps,
// so 0.5 nm moves 2 steps (0.4 nm) and 0.1 nm moves none.
TEST_F(Normalize, ShiftsOnTheFineGrid)
{
    EXPECT_EQ(NormalizeModule::ShiftSteps(0.5), 2);
    EXPECT_EQ(NormalizeModule::ShiftSteps(0.6), 3); // 0.6 / 0.2 = 2.9999999999999996
    EXPECT_EQ(NormalizeModule::ShiftSteps(1.4), 7);
    EXPECT_EQ(NormalizeModule::ShiftSteps(-1.2), -6);
    EXPECT_EQ(NormalizeModule::ShiftSteps(0.1), 0);
    // The sign becomes "p" or "m"; a scale of 1 adds nothing, a scale of 2 adds "s2.00", and the
    // shift then has one decimal.
    EXPECT_EQ(NormalizeModule::ShiftSuffix(0.5, 1), "_p0.5");
    EXPECT_EQ(NormalizeModule::ShiftSuffix(-1, 2), "_m1.0s2.00");

    // Each pair holds a requested shift and the distance the curve really moves, 0.2 nm times
    // ShiftSteps.
    const std::pair<double, double> rows[] = {{0.5, 0.4}, {0.6, 0.6}, {-1.2, -1.2}, {0.1, 0}};
    for (auto [shift, moved] : rows) {
        SCOPED_TRACE(shift);
        host.spectra.ClearTree();
        Ramp("G:A");
        P().setStringParameter("SpecDesc", "G:A");
        P().setDoubleParameter("XShift", shift);
        ASSERT_TRUE(module.normalize());
        // The ramp y = x - 400 moved toward longer wavelengths; the linear extrapolator
        // continues it where the shifted curve has no points.
        const Spectrum& a = *At("G:A");
        ASSERT_EQ(a.GetPointCount(), 11);
        for (int i = 0; i < 11; ++i)
            EXPECT_NEAR(a[i].y, a[i].x - 400 - moved, 1e-9) << a[i].x;
    }
}

// Shifted results of several spectra get names of their own and leave the "XShift" level.
TEST_F(Normalize, ShiftedCopiesAreNamedAfterTheirSources)
{
    Ramp("Serie:A");
    Ramp("Serie:B");
    P().setStringParameter("SpecDesc", "Serie");
    // A shift of 0.1 nm rounds to no move, but the names still get the suffix.
    P().setDoubleParameter("XShift", 0.1);
    P().setDoubleParameter("SigScale", 2);
    P().setBoolParameter("AutoNameXShift", true);
    ASSERT_TRUE(module.normalize());
    // The copies follow their sources in the source group, and the sources keep their 41 points.
    EXPECT_EQ(ChildNames(host, "Serie"), (std::vector<std::string>{"A", "B", "A_p0.1s2.00", "B_p0.1s2.00"}));
    EXPECT_EQ(host.spectra.GetNodeByName("XShift", false, false), nullptr);
    EXPECT_EQ(At("Serie:A")->GetPointCount(), 41);
    // At 403 nm the unmoved ramp is 3, scaled by 2 to 6.
    EXPECT_DOUBLE_EQ((*At("Serie:B_p0.1s2.00"))[3].y, 6); // s is 0 for 0.1 nm: not moved
}

TEST_F(Normalize, RandomDrawsRepeatWithAFixedSeedSource)
{
    Ramp("G:A");
    Ramp("G:B");
    P().setStringParameter("SpecDesc", "G");
    // Five draws each take one spectrum at random instead of processing every spectrum once.
    P().setIntParameter("RandomAnz", 5);
    ASSERT_TRUE(module.normalize());
    ASSERT_EQ(host.statusTexts.size(), 5u);
    std::vector<std::string> expected;
    std::vector<double> progress = {0};
    for (std::uint32_t s = 1; s <= 5; ++s) {
        std::mt19937 generator(s);
        // Assumes each draw seeds std::mt19937 with the next seed and picks a position in 0..1
        // uniformly; the status text counts from 1.
        const int i = std::uniform_int_distribution<int>(0, 1)(generator) + 1;
        expected.push_back("Normalisiere Spektrum " + std::to_string(i) + " von 2");
        // The bar shows the drawn spectrum's position, as the status text does.
        progress.push_back(i * 50.0);
    }
    EXPECT_EQ(host.statusTexts, expected);
    EXPECT_EQ(host.progressHistory, progress);
}

// Stands alone without the fixture, so its own host type can answer the abort polls.
TEST(NormalizeAbort, AnAbortKeepsWhatWasFiledAndStopsTheRest)
{
    // Polled once before each spectrum: the third poll answers yes.
    struct AbortingHost : RecordingHost {
        // The first two polls answer no, so exactly G:A and G:B are filed before the third poll
        // stops the run.
        bool UserWantsAbort() override { return ++abortPolls >= 3; }
    };
    AbortingHost host;
    NormalizeModule module;
    module.SetModuleInterface(&host);
    ns_param::Paramora& p = module.getParameters();
    p.setDoubleParameter("XStart", 400);
    p.setDoubleParameter("XEnd", 410);
    p.setDoubleParameter("XStep", 1);
    for (const char* name : {"G:A", "G:B", "G:C", "G:D"})
        AddCurve(host, name, 400, 0.5, 41, [](double x) { return x - 400; });
    p.setStringParameter("SpecDesc", "G");
    p.setBoolParameter("UseTargetGroup", true);
    p.setStringParameter("TargetGroup", "Ziel");
    module.normalize();
    // Two results reach Ziel and all four sources stay in G.
    EXPECT_EQ(host.spectra.GetInserters("Ziel", false).size(), 2u);
    EXPECT_EQ(host.spectra.GetInserters("G", false).size(), 4u);
    const std::vector<std::string> log = host.LogTexts();
    EXPECT_NE(std::find(log.begin(), log.end(), "Hinweis: Berechnung durch den Benutzer abgebrochen."), log.end());
}

// A run that files its result under the same name at every draw frees each result a later
// draw replaces: they used to wait for the end of the calculation (a million draws, a million
// spectra held). What stood in the tree before the run (the user's spectrum, which the plot may
// show) and what the tidying after the draws deletes are still held until the end.
TEST_F(Normalize, DrawsFreeTheResultsTheyReplace)
{
    struct Row {
        const char* what;
        bool targetGroup;
        double shift;
        bool resultStoodBefore;
        // Objects deleted from the tree during a run are counted by ns_tree::HeldObjectCount until
        // EndCalculation releases them.
        std::size_t held; // after 200 draws, while the calculation still runs
        const char* result;
    } rows[] = {
        {"into a target group", true, 0, false, 0, "Ziel:A"},
        {"into a target group over a spectrum of the user", true, 0, true, 1, "Ziel:A"},
        {"shifted copies, dissolved after the draws", false, 0.5, false, 1, "G:A_p0.5"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        host.spectra.ClearTree();
        Ramp("G:A");
        const Spectrum* before = r.resultStoodBefore ? Ramp("Ziel:A") : nullptr;
        P().setStringParameter("SpecDesc", "G:A");
        P().setBoolParameter("UseTargetGroup", r.targetGroup);
        P().setStringParameter("TargetGroup", "Ziel");
        P().setDoubleParameter("XShift", r.shift);
        // Shifted copies get their own names only with AutoNameXShift, which is needed here for
        // the result to be found as G:A_p0.5.
        P().setBoolParameter("AutoNameXShift", r.shift != 0);
        P().setIntParameter("RandomAnz", 200);
        // Opens the calculation bracket, so the held count can be read after normalize and before
        // EndCalculation.
        host.StartCalculation();
        ASSERT_TRUE(module.normalize());
        EXPECT_EQ(ns_tree::HeldObjectCount(), r.held);
        if (before)
            EXPECT_EQ(before->GetName(), "Ziel:A"); // held, still readable
        host.EndCalculation();
        EXPECT_EQ(ns_tree::HeldObjectCount(), 0u);
        EXPECT_NE(At(r.result), nullptr);
    }
}

TEST_F(Normalize, SortsResultsByTheirNanometreNumber)
{
    // Numbers before "nm" compare by value, 450 before 1000, where text order would put "1000"
    // first.
    EXPECT_TRUE(NormalizeModule::SortsBefore("G:A 450nm", "G:A 1000nm"));
    EXPECT_FALSE(NormalizeModule::SortsBefore("G:A 1000nm", "G:A 450nm"));
    EXPECT_TRUE(NormalizeModule::SortsBefore("G:Alpha", "G:Beta"));
    EXPECT_TRUE(NormalizeModule::SortsBefore("G:A", "G:AB"));
    EXPECT_TRUE(NormalizeModule::SortsBefore("G:B 450nm", "G:B"));       // "450" against "B"
    // Equal names never sort before each other, so the relation is strict.
    EXPECT_FALSE(NormalizeModule::SortsBefore("G:A 0nm", "G:A 0nm"));

    for (const char* name : {"G:A 450nm", "G:A 1000nm", "G:Lampe", "G:A 500nm"})
        Ramp(name);
    Ramp("H:Other");
    // Sorting covers each output group: G's four results are ordered with the numbered names
    // first, while H:Other is alone in its group.
    P().setStringParameter("SpecDesc", "G;H:Other");
    P().setBoolParameter("SortSpecs", true);
    ASSERT_TRUE(module.normalize());
    EXPECT_EQ(ChildNames(host, "G"), (std::vector<std::string>{"A 450nm", "A 500nm", "A 1000nm", "Lampe"}));

    // One spectrum of a group re-ordered: the rest of its group stays.
    host.spectra.ClearTree();
    for (const char* name : {"G:A 500nm", "G:A 450nm", "G:Lampe"})
        Ramp(name);
    P().setStringParameter("SpecDesc", "G:A 450nm");
    // Only the results are sorted; the one resampled spectrum ends up after the unprocessed
    // spectra of its group, although by its number it would come first.
    ASSERT_TRUE(module.normalize());
    EXPECT_EQ(ChildNames(host, "G"), (std::vector<std::string>{"A 500nm", "Lampe", "A 450nm"}));

    // With a target group, the output group of the last result.
    host.spectra.ClearTree();
    for (const char* name : {"G:A 1000nm", "G:A 500nm", "G:A 450nm"})
        Ramp(name);
    P().setStringParameter("SpecDesc", "G");
    P().setBoolParameter("UseTargetGroup", true);
    P().setStringParameter("TargetGroup", "Ziel");
    // With a target group the sorted order appears in the output group Ziel.
    ASSERT_TRUE(module.normalize());
    EXPECT_EQ(ChildNames(host, "Ziel"), (std::vector<std::string>{"A 450nm", "A 500nm", "A 1000nm"}));
}

// The sort of a group's results gives what a plain insertion sort by SortsBefore gives (the
// oracle), for groups where every name carries a number (ties among them), none does, and
// both kinds meet.
TEST_F(Normalize, SortedResultsFollowTheInsertionOrderOfTheirNames)
{
    // Groups with all numbered names (ties at 450), none numbered, and both kinds mixed.
    const std::vector<std::vector<std::string>> groups = {
        {"B 650nm", "A 450nm", "C 450nm", "D 1000nm", "A 500nm", "E 450nm"},
        {"Lampe", "Alpha", "Zeta", "Alpha2", "Beta"},
        {"B 650nm", "Lampe", "A 450nm", "Alpha", "C 0nm", "D 500nm", "Zeta"},
    };
    P().setStringParameter("SpecDesc", "G");
    P().setBoolParameter("SortSpecs", true);
    for (const auto& names : groups) {
        host.spectra.ClearTree();
        std::vector<std::string> expected;
        for (const std::string& name : names) {
            Ramp(("G:" + name).c_str());
            expected.push_back(name);
            // Moves the newest name back while SortsBefore places it before its left neighbour;
            // names that tie stay in the order they were added.
            for (std::size_t j = expected.size() - 1;
                 j > 0 && NormalizeModule::SortsBefore("G:" + expected[j], "G:" + expected[j - 1]); --j)
                std::swap(expected[j], expected[j - 1]);
        }
        // Each group is added in the listed order and its results must match the oracle built from
        // that same order.
        ASSERT_TRUE(module.normalize());
        EXPECT_EQ(ChildNames(host, "G"), expected) << names.front();
    }
}

// Sources are read from copies taken before the first pass: a later pass never reads a
// spectrum that an earlier one deleted or replaced.
TEST_F(Normalize, LaterPassesReadTheSourcesAsTheyWere)
{
    struct Row {
        const char* name;
        std::string specDesc;
        bool useTargetGroup;
        int draws;
        std::string search;
    } rows[] = {
        {"target group is the source group", "G", true, 0, ""},
        {"spectrum listed twice, in place", "G:A;G:A;G:B", false, 0, ""},
        {"spectrum listed twice, target group", "G:A;G:A", true, 0, ""},
        {"draws into the source group", "G", true, 7, ""},
        {"unfound copies replace their sources", "_NormalizeUnfound", false, 0, "nichts"},
    };
    // After each run every spectrum still present must lie on y = x - 400, either resampled to 11
    // points or untouched at 41; a pass that read an already rewritten or deleted source would
    // break that.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        host.spectra.ClearTree();
        Ramp("G:A");
        Ramp("G:B");
        Ramp("_NormalizeUnfound:A");
        P().setStringParameter("SpecDesc", r.specDesc);
        P().setBoolParameter("UseTargetGroup", r.useTargetGroup);
        P().setStringParameter("TargetGroup", "G");
        P().setIntParameter("RandomAnz", r.draws);
        P().setStringParameter("SuchStr", r.search);
        // Some rows may report false (unfound names); only the tree is checked.
        module.normalize();
        for (const char* name : {"G:A", "G:B", "_NormalizeUnfound:A"}) {
            const Spectrum* s = At(name);
            ASSERT_NE(s, nullptr) << name;
            const bool resampled = s->GetPointCount() == 11;
            for (int i = 0; i < s->GetPointCount(); ++i)
                EXPECT_NEAR((*s)[i].y, (*s)[i].x - 400, 1e-9) << name << (resampled ? " resampled" : "");
        }
    }
}

// Empty, single point, unsorted with a repeated wavelength, and NaN or infinite values: each of
// the 16 method pairs must still give 11 finite values for each.
TEST_F(Normalize, OddSpectraGiveFiniteValues)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    AddSpectrum(host, "G:Leer", {}, {});
    AddSpectrum(host, "G:Eins", {405}, {2});
    AddSpectrum(host, "G:Wirr", {410, 400, 405, 405}, {3, 1, 2, 4});
    AddSpectrum(host, "G:NaN", {400, 402, 404, 406}, {1, nan, std::numeric_limits<double>::infinity(), 4});
    P().setStringParameter("SpecDesc", "G");
    for (int ipol = 0; ipol < 4; ++ipol) {
        for (int epol = 0; epol < 4; ++epol) {
            SCOPED_TRACE(std::to_string(ipol) + "/" + std::to_string(epol));
            P().setIntParameter("InterpolatorSel", ipol);
            P().setIntParameter("ExtrapolatorSel", epol);
            // Results go to Out, so the sources stay as they were for every pair; each run
            // overwrites the previous pair's results.
            P().setBoolParameter("UseTargetGroup", true);
            P().setStringParameter("TargetGroup", "Out");
            ASSERT_TRUE(module.normalize());
            for (const char* name : {"Out:Leer", "Out:Eins", "Out:Wirr", "Out:NaN"}) {
                ASSERT_NE(At(name), nullptr);
                EXPECT_EQ(At(name)->GetPointCount(), 11);
                for (double y : Ys(*At(name)))
                    EXPECT_TRUE(std::isfinite(y)) << name;
            }
        }
    }
}

// An operation asked for while another of the module runs (the host handles events during
// progress calls) is refused instead of running inside it.
TEST_F(Normalize, NoRunInsideARun)
{
    // Calls both operations from inside the progress callback, where the outer run is still
    // active.
    struct Host : RecordingHost {
        NormalizeModule* module = nullptr;
        std::vector<bool> nested;
        void SetProgressBarPercentage(double percent) override
        {
            RecordingHost::SetProgressBarPercentage(percent);
            nested.push_back(module->normalize());
            nested.push_back(module->setrefspec());
        }
    } reentrant;
    NormalizeModule m;
    m.SetModuleInterface(&reentrant);
    reentrant.module = &m;
    AddCurve(reentrant, "G:A", 400, 1, 11, [](double x) { return x; });
    m.getParameters() = P();
    m.getParameters().setStringParameter("SpecDesc", "G:A");
    m.getParameters().setStringParameter("RefSpecDesc", "G:A");
    EXPECT_TRUE(m.normalize());
    // Two progress calls (0 and 100) each try both operations, giving four refusals; the single
    // status text shows no nested run started.
    EXPECT_EQ(reentrant.nested, std::vector<bool>(4, false));
    EXPECT_EQ(reentrant.statusTexts.size(), 1u);
}

// The resampling core without a host: rows of settings on the ramp y = x - 400, onto
// 400..410 nm in 1 nm, linear inside and outside.
TEST(NormalizeCore, RowsOfSettings)
{
    // 41 points from 400 to 420 nm in 0.5 nm with y = 0.5 * i, which equals x - 400.
    Spectrum ramp;
    for (int i = 0; i <= 40; ++i)
        ramp.AddPoint(SPoint(400 + 0.5 * i, 0.5 * i));
    struct Row {
        const char* what;
        double scale, offset, shift;
        bool autoMax, noNeg;
        double (*expected)(double x);
    } rows[] = {
        {"scale before offset", 2, 1, 0, false, false, [](double x) { return 2 * (x - 400) + 1; }},
        {"no negatives", 2, -30, 0, false, true, [](double) { return 0.0; }},
        {"shift on the fine grid", 1, 0, 1, false, false, [](double x) { return x - 401; }},
        {"maximum norm after the offset", 1, -5, 0, true, false, [](double x) { return (x - 405) / 5; }},
        {"no norm by a maximum below 0", 1, -20, 0, true, false, [](double x) { return x - 420; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        NormalizeModule::Settings settings;
        settings.grid = {400, 1, 410};
        settings.scale = row.scale;
        settings.offset = row.offset;
        settings.xShift = row.shift;
        settings.autoMaxNorm = row.autoMax;
        settings.noNegValues = row.noNeg;
        // The factories take the same numbers as InterpolatorSel and ExtrapolatorSel; they are
        // declared before the resampler, so they outlive it while it holds their raw pointers.
        const auto interpolator = NormalizeModule::MakeInterpolator(1);
        const auto extrapolator = NormalizeModule::MakeExtrapolator(2);
        NormalizeSpek resampler(interpolator.get(), extrapolator.get());
        // Normalized returns the points without writing any spectrum, so no host is needed.
        const std::vector<SPoint> points = NormalizeModule::Normalized(settings, resampler, ramp);
        ASSERT_EQ(points.size(), 11u);
        for (const SPoint& point : points)
            EXPECT_NEAR(point.y, row.expected(point.x), 1e-9) << point.x;
    }
}

} // namespace
