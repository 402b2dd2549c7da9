// The LED selection module: the enumerated optimum of a small problem, events and their
// forwarding (also when a handler throws), the grid the targets leave, and the refusals.
#include "led_modules_fixture.h"

#include "modules/led_selection_module.h"

#include "engine/led_array.h"
#include "engine/led_model.h"

#include "platform/random.h"
#include "core/log_colours.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace {

using led_test::ModulesTest;

double Gauss(double xNm, double peak, double fwhm)
{
    const double u = (xNm / 1000 - peak) / (fwhm / 2);
    return std::exp(-std::log(2.0) * u * u);
}

// Peaks in micrometres of the five candidate records, where index k belongs to L(k+1). The records
// and the target curves both use this table, so each target is an exact mix of candidate
// Gaussians.
const double kPeaks[] = {0.45, 0.50, 0.55, 0.60, 0.65};

// The best pair (1-based) of the committed enumeration.
std::pair<int, int> ReferenceBestPair()
{
    // Each line is split into a word and two integers. A line counts only when all three parse and
    // the word is "best", and the first such line wins.
    std::ifstream in(ORVANTA_SOURCE_DIR "/tests/plugins/led/modules/reference/lightness_nnls.txt");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::string word;
        int i = 0, j = 0;
        if (s >> word >> i >> j && word == "best")
            return {i, j};
    }
    // A missing file or a file with no "best" line gives {0, 0}, which the ASSERT_GT in the test
    // turns into a failure.
    return {0, 0};
}

// Records every progress flag and counts combinations. Its progress callback is the one the abort
// handlers below extend.
struct RecordingHandler : LEDSelectorEventHandler {
    void OnProgress(LEDSelector*, int flag) override { progress.push_back(flag); }
    void OnNewCombination(LEDSelector*, LEDFitter* fitter, LEDArray* array) override
    {
        ++combinations;
        // The throw comes before the pointer checks, so it leaves the callback at once and travels
        // out through do_selection.
        if (throwOnCombination)
            throw std::runtime_error("Abbruch im Test");
        EXPECT_NE(fitter, nullptr);
        EXPECT_NE(array, nullptr);
    }
    std::vector<int> progress;
    int combinations = 0;
    bool throwOnCombination = false;
};

// Files the five Gaussian candidates as In:L1..L5 and two targets under "Ziel". The targets run
// from 380 nm in 2 nm steps over 201 points, which ends at 380 + 2 x 200 = 780 nm.
class SelectionTest : public ModulesTest {
protected:
    SelectionTest()
    {
        Attach(module);
        for (int k = 0; k < 5; ++k)
            AddObject("In:L" + std::to_string(k + 1), {{"Name", "L" + std::to_string(k + 1)},
                                                       {"SpectralModel", "GaussianLEDModel"},
                                                       {"PeakWavelength", std::to_string(kPeaks[k])},
                                                       {"FWHM", "0.03"}});
        // The index is 1-based, so g(x, 2) is the curve of L2 at 0.50 µm.
        const auto g = [](double x, int k) { return Gauss(x, kPeaks[k - 1], 0.03); };
        AddCurve("Ziel:S1", 380, 2, 201, [&](double x) { return 0.7 * g(x, 2) + 0.4 * g(x, 4) + 0.1 * g(x, 3); });
        AddCurve("Ziel:S2", 380, 2, 201, [&](double x) { return 0.2 * g(x, 2) + 0.9 * g(x, 4) + 0.05 * g(x, 5); });
        p.setStringParameter("TargetSpecs", "Ziel");
        p.setStringParameter("LEDsDesc", "In");
        // The winning records are filed under "Best:", and the tests search the clipboard for that
        // prefix.
        p.setStringParameter("ClipboardTargetGroup", "Best");
        p.setIntParameter("LEDCount", 2);
        p.setIntParameter("ProposalCount", 10);
        p.setIntParameter("SelectorIterationCount", 12);
    }

    std::vector<std::string> Combinations() const
    {
        std::vector<std::string> lines;
        for (const auto& l : host.log)
            if (l.text.rfind("Neue LED-Kombination gefunden: ", 0) == 0)
                lines.push_back(l.text);
        return lines;
    }

    LEDSelectionModule module;
    // A reference into the module's own parameters, so each set call changes the next run
    // directly. It is declared after module, which is therefore built first.
    ns_param::Paramora& p = module.getParameters();
};

TEST_F(SelectionTest, FindsTheEnumeratedBestPair)
{
    const auto [i, j] = ReferenceBestPair();
    ASSERT_GT(i, 0);
    const std::vector<std::string> best = {"Best:L" + std::to_string(i), "Best:L" + std::to_string(j)};
    // The three seeds must all give the same pair, so the result must not depend on the random
    // start.
    for (unsigned seed : {1u, 77u, 4242u}) {
        SCOPED_TRACE(seed);
        // Clearing the Best group and the log makes the names and the last combination belong to
        // this run alone.
        host.clipboard.DeleteInserters("Best");
        host.log.clear();
        platform::SRand(seed);
        ASSERT_TRUE(module.do_selection());
        std::vector<std::string> names;
        for (const std::string& name : ClipboardNames())
            if (name.rfind("Best:", 0) == 0)
                names.push_back(name);
        // The sorted names can equal best only if the reference lists the smaller index first,
        // because best itself is not sorted.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, best);
        EXPECT_EQ(ValuesOf(best[0]).at("SpectralModel"), "GaussianLEDModel") << "the record as it was read";
        const auto lines = Combinations();
        ASSERT_FALSE(lines.empty());
        // The last combination found may list the pair in either order. Each name is followed by
        // one space, as the check near the end of the next test also shows.
        EXPECT_TRUE(lines.back() == "Neue LED-Kombination gefunden: L" + std::to_string(i) + " L" +
                                        std::to_string(j) + " " ||
                    lines.back() == "Neue LED-Kombination gefunden: L" + std::to_string(j) + " L" +
                                        std::to_string(i) + " ")
            << lines.back();
        // The last line having no colour shows that the run did not end with an error line.
        EXPECT_FALSE(host.log.back().colour.has_value());
    }
    // The targets' grid stays, and so do the targets.
    EXPECT_DOUBLE_EQ(XStart, 0.38);
    EXPECT_DOUBLE_EQ(XEnd, 0.78);
    EXPECT_DOUBLE_EQ(XStep, 0.002);
    EXPECT_EQ(module.GetTargetSpectra().GetCount(), 2);
    EXPECT_EQ(module.GetTargetSpectra().PointCount, 201);
    EXPECT_FALSE(module.InRun());
}

TEST_F(SelectionTest, ProgressStatusAndForwarding)
{
    p.setIntParameter("SelectorIterationCount", 4);
    RecordingHandler handler;
    {
        LEDSelectionModule::Forwarding forwarding(module, &handler);
        ASSERT_TRUE(module.do_selection());
    }
    EXPECT_EQ(module.GetForwardHandler(), nullptr);
    // With four generations, each generation's end, at 25, 50, 75 and 100 %, must appear somewhere
    // in the history.
    for (double percent : {25.0, 50.0, 75.0, 100.0})
        EXPECT_NE(std::find(host.progressHistory.begin(), host.progressHistory.end(), percent),
                  host.progressHistory.end())
            << percent;
    EXPECT_EQ(host.statusTexts.front(), "Iteration 1 von 4");
    EXPECT_EQ(host.statusTexts.back(), "Iteration 4 von 4");
    ASSERT_FALSE(handler.progress.empty());
    // The final flag passed to the handler is 1.
    EXPECT_EQ(handler.progress.back(), 1);
    // The handler must see exactly one callback for each combination line the module logs.
    EXPECT_EQ(handler.combinations, static_cast<int>(Combinations().size()));

    // A name with a percent sign is logged as it stands.
    LEDArray array;
    for (const char* name : {"A", "B%s%d"})
        array.AdoptLED(CreateLEDModel("GaussianLEDModel"), name);
    host.log.clear();
    // The module's own callback is called with a null selector and a null fitter; only the array
    // is needed for the log line.
    module.OnNewCombination(nullptr, nullptr, &array);
    EXPECT_EQ(host.LogTexts(), (std::vector<std::string>{"Neue LED-Kombination gefunden: A B%s%d "}));
}

// The bar moves with the evaluations inside a generation, not only from one generation to the
// next (a generation of many proposals takes minutes): generation g of G shows
// (g - 1 + evaluated / to evaluate) x 100 / G, its end g x 100 / G. The first generation
// evaluates all 10 proposals, each later one its 5 mutants.
TEST_F(SelectionTest, ProgressMovesWithinAGeneration)
{
    p.setIntParameter("SelectorIterationCount", 4);
    ASSERT_TRUE(module.do_selection());
    const std::vector<double>& history = host.progressHistory;
    ASSERT_FALSE(history.empty());
    // The bar never moves back.
    EXPECT_TRUE(std::is_sorted(history.begin(), history.end()));
    std::vector<double> expected;
    // In the first generation each of the 10 proposals adds 25 / 10 = 2.5, and the 0 at the start
    // counts too, which gives 11 values.
    for (int k = 0; k <= 10; ++k)
        expected.push_back(k * 2.5);
    for (int g = 2; g <= 4; ++g)
        for (int k = 1; k <= 5; ++k)
            expected.push_back((g - 1 + k / 5.0) * 25.0);
    std::vector<double> shown = history;
    // A generation's end and the next one's start show the same value (25, 50, ...), so
    // consecutive repeats are removed before the values are compared.
    shown.erase(std::unique(shown.begin(), shown.end()), shown.end());
    ASSERT_EQ(shown.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(shown[i], expected[i], 1e-9) << i;
    EXPECT_EQ(host.statusTexts.front(), "Iteration 1 von 4");
}

// At the largest ProposalCount the memory allows (a run of minutes per generation), the run
// reports its progress while the proposals are made and ends at the first poll after the
// abort: no proposal made beyond that poll's step, no evaluation, nothing filed.
TEST_F(SelectionTest, TheLargestProposalCountEndsAtTheAbort)
{
    // INT_MAX is refused, and the refusal line carries the largest count that fits. RangeLineMax
    // reads that upper bound from the line.
    p.setIntParameter("ProposalCount", INT_MAX);
    ASSERT_FALSE(module.do_selection());
    const double largest = std::floor(led_test::RangeLineMax(host.log.back().text, "ProposalCount", "1"));
    // At least four report steps make the second report come well before the proposals are all
    // made.
    ASSERT_GE(largest, 4.0 * LEDSelector::kBuildReportStep) << host.log.back().text;
    p.setIntParameter("ProposalCount", static_cast<int>(largest));
    host.log.clear();

    struct AbortOnSecondReport : RecordingHandler {
        // At the second report the handler asks for the abort and notes the poll count, so the
        // test can count the polls that follow.
        void OnBuildProgress(LEDSelector*, int built) override
        {
            builds.push_back(built);
            if (builds.size() == 2) {
                host->wantsAbort = true;
                pollsAtAbort = host->abortPolls;
            }
        }
        RecordingHost* host = nullptr;
        std::vector<int> builds;
        int pollsAtAbort = -1;
    } handler;
    handler.host = &host;
    LEDSelectionModule::Forwarding forwarding(module, &handler);
    EXPECT_TRUE(module.do_selection());
    const int step = LEDSelector::kBuildReportStep;
    EXPECT_EQ(handler.builds, (std::vector<int>{step, 2 * step})) << "no proposal reported after the abort";
    // Exactly one poll after the request ends the run.
    EXPECT_EQ(host.abortPolls - handler.pollsAtAbort, 1) << "the run ends at the first poll";
    EXPECT_EQ(handler.progress, (std::vector<int>{1})) << "no evaluation";
    const std::string count = std::to_string(static_cast<int>(largest));
    // The status texts name 1024 and 2048 as the first two reports, tying them to step and 2 x
    // step. "Iteration 0" shows that no generation ran.
    EXPECT_EQ(host.statusTexts, (std::vector<std::string>{"Erzeuge Vorschlag 1024 von " + count,
                                                          "Erzeuge Vorschlag 2048 von " + count, "Iteration 0 von 12"}));
    EXPECT_TRUE(Combinations().empty());
    // Five names are the five In records alone.
    EXPECT_EQ(ClipboardNames().size(), 5u) << "nothing filed";
}

// An abort during the search files the combination that stands first, whole: every LED of
// it, each with its record. Once a generation is through, that is the best one found.
TEST_F(SelectionTest, AnAbortedSearchFilesTheWholeCombination)
{
    // The abort comes at the report-th progress report of generation (the first report is
    // the generation's start, each later one follows a member).
    struct AbortAt : RecordingHandler {
        void OnProgress(LEDSelector* selector, int flag) override
        {
            RecordingHandler::OnProgress(selector, flag);
            // The counter restarts whenever the generation changes, so report counts flag-0
            // reports within one generation.
            if (selector->GetCurrentGeneration() != seenGeneration) {
                seenGeneration = selector->GetCurrentGeneration();
                reports = 0;
            }
            // The abort is set at the report-th flag-0 report of the chosen generation.
            if (flag == 0 && seenGeneration == generation && ++reports == report)
                *wantsAbort = true;
        }
        int generation = 0, report = 0, seenGeneration = -1, reports = 0;
        bool* wantsAbort = nullptr;
    };
    const struct {
        const char* name;
        int generation, report;
        bool best; // the last combination logged is the one filed
    } cases[] = {
        {"within the first generation", 1, 3, false},
        {"at the start of the second generation", 2, 1, true},
        {"within the third generation", 3, 2, false},
    };
    // Three LEDs per combination, so a filing with missing or repeated records would show up.
    p.setIntParameter("LEDCount", 3);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.clipboard.DeleteInserters("Best");
        host.log.clear();
        host.wantsAbort = false;
        // The same seed makes each case replay the same search up to its abort.
        platform::SRand(7);
        AbortAt handler;
        handler.generation = c.generation;
        handler.report = c.report;
        handler.wantsAbort = &host.wantsAbort;
        {
            LEDSelectionModule::Forwarding forwarding(module, &handler);
            ASSERT_TRUE(module.do_selection());
        }
        // The flag still being set shows that the handler reached its report and set it.
        ASSERT_TRUE(host.wantsAbort) << "the abort came";
        EXPECT_EQ(handler.progress.back(), 1);
        std::vector<std::string> filed;
        for (const std::string& name : ClipboardNames())
            if (name.rfind("Best:", 0) == 0) {
                // Strips the five characters of "Best:".
                filed.push_back(name.substr(5));
                EXPECT_EQ(ValuesOf(name).at("SpectralModel"), "GaussianLEDModel") << name;
            }
        ASSERT_EQ(filed.size(), 3u) << "all three LEDs of the combination";
        std::sort(filed.begin(), filed.end());
        // After sorting, unique returns end only when the three filed names are distinct.
        EXPECT_EQ(std::unique(filed.begin(), filed.end()), filed.end());
        if (c.best) {
            const auto lines = Combinations();
            ASSERT_FALSE(lines.empty());
            // Cuts the prefix, splits the rest on whitespace with istream_iterator, and sorts it,
            // so it can be compared with the filed names.
            std::istringstream logged(lines.back().substr(std::string("Neue LED-Kombination gefunden: ").size()));
            std::vector<std::string> names{std::istream_iterator<std::string>(logged), {}};
            std::sort(names.begin(), names.end());
            EXPECT_EQ(filed, names);
        }
    }
    // Leaves the host with no pending abort.
    host.wantsAbort = false;
}

TEST_F(SelectionTest, ForwardingIsResetWhenAHandlerThrows)
{
    RecordingHandler thrower;
    thrower.throwOnCombination = true;
    RecordingHandler* previous = nullptr;
    RecordingHandler outer;
    // An outer handler is installed before the Forwarding, which must put it back even when an
    // exception unwinds the block.
    module.SetForwardHandler(&outer);
    previous = &outer;
    EXPECT_THROW(
        {
            LEDSelectionModule::Forwarding forwarding(module, &thrower);
            module.do_selection();
        },
        std::runtime_error);
    // The throw comes at the first combination, so no second one is reported.
    EXPECT_EQ(thrower.combinations, 1);
    EXPECT_EQ(module.GetForwardHandler(), previous);
    EXPECT_FALSE(module.InRun());
    EXPECT_FALSE(module.IsRunning());
    // The host is cleared along with the run flags, so a later run starts from nothing.
    EXPECT_EQ(CurrentHost.load(), nullptr);
    module.SetForwardHandler(nullptr);
    // The module runs again afterwards.
    EXPECT_TRUE(module.do_selection());
}

TEST_F(SelectionTest, RefusalsLeaveTheClipboardAlone)
{
    const struct {
        const char* name;
        std::function<void()> setup;
        std::string line;
    } cases[] = {
        {"no targets", [this] { p.setStringParameter("TargetSpecs", "nichts"); },
         "Fehler bei der LED-Selektion: Keine Zielspektren angegeben!"},
        {"targets on different ranges", [this] { AddCurve("Ziel:S3", 400, 2, 100, [](double) { return 1.0; }); },
         "Fehler bei der LED-Selektion: Zielspektren sind nicht äquidistant oder haben ungleichen "
         "Definitionsbereich. Bitte führen Sie eine Normalisierung aus!"},
        {"too few records", [this] { p.setIntParameter("LEDCount", 6); },
         "Fehler bei der LED-Selektion: zu wenig Eingabe-LEDs (nur 5 LEDs gegeben)"},
        {"no LEDs per combination", [this] { p.setIntParameter("LEDCount", 0); },
         "Fehler: Parameter 'LEDCount' liegt außerhalb des zulässigen Bereichs (1 bis 2147483647)!"},
        {"no generation", [this] { p.setIntParameter("SelectorIterationCount", 0); },
         "Fehler: Parameter 'SelectorIterationCount' liegt außerhalb des zulässigen Bereichs (1 bis 2147483647)!"},
        {"negative proposals", [this] { p.setIntParameter("ProposalCount", -3); },
         "Fehler: Parameter 'ProposalCount' liegt außerhalb des zulässigen Bereichs (1 bis 2147483647)!"},
        // The targets' and the candidates' own lines come before the counts are checked.
        {"targets on different ranges, no generation",
         [this] {
             AddCurve("Ziel:S3", 400, 2, 100, [](double) { return 1.0; });
             p.setIntParameter("SelectorIterationCount", 0);
         },
         "Fehler bei der LED-Selektion: Zielspektren sind nicht äquidistant oder haben ungleichen "
         "Definitionsbereich. Bitte führen Sie eine Normalisierung aus!"},
        {"too few records, no proposal",
         [this] {
             p.setIntParameter("LEDCount", 6);
             p.setIntParameter("ProposalCount", 0);
         },
         "Fehler bei der LED-Selektion: zu wenig Eingabe-LEDs (nur 5 LEDs gegeben)"},
    };
    // Each case restores S3's absence and the valid parameters first, so only its own setup is
    // wrong.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.spectra.DeleteInserters("Ziel:S3");
        p.setStringParameter("TargetSpecs", "Ziel");
        p.setIntParameter("LEDCount", 2);
        p.setIntParameter("SelectorIterationCount", 2);
        p.setIntParameter("ProposalCount", 4);
        c.setup();
        // A known global grid, which a refused run does not replace with the targets' grid.
        XStart = 0.4;
        XEnd = 0.75;
        XStep = 0.002;
        host.log.clear();
        EXPECT_FALSE(module.do_selection());
        EXPECT_EQ(host.LogTexts(), (std::vector<std::string>{c.line}));
        EXPECT_EQ(host.log[0].colour, kErrorColour);
        // Five names are the In records, so nothing was filed.
        EXPECT_EQ(ClipboardNames().size(), 5u);
        EXPECT_FALSE(module.InRun());
    }
    // Exactly as many records as LEDs per combination are enough.
    p.setIntParameter("LEDCount", 5);
    p.setIntParameter("ProposalCount", 4);
    EXPECT_TRUE(module.do_selection());
    EXPECT_EQ(host.clipboard.GetInserters("Best", false).size(), 5u);
}

// Proposals whose arrays cannot fit the memory are refused before the first one is made,
// with the largest count that fits.
TEST_F(SelectionTest, ProposalsBeyondTheMemoryAreRefusedBeforeTheRun)
{
    // Both counts lie beyond the memory. The refusal must name a limit of at least 1000 that is
    // below the request.
    for (int count : {1000000, INT_MAX}) {
        SCOPED_TRACE(count);
        host.log.clear();
        p.setIntParameter("ProposalCount", count);
        EXPECT_FALSE(module.do_selection());
        ASSERT_EQ(host.log.size(), 1u);
        const double limit = led_test::RangeLineMax(host.log[0].text, "ProposalCount", "1");
        EXPECT_GE(limit, 1000) << host.log[0].text;
        EXPECT_LT(limit, count) << host.log[0].text;
        EXPECT_EQ(host.log[0].colour, kErrorColour);
        // An empty progress history shows the refusal came before any proposal was made.
        EXPECT_TRUE(host.progressHistory.empty());
        EXPECT_EQ(ClipboardNames().size(), 5u);
        EXPECT_FALSE(module.InRun());
    }
}

// The first proposals show their progress and take the abort: none of them, never
// evaluated, is filed.
TEST_F(SelectionTest, AnAbortWhileTheFirstProposalsAreMadeFilesNothing)
{
    struct AbortOnBuild : RecordingHandler {
        void OnBuildProgress(LEDSelector*, int built) override
        {
            builds.push_back(built);
            *wantsAbort = true;
        }
        bool* wantsAbort = nullptr;
        std::vector<int> builds;
    } handler;
    handler.wantsAbort = &host.wantsAbort;
    // 3000 proposals pass the first report step, so exactly one build report comes before the
    // abort.
    p.setIntParameter("ProposalCount", 3000);
    LEDSelectionModule::Forwarding forwarding(module, &handler);
    EXPECT_TRUE(module.do_selection());
    EXPECT_EQ(handler.builds, (std::vector<int>{LEDSelector::kBuildReportStep}));
    EXPECT_EQ(std::count(host.statusTexts.begin(), host.statusTexts.end(), "Erzeuge Vorschlag 1024 von 3000"), 1);
    // The bar stays at the start while the proposals are made: the generations fill it
    // from 0, and a bar that went back would leave the remaining time unknown.
    EXPECT_EQ(host.progressHistory, (std::vector<double>{0.0}));
    EXPECT_EQ(handler.progress, (std::vector<int>{1})) << "the run ends at once";
    EXPECT_TRUE(Combinations().empty()) << "nothing was fitted";
    EXPECT_EQ(ClipboardNames().size(), 5u) << "nothing was filed";
}

TEST_F(SelectionTest, FitterSpectraOnAnotherGridAreRefused)
{
    // 400 .. 700 nm in steps of 5: 61 points, grid 0.4, 0.7, 0.005 um.
    host.spectra.DeleteInserters("Ziel");
    // 400 + 5 x 60 = 700 nm. The fitter's spectra in the "Fit" group lie on the 380..780 grid,
    // which differs.
    AddCurve("Ziel:A", 400, 5, 61, [](double x) { return Gauss(x, 0.5, 0.03); });
    AddCurve("Fit:T", 380, 2, 201, [](double) { return 1.0; });
    p.setStringParameter("TargetSpecsDesc", "Fit");
    p.setIntParameter("SelectorIterationCount", 2);
    // The run still succeeds after logging the mismatch line, and the grid and the target spectra
    // stay the targets'.
    EXPECT_TRUE(module.do_selection());
    EXPECT_EQ(host.LogTexts()[0], "Fehler: Der Definitionsbereich stimmt nicht mit vorhergehender Spektrenmenge überein:");
    EXPECT_EQ(module.GetTargetSpectra().PointCount, 61);
    EXPECT_DOUBLE_EQ(XStart, 0.4);
    EXPECT_DOUBLE_EQ(XEnd, 0.7);
    EXPECT_DOUBLE_EQ(XStep, 0.005);
}

} // namespace

namespace {

// A candidate whose model value is no finite number is refused before the run: it could be
// picked and filed as part of the best combination.
TEST_F(SelectionTest, ACandidateValueThatIsNoFiniteNumberIsRefused)
{
    for (const char* text : {"-inf", "nan"}) {
        SCOPED_TRACE(text);
        // L3 is refiled on each pass, so only the current FWHM text is wrong.
        host.clipboard.DeleteInserters("In:L3");
        AddObject("In:L3", {{"Name", "L3"}, {"SpectralModel", "GaussianLEDModel"}, {"PeakWavelength", "0.55"},
                            {"FWHM", text}});
        host.log.clear();
        EXPECT_FALSE(module.do_selection());
        ASSERT_EQ(host.log.size(), 1u);
        EXPECT_EQ(host.log[0].text,
                  std::string("Fehler: LED-Datensatz 'In:L3': Wert '") + text + "' von 'FWHM' ist keine endliche Zahl!");
        // The refusal files nothing under Best.
        EXPECT_TRUE(host.clipboard.GetInserters("Best", false).empty());
    }
}

} // namespace
