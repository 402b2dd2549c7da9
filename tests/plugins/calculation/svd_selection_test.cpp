// The algebraic spectrum and sensor selection: events, checks, modes, names and screening.
#include "calculation/svd_selection_events.h"
#include "calculation/svd_selection_module.h"

#include "fixture.h"
#include "core/log_colours.h"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <ostream>

using calc_test::AddCurve;
using calc_test::ChildNames;

namespace {

// Gaussian bands on 400..700 nm, 31 points.
Spectrum* Band(RecordingHost& host, const std::string& name, double centre, double width = 30)
{
    // AddCurve is called with start 400, step 10 and 31 points, so x runs from 400 to 700. Each
    // point holds a unit-height Gaussian with standard deviation `width`. For example, centre 450
    // with width 30 gives 1 at x = 450 and exp(-0.5) ≈ 0.61 at x = 480.
    return AddCurve(host, name, 400, 10, 31, [=](double x) { return std::exp(-0.5 * std::pow((x - centre) / width, 2)); });
}

// The distinct first levels of the tree's spectrum names.
std::vector<std::string> TopGroups(RecordingHost& host)
{
    // Groups are kept in first-seen order with a linear search, so a name repeated under many
    // spectra is listed once.
    std::vector<std::string> groups;
    for (const std::string& name : calc_test::Names(host)) {
        // A name without ':' has find() return npos, and substr then keeps the whole name as its
        // own group.
        const std::string top = name.substr(0, name.find(':'));
        if (std::find(groups.begin(), groups.end(), top) == groups.end())
            groups.push_back(top);
    }
    return groups;
}

// Each fixture wires its module to its own RecordingHost in the constructor, so every run, log
// line and filed spectrum of `module` lands in `host` and nowhere else.
template <class M>
struct Fixture {
    RecordingHost host;
    M module;
    Fixture() { module.SetModuleInterface(&host); }
    // p() returns the module's own parameter object by reference, so Set and the setXxxParameter
    // calls change what the next run reads.
    ns_param::Paramora& p() { return module.getParameters(); }
    void Set(const char* name, const std::string& v) { p().setStringParameter(name, v); }
    // Only whole log lines count: "Hinweis: ..." texts must be given in full, including any
    // trailing blank.
    bool HasLog(const std::string& text) const
    {
        for (const auto& line : host.log)
            if (line.text == text)
                return true;
        return false;
    }
};

// Each event call sets count and index before OnEvent fires, so every step checks one event in
// isolation against the host's status text, progress and abort flag.
TEST(SVDSelEvents, ProgressStatusAndAbort)
{
    RecordingHost host;
    SVDSelEventHandler handler(&host);
    // The lambda returns IsAborted right after the event, so the result reflects whatever the host
    // answered during that event.
    auto event = [&](int type, unsigned count, unsigned index) {
        handler.SetProgress(count, index);
        handler.OnEvent(type);
        return handler.IsAborted();
    };
    EXPECT_FALSE(event(3, 10, 0));
    EXPECT_EQ(host.statusTexts.back(), "Optimale algebraische Targetauswahl von 10 Targets");
    EXPECT_FALSE(event(4, 10, 4));
    EXPECT_EQ(host.progress, 36); // 4 / 11 * 100, integer part
    // The status text is one-based: index 4 of 10 is shown as "Target 5 von 10".
    EXPECT_EQ(host.statusTexts.back(), "Optimale algebraische Targetauswahl (Target 5 von 10)");
    EXPECT_FALSE(event(5, 10, 10));
    // At index 10 of 10 the progress formula would give 10 / 11 * 100 = 90, so this event must set
    // 100 on its own.
    EXPECT_EQ(host.progress, 100);
    EXPECT_EQ(host.statusTexts.back(), "Optimale algebraische Targetauswahl fertig");
    // This event type changes no abort state, and the test asks nothing else of it.
    EXPECT_FALSE(event(9, 10, 0));

    // Progress is reset to 0 so that the later check for 100 can only pass if the abort path
    // itself sets it.
    host.wantsAbort = true;
    host.progress = 0;
    EXPECT_TRUE(event(4, 10, 5));
    // Once set, the abort stays set: the second event also reports true.
    EXPECT_TRUE(event(4, 10, 6));
    EXPECT_TRUE(handler.IsAborted());
    EXPECT_EQ(host.progress, 100);
    // Every abort event writes its own red wait line, so two aborting events must leave exactly
    // two, each in the error colour.
    int waits = 0;
    for (const auto& line : host.log)
        if (line.text == "Bitte Warten! Berechnung wird abgebrochen.") {
            ++waits;
            EXPECT_EQ(line.colour, COLORREF(kErrorColour));
        }
    EXPECT_EQ(waits, 2); // one red line per event

    // The stream buffer turns written text into log lines prefixed "AlgebraicSel: ". The flushed
    // partial "zweite" and the later newline must together yield exactly one line, which is the
    // last one in the log.
    SVDSelectionStreamBuf buffer(&host);
    std::ostream out(&buffer);
    out << "erste Zeile\nzweite" << std::flush;
    out << '\n';
    EXPECT_EQ(host.log[host.log.size() - 2].text, "AlgebraicSel: erste Zeile");
    EXPECT_EQ(host.log.back().text, "AlgebraicSel: zweite");
}

// Every case starts from the same valid base: candidates C:a and C:b, a start group S with two
// spectra, and a count of 2. Each case then breaks one thing, and the run must refuse with that
// case's error line as the last, red log line.
TEST(SVDSelection, InputChecksInTheirOrder)
{
    struct Case {
        const char* what;
        std::function<void(Fixture<SVDSelectionModule>&)> setup;
        std::string message;
    };
    const Case cases[] = {
        {"no candidates", [](auto& f) { f.Set("SpecDesc", "Nichts"); }, "Fehler: Keine Spektren ausgewählt!"},
        {"start spectra fill the count",
         [](auto& f) {
             // Two start spectra against a count of 2 leave no place to fill.
             f.Set("RefSpecDesc", "S");
             f.p().setIntParameter("SpecCount", 2);
         },
         "Fehler: Keine weitere Auswahl erforderlich!"},
        {"count 0 from a script", [](auto& f) { f.p().setIntParameter("SpecCount", 0); },
         "Fehler: Keine weitere Auswahl erforderlich!"},
        {"negative count from a script", [](auto& f) { f.p().setIntParameter("SpecCount", -3); },
         "Fehler: Keine weitere Auswahl erforderlich!"},
        {"different x",
         [](auto& f) {
             // Adding the spectrum to group C makes it a candidate; its grid starts at 401 while
             // the bands start at 400.
             AddCurve(f.host, "C:x", 401, 10, 31, [](double) { return 1.0; });
         },
         "Fehler: Unterschiedliche X-Werte!"},
        {"start point count",
         [](auto& f) {
             // 20 points against the candidates' 31 is a different grid for the start selection.
             AddCurve(f.host, "T:kurz", 400, 10, 20, [](double) { return 1.0; });
             f.Set("RefSpecDesc", "T");
         },
         "Fehler: Spektrale Startauswahl hat unterschiedliche X-Werte!"},
        {"weight point count",
         [](auto& f) {
             AddCurve(f.host, "W:kurz", 400, 10, 20, [](double) { return 1.0; });
             f.Set("WSpecDesc", "W");
         },
         "Fehler: Spektrale Wichtung hat unterschiedliche X-Werte!"},
        // What the checks above let through gets the range line.
        {"NormType from a script",
         [](auto& f) {
             // NormType is read only because NormSpecs is on, so only then does 3 fall outside 0
             // to 1.
             f.p().setBoolParameter("NormSpecs", true);
             f.p().setIntParameter("NormType", 3);
         },
         "Fehler: Parameter 'NormType' liegt außerhalb des zulässigen Bereichs (0 bis 1)!"},
        {"infinite selection value", [](auto& f) { f.p().setDoubleParameter("SpecMinSVDValue", INFINITY); },
         "Fehler: Parameter 'SpecMinSVDValue' liegt außerhalb des zulässigen Bereichs (0 bis 100000)!"},
        // The checks' own lines come first.
        {"no candidates, NormType 3",
         [](auto& f) {
             // Both the missing candidates and the bad NormType apply here; the candidate check is
             // the one reported.
             f.Set("SpecDesc", "Nichts");
             f.p().setBoolParameter("NormSpecs", true);
             f.p().setIntParameter("NormType", 3);
         },
         "Fehler: Keine Spektren ausgewählt!"},
        {"start spectra fill the count, NaN NormVal",
         [](auto& f) {
             // The NaN level would break the range rule for the integral norm, but the count check
             // comes first and is the one reported.
             f.Set("RefSpecDesc", "S");
             f.p().setBoolParameter("NormSpecs", true);
             f.p().setIntParameter("NormType", 1);
             f.p().setDoubleParameter("NormVal", NAN);
         },
         "Fehler: Keine weitere Auswahl erforderlich!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture<SVDSelectionModule> f;
        Band(f.host, "C:a", 450);
        Band(f.host, "C:b", 550);
        Band(f.host, "S:a", 450);
        Band(f.host, "S:b", 550);
        f.Set("SpecDesc", "C");
        f.p().setIntParameter("SpecCount", 2);
        c.setup(f);
        // The count is taken after setup, because some setups file spectra of their own.
        const std::size_t before = f.host.spectra.GetInserters().size();
        EXPECT_FALSE(f.module.svdselection());
        ASSERT_FALSE(f.host.log.empty());
        EXPECT_EQ(f.host.log.back().text, c.message);
        EXPECT_EQ(f.host.log.back().colour, COLORREF(kErrorColour));
        // A refused run files nothing.
        EXPECT_EQ(f.host.spectra.GetInserters().size(), before);
    }
}

// A count beyond its registered range is lowered to the candidates, not refused.
TEST(SVDSelection, CountBeyondItsRangeIsLoweredToTheCandidates)
{
    // Two candidates with a count of 20000: the run succeeds and logs that the count was lowered
    // to 2.
    Fixture<SVDSelectionModule> f;
    Band(f.host, "C:a", 450);
    Band(f.host, "C:b", 550);
    f.Set("SpecDesc", "C");
    f.Set("TargetGroup", "Erg");
    f.p().setIntParameter("SpecCount", 20000);
    // On failure the whole log is printed, to show which check stopped the run.
    ASSERT_TRUE(f.module.svdselection()) << ::testing::PrintToString(f.host.LogTexts());
    EXPECT_TRUE(f.HasLog("Hinweis: Anzahl der Spektren wurde auf 2 (max) begrenzt!"));
}

// Both selections read NormType only with NormSpecs and NormVal only for the integral norm:
// anything else they hold runs; what the run reads keeps the range rule.
TEST(SVDSelection, NormNumbersAreCheckedOnlyWhenTheRunNormalises)
{
    const std::string kNormVal = "Fehler: Parameter 'NormVal' liegt außerhalb des zulässigen Bereichs (0 bis 100)!";
    const std::string kNormType = "Fehler: Parameter 'NormType' liegt außerhalb des zulässigen Bereichs (0 bis 1)!";
    // Each row runs both modules. Rows with a null refusal must succeed and file spectra; the
    // others must fail with that exact line and file nothing.
    const struct {
        const char* what;
        bool normSpecs;
        int normType;
        double normVal;
        const std::string* refusal; // null: the run files its choice
    } rows[] = {
        {"no norm, type 3", false, 3, 10, nullptr},
        {"no norm, level not a number", false, 1, NAN, nullptr},
        {"no norm, level 500", false, 0, 500, nullptr},
        {"maximum norm, level -5", true, 0, -5, nullptr},
        {"integral norm, level 500", true, 1, 500, &kNormVal},
        {"norm, type 3", true, 3, 10, &kNormType},
    };
    // Both module types get the same candidates and the W weight group. The sensor variant refuses
    // to run without weights, so a row can only reach the norm parameters if weights are present.
    auto check = [&](auto& f, auto run, const auto& r) {
        Band(f.host, "C:a", 450);
        Band(f.host, "C:b", 550);
        Band(f.host, "W:w", 500, 80);
        f.Set("SpecDesc", "C");
        f.Set("WSpecDesc", "W");
        f.Set("TargetGroup", "Erg");
        f.p().setIntParameter("SpecCount", 2);
        f.p().setBoolParameter("NormSpecs", r.normSpecs);
        f.p().setIntParameter("NormType", r.normType);
        f.p().setDoubleParameter("NormVal", r.normVal);
        const std::size_t before = f.host.spectra.GetInserters().size();
        // The member-function pointer lets one body drive svdselection and svdsensselection alike;
        // success is expected exactly when no refusal line is given.
        EXPECT_EQ((f.module.*run)(), r.refusal == nullptr) << ::testing::PrintToString(f.host.LogTexts());
        if (r.refusal) {
            EXPECT_EQ(f.host.log.back().text, *r.refusal);
            EXPECT_EQ(f.host.spectra.GetInserters().size(), before);
        } else {
            // Any successful run must file at least one new spectrum.
            EXPECT_GT(f.host.spectra.GetInserters().size(), before);
        }
    };
    // A fresh fixture per module keeps the spectra run's output out of the sensor run's counts.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        {
            SCOPED_TRACE("spectra");
            Fixture<SVDSelectionModule> f;
            check(f, &SVDSelectionModule::svdselection, r);
        }
        {
            SCOPED_TRACE("sensors");
            Fixture<SVDSensSelectionModule> f;
            check(f, &SVDSensSelectionModule::svdsensselection, r);
        }
    }
}

TEST(SVDSelection, ChoosesSpectraAndNamesTheGroup)
{
    Fixture<SVDSelectionModule> f;
    // The blue colour set here must reappear on the copy of a filed under the result group.
    Band(f.host, "C:a", 450)->SetColor(0x0000ff);
    Band(f.host, "C:b", 455);
    Band(f.host, "C:c", 600);
    f.Set("SpecDesc", "C");
    f.Set("TargetGroup", "Erg");
    f.p().setIntParameter("SpecCount", 5);
    ASSERT_TRUE(f.module.svdselection());
    // A count of 5 against 3 candidates is lowered to 3, not refused.
    EXPECT_TRUE(f.HasLog("Hinweis: Anzahl der Spektren wurde auf 3 (max) begrenzt!"));
    EXPECT_TRUE(f.HasLog("Hinweis: Auswahlmodus \"Spektren\" "));
    // One group "Erg_<value>:" without blanks, holding all three.
    const auto groups = TopGroups(f.host);
    // If several top groups start with "Erg_", the last one found is the one kept.
    std::string group;
    for (const auto& g : groups)
        if (g.rfind("Erg_", 0) == 0)
            group = g;
    ASSERT_FALSE(group.empty());
    // The group name must be "Erg_" followed by digits, a dot and exactly four digits, for example
    // "Erg_12.3456": no blank, sign or exponent.
    EXPECT_TRUE(std::regex_match(group, std::regex(R"(Erg_[0-9]+\.[0-9]{4})"))) << group;
    auto children = ChildNames(f.host, group);
    std::sort(children.begin(), children.end());
    EXPECT_EQ(children, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(f.host.spectra.GetInserter(group + ":a")->GetColor(), COLORREF(0x0000ff));

    // Two of the three: the two distinct bands, not the near twins.
    Fixture<SVDSelectionModule> g;
    Band(g.host, "C:a", 450);
    Band(g.host, "C:b", 452);
    Band(g.host, "C:c", 650);
    g.Set("SpecDesc", "C");
    g.p().setIntParameter("SpecCount", 2);
    // No TargetGroup is set here, so the result goes under the default "AlgebraicSel" group.
    ASSERT_TRUE(g.module.svdselection());
    // Default group: "AlgebraicSel:" + the shortened selection text.
    const auto top = ChildNames(g.host, "AlgebraicSel");
    ASSERT_EQ(top.size(), 1u);
    auto picked = ChildNames(g.host, "AlgebraicSel:" + top[0]);
    std::sort(picked.begin(), picked.end());
    ASSERT_EQ(picked.size(), 2u);
    // In sorted order a < b < c, so c at index 1 means c was picked together with exactly one of
    // the twins.
    EXPECT_EQ(picked[1], "c");
}

// Five candidates s0 to s4 are centred at 420, 480, 540, 600 and 660. Three weights put the run in
// sample mode. Equivalents exist only for s1 and s3, and the start spectrum "extra" is no
// candidate. The count of 3 takes the start plus two candidates.
TEST(SVDSelection, ModesStartsAndEquivalents)
{
    Fixture<SVDSelectionModule> f;
    for (int i = 0; i < 5; ++i)
        Band(f.host, "C:s" + std::to_string(i), 420 + 60 * i);
    Band(f.host, "W:w1", 500, 100);
    Band(f.host, "W:w2", 600, 100);
    Band(f.host, "W:w3", 450, 80);
    Band(f.host, "Eq:s1", 480);
    Band(f.host, "Eq:s3", 600);
    // A start spectrum that is no candidate.
    Band(f.host, "Start:extra", 430);
    f.Set("SpecDesc", "C");
    f.Set("WSpecDesc", "W");
    f.Set("AeqSpecDesc", "Eq");
    f.Set("RefSpecDesc", "Start");
    f.Set("TargetGroup", "R");
    f.p().setIntParameter("SpecCount", 3);
    ASSERT_TRUE(f.module.svdselection());
    EXPECT_TRUE(f.HasLog("Hinweis: Auswahlmodus \"Samples aus Spektren und Spektrenwichtungen\" "));
    std::string group;
    for (const auto& g : TopGroups(f.host))
        if (g.rfind("R_SampleMode_", 0) == 0)
            group = g;
    ASSERT_FALSE(group.empty());
    const auto chosen = ChildNames(f.host, group);
    // The start spectrum first under its own name, then two candidates.
    EXPECT_NE(std::find(chosen.begin(), chosen.end(), "extra_Startauswahl0_sel"), chosen.end());
    int candidates = 0, notFound = 0;
    // Candidate short names are exactly two characters ("s0".."s4"). This filter skips both the
    // start entry and the "notfound" subgroup.
    for (const auto& name : chosen)
        if (name.size() == 2 && name[0] == 's')
            ++candidates;
    EXPECT_EQ(candidates, 2);
    // Every chosen candidate either has its equivalent copied or is listed as not found.
    for (const auto& name : chosen) {
        if (name.size() != 2)
            continue;
        // Only s1 and s3 have a spectrum in the Eq group, so only they can be copied under
        // "Eq_SelSortFromAlgSel:".
        const bool hasEquivalent = name == "s1" || name == "s3";
        EXPECT_EQ(f.host.spectra.GetInserter("Eq_SelSortFromAlgSel:" + name) != nullptr, hasEquivalent) << name;
        EXPECT_EQ(f.host.spectra.GetInserter(group + ":notfound:" + name) != nullptr, !hasEquivalent) << name;
        notFound += !hasEquivalent;
    }
    // Only chosen spectra land under "notfound:".
    EXPECT_EQ(static_cast<int>(ChildNames(f.host, group + ":notfound").size()), notFound);

    // AddSpecs: the spectra mode with the summed weighting, but the samples hint.
    f.p().setBoolParameter("AddSpecs", true);
    // Start and equivalent groups are cleared so that the second run differs only by AddSpecs. The
    // log is cleared so HasLog sees only this run.
    f.Set("RefSpecDesc", "");
    f.Set("AeqSpecDesc", "");
    f.host.log.clear();
    ASSERT_TRUE(f.module.svdselection());
    EXPECT_TRUE(f.HasLog("Hinweis: Auswahlmodus \"Samples aus Spektren und Spektrenwichtungen\" "));
    bool spectraMode = false;
    for (const auto& g : TopGroups(f.host))
        spectraMode |= g.rfind("R_", 0) == 0 && g.find("SampleMode") == std::string::npos;
    EXPECT_TRUE(spectraMode);
}

TEST(SVDSelection, SampleModeStartsOnlyCandidatesOfTheSameName)
{
    // Samples (w1, w2): a (10, 0), b (0, 5), c (3, 3); z (0, 1) points like b but is no candidate.
    const std::vector<double> x{400, 410, 420};
    // Each case names the start group, a candidate that must be filed in the result group, and one
    // that must not be.
    const struct {
        const char* start;
        const char* chosen;
        const char* left;
    } cases[] = {
        // No start: a first, then b; the free choice after the one start place is b.
        {"Start:z", "b", "a"},
        // A candidate as the start: a is the one that adds most to it.
        {"C:b", "a", "c"},
    };
    // In sample space a = (10, 0) is orthogonal to b with length 10, while c = (3, 3) keeps only
    // (3, 0), length 3, once b's direction is removed. That is why a beats c after start b.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        Fixture<SVDSelectionModule> f;
        calc_test::AddSpectrum(f.host, "C:a", x, {10, 0, 0});
        calc_test::AddSpectrum(f.host, "C:b", x, {0, 5, 0});
        calc_test::AddSpectrum(f.host, "C:c", x, {3, 3, 0});
        calc_test::AddSpectrum(f.host, "W:w1", x, {1, 0, 0});
        calc_test::AddSpectrum(f.host, "W:w2", x, {0, 1, 0});
        // All weights are 0 at x = 420, so the third point adds nothing to any sample.
        calc_test::AddSpectrum(f.host, "Start:z", x, {0, 1, 0});
        f.Set("SpecDesc", "C");
        f.Set("WSpecDesc", "W");
        f.Set("RefSpecDesc", c.start);
        f.Set("TargetGroup", "R");
        f.p().setIntParameter("SpecCount", 2);
        ASSERT_TRUE(f.module.svdselection());
        std::string group;
        for (const auto& g : TopGroups(f.host))
            if (g.rfind("R_SampleMode_", 0) == 0)
                group = g;
        ASSERT_FALSE(group.empty());
        EXPECT_NE(f.host.spectra.GetInserter(group + ":" + c.chosen), nullptr);
        EXPECT_EQ(f.host.spectra.GetInserter(group + ":" + c.left), nullptr);
    }
}

TEST(SVDSelection, ZeroSpectrumNormalisedAndAbort)
{
    Fixture<SVDSelectionModule> f;
    Band(f.host, "C:a", 450);
    // An all-zero candidate has nothing to divide by under the integral norm, yet the run must
    // succeed.
    AddCurve(f.host, "C:null", 400, 10, 31, [](double) { return 0.0; });
    Band(f.host, "C:b", 600);
    f.Set("SpecDesc", "C");
    f.Set("TargetGroup", "N");
    f.p().setBoolParameter("NormSpecs", true);
    f.p().setIntParameter("NormType", 1);
    f.p().setIntParameter("SpecCount", 3);
    ASSERT_TRUE(f.module.svdselection());
    // Only result groups starting with "N_" are inspected. Their names must carry the
    // "_intnormed_" tag and no "nan" or "inf" text.
    for (const auto& g : TopGroups(f.host))
        if (g.rfind("N_", 0) == 0) {
            EXPECT_NE(g.find("_intnormed_"), std::string::npos);
            EXPECT_EQ(g.find("nan"), std::string::npos);
            EXPECT_EQ(g.find("inf"), std::string::npos);
        }

    Fixture<SVDSelectionModule> a;
    Band(a.host, "C:a", 450);
    Band(a.host, "C:b", 600);
    a.Set("SpecDesc", "C");
    a.p().setIntParameter("SpecCount", 2);
    // The host asks for an abort before the run, so the first event already stops it. The run then
    // returns false, files nothing and logs the wait line.
    a.host.wantsAbort = true;
    const std::size_t before = a.host.spectra.GetInserters().size();
    EXPECT_FALSE(a.module.svdselection());
    EXPECT_EQ(a.host.spectra.GetInserters().size(), before);
    EXPECT_TRUE(a.HasLog("Bitte Warten! Berechnung wird abgebrochen."));

    // NaN in a candidate counts as no signal there: no NaN reaches a name.
    Fixture<SVDSelectionModule> n;
    Band(n.host, "C:a", 450);
    // C:b is 1 everywhere except a NaN at x = 500.
    AddCurve(n.host, "C:b", 400, 10, 31, [](double x) { return x == 500 ? NAN : 1.0; });
    n.Set("SpecDesc", "C");
    n.p().setIntParameter("SpecCount", 2);
    EXPECT_TRUE(n.module.svdselection());
    // All names in the host are checked, not just the result group.
    for (const auto& name : calc_test::Names(n.host))
        EXPECT_EQ(name.find("nan"), std::string::npos) << name;
}

TEST(SVDSensSelection, ChecksScreeningAndNormValue)
{
    {
        Fixture<SVDSensSelectionModule> f;
        Band(f.host, "C:a", 450);
        f.Set("SpecDesc", "C");
        // One candidate and no weights: the sensor variant demands weights before anything else.
        EXPECT_FALSE(f.module.svdsensselection());
        EXPECT_EQ(f.host.log.back().text, "Fehler: Bitte geben Sie für den Auswahlmodus \"Integrale Samples aus "
                                          "Spektren und Spektrenwichtungen\" die Gewichtungen an!");
        Band(f.host, "W:w", 500);
        f.Set("WSpecDesc", "W");
        // "A;B" names two equivalent groups; the sensor variant allows only one.
        f.Set("AeqSpecDesc", "A;B");
        EXPECT_FALSE(f.module.svdsensselection());
        EXPECT_EQ(f.host.log.back().text, "Fehler: Nur eine Spektrengruppe zur namenssynchronen Auswahl erlaubt!");
        // The mode hint is logged before this refusal, so the mode is settled before the
        // equivalent groups are checked.
        EXPECT_TRUE(f.HasLog("Hinweis: Auswahlmodus \"Integrale Samples aus Spektren und Spektrenwichtungen\" "));
    }
    {
        // The missing weights have their line before the range rule; the range rule comes
        // before the screening files anything, the count's own line after it.
        const struct {
            const char* what;
            const char* weights;
            int count, normType;
            const char* line;
        } cases[] = {
            {"no weights, NormType 3", "", 1, 3,
             "Fehler: Bitte geben Sie für den Auswahlmodus \"Integrale Samples aus Spektren und "
             "Spektrenwichtungen\" die Gewichtungen an!"},
            {"NormType 3", "W", 1, 3, "Fehler: Parameter 'NormType' liegt außerhalb des zulässigen Bereichs (0 bis 1)!"},
            {"count 0", "W", 0, 0, "Fehler: Keine weitere Auswahl erforderlich!"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            Fixture<SVDSensSelectionModule> f;
            Band(f.host, "C:a", 450);
            Band(f.host, "W:gut", 450, 60);
            // A constant 0.5 weight is set aside as flat when CheckSpecs is on.
            AddCurve(f.host, "W:flach", 400, 10, 31, [](double) { return 0.5; });
            f.Set("SpecDesc", "C");
            f.Set("WSpecDesc", c.weights);
            f.p().setBoolParameter("CheckSpecs", true);
            f.p().setIntParameter("SpecCount", c.count);
            f.p().setIntParameter("NormType", c.normType);
            f.p().setBoolParameter("NormSpecs", true);
            const std::size_t before = f.host.spectra.GetInserters().size();
            EXPECT_FALSE(f.module.svdsensselection());
            EXPECT_EQ(f.host.log.back().text, c.line);
            // With NormType 0 the range rule passes and screening may already set W:flach aside
            // before the count check refuses, so the file count is compared only when the range
            // rule refuses.
            if (c.normType != 0) {
                EXPECT_EQ(f.host.spectra.GetInserters().size(), before) << "nothing set aside";
            }
        }
    }
    {
        // Screening: weak, flat and keyword-marked weights go to the unused group.
        Fixture<SVDSensSelectionModule> f;
        for (int i = 0; i < 4; ++i)
            Band(f.host, "C:k" + std::to_string(i), 420 + 80 * i);
        Band(f.host, "W:gut1", 450, 60);
        Band(f.host, "W:gut2", 600, 60);
        // This weight peaks at only 0.01 at x = 500, which is what marks it as weak.
        AddCurve(f.host, "W:schwach", 400, 10, 31, [](double x) { return 0.01 * std::exp(-std::pow((x - 500) / 40, 2)); });
        AddCurve(f.host, "W:flach", 400, 10, 31, [](double) { return 0.5; });
        Band(f.host, "W:Ausschuss_x", 500, 60);
        f.Set("SpecDesc", "C");
        f.Set("WSpecDesc", "W");
        f.Set("TargetGroup", "E");
        // The keywords are split at ';' and trimmed: " Ausschuss " with its blanks would not occur
        // in "Ausschuss_x", yet that spectrum is expected to be set aside.
        f.Set("CheckSpecKeywords", " Ausschuss ; nichts");
        f.p().setBoolParameter("CheckSpecs", true);
        f.p().setIntParameter("SpecCount", 2);
        ASSERT_TRUE(f.module.svdsensselection());
        // Rejected weights are filed under "AlgebraicSpecSel:UnusedSpecs:" followed by their own
        // group name W.
        auto unused = ChildNames(f.host, "AlgebraicSpecSel:UnusedSpecs:W");
        std::sort(unused.begin(), unused.end());
        EXPECT_EQ(unused, (std::vector<std::string>{"Ausschuss_x", "flach", "schwach"}));
        // The two that pass are two weights: sample mode.
        bool sampleMode = false;
        for (const auto& g : TopGroups(f.host))
            sampleMode |= g.find("_SampleMode_") != std::string::npos;
        EXPECT_TRUE(sampleMode);
    }
    {
        // "morvenhald" switches the keywords off; a spectrum of 10 points has no checked point.
        Fixture<SVDSensSelectionModule> f;
        Spectrum* s = Band(f.host, "W:morvenhald_a", 500, 60);
        // With keyword "morven" the name containing it fails; with "morvenhald" the same spectrum
        // passes.
        EXPECT_TRUE(f.module.CheckSensorSpectrum(*s, 0.01, 0.0001, "morvenhald"));
        EXPECT_FALSE(f.module.CheckSensorSpectrum(*s, 0.01, 0.0001, "morven"));
        Spectrum* tiny = AddCurve(f.host, "W:klein", 400, 10, 10, [](double) { return 5.0; });
        // A flat 10-point curve of 5 fails the check, and CheckSensorSpectrum itself files it
        // under the unused group.
        EXPECT_FALSE(f.module.CheckSensorSpectrum(*tiny, 0.01, 0.0001, ""));
        EXPECT_NE(f.host.spectra.GetInserter("AlgebraicSpecSel:UnusedSpecs:W:klein"), nullptr);
    }
    {
        // Integral norm: strictly above the threshold for spectra, at or above for sensors.
        RecordingHost host;
        // With peak 2 and NormVal 50, the threshold works out to 1. Summing values strictly above
        // it gives 2 (spectra); summing values at or above it gives 2 + 1 = 3 (sensors).
        Spectrum* s = calc_test::AddSpectrum(host, "s", {1, 2, 3, 4}, {2, 1, 0.5, -1});
        SVDSelectionModule spectra;
        SVDSensSelectionModule sensors;
        // Both modules are set through the Module base, so getParameters is reached without the
        // derived type.
        for (Module* m : {static_cast<Module*>(&spectra), static_cast<Module*>(&sensors)}) {
            m->getParameters().setIntParameter("NormType", 1);
            m->getParameters().setDoubleParameter("NormVal", 50);
        }
        EXPECT_EQ(spectra.GetSpectrumNormValue(*s), 2.0);
        EXPECT_EQ(sensors.GetSpectrumNormValue(*s), 3.0);
        spectra.getParameters().setIntParameter("NormType", 0);
        // NormType 0 takes the maximum, 2, whatever the threshold rule.
        EXPECT_EQ(spectra.GetSpectrumNormValue(*s), 2.0);
    }
}

} // namespace

// Every row fits a divisor that sums the values above the threshold set at NormVal percent of the
// peak, 2. At 100 (threshold 2), Left counts nothing (0) and Counted sums the three 2s (6). At 50
// (threshold 1), Left gives 6 and Counted gives 1 + 2 + 2 + 2 + 1 = 8. At 0 both give 8, and the
// -1 never counts.
TEST(SVDSelectionCore, NormValueByTypeAndThresholdRule)
{
    // A flat-topped channel: 0, 1, 2, 2, 2, 1, -1. At NormVal 100 the threshold is the plateau.
    Spectrum flat;
    const double ys[] = {0, 1, 2, 2, 2, 1, -1};
    for (int i = 0; i < 7; ++i)
        flat.AddPoint(SPoint(400 + 10 * i, ys[i]));
    using svdsel::AtThreshold;
    const struct {
        int normType;
        double normVal;
        AtThreshold rule;
        double divisor;
    } rows[] = {
        {0, 100, AtThreshold::Left, 2},    {0, 100, AtThreshold::Counted, 2},
        {1, 100, AtThreshold::Left, 0},    {1, 100, AtThreshold::Counted, 6},
        {1, 50, AtThreshold::Left, 6},     {1, 50, AtThreshold::Counted, 8},
        {1, 0, AtThreshold::Left, 8},      {1, 0, AtThreshold::Counted, 8},
    };
    for (const auto& r : rows) {
        // The rule enum is printed as an int so the trace names each row.
        SCOPED_TRACE(testing::Message() << r.normType << " " << r.normVal << " " << static_cast<int>(r.rule));
        EXPECT_EQ(svdsel::GetSpectrumNormValue(flat, r.normType, r.normVal, r.rule), r.divisor);
    }
    // The modules take the rule of their variant.
    SVDSelectionModule spectra;
    SVDSensSelectionModule sensors;
    for (Module* m : {static_cast<Module*>(&spectra), static_cast<Module*>(&sensors)}) {
        m->getParameters().setIntParameter("NormType", 1);
        m->getParameters().setDoubleParameter("NormVal", 100);
    }
    // The spectra module uses the Left rule (0 at NormVal 100); the sensor module uses the Counted
    // rule (6).
    EXPECT_EQ(spectra.GetSpectrumNormValue(flat), 0);
    EXPECT_EQ(sensors.GetSpectrumNormValue(flat), 6);
}

TEST(SVDSelectionCore, SelectsWithoutHostInBothModes)
{
    // Four bands; the core alone chooses, names the group and leaves filing to its caller.
    std::vector<std::unique_ptr<Spectrum>> owned;
    auto band = [&](const std::string& name, double centre, double width) {
        auto s = std::make_unique<Spectrum>();
        for (int i = 0; i < 31; ++i) {
            const double x = 400 + 10 * i;
            s->AddPoint(SPoint(x, std::exp(-0.5 * std::pow((x - centre) / width, 2))));
        }
        s->SetName(name);
        owned.push_back(std::move(s));
        return owned.back().get();
    };
    SpectrumList candidates;
    for (int i = 0; i < 4; ++i)
        candidates.push_back(band("C:k" + std::to_string(i), 420 + 80 * i, 30));
    const std::vector<const Spectrum*> weights{band("W:a", 450, 60), band("W:b", 600, 60)};
    const struct {
        const char* what;
        bool addSpecs, normSpecs;
        const char* suffix;
    } rows[] = {
        {"sample mode", false, false, "G_SampleMode_"},
        {"sample mode, normed", false, true, "G_SampleMode_normed_"},
        {"spectra mode", true, false, "G_"},
        {"spectra mode, normed", true, true, "G_maxnormed_"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        // Only count, AddSpecs, NormSpecs and group are set; every other setting keeps its
        // default.
        svdsel::Settings s;
        s.specCount = 2;
        s.addSpecs = r.addSpecs;
        s.normSpecs = r.normSpecs;
        s.group = "G";
        // The handler is built without a host, so the core runs with no host at all.
        SVDSelEventHandler handler;
        // The third argument is passed empty; weights go in fourth.
        const auto result = svdsel::Select(s, candidates, {}, weights, &handler);
        ASSERT_TRUE(result.has_value());
        // The group name must start with the row's prefix: "SampleMode_" marks sample mode, and
        // "normed_" or "maxnormed_" marks a normed run.
        EXPECT_EQ(result->group.rfind(r.suffix, 0), 0u) << result->group;
        EXPECT_EQ(result->group.back(), ':');
        ASSERT_EQ(result->chosen.size(), 2u);
        // The two chosen names must differ, so no candidate is picked twice.
        EXPECT_NE(result->chosen[0], result->chosen[1]);
        for (const std::string& name : result->chosen)
            EXPECT_EQ(name.rfind("C:k", 0), 0u) << name;
    }
}
