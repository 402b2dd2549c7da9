// The training module: filing of the rule, the checks in order, the adapters, the text file.
#include "fixture.h"

#include "support/fake_file_chooser.h"
#include "support/fake_prompter.h"
#include "support/temp_dir.h"

#include "platform/file_contents.h"
#include "platform/random.h"

#include <algorithm>
#include <fstream>
#include <limits>
#include <sstream>

namespace {

using calc_test::ChildNames;
using calc_test::Ys;
using interp_test::AddObject;
using interp_test::Interp;
using interp_test::kPoints;

std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// With "NormedProcessing" on, the training files one spectrum per sensor channel plus a
// "NORMCALIB" row under "rule:qSPECs", and copies of the sensitivities under "rule:qSens". The
// channel spectra come in the order of the sensor channels, with the normalisation row last.
TEST_F(Interp, TrainingFilesRuleAndSensorsInChannelOrder)
{
    P().setBoolParameter("NormedProcessing", true);
    ASSERT_TRUE(train.createinterpolator());
    EXPECT_EQ(ChildNames(host, "rule:qSPECs"), (std::vector<std::string>{"red", "green", "blue", "NORMCALIB"}));
    EXPECT_EQ(ChildNames(host, "rule:qSens"), (std::vector<std::string>{"red", "green", "blue"}));
    // The matrix holds exactly the system: three channels and the normalisation row.
    EXPECT_EQ(train.GetMatrix().Rows(), 4);
    // The columns follow the sampling points of the targets, so each filed spectrum has kPoints
    // points.
    EXPECT_EQ(train.GetMatrix().Cols(), kPoints);
    const Spectrum* red = host.spectra.GetInserter("rule:qSPECs:red");
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(red->GetColor(), 0x000010u);
    // Point 3 lies at x = 430, which fits a grid starting at 400 with steps of 10: 400 + 3 × 10.
    // Without the taper option, the y values of a filed channel are exactly row 0 of the matrix.
    EXPECT_EQ((*red)[3].x, 430);
    EXPECT_EQ((*red)[3].y, train.GetMatrix()[0][3]);
    EXPECT_EQ(host.spectra.GetInserter("rule:qSPECs:NORMCALIB")->GetColor(), 0u);
    // The filed sensor copies keep the y values of the selected sensitivities unchanged.
    EXPECT_EQ(Ys(*host.spectra.GetInserter("rule:qSens:green")), Ys(*host.spectra.GetInserter("sens:sub:green")));
    EXPECT_TRUE(HasLog("Hinweis: Optimierungsvorgang läuft..."));
    EXPECT_TRUE(HasLog("Hinweis: Optimierungsvorgang beendet!"));
    // Nothing else is touched: a group "DelNode" of the user stays.
    calc_test::AddCurve(host, "DelNode:x", 400, 10, 3, [](double) { return 1.0; });
    // The second training runs without normalisation, so the matrix loses its fourth row, and the
    // group "DelNode" added by the user must survive it.
    P().setBoolParameter("NormedProcessing", false);
    ASSERT_TRUE(train.createinterpolator());
    EXPECT_NE(host.spectra.GetInserter("DelNode:x"), nullptr);
    // A new training replaces the rule object by object; the old NORMCALIB stays.
    EXPECT_EQ(ChildNames(host, "rule:qSPECs"), (std::vector<std::string>{"NORMCALIB", "red", "green", "blue"}));
    EXPECT_EQ(train.GetMatrix().Rows(), 3);
}

// An empty "TargetGroup" makes the rule go under "sCALIB". With "RandomSign" on, an underscore and
// a random number are added to that name.
TEST_F(Interp, DefaultGroupNameCarriesTheRunMarkUnlessSwitchedOff)
{
    P().setStringParameter("TargetGroup", "");
    P().setBoolParameter("RandomSign", false);
    ASSERT_TRUE(train.createinterpolator());
    EXPECT_NE(host.spectra.GetInserter("sCALIB:qSPECs:red"), nullptr);
    P().setBoolParameter("RandomSign", true);
    // The expected suffix is rebuilt by seeding the platform generator with 8, one above the
    // fixture seed 7, and drawing one number. The test thus expects the module to seed with seed +
    // 1 and draw once.
    seed = 7;
    ASSERT_TRUE(train.createinterpolator());
    platform::SRand(8);
    const std::string group = "sCALIB_" + std::to_string(platform::Rand());
    EXPECT_NE(host.spectra.GetInserter(group + ":qSPECs:red"), nullptr) << group;
}

// TaperFactor is symmetric about the middle: index i and index n - 1 - i share a factor. For
// example, 0 and 30 of 31 both give 0.5, and 2 and 57 of 60 both give 0.75. Indices outside the
// ends give 1.0.
TEST_F(Interp, TaperScalesTheEnds)
{
    // n = 31: m = 1; points 0 and 1 rise, 29 and 30 fall.
    const double expected[] = {0.5, 1.0, 1.0};
    EXPECT_EQ(CreateInterpolatorModule::TaperFactor(0, 31), expected[0]);
    EXPECT_EQ(CreateInterpolatorModule::TaperFactor(1, 31), 1.0);
    EXPECT_EQ(CreateInterpolatorModule::TaperFactor(2, 31), 1.0);
    EXPECT_EQ(CreateInterpolatorModule::TaperFactor(29, 31), 1.0);
    EXPECT_EQ(CreateInterpolatorModule::TaperFactor(30, 31), 0.5);
    // n = 60: m = 3.
    EXPECT_EQ(CreateInterpolatorModule::TaperFactor(2, 60), 0.75);
    EXPECT_EQ(CreateInterpolatorModule::TaperFactor(56, 60), 1.0);
    EXPECT_EQ(CreateInterpolatorModule::TaperFactor(57, 60), 0.75);
    // "InterpolPP" scales only the filed spectra. GetMatrix keeps the untapered values, so point 0
    // of the filed red channel is half of the matrix entry, while the middle point 15 stays equal
    // to it.
    P().setBoolParameter("InterpolPP", true);
    ASSERT_TRUE(train.createinterpolator());
    const Spectrum* red = host.spectra.GetInserter("rule:qSPECs:red");
    EXPECT_DOUBLE_EQ((*red)[0].y, train.GetMatrix()[0][0] * 0.5);
    EXPECT_DOUBLE_EQ((*red)[15].y, train.GetMatrix()[0][15]);
}

// In response mode the sensitivities are left empty and the sensor is described by clipboard
// objects, one per target. Since no channel names exist, the rows become qSPEC_1 to qSPEC_3, and
// each gets a colour whose three low bytes lie in 64..255.
TEST_F(Interp, ResponseModeFilesClipboardCopiesAndColouredRules)
{
    P().setStringParameter("SpecDescAsystem", "");
    P().setBoolParameter("NormedProcessing", true);
    // Eight objects "resp:t1" to "resp:t8" are added, each holding the responses of the target of
    // the same number. This matches the number of spectra, which the later "response count" check
    // requires.
    for (int k = 1; k <= 8; ++k)
        AddObject(host, "resp:t" + std::to_string(k), Responses("targ:t" + std::to_string(k)));
    P().setStringParameter("SpecDescSamples", "resp");
    ASSERT_TRUE(train.createinterpolator());
    EXPECT_EQ(ChildNames(host, "rule:qSPECs"), (std::vector<std::string>{"qSPEC_1", "qSPEC_2", "qSPEC_3", "NORMCALIB"}));
    for (const char* name : {"rule:qSPECs:qSPEC_1", "rule:qSPECs:NORMCALIB"}) {
        const COLORREF colour = host.spectra.GetInserter(name)->GetColor();
        // Byte 0, 1 and 2 of the COLORREF are checked one by one, by shifting 0, 8 and 16 bits and
        // masking the low 8 bits.
        for (int byte = 0; byte < 3; ++byte) {
            const unsigned v = (colour >> (8 * byte)) & 0xFF;
            EXPECT_GE(v, 64u);
            EXPECT_LE(v, 255u);
        }
    }
    // The responses are filed again as clipboard copies under "rule:qSens", with values equal to
    // those of their target.
    ClipboardObject* copy = host.clipboard.GetInserter("rule:qSens:t3");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(*interp_test::ClpValuesOf(*copy), Responses("targ:t3"));
}

// Each case starts from the defaults, changes only the named string settings, and expects a
// refusal. The last log line must carry the case's text in the error colour, and no "rule" node
// may be filed.
TEST_F(Interp, ChecksComeInOrderWithTheirTexts)
{
    // These fixtures serve the cases below: two full illuminations make a group, a 5-point curve
    // is on another grid, x = 400, 410, 430 has steps of 10 and 20, and one response object holds
    // three values.
    calc_test::AddCurve(host, "illu:a", 400, 10, kPoints, [](double) { return 1.0; });
    calc_test::AddCurve(host, "illu:b", 400, 10, kPoints, [](double) { return 1.0; });
    calc_test::AddCurve(host, "short:s", 400, 10, 5, [](double) { return 1.0; });
    calc_test::AddSpectrum(host, "uneven:s", {400, 410, 430}, {1, 1, 1});
    AddObject(host, "resp:t1", {1, 2, 3});
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, std::string>> set;
        const char* text;
    };
    const Case cases[] = {
        {"responses that are spectra", {{"SpecDescSamples", "targ"}}, "Fehler:  Sensorantworten nicht durch spektrale Daten beschreiben!"},
        {"sensitivities that are objects", {{"SpecDescAsystem", "resp"}}, "Fehler:  Spektrale Sensorbeschreibung ist nicht durch Clipboard-Daten möglich!"},
        {"no sensor", {{"SpecDescAsystem", ""}}, "Fehler:  Keine Sensorempfindlichkeiten oder Sensorantworten ausgewählt!"},
        {"response count", {{"SpecDescAsystem", ""}, {"SpecDescSamples", "resp"}}, "Fehler:  Zahl der Sensorantworten sollte der Zahl der Spektren entsprechen!"},
        {"both", {{"SpecDescSamples", "resp"}}, "Fehler:  Sensorverhalten entweder durch Sensorempfindlichkeiten oder Sensorantworten beschreiben!"},
        {"illumination points", {{"SpecDescIllu", "short"}}, "Fehler:  Targets und spektrale Gewichtung passen nicht zueinander!"},
        {"two illuminations", {{"SpecDescIllu", "illu"}}, "Fehler:  Die spektrale Gewichtung kann keine Spektrengruppe sein!"},
        {"no targets", {{"SpecDescTargets", ""}}, "Fehler: Keine Targets ausgewählt!"},
        {"two weights", {{"SpecMSEWeightTarget", "illu"}}, "Fehler: Spektrale Gewichtung kann keine Gruppe sein!"},
        {"uneven sensitivities", {{"SpecDescAsystem", "uneven"}}, "Fehler: Sensorempfindlichkeiten X-Werte sind nicht äquidistant!"},
        {"uneven targets", {{"SpecDescTargets", "uneven"}}, "Fehler: Targets X-Werte sind nicht äquidistant!"},
        {"sensitivities on another grid", {{"SpecDescAsystem", "short"}}, "Fehler: Verrechnungsvorschrift: Targets stimmen nicht mit den Empfindlichkeiten überein (Anzahl der Punkte)!"},
    };
    // The defaults are copied once and restored before each case, so a setting from one row cannot
    // leak into the check order of the next.
    const ns_param::Paramora defaults = P();
    for (const Case& c : cases) {
        P() = defaults;
        for (const auto& [name, value] : c.set)
            P().setStringParameter(name, value);
        // The log is cleared so that back() is the line of this case and not of an earlier one.
        host.log.clear();
        EXPECT_FALSE(train.createinterpolator()) << c.what;
        ASSERT_FALSE(host.log.empty()) << c.what;
        EXPECT_EQ(host.log.back().text, c.text) << c.what;
        EXPECT_EQ(host.log.back().colour, kErrorColour) << c.what;
        EXPECT_EQ(host.spectra.GetNodeByName("rule", false, false), nullptr) << c.what;
    }
}

// The numbers the training handles itself: a count below 1 trains once, a negative weight acts
// as its absolute value, the Wiener weights and the stop threshold go in as they stand, and
// "RegI2min" is not read. Each row trains the rule of its plain setting; where the setting
// acts, that rule differs from the one of the defaults.
TEST_F(Interp, NumbersTheTrainingHandlesItselfTrainLikeTheirPlainSetting)
{
    using Settings = std::vector<std::pair<const char*, double>>;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* what;
        Settings set;
        Settings plain; // what trains the same rule within the ranges
        bool acts;      // the plain setting gives another rule than the defaults
    } rows[] = {
        {"IterCount 0", {{"IterCount", 0}}, {{"IterCount", 1}}, false},
        {"IterCount -7", {{"IterCount", -7}}, {{"IterCount", 1}}, false},
        {"RegTV -0.1", {{"IterCount", 5}, {"RegTV", -0.1}}, {{"IterCount", 5}, {"RegTV", 0.1}}, true},
        {"RegI2max -0.01", {{"RegI2max", -0.01}}, {{"RegI2max", 0.01}}, true},
        // No estimate of these targets is negative: the penalty leaves the rule as it is.
        {"RegPositivity -2", {{"IterCount", 5}, {"RegPositivity", -2}}, {{"IterCount", 5}, {"RegPositivity", 2}}, false},
        {"RegGauss -0.5", {{"RegGauss", -0.5}}, {{"RegGauss", 0.5}}, true},
        // No early stop: the iterations move the rule away from the closed form.
        {"MSEStop -1", {{"IterCount", 5}, {"RegTV", 0.1}, {"MSEStop", -1}}, {{"IterCount", 5}, {"RegTV", 0.1}}, true},
        {"RegWiener1 2", {{"RegWiener1", 2}, {"RegWiener2", 0.1}}, {{"RegI2max", 0.02}}, true},
        {"RegWiener1 -0.5", {{"RegI2max", 0.01}, {"RegWiener1", -0.5}, {"RegWiener2", 0.1}}, {{"RegI2max", 0.005}},
         true},
        {"RegWiener2 -0.1", {{"RegWiener1", 0.5}, {"RegWiener2", -0.1}}, {{"RegWiener1", 0.5}, {"RegWiener2", 0.1}},
         true},
        {"RegI2min NaN", {{"RegI2min", nan}}, {}, false},
        {"RegI2min -5", {{"RegI2min", -5}}, {}, false},
    };
    const ns_param::Paramora defaults = P();
    // Each call resets the settings to the defaults. A value goes in as a double and, where
    // setDoubleParameter refuses it, as an int; this lets integer settings such as "IterCount"
    // share the table. The result is the matrix flattened row by row, or empty when the training
    // refuses.
    auto trained = [&](const Settings& settings) {
        P() = defaults;
        for (const auto& [name, value] : settings)
            if (!P().setDoubleParameter(name, value))
                P().setIntParameter(name, static_cast<int>(value));
        host.log.clear();
        host.statusTexts.clear();
        std::vector<double> rule;
        if (!train.createinterpolator())
            return rule;
        const TMatrix& m = train.GetMatrix();
        for (int r = 0; r < m.Rows(); ++r)
            rule.insert(rule.end(), m[r], m[r] + m.Cols());
        return rule;
    };
    // The tolerance is relative: 1e-9 × (1 + |b|). For b = 1000 that allows a difference of
    // 1.001e-6. A size mismatch or a NaN difference counts as different, because the comparison is
    // then false.
    auto same = [](const std::vector<double>& a, const std::vector<double>& b) {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!(std::fabs(a[i] - b[i]) <= 1e-9 * (1 + std::fabs(b[i]))))
                return false;
        return true;
    };
    // The rule of the untouched defaults is the reference for "acts": a plain setting acts when
    // its rule differs from this one.
    const std::vector<double> bare = trained({});
    ASSERT_FALSE(bare.empty());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // The plain setting is trained first. The set one is trained last, so the status texts
        // checked below belong to that last training.
        const std::vector<double> plain = trained(row.plain);
        ASSERT_FALSE(plain.empty());
        const std::vector<double> rule = trained(row.set);
        // A refusal is reported with its last log line, and the row is skipped instead of
        // comparing an empty rule.
        if (rule.empty()) {
            ADD_FAILURE() << "refused: " << (host.log.empty() ? std::string() : host.log.back().text);
            continue;
        }
        EXPECT_TRUE(same(rule, plain));
        EXPECT_EQ(!same(plain, bare), row.acts);
        // rfind(..., 0) == 0 tests the prefix. Only the IterCount rows check that a count below 1
        // announces and runs exactly one iteration.
        if (std::string(row.what).rfind("IterCount", 0) == 0) {
            ASSERT_FALSE(host.statusTexts.empty());
            EXPECT_EQ(host.statusTexts.front(), "Trainiere Verrechnungsvorschrift in 1 Iterationen");
            EXPECT_EQ(std::count(host.statusTexts.begin(), host.statusTexts.end(),
                                 "Trainiere Verrechnungsvorschrift (Iteration 1 von 1)"),
                      1);
        }
    }
}

// Beyond what the training makes of them, the numbers still meet their range: a count above
// it, an absolute value beyond it, a value that is no finite number, a bit depth above 32; a
// Wiener pair that leaves no variance, or one and a channel noise whose squares lie beyond the
// doubles, are refused by the training itself, with the numbers and the cause.
TEST_F(Interp, NumbersBeyondWhatTheTrainingHandlesAreRefused)
{
    // The Wiener rows show how the variance is made: RegI2max plus weight times noise squared. For
    // example, 0 + (-0.5) × 0.2² = -0.02 is negative, and 1 × (1e200)² = 1e400 overflows a double.
    // The same holds for a channel noise of 1e300, whose square 1e600 overflows.
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        std::vector<std::pair<const char*, double>> set;
        const char* line;
    } rows[] = {
        {{{"IterCount", 51}}, "Fehler: Parameter 'IterCount' liegt außerhalb des zulässigen Bereichs (1 bis 50)!"},
        {{{"RegTV", -inf}}, "Fehler: Parameter 'RegTV' liegt außerhalb des zulässigen Bereichs (0 bis 10000)!"},
        {{{"ADMode", 33}}, "Fehler: Parameter 'ADMode' liegt außerhalb des zulässigen Bereichs (0 bis 32)!"},
        {{{"RegGauss", -1.5}}, "Fehler: Parameter 'RegGauss' liegt außerhalb des zulässigen Bereichs (0 bis 1)!"},
        {{{"RegTV", std::nan("")}}, "Fehler: Parameter 'RegTV' liegt außerhalb des zulässigen Bereichs (0 bis 10000)!"},
        {{{"MSEStop", inf}}, "Fehler: Parameter 'MSEStop' liegt außerhalb des zulässigen Bereichs (0 bis 10000)!"},
        {{{"RegWiener1", -inf}}, "Fehler: Parameter 'RegWiener1' liegt außerhalb des zulässigen Bereichs (0 bis 1)!"},
        // What the training cannot take is named with its numbers and the cause.
        {{{"RegWiener1", -0.5}, {"RegWiener2", 0.2}},
         "Fehler: Verrechnungsvorschrift: Parameter 'RegWiener1' = -0.5, 'RegWiener2' = 0.2, 'RegI2max' = 0: Die "
         "Wiener-Gewichte ergeben eine negative Varianz!"},
        {{{"RegWiener1", -1}, {"RegWiener2", 1}, {"RegI2max", 0.5}},
         "Fehler: Verrechnungsvorschrift: Parameter 'RegWiener1' = -1, 'RegWiener2' = 1, 'RegI2max' = 0.5: Die "
         "Wiener-Gewichte ergeben eine negative Varianz!"},
        {{{"RegWiener1", 1}, {"RegWiener2", 1e200}},
         "Fehler: Verrechnungsvorschrift: Parameter 'RegWiener1' = 1, 'RegWiener2' = 1e+200: Die Varianz der "
         "Wiener-Gewichte (Wert mal Rauschen zum Quadrat) liegt außerhalb des Zahlenbereichs!"},
        {{{"RegWiener1", 1e300}, {"RegWiener2", 1e300}},
         "Fehler: Verrechnungsvorschrift: Parameter 'RegWiener1' = 1e+300, 'RegWiener2' = 1e+300: Die Varianz der "
         "Wiener-Gewichte (Wert mal Rauschen zum Quadrat) liegt außerhalb des Zahlenbereichs!"},
        {{{"SimChannelNoise", 1e300}},
         "Fehler: Verrechnungsvorschrift: Parameter 'SimChannelNoise' = 1e+300: Das Quadrat der simulierten "
         "Messunsicherheit liegt außerhalb des Zahlenbereichs!"},
    };
    // The IterCount of 51 lies above 50, and ADMode 33 lies above 32. RegGauss -1.5 fails because
    // its absolute value 1.5 lies above 1. Non-finite values fail whatever their sign.
    const ns_param::Paramora defaults = P();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line);
        P() = defaults;
        for (const auto& [name, value] : row.set)
            if (!P().setDoubleParameter(name, value))
                P().setIntParameter(name, static_cast<int>(value));
        host.log.clear();
        EXPECT_FALSE(train.createinterpolator());
        ASSERT_FALSE(host.log.empty());
        EXPECT_EQ(host.log.back().text, row.line);
        EXPECT_EQ(host.spectra.GetNodeByName("rule", false, false), nullptr);
        // A refused training leaves no matrix behind, so a later save cannot write an old or
        // half-built rule.
        EXPECT_TRUE(train.GetMatrix().IsEmpty());
    }
}

// What the form takes, the training takes: weights and channel noise of any size (their
// absolute values), bit depths up to 32.
TEST_F(Interp, WeightsNoiseAndBitDepthsTheFormTakesAreTrained)
{
    // All these values are finite. SimChannelNoise 1e100 squares to 1e200, which still fits a
    // double, unlike 1e300 above. ADMode 32 is the top of the accepted bit depths.
    const struct {
        const char* name;
        double value;
    } rows[] = {{"RegTV", -20000}, {"RegTV", 20000}, {"RegPositivity", 50000}, {"SimChannelNoise", 150},
                {"SimChannelNoise", -5}, {"SimChannelNoise", 1e100}, {"ADMode", 25},
                {"ADMode", 32}};
    const ns_param::Paramora defaults = P();
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.name) + " " + std::to_string(row.value));
        P() = defaults;
        if (!P().setDoubleParameter(row.name, row.value))
            P().setIntParameter(row.name, static_cast<int>(row.value));
        host.log.clear();
        // On failure the whole log is printed, so the refusing line shows in the test output.
        EXPECT_TRUE(train.createinterpolator()) << ::testing::PrintToString(host.LogTexts());
        EXPECT_NE(host.spectra.GetNodeByName("rule", false, false), nullptr);
    }
}

// A single NaN at point 4 of one target is enough for the training to refuse and to file nothing.
TEST_F(Interp, NotFiniteInputGivesAStatusTextAndNoRule)
{
    Spectrum* t = host.spectra.GetInserter("targ:t2");
    t->SetPoint(4, (*t)[4].x, std::nan(""));
    EXPECT_FALSE(train.createinterpolator());
    EXPECT_EQ(host.log.back().text,
              "Fehler: Verrechnungsvorschrift: Eingabedaten enthalten ungültige Werte (NaN oder unendlich)!");
    EXPECT_EQ(host.spectra.GetNodeByName("rule", false, false), nullptr);
}

// "sens" gives three channels, so the all-zero curve "dark:s" becomes channel 4. With a largest
// value of 0 it cannot be scaled for quantisation. The training skips it with a hint, and the
// entries checked in row 0 stay finite.
TEST_F(Interp, QuantisationWithoutSignalIsLeftOutWithAHint)
{
    calc_test::AddCurve(host, "dark:s", 400, 10, kPoints, [](double) { return 0.0; });
    P().setStringParameter("SpecDescAsystem", "sens;dark");
    P().setIntParameter("ADMode", 12);
    P().setBoolParameter("QuantChan", true);
    ASSERT_TRUE(train.createinterpolator());
    EXPECT_TRUE(HasLog("Hinweis: Kanal 4 wird nicht quantisiert (Maximalwert <= 0)."));
    for (int j = 0; j < kPoints; ++j)
        EXPECT_TRUE(std::isfinite(train.GetMatrix()[0][j]));
}

// Response objects without values give no channel to quantise: the training refuses them
// with a status line instead of reading a largest response that does not exist.
TEST_F(Interp, QuantisationOfResponsesWithoutValuesIsRefusedWithAStatusLine)
{
    // Eight objects match the eight targets, so the count check passes and only the empty values
    // remain to be refused.
    P().setStringParameter("SpecDescAsystem", "");
    for (int k = 1; k <= 8; ++k)
        AddObject(host, "resp:t" + std::to_string(k), {});
    P().setStringParameter("SpecDescSamples", "resp");
    P().setIntParameter("ADMode", 12);
    EXPECT_FALSE(train.createinterpolator());
    ASSERT_FALSE(host.log.empty());
    // Only the common prefix of the status line is fixed; the rest of the text is left open.
    EXPECT_EQ(host.log.back().text.rfind("Fehler: Verrechnungsvorschrift:", 0), 0u) << host.log.back().text;
    EXPECT_EQ(host.log.back().colour, kErrorColour);
    EXPECT_EQ(host.spectra.GetNodeByName("rule", false, false), nullptr);
}

// The prompter answers in queue order. "No" to the gradient question ends the training with the
// hint, after exactly one question shown as a question icon. The "Yes" queued next lets a second
// run train.
TEST_F(Interp, GradientQuestionRefusedEndsWithTheHint)
{
    FakePrompter prompter;
    prompter.answers.push_back(platform::PromptAnswer::No);
    P().setBoolParameter("UseGradEstimation", true);
    EXPECT_FALSE(train.createinterpolator());
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].icon, platform::PromptIcon::Question);
    EXPECT_EQ(host.log.back().text, "Hinweis:  Abbruch durch Nutzer. Bitte ändern Sie die Parametrierung.");
    prompter.answers.push_back(platform::PromptAnswer::Yes);
    EXPECT_TRUE(train.createinterpolator());
}

// In grouped mode each selected group trains its own rule under "rule_" plus the last part of the
// group name: "sens:sub" becomes "rule_sub" and "other" becomes "rule_other".
TEST_F(Interp, GroupedTrainingFilesEachGroupUnderItsPrefix)
{
    for (const char* name : {"a", "b"})
        calc_test::AddCurve(host, std::string("other:") + name, 400, 10, kPoints,
                            [](double x) { return interp_test::Gauss(x, 500, 80); });
    P().setBoolParameter("GroupedProcessing", true);
    P().setStringParameter("SpecDescAsystem", "sens:sub;other");
    ASSERT_TRUE(train.createinterpolator());
    EXPECT_EQ(ChildNames(host, "rule_sub:qSPECs"), (std::vector<std::string>{"red", "green", "blue"}));
    EXPECT_EQ(ChildNames(host, "rule_other:qSPECs"), (std::vector<std::string>{"a", "b"}));

    const struct {
        const char* selection;
        const char* text;
    } errors[] = {
        {"sens:sub", "Fehler:  Zur gruppenweisen Verarbeitung bitte Spektrengruppen ';' eingeben."},
        {"sens:sub:red;other", "Fehler:  Bitte für die gruppenweise Verarbeitung keine Einzelspektren eingeben."},
        {"sens;other", "Fehler:  Eingabe der spektralen Sensorempfindlichkeiten ist für die gruppenweise Verarbeitung "
                       "zu tief verschachtelt."},
    };
    // The refused selections are a single group without ';', a single spectrum inside the list,
    // and "sens", whose content is itself a group and so nested one level too deep.
    for (const auto& e : errors) {
        P().setStringParameter("SpecDescAsystem", e.selection);
        EXPECT_FALSE(train.createinterpolator()) << e.selection;
        EXPECT_EQ(host.log.back().text, e.text);
    }
}

// For four iterations the expected progress splits 0..100 into steps of 20. The start, four
// iteration events and the end give six values, and event 7 adds neither progress nor status text.
// The iteration text counts from 1: the status after SetProgress(4, 1) reads iteration 2 of 4.
TEST(InterpolatorEvents, ProgressStatusAndAbort)
{
    RecordingHost host;
    CreateInterpolatorEventHandler handler(&host);
    handler.SetProgress(4, 0);
    handler.OnEvent(0);
    for (unsigned i = 0; i < 4; ++i) {
        handler.SetProgress(4, i);
        handler.OnEvent(1);
    }
    handler.OnEvent(2);
    handler.OnEvent(7);
    EXPECT_EQ(host.progressHistory, (std::vector<double>{0, 20, 40, 60, 80, 100}));
    EXPECT_EQ(host.statusTexts.front(), "Trainiere Verrechnungsvorschrift in 4 Iterationen");
    EXPECT_EQ(host.statusTexts[2], "Trainiere Verrechnungsvorschrift (Iteration 2 von 4)");
    EXPECT_EQ(host.statusTexts.back(), "Erstellung Verrechnungsvorschrift beendet!");
    EXPECT_FALSE(handler.IsAborted());
    // An abort wish of the host is picked up on the next event. The handler then reports the abort
    // and shows the waiting text, while the last recorded progress stays at 100.
    host.wantsAbort = true;
    handler.OnEvent(1);
    EXPECT_TRUE(handler.IsAborted());
    EXPECT_EQ(host.progressHistory.back(), 100);
    EXPECT_EQ(host.statusTexts.back(), "Bitte Warten! Berechnung wird abgebrochen.");
}

// An abort wished before training leaves neither a filed rule nor a matrix.
TEST_F(Interp, AbortDuringTrainingFilesNothing)
{
    host.wantsAbort = true;
    EXPECT_FALSE(train.createinterpolator());
    EXPECT_EQ(host.spectra.GetNodeByName("rule", false, false), nullptr);
    EXPECT_TRUE(train.GetMatrix().IsEmpty());
}

// Only complete lines reach the log, with the prefix "QSpec: ". The unfinished "zwei" stays in the
// buffer even after a flush.
TEST(InterpolatorLog, StreamLogsWholeLines)
{
    RecordingHost host;
    CreateInterpolatorStreamBuf buffer;
    buffer.host = &host;
    std::ostream out(&buffer);
    out << "eins\nzwei" << std::flush;
    ASSERT_EQ(host.LogTexts(), (std::vector<std::string>{"QSpec: eins"}));
    buffer.sputc(static_cast<char>(-1)); // a plain character 0xFF is no end of file
    // A sync does not push out the pending partial line, so the log still holds one entry.
    out.rdbuf()->pubsync();
    EXPECT_EQ(host.LogTexts().size(), 1u);
}

// Saving before any training fails with a hint, because there is no rule to write.
TEST_F(Interp, TextFileHasExactBytes)
{
    test_support::TempDir dir;
    const std::string path = dir.file("rule.txt");
    EXPECT_FALSE(train.SaveAsText(path, ""));
    EXPECT_EQ(host.log.back().text, "Fehler: Speichern fehlgeschlagen! Ezeugen Sie eine Verrechnungsvorschrift!");

    TMatrix m;
    m.CreateMatArray(2, 3);
    m[0][0] = 1.5;
    m[0][1] = 5e-9;
    m[0][2] = -5e-9;
    m[1][0] = -1234567.0;
    m[1][1] = 0.000123456789;
    m[1][2] = 2;
    // Each row is written as "Kanalantwort k:" followed by its values. Each value is right-aligned
    // in 12 places with 6 significant digits and a tab, and lines end in "\r\n". For example,
    // -1234567 becomes -1.23457e+06 and 0.000123456789 becomes 0.000123457, while ±5e-9 print as
    // plain 0.
    EXPECT_EQ(CreateInterpolatorModule::FormatRule(m, "proj:sens:sub"),
              "Sensorkonfiguration: :sub\r\n"
              "Koeffizienten der spektralen Verrechnung \r\n"
              "Kanalantwort 1:\r\n"
              "         1.5\t           0\t           0\t\r\n"
              "Kanalantwort 2:\r\n"
              "-1.23457e+06\t 0.000123457\t           2\t\r\n");
    // "Sensorkonfiguration: " has 21 characters, so 21 + 5 + 2 = 28 covers the header with "a:b;c"
    // kept whole. For an empty description, 21 + 14 + 2 = 37 covers "siehe Filename".
    EXPECT_EQ(CreateInterpolatorModule::FormatRule(m, "a:b;c").substr(0, 28), "Sensorkonfiguration: a:b;c\r\n");
    EXPECT_EQ(CreateInterpolatorModule::FormatRule(m, "").substr(0, 37), "Sensorkonfiguration: siehe Filename\r\n");

    ASSERT_TRUE(train.createinterpolator());
    // The file content equals FormatRule byte for byte, which is why Read opens it in binary mode.
    ASSERT_TRUE(train.SaveAsText(path, "sens"));
    EXPECT_EQ(Read(path), CreateInterpolatorModule::FormatRule(train.GetMatrix(), "sens"));
    EXPECT_EQ(host.log.back().text, "Hinweis: Verrechnung wurde automatisch gespeichert unter " + path + " .");
    // A failed write keeps the old file and reports the failure.
    const std::string before = Read(path);
    // The folder "missing" does not exist, so the write fails with the path and cause, and the
    // earlier file stays as it was.
    EXPECT_FALSE(train.SaveAsText(dir.file("missing/rule.txt"), ""));
    EXPECT_EQ(host.log.back().text,
              "Fehler: Speichern fehlgeschlagen! " + dir.file("missing/rule.txt") + " Grund: Den Ordner gibt es nicht.");
    EXPECT_EQ(Read(path), before);

    // No path: the dialog; a cancel writes nothing.
    FakeFileChooser chooser;
    // Without a path a file dialog opens with the suggested name and an empty filter. An empty
    // answer counts as a cancel and writes nothing.
    EXPECT_FALSE(train.SaveAsText("", "", "rule.txt"));
    EXPECT_EQ(chooser.lastName, "rule.txt");
    EXPECT_TRUE(chooser.lastFilter.isEmpty());
    // A chosen file is saved, and the hint says the save was manual rather than automatic.
    chooser.answer = QString::fromStdString(dir.file("manual.txt"));
    EXPECT_TRUE(train.SaveAsText("", ""));
    EXPECT_EQ(host.log.back().text,
              "Hinweis: Verrechnung wurde manuell gespeichert unter " + dir.file("manual.txt") + " .");
}

TEST_F(Interp, LongPathIsCutAfter210CharactersInTheHint)
{
    test_support::TempDir dir;
    ASSERT_TRUE(train.createinterpolator());
    // The name is padded to 209 bytes, so the first two-byte "ä" takes bytes 210 and 211. The
    // expected cut at 211 bytes keeps that character whole instead of splitting it.
    std::string name = dir.path().string() + "/";
    while (name.size() < 209)
        name += "a";
    name += "ää.txt"; // the first "ä" is character 210, its second byte byte 211
    ASSERT_TRUE(train.SaveAsText(name, ""));
    const std::string hint = host.log.back().text;
    EXPECT_EQ(hint, "Hinweis: Verrechnung wurde automatisch gespeichert unter " + name.substr(0, 211) + " .");
}

TEST_F(Interp, AutoSaveWritesIntoTheFolderWithSlashesReplaced)
{
    test_support::TempDir dir;
    // With "AutoSave" on, the training writes its rule into the set folder by itself. The file is
    // named after "TargetGroup" with '/' turned into '_', so "a/b" gives "a_b.txt".
    train.SetAutoSaveFolder(dir.path().string());
    P().setBoolParameter("AutoSave", true);
    P().setStringParameter("TargetGroup", "a/b");
    ASSERT_TRUE(train.createinterpolator());
    const std::string text = Read(dir.file("a_b.txt"));
    // The first 25 bytes are the 21-character label plus "sens", the sensor selection of the
    // defaults.
    EXPECT_EQ(text.substr(0, 25), "Sensorkonfiguration: sens");
}

} // namespace
