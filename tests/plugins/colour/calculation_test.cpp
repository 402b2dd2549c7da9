// Colour values, integral values and feature vectors: the reference figures from the CIE
// tables, the rules of the procedure and the refused runs.
#include "colour/colour_calculation.h"

#include "fixture.h"
#include "core/log_colours.h"

#include <colormath/colormath.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace colour_test;

namespace {

// Each test gets its own RecordingHost, which collects the log, status texts, progress, clipboard
// objects and spectra that the modules produce. The modules are made through Make, so they live in
// host.modules.
class ColourCalculation : public ::testing::Test {
protected:
    template <class M>
    M& Make()
    {
        // The module is allocated here and never deleted by the fixture. Tests that make several
        // modules remove each one again through host.modules.DeleteInserters by name.
        auto* m = new M;
        // Only ColorTessarine gets the colour-calculation name; every other type gets the integral
        // one. So every module of one type carries the same name.
        m->SetName(std::is_same_v<M, ColorTessarine> ? "Farb|me|trik:Farb|werte be|rech|nen"
                                                     : "Spek|tren-|Arith|me|tik:In|te|gral|wer|te aus|wer|ten");
        host.modules.AddInserter(m);
        // Connects the module to the recording host, so that its log, status, progress and filed
        // results land in the host's collections.
        m->SetModuleInterface(&host);
        return *m;
    }
    static void Set(Module& m, const char* name, const std::string& value)
    {
        m.getParameters().setStringParameter(name, value);
    }
    static void Flag(Module& m, const char* name, bool value) { m.getParameters().setBoolParameter(name, value); }
    // Takes a full clipboard path such as group:illuminant:leaf. Callers check for nullptr before
    // reading arrays from the result.
    ClipboardObject* Object(const std::string& path) { return host.clipboard.GetInserter(path); }

    RecordingHost host;
};

// 81 points from 380 in 5 nm steps end at 780. A reflectance of 1 everywhere makes the sample's
// tristimulus values equal to the reference white.
TEST_F(ColourCalculation, PerfectReflectorAndTcs01UnderD65)
{
    AddObserverAndD65(host);
    AddCurve(host, "Proben:Weiss", 380, 5, 81, [](double) { return 1.0; });
    AddSpectrum(host, "Proben:TCS01", CieColumn("cie_133_tcs.csv", "TCS01"));
    ColorTessarine& m = Make<ColorTessarine>();
    Set(m, "SpecDesc", "Proben");
    Set(m, "LightDesc", "Licht:D65");
    Set(m, "ObserverDesc", "Normbeobachter");
    ASSERT_TRUE(m.CalculateColors()) << ::testing::PrintToString(host.LogTexts());

    // The target group is derived from the spectrum group and the observer group. The illuminant's
    // leaf "D65" and the sample's leaf "Weiss" follow it.
    ClipboardObject* white = Object("Proben_Clp_from_Normbeobachter:D65:Weiss");
    ASSERT_NE(white, nullptr);
    const std::vector<double> expected = {95.043, 100, 108.880};
    for (const char* array : {"ClpValues", "ClpRefs"}) {
        const auto v = Array(white, array);
        ASSERT_EQ(v.size(), 3u);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(v[i], expected[i], 2e-3) << array << i;
    }
    // Checked exactly, not within a tolerance: the normalisation makes the reference Y exactly
    // 100.
    EXPECT_EQ(Array(white, "ClpRefs")[1], 100.0);
    const auto v = Array(white, "ClpValues");
    const auto got = colormath::ToChromaticity(v[0], v[1], v[2]);
    EXPECT_NEAR(got->x, 0.31272, 5e-6);
    EXPECT_NEAR(got->y, 0.32903, 5e-6);

    ClipboardObject* tcs = Object("Proben_Clp_from_Normbeobachter:D65:TCS01");
    ASSERT_NE(tcs, nullptr);
    const auto t = Array(tcs, "ClpValues");
    const auto r = Array(tcs, "ClpRefs");
    EXPECT_NEAR(t[0], 32.992, 2e-3);
    EXPECT_NEAR(t[1], 29.783, 2e-3);
    EXPECT_NEAR(t[2], 24.513, 2e-3);
    double L = 0, a = 0, b = 0;
    // The reference array serves as the white point for the Lab conversion.
    colormath::XYZToLab(t[0], t[1], t[2], r[0], r[1], r[2], L, a, b);
    EXPECT_NEAR(L, 61.467, 2e-3);
    EXPECT_NEAR(a, 17.490, 2e-3);
    EXPECT_NEAR(b, 11.895, 2e-3);
    // Status counts to the total with the colour-valence prefix; progress ends at 100.
    EXPECT_EQ(host.statusTexts.back(), "Erzeuge Farbvalenz 2 von 2");
    EXPECT_EQ(host.progressHistory.back(), 100.0);
}

// No LightDesc is set, so the result path has no illuminant level: group, then the leaf "P2856".
TEST_F(ColourCalculation, PlanckWithoutIlluminantAndLuminousIntegral)
{
    AddObserverAndD65(host);
    AddSpectrum(host, "V", CieColumn("cie_vlambda_photopic.csv", "V"));
    AddCurve(host, "Quellen:P2856", 380, 5, 81,
             [](double nm) { return colormath::Planck(nm * 1e-9, 2856, 1.0, 1.4388e-2) * 1e-30; });
    AddCurve(host, "Eins:S", 380, 5, 81, [](double) { return 1.0; });
    ColorTessarine& colour = Make<ColorTessarine>();
    Set(colour, "SpecDesc", "Quellen");
    Set(colour, "ObserverDesc", "Normbeobachter");
    ASSERT_TRUE(colour.CalculateColors());
    const auto v = Array(Object("Quellen_Clp_from_Normbeobachter:P2856"), "ClpValues");
    ASSERT_EQ(v.size(), 3u);
    const auto xy = colormath::ToChromaticity(v[0], v[1], v[2]);
    EXPECT_NEAR(xy->x, 0.44754, 5e-5);
    EXPECT_NEAR(xy->y, 0.40744, 5e-5);

    // With a single weighting curve, no factor is applied: ClpRefs is {1.0}, and the value is the
    // plain sum of V times 1 over the sampled points.
    IntTessarine& integral = Make<IntTessarine>();
    Set(integral, "SpecDesc", "Eins:S");
    Set(integral, "ObserverDesc", "V");
    ASSERT_TRUE(integral.CalculateIntegrals());
    const auto lum = Array(Object("Eins_Clp_from_V:S"), "ClpValues");
    ASSERT_EQ(lum.size(), 1u);
    EXPECT_NEAR(lum[0], 21.37133, 1e-5);
    // The sum times the 5 nm step gives the integral, here also scaled by 683.
    EXPECT_NEAR(lum[0] * 683 * 5, 72983, 1);
    EXPECT_EQ(Array(Object("Eins_Clp_from_V:S"), "ClpRefs"), std::vector<double>{1.0});
}

// Factors: the colour module normalises with an illuminant only for three curves; the
// integral module always (with two or more curves).
TEST_F(ColourCalculation, FactorsPerModuleAndCurveCount)
{
    // Three points at 400, 410 and 420 nm. The illuminant is 2, the spectrum 1, and each observer
    // O:c is the constant c.
    AddCurve(host, "L", 400, 10, 3, [](double) { return 2.0; });
    AddCurve(host, "S:a", 400, 10, 3, [](double) { return 1.0; });
    for (const char* c : {"O:1", "O:2", "O:3", "O:4"})
        AddCurve(host, c, 400, 10, 3, [c](double) { return c[2] - '0'; });
    // Worked numbers: an unscaled value is 2·1·c summed over 3 points, which is 6c. The reference
    // sum of the second curve is k_2 = 2·2·3 = 12. Normalising by 100/k_2 turns 6 and 12 into 50
    // and 100. With three curves, 18 becomes 150. The group "O" holds four curves, which gives the
    // plain 6c.
    struct Case {
        bool integral;
        const char* observers;
        std::vector<double> values;
    } cases[] = {
        {false, "O:1;O:2", {6, 12}},          // unscaled: sum 2 * 1 * c over 3 points
        {true, "O:1;O:2", {50, 100}},         // 100 / k_2
        {false, "O:1;O:2;O:3", {50, 100, 150}},
        {false, "O", {6, 12, 18, 24}},        // four curves: hint, no factor
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.observers);
        // Cleared each pass, so the hint check below looks only at this run's messages.
        host.log.clear();
        // Both types are handled through the common base, so one set of parameter calls serves
        // either module.
        ColorCalculationModule* m = c.integral ? static_cast<ColorCalculationModule*>(&Make<IntTessarine>())
                                               : static_cast<ColorCalculationModule*>(&Make<ColorTessarine>());
        Set(*m, "SpecDesc", "S");
        Set(*m, "LightDesc", "L");
        Set(*m, "ObserverDesc", c.observers);
        Set(*m, "TargetGroup", "T");
        Flag(*m, "IsColorValue", true);
        ASSERT_TRUE(c.integral ? static_cast<IntTessarine*>(m)->CalculateIntegrals()
                               : static_cast<ColorTessarine*>(m)->CalculateColors());
        // The illuminant "L" has no ":", so it stands whole as the middle level of "T:L:a".
        const auto v = Array(Object("T:L:a"), "ClpValues");
        ASSERT_EQ(v.size(), c.values.size());
        for (std::size_t j = 0; j < v.size(); ++j)
            EXPECT_NEAR(v[j], c.values[j], 1e-12);
        // rfind with position 0 only matches at the start, which makes this a prefix test on the
        // first log entry.
        const bool hint = !host.log.empty() && host.log.front().text.rfind("Hinweis: Es sind nicht mehr", 0) == 0;
        EXPECT_EQ(hint, c.values.size() == 4);
        // Removes this pass's module by its shared name before the next pass makes another one.
        host.modules.DeleteInserters(m->GetName());
    }
}

TEST_F(ColourCalculation, NamesGroupsAndFeatureMode)
{
    AddCurve(host, "Proben:Serie1:a%b", 400, 10, 3, [](double) { return 1.0; });
    AddCurve(host, "Normbeobachter", 400, 10, 3, [](double) { return 1.0; });
    AddCurve(host, "Q:qe", 400, 10, 4, [](double) { return 0.5; });
    AddCurve(host, "R:flat", 400, 10, 4, [](double) { return 1.0; });
    // Only the part before the first ":" or ";" of each description is used. "A:x;B" gives "A",
    // and "C;D:y" gives "C".
    EXPECT_EQ(ColorCalculationModule::DerivedTargetGroup("Proben:Serie1", "Normbeobachter"),
              "Proben_Clp_from_Normbeobachter");
    EXPECT_EQ(ColorCalculationModule::DerivedTargetGroup("A:x;B", "C;D:y"), "A_Clp_from_C");

    ColorTessarine& colour = Make<ColorTessarine>();
    Set(colour, "SpecDesc", "Proben:Serie1");
    Set(colour, "ObserverDesc", "Normbeobachter");
    ASSERT_TRUE(colour.CalculateColors());
    // Colour mode takes the leaf, "%" removed; one curve gives the factor 1.
    ASSERT_NE(Object("Proben_Clp_from_Normbeobachter:ab"), nullptr);

    // Feature mode keeps the subgroups after the first ":"; QE: g = 1/max(lambda).
    IntTessarine& integral = Make<IntTessarine>();
    // Feature mode (IsIntegralValue) with a quantum-efficiency observer Q of 0.5 at 400–430 nm and
    // a flat spectrum of 1.
    Set(integral, "SpecDesc", "R");
    Set(integral, "ObserverDesc", "Q");
    Set(integral, "TargetGroup", "F");
    Flag(integral, "ObserverIsQE", true);
    Flag(integral, "SaveObserverResponse", true);
    Flag(integral, "IsIntegralValue", true);
    ASSERT_TRUE(integral.CalculateIntegrals());
    // In feature mode the result keeps the subgroup path after the spectrum group, so "R:flat"
    // files as "F:flat".
    const auto v = Array(Object("F:flat"), "ClpValues");
    ASSERT_EQ(v.size(), 1u);
    // Each QE sample is weighted by λ·g with g = 1/430. The four points sum to 1660·0.5/430 =
    // 830/430 ≈ 1.930.
    EXPECT_NEAR(v[0], (400 + 410 + 420 + 430) * 0.5 / 430, 1e-12);
    // Feature mode counts with the integral-value prefix instead of the colour-valence one.
    EXPECT_EQ(host.statusTexts.back(), "Erzeuge Integralwert 1 von 1");
    Spectrum* response = host.spectra.GetInserter("Q_resp:qe");
    ASSERT_NE(response, nullptr);
    // At the largest wavelength, λ·g is 430/430 = 1, so the saved response there equals the QE
    // value, 0.5.
    EXPECT_NEAR((*response)[3].y, 0.5, 1e-12);
}

TEST_F(ColourCalculation, RankingIsStableAscending)
{
    // Two points per curve against a spectrum of 1. The sums are 2 for O:a and O:c and 4 for O:b,
    // which is why a and c rank first and b last.
    AddCurve(host, "S:s", 400, 10, 2, [](double) { return 1.0; });
    AddCurve(host, "O:b", 400, 10, 2, [](double) { return 2.0; });
    AddCurve(host, "O:a", 400, 10, 2, [](double) { return 1.0; });
    AddCurve(host, "O:c", 400, 10, 2, [](double) { return 1.0; });
    IntTessarine& m = Make<IntTessarine>();
    Set(m, "SpecDesc", "S");
    Set(m, "ObserverDesc", "O");
    Flag(m, "SortResponses", true);
    ASSERT_TRUE(m.CalculateIntegrals());
    // O:a and O:c tie; a was added before c and keeps its place, which shows the ascending order
    // is stable.
    for (const char* name : {"_sortobs:1_a_2", "_sortobs:2_c_2", "_sortobs:3_b_4"})
        EXPECT_NE(host.spectra.GetInserter(name), nullptr) << name;
}

// Refused runs: the message, false, and the earlier results untouched.
TEST_F(ColourCalculation, RefusedRunsKeepEarlierResults)
{
    // S5 has a 5 nm step over the same 400–420 range as S. Wide has the 10 nm step but reaches
    // 430. O:y is zero, so a reference sum through it is 0.
    AddCurve(host, "S:s", 400, 10, 3, [](double) { return 1.0; });
    AddCurve(host, "S5:s", 400, 5, 5, [](double) { return 1.0; });
    AddCurve(host, "Wide:s", 400, 10, 4, [](double) { return 1.0; });
    AddCurve(host, "O:x", 400, 10, 3, [](double) { return 1.0; });
    AddCurve(host, "O:y", 400, 10, 3, [](double) { return 0.0; });
    AddCurve(host, "O:z", 400, 10, 3, [](double) { return 1.0; });
    AddCurve(host, "L:a", 400, 10, 3, [](double) { return 1.0; });
    AddCurve(host, "L:b", 400, 10, 3, [](double) { return 1.0; });
    AddCurve(host, "Q:zero", 400, 10, 3, [](double) { return 0.0; });

    // A result filed before the runs. Every refused run must leave it in place and file nothing
    // beside it.
    auto* old = new ClipboardObject;
    old->SetName("T:keep");
    host.clipboard.AddInserter(old);

    // Each case names the single error it must log. Examples: two lights, L:a and L:b, with
    // sorting on exceed the one allowed weighting spectrum. S5 against O differs in step, Wide
    // against O in range, and O:y as second curve makes the reference sum 0, with or without L:a.
    struct Case {
        bool integral;
        const char *specs, *lights, *observers;
        bool colourMode, qe, sort;
        const char* message;
    } cases[] = {
        {false, "", "", "O", true, false, false, "Fehler: Es wurden keine Spektren angegeben!"},
        {false, "S", "", "", true, false, false, "Fehler: Es wurden keine Beobachter-Spektralwertkurven angegeben!"},
        {true, "S", "", "", false, false, false, "Fehler: Es wurden keine Beobachter-Wichtungsfunktionen angegeben!"},
        {true, "S", "L", "O:x", false, false, true,
         "Fehler: In diesem Modus ist maximal ein Wichtungsspektrum möglich!"},
        {false, "S;S5", "", "O", true, false, false,
         "Fehler: Spektren sind nicht äquidistant oder haben nicht den gleichen Definitionsbereich!"},
        {false, "S", "L;S5", "O", true, false, false,
         "Fehler: Beleuchtungs-Spektren sind nicht äquidistant oder haben nicht den gleichen Definitionsbereich!"},
        {true, "S", "", "O;S5", true, false, false,
         "Fehler: Beobachter-Spektren sind nicht äquidistant oder haben nicht den gleichen Definitionsbereich!"},
        {false, "S5", "", "O", true, false, false, "Fehler: Schrittweiten stimmen nicht überein"},
        {false, "Wide", "", "O", true, false, false, "Fehler: Definitionsbereiche stimmen nicht überein"},
        {false, "S", "L:a", "O", true, false, false, "Fehler: Normierung nicht möglich, Bezugssumme ist 0!"},
        {false, "S", "", "O", true, false, false, "Fehler: Normierung nicht möglich, Bezugssumme ist 0!"},
        {true, "S", "", "Q", false, true, false, "Fehler: Quanteneffizienz-Umrechnung nicht möglich!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        host.log.clear();
        ColorCalculationModule* m = c.integral ? static_cast<ColorCalculationModule*>(&Make<IntTessarine>())
                                               : static_cast<ColorCalculationModule*>(&Make<ColorTessarine>());
        Set(*m, "SpecDesc", c.specs);
        Set(*m, "LightDesc", c.lights);
        Set(*m, "ObserverDesc", c.observers);
        Set(*m, "TargetGroup", "T");
        Flag(*m, "IsColorValue", c.colourMode);
        Flag(*m, "ObserverIsQE", c.qe);
        Flag(*m, "SortResponses", c.sort);
        EXPECT_FALSE(c.integral ? static_cast<IntTessarine*>(m)->CalculateIntegrals()
                                : static_cast<ColorTessarine*>(m)->CalculateColors());
        // A refused run writes exactly one message, the error, in the error colour.
        ASSERT_EQ(host.log.size(), 1u) << ::testing::PrintToString(host.LogTexts());
        EXPECT_EQ(host.log[0].text, c.message);
        EXPECT_EQ(host.log[0].colour, COLORREF(kErrorColour));
        // Only the old object remains, so a refused run neither empties the target group nor files
        // anything.
        EXPECT_EQ(host.clipboard.GetInserters().size(), 1u);
        EXPECT_NE(Object("T:keep"), nullptr);
        host.modules.DeleteInserters(m->GetName());
    }
}

// Answers the abort from its yesAt-th question on (0: never).
struct StopHost : RecordingHost {
    // For yesAt 2, the first question sees 0 + 1 >= 2 as false and the second sees 2 >= 2 as true.
    // The base call then answers with wantsAbort.
    bool UserWantsAbort() override
    {
        wantsAbort = yesAt > 0 && abortPolls + 1 >= yesAt;
        return RecordingHost::UserWantsAbort();
    }
    // At 0, the first test in the expression fails, so the answer is never yes.
    int yesAt = 0;
};

// "Abbrechen": asked while the values are worked out, before the target group is emptied and
// between whole results. An abort before the emptying changes nothing; one while the results
// are filed keeps the objects filed so far, each whole, and names them in the log.
TEST(ColourCalculationAbort, AnAbortLeavesNothingHalfFiled)
{
    // Thirty spectra give 29 questions between whole results, which the arithmetic on the question
    // count relies on.
    constexpr int kSpectra = 30;
    // Each case builds a fresh Run, so every host and module starts from the same state. The
    // module is a member and is not registered in host.modules.
    struct Run {
        StopHost host;
        ColorTessarine module;
        Run()
        {
            // Spectra of 4,001 points: the values of a few spectra make a block of the question.
            for (int k = 0; k < kSpectra; ++k)
                AddCurve(host, "Proben:S" + std::to_string(k), 380, 0.1, 4001,
                         [k](double x) { return 1 + k + x / 1000; });
            for (const char* c : {"x", "y", "z"})
                AddCurve(host, std::string("O:") + c, 380, 0.1, 4001,
                         [c](double x) { return 1 + (c[0] - 'x') + x / 500; });
            // Marks the target group: if "T:Alt" survives, the group was never emptied.
            auto* old = new ClipboardObject;
            old->SetName("T:Alt");
            host.clipboard.AddInserter(old);
            module.SetModuleInterface(&host);
            ns_param::Paramora& p = module.getParameters();
            p.setStringParameter("SpecDesc", "Proben");
            p.setStringParameter("ObserverDesc", "O");
            p.setStringParameter("TargetGroup", "T");
            p.setBoolParameter("IsColorValue", false);
            p.setBoolParameter("ObserverIsQE", true);
            // The responses are filed after all results, so an abort at any asked point leaves
            // none of them.
            p.setBoolParameter("SaveObserverResponse", true);
        }
        std::size_t Objects() { return host.clipboard.GetInserters("T", false).size(); }
        std::size_t Responses() { return host.spectra.GetInserters("O_resp", false).size(); }
    };

    // The whole run: how often it asks.
    int questions = 0;
    {
        Run whole;
        ASSERT_TRUE(whole.module.CalculateColors()) << ::testing::PrintToString(whole.host.LogTexts());
        questions = whole.host.abortPolls;
        EXPECT_EQ(whole.Objects(), std::size_t(kSpectra));
        // A full run empties the group before filing, so the old object is gone.
        EXPECT_EQ(whole.host.clipboard.GetInserter("T:Alt"), nullptr);
        EXPECT_EQ(whole.Responses(), 3u);
    }
    // Asked within the values, once before the emptying, between the objects and before the
    // responses.
    const int valueQuestions = questions - 1 - (kSpectra - 1) - 1;
    // At least three value questions keep the case "2" strictly inside the value phase and
    // distinct from its last question.
    ASSERT_GE(valueQuestions, 3);

    // The yesAt values step through the phases. valueQuestions+1 falls before the emptying and +2
    // after the first object. questions−1 falls before the last object, leaving 29 filed.
    // questions falls before the responses, where all 30 are filed and the run still reports true.
    struct Case {
        const char* what;
        int yesAt; // the question answered yes
        int filed; // objects filed in T (-1: the old group stays)
        bool result;
    } cases[] = {
        {"within the values", 2, -1, false},
        {"the last question within the values", valueQuestions, -1, false},
        {"before the group is emptied", valueQuestions + 1, -1, false},
        {"after the first object", valueQuestions + 2, 1, true},
        {"before the last object", questions - 1, kSpectra - 1, true},
        {"before the responses", questions, kSpectra, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Run run;
        run.host.yesAt = c.yesAt;
        EXPECT_EQ(run.module.CalculateColors(), c.result);
        EXPECT_EQ(run.host.abortPolls, c.yesAt); // not asked again after the answer
        std::vector<std::string> expected = {"Hinweis: Berechnung durch den Benutzer abgebrochen."};
        // An abort before the emptying leaves the group exactly as it was: just the old object.
        if (c.filed < 0) {
            EXPECT_NE(run.host.clipboard.GetInserter("T:Alt"), nullptr);
            EXPECT_EQ(run.Objects(), 1u);
        } else {
            EXPECT_EQ(run.host.clipboard.GetInserter("T:Alt"), nullptr);
            EXPECT_EQ(run.Objects(), std::size_t(c.filed));
            // Every object filed before the abort is whole, with all three values.
            for (int k = 0; k < c.filed; ++k)
                EXPECT_EQ(Array(run.host.clipboard.GetInserter("T:S" + std::to_string(k)), "ClpValues").size(), 3u)
                    << k;
            // Once filing has begun, the log adds how many of the results were filed in 'T'.
            expected.push_back("Hinweis: " + std::to_string(c.filed) + " von " + std::to_string(kSpectra) +
                               " Ergebnissen in 'T' abgelegt.");
        }
        EXPECT_EQ(run.Responses(), 0u);
        EXPECT_EQ(run.host.LogTexts(), expected);
    }
}

} // namespace
