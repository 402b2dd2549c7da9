// The integral-variance selection: input checks, keys, factors, the three searches with
// their names, the start rating, the worker's abort and the mended faults.
#include "calculation/spectral_integral_var_module.h"

#include "fixture.h"
#include "support/fake_prompter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <regex>
#include <string>

using calc_test::AddCurve;

namespace {

// Answers the abort query with yes from the given poll on and, where a status is named, only
// once a status text starting with it was shown.
class AbortingHost : public RecordingHost {
public:
    // Set so high that no run in these tests polls that often, so by default the host never asks
    // to stop.
    int abortFrom = 1 << 30;
    // Left empty, the stop depends only on the poll count; otherwise a status line beginning with
    // this text must also have been shown before the poll.
    std::string afterStatus;
    bool UserWantsAbort() override
    {
        // The base call comes first so its bookkeeping of this poll is in place before abortPolls
        // and statusTexts are read below.
        RecordingHost::UserWantsAbort();
        if (abortPolls < abortFrom)
            return false;
        // rfind with position 0 can only match at the start of the text, so this is a prefix test:
        // "Sensorkanalauswahl Spezie 3" matches "Sensorkanalauswahl".
        return afterStatus.empty() || std::any_of(statusTexts.begin(), statusTexts.end(), [&](const std::string& t) {
                   return t.rfind(afterStatus, 0) == 0;
               });
    }
};

// An unnormalised bell with height 1 at the centre: one width away, x = centre + width gives
// exp(-0.5), about 0.607.
double Gauss(double x, double centre, double width)
{
    return std::exp(-0.5 * std::pow((x - centre) / width, 2));
}

// Eight sensor channels, four target classes "T:<name>@k<i>@", three secondary variants per
// class "V:k<i>_<v>".
struct SivFixture {
    // Records the module's log lines, status texts and progress values, and answers its abort
    // polls.
    AbortingHost host;
    SpectralIntegralVarModule module;
    // Answers the question the evolutionary search asks; tests queue answers and count what was
    // shown.
    FakePrompter prompter;
    // Counts up from 0 inside the seed source, so two fresh fixtures hand out the same seeds 1, 2,
    // 3 and their runs can be compared name by name.
    std::uint32_t counter = 0;

    // Every curve lies on the grid from 400 to 700 in steps of 10 (31 points); channel c peaks at
    // 410 + 40c with width 25 + 3c, so ch0 sits at 410 and ch7 at 690.
    SivFixture(int channels = 8)
    {
        module.SetModuleInterface(&host);
        // The seed source is fixed before any run, so each random draw of the search comes from
        // the counter.
        module.SetSeedSource([this] { return ++counter; });
        // The colour 0x000100 * c + 7 differs for each channel, which lets a filed result be
        // traced back to its source channel by colour.
        for (int c = 0; c < channels; ++c)
            AddCurve(host, "Sens:ch" + std::to_string(c), 400, 10, 31,
                     [c](double x) { return Gauss(x, 410 + 40 * c, 25 + 3 * c); })
                ->SetColor(0x000100 * c + 7);
        // The leaf carries its class key between two @ signs, k0 to k3, the same form ClassKey
        // reads from "G:a@mitte@b".
        for (int t = 0; t < 4; ++t) {
            AddCurve(host, "T:ziel" + std::to_string(t) + "@k" + std::to_string(t) + "@", 400, 10, 31,
                     [t](double x) { return 0.2 + Gauss(x, 450 + 70 * t, 60); });
            // Variant 0 is the constant 0.8, and variants 1 and 2 add a sine of amplitude 0.1 and
            // 0.2, so each class has scatter among its secondary spectra.
            for (int v = 0; v < 3; ++v)
                AddCurve(host, "V:k" + std::to_string(t) + "_" + std::to_string(v), 400, 10, 31,
                         [v](double x) { return 0.8 + 0.1 * v * std::sin(x / 37.0 + v); });
        }
        // Collections are picked by the prefix before the colon: sensors "Sens", primary
        // weightings "T", secondary "V". Results go to the group "Erg" and three channels are to
        // be chosen.
        Set("SpecDesc", "Sens");
        Set("WSpecDesc", "T");
        Set("WSpecDesc2", "V");
        Set("SpecGroup", "Erg");
        p().setIntParameter("SpecCount", 3);
    }
    ns_param::Paramora& p() { return module.getParameters(); }
    void Set(const char* name, const std::string& v) { p().setStringParameter(name, v); }
    // Compares whole log lines, so a line that merely contains the text does not count.
    bool HasLog(const std::string& text) const
    {
        return std::any_of(host.log.begin(), host.log.end(), [&](const auto& l) { return l.text == text; });
    }
    // Names filed under "Erg", sorted.
    std::vector<std::string> Results()
    {
        // The prefix test also takes the groups "Erg_maxnormed" and "Erg_intnormed" that
        // normalised runs file into.
        std::vector<std::string> names;
        for (const std::string& name : calc_test::Names(host))
            if (name.rfind("Erg", 0) == 0)
                names.push_back(name);
        // Sorting makes the list independent of the order in which the module filed the spectra,
        // so two runs can be compared with ==.
        std::sort(names.begin(), names.end());
        return names;
    }
};

// Each case starts from the fixture's valid setup and breaks one input; the run must fail, end its
// log with the case's message and file nothing.
TEST(SpectralIntegralVar, InputChecksInTheirOrder)
{
    struct Case {
        const char* what;
        std::function<void(SivFixture&)> setup;
        std::string message;
    };
    // The cases are listed in the order the module checks them, and where a case breaks two
    // inputs, the earlier check's message is the one expected.
    const Case cases[] = {
        {"no method",
         [](SivFixture& f) {
             // The group is cleared as well, yet the method message is expected, so the method is
             // checked before the group.
             f.p().setBoolParameter("DiscSel", false);
             f.Set("SpecGroup", "");
         },
         "Fehler: Bitte legen Sie in diesem Modus das Auswahlverfahren explizit fest!"},
        {"no group", [](SivFixture& f) { f.Set("SpecGroup", ""); }, "Fehler: Keine Zielgruppe ausgewählt!"},
        {"no sensors", [](SivFixture& f) { f.Set("SpecDesc", "Nichts"); },
         "Fehler: Keine Sensorik-Spektren ausgewählt!"},
        {"no targets", [](SivFixture& f) { f.Set("WSpecDesc", ""); },
         "Fehler: Keine primäre spektrale Gewichtung, Target-Spektren ausgewählt!"},
        {"different x",
         [](SivFixture& f) { AddCurve(f.host, "Sens:schief", 401, 10, 31, [](double) { return 1.0; }); },
         "Fehler: Spektrensammlungen mit unterschiedlichen Wellenlängen-Werten!"},
        {"start",
         [](SivFixture& f) {
             // Thirty points against the sensors' 31 make the start collection unequal to the
             // sensor grid.
             AddCurve(f.host, "Start:a", 400, 10, 30, [](double) { return 1.0; });
             f.Set("StartSpec", "Start");
         },
         "Fehler: Startspektrum passt nicht zur Sensorik-Spektrensammlung!"},
        {"target",
         [](SivFixture& f) {
             // The grid starts at 405 instead of 400, so the new primary weighting no longer
             // matches the sensors.
             AddCurve(f.host, "T2:a", 405, 10, 31, [](double) { return 1.0; });
             f.Set("WSpecDesc", "T2");
         },
         "Fehler: Primäre spektrale Wichtung passt nicht zur Sensorik-Spektrensammlung!"},
        {"tolerances",
         [](SivFixture& f) {
             // Tolerance spectra are compared to the input only with CheckTolerances set; a valid
             // tolerance collection would otherwise never be looked at.
             f.p().setBoolParameter("CheckTolerances", true);
             AddCurve(f.host, "Tol:a", 400, 10, 31, [](double) { return 0.01; });
             f.Set("SpecDescTol", "Tol");
         },
         "Fehler: Toleranzbeschreibung passt nicht zur Eingangsspektrensammlung!"},
        {"too few targets", [](SivFixture& f) { f.p().setIntParameter("SpecCount", 5); },
         "Fehler: Der Umfang der primären spektralen Wichtungen muss mindestens dem Umfang der Auswahlmenge "
         "entsprechen!"},
        // The count has this line also beyond its registered range.
        {"too few targets for a count beyond its range", [](SivFixture& f) { f.p().setIntParameter("SpecCount", 20000); },
         "Fehler: Der Umfang der primären spektralen Wichtungen muss mindestens dem Umfang der Auswahlmenge "
         "entsprechen!"},
        {"secondary",
         [](SivFixture& f) {
             // Twenty-five points break only the secondary grid; the sensors and targets still
             // match each other.
             AddCurve(f.host, "V2:k1", 400, 10, 25, [](double) { return 1.0; });
             f.Set("WSpecDesc2", "V2");
         },
         "Fehler: Sekundäre spektrale Wichtung passt nicht zu den anderen Spektrensammlungen!"},
        {"script value out of range",
         [](SivFixture& f) {
             // The level is range-checked here because the integral norm (type 1) with
             // normalisation on reads it; 101 lies outside 0 to 100.
             f.p().setBoolParameter("NormSpecs", true);
             f.p().setIntParameter("NormType", 1);
             f.p().setDoubleParameter("NormVal", 101);
         },
         "Fehler: Parameter 'NormVal' liegt außerhalb des zulässigen Bereichs (0 bis 100)!"},
        {"one sample per class, no scatter within a class", [](SivFixture& f) { f.Set("WSpecDesc2", ""); },
         "Fehler: Die Datensituation ist nicht auswertbar. Bitte erhöhen Sie die Auswahlmenge und prüfen Sie, ob "
         "diese gleiche oder stark ähnliche Spektren beinhaltet!"},
    };
    // A fresh fixture for each case, so no curve or parameter from an earlier case is left behind.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SivFixture f;
        c.setup(f);
        // The number of spectra before the run; an equal number afterwards shows that a refused
        // run filed nothing.
        const std::size_t before = f.host.spectra.GetInserters().size();
        EXPECT_FALSE(f.module.spectralintegralvarselection());
        ASSERT_FALSE(f.host.log.empty());
        // Only the last line is compared, so hints logged before the refusal do not disturb the
        // check.
        EXPECT_EQ(f.host.log.back().text, c.message);
        EXPECT_EQ(f.host.spectra.GetInserters().size(), before);
    }
    // A count the checks let through is taken: 0 (as the form's arrows offer it) or below leaves
    // nothing to choose, and the search says so without a range line.
    for (int count : {0, -3}) {
        SCOPED_TRACE(count);
        SivFixture f;
        f.p().setIntParameter("SpecCount", count);
        const std::size_t before = f.host.spectra.GetInserters().size();
        f.module.spectralintegralvarselection();
        ASSERT_FALSE(f.host.log.empty());
        EXPECT_EQ(f.host.log.back().text, "Auswahlverfahren hat zu keiner Auswahl geführt. Bitte überprüfen Sie die "
                                          "Datengrundlage und die Einstellungen!");
        // A count below 1 draws no range line, although the form offers no negative values.
        for (const auto& line : f.host.log)
            EXPECT_EQ(line.text.find("liegt außerhalb"), std::string::npos) << line.text;
        EXPECT_EQ(f.host.spectra.GetInserters().size(), before);
    }
}

// Each row holds a full name, the underscore flag, the key type and the expected key. Without the
// flag the key is the text after the first @ up to the next @ or the end, or else the whole leaf.
// With the flag, type 0 keeps the leaf from its last underscore on ("_z"), and type 1 keeps it up
// to and including that underscore ("x_y_").
TEST(SpectralIntegralVar, ClassKeysAndFactors)
{
    const std::tuple<std::string, bool, int, std::string> keys[] = {
        {"G:a@mitte@b", false, 0, "mitte"},
        {"G:a@hinten", false, 0, "hinten"},
        {"G:ohne", false, 0, "ohne"},
        {"G:x_y_z", true, 0, "_z"},
        {"G:x_y_z", true, 1, "x_y_"},
        {"G:xyz", true, 1, "xyz"},
        {"a@b:c", false, 0, "c"}, // only the leaf counts
    };
    for (const auto& [name, after, type, key] : keys)
        EXPECT_EQ(SpectralIntegralVarModule::ClassKey(name, after, type), key) << name;

    RecordingHost host;
    SpectralIntegralVarModule m;
    // The maximum 4 occurs twice; with normalisation off the factor stays 1, and the maximum norm
    // gives 1/4.
    Spectrum* s = calc_test::AddSpectrum(host, "s", {1, 2, 3, 4}, {4, 2, 4, 1});
    Spectrum* zero = calc_test::AddSpectrum(host, "z", {1, 2, 3}, {0, 0, 0});
    EXPECT_EQ(m.NormFactor(*s), 1.0);
    m.getParameters().setBoolParameter("NormSpecs", true);
    EXPECT_EQ(m.NormFactor(*s), 0.25);
    // The integral norm with level 100 takes only the values that reach the maximum, 4 + 4 = 8,
    // hence 0.125.
    m.getParameters().setIntParameter("NormType", 1);
    m.getParameters().setDoubleParameter("NormVal", 100);
    EXPECT_EQ(m.NormFactor(*s), 1.0 / 8); // only the two points at the maximum
    bool isZero = false;
    // An all-zero spectrum keeps the factor 1 and reports itself through the flag instead.
    EXPECT_EQ(m.NormFactor(*zero, &isZero), 1.0); // no division by 0
    EXPECT_TRUE(isZero);
    // A factor that would take the values beyond the doubles is not applied either: a
    // subnormal maximum (its reciprocal is infinite), a tiny one beside a large negative value.
    const double tiny = std::numeric_limits<double>::denorm_min();
    int made = 0;
    for (int type : {0, 1}) {
        m.getParameters().setIntParameter("NormType", type);
        // The second row has a finite factor of 1e300, but 1e300 times -1e10 is -1e310, beyond the
        // largest double, so that factor is refused too.
        for (const std::vector<double>& ys : {std::vector<double>{1000 * tiny, 500 * tiny, 0},
                                              std::vector<double>{1e-300, 1e-301, -1e10}}) {
            SCOPED_TRACE(::testing::PrintToString(ys) + ", NormType " + std::to_string(type));
            // The counter gives each of the four spectra its own name, k1 to k4.
            Spectrum* small = calc_test::AddSpectrum(host, "k" + std::to_string(++made), {1, 2, 3}, ys);
            // Reset before each call so the check below sees only this call's report.
            isZero = false;
            EXPECT_EQ(m.NormFactor(*small, &isZero), 1.0);
            EXPECT_TRUE(isZero);
        }
    }
}

// A spectrum that keeps the factor 1 is named with the cause: no value above 0, a maximum too
// small for its factor, or (normed by the integral) values whose sum leaves the doubles, which
// is no small maximum. Values whose sums with the weightings leave the doubles then end the
// run with a line that says so, not with the line about data too alike.
TEST(SpectralIntegralVar, AnUnnormedSpectrumIsNamedWithItsCause)
{
    // Each row adds one more sensor, Sens:x, normalises all sensors and expects exactly the hint
    // listed, or none.
    const double tiny = std::numeric_limits<double>::denorm_min();
    const struct {
        const char* name;
        int normType;
        std::vector<double> ys;
        std::string hint; // empty: normed without a hint
        // Only the integral row sets this: its 31 values sum to about 10 times 1.8e308, far beyond
        // the largest double (about 1.8e308).
        bool sumsBeyond = false; // the run ends with the line of sums beyond the doubles
    } rows[] = {
        {"no value above 0", 0, {0, -1, 0}, "Hinweis: Das Spektrum Sens:x hat kein Maximum über 0 und wird nicht normiert."},
        {"a subnormal maximum", 0, {1000 * tiny, 500 * tiny, 0},
         "Hinweis: Das Spektrum Sens:x hat ein zu kleines Maximum und wird nicht normiert."},
        {"an integral beyond the doubles", 1, {1e307, 9e307, 8e307},
         "Hinweis: Das Integral des Spektrums Sens:x liegt außerhalb des Zahlenbereichs; das Spektrum wird nicht "
         "normiert.",
         true},
        {"values near the largest double, normed by their maximum", 0, {1e307, 9e307, 8e307}, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SivFixture f;
        // On the channels' grid, the three values in turn.
        AddCurve(f.host, "Sens:x", 400, 10, 31,
                 [&row](double x) { return row.ys[static_cast<std::size_t>(std::lround((x - 400) / 10)) % 3]; });
        f.p().setBoolParameter("NormSpecs", true);
        f.p().setIntParameter("NormType", row.normType);
        f.module.spectralintegralvarselection();
        std::vector<std::string> hints;
        for (const auto& line : f.host.log)
            if (line.text.find("nicht normiert") != std::string::npos)
                hints.push_back(line.text);
        // Gathers every line about a spectrum left unnormed; the row's hint must be the only one.
        EXPECT_EQ(hints, row.hint.empty() ? std::vector<std::string>{} : std::vector<std::string>{row.hint});
        const std::string sums = "Fehler: Die Summen des Spektrums Sens:x mit den spektralen Wichtungen liegen "
                                 "außerhalb des Zahlenbereichs!";
        // Under the maximum norm the largest value 9e307 gives a factor near 1.1e-308, which
        // brings every value to 1 or below, so no sums overflow there.
        EXPECT_EQ(f.HasLog(sums), row.sumsBeyond);
        if (row.sumsBeyond)
            EXPECT_FALSE(f.HasLog("Fehler: Die Datensituation ist nicht auswertbar. Bitte erhöhen Sie die "
                                  "Auswahlmenge und prüfen Sie, ob diese gleiche oder stark ähnliche Spektren "
                                  "beinhaltet!"));
    }
}

// The default setup runs the sequential search, choosing three of the eight channels into "Erg".
TEST(SpectralIntegralVar, SequentialSearchFilesRatedNames)
{
    SivFixture f;
    ASSERT_TRUE(f.module.spectralintegralvarselection());
    EXPECT_TRUE(f.HasLog("Sequentielles Auswahlverfahren: Auswahl bezüglich diskriminanzstärkster Vorgabe "));
    const auto names = f.Results();
    ASSERT_EQ(names.size(), 3u);
    // Each name is the group SeqSel_ with a four-decimal number, then the channel leaf, "_sel_",
    // optional spaces and a second four-decimal number.
    const std::regex seq(R"(Erg:SeqSel_[0-9]+\.[0-9]{4}:ch[0-7]_sel_ *[0-9]+\.[0-9]{4})");
    for (const auto& name : names)
        EXPECT_TRUE(std::regex_match(name, seq)) << name;
    // Colour taken from the source channel.
    const Spectrum* first = f.host.spectra.GetInserter(names[0]);
    // The three characters after the last colon are the channel leaf, for example "ch3", which
    // names the source sensor "Sens:ch3".
    const std::string leaf = names[0].substr(names[0].rfind(':') + 1, 3);
    EXPECT_EQ(first->GetColor(), f.host.spectra.GetInserter("Sens:" + leaf)->GetColor());

    // The same choice again gives the same names (deterministic).
    SivFixture g;
    ASSERT_TRUE(g.module.spectralintegralvarselection());
    EXPECT_EQ(g.Results(), names);
}

TEST(SpectralIntegralVar, RatedSortingHintAndStartRating)
{
    {
        // Three channels with a count of 3: no hint about a rated sorting may appear.
        SivFixture f(3);
        f.p().setIntParameter("SpecCount", 3);
        ASSERT_TRUE(f.module.spectralintegralvarselection());
        for (const auto& line : f.host.log)
            EXPECT_EQ(line.text.find("bewertete Sortierung"), std::string::npos);
    }
    {
        SivFixture f(3);
        // A count of 4 above the three channels draws the hint, and the run files the three
        // channels it has.
        f.p().setIntParameter("SpecCount", 4);
        ASSERT_TRUE(f.module.spectralintegralvarselection());
        EXPECT_TRUE(f.HasLog("Hinweis: Anzahl der Auswahlspektren 4 ist größer oder gleich der Anzahl der Spektren "
                             "3! Es erfolgt nur eine bewertete Sortierung."));
        EXPECT_EQ(f.Results().size(), 3u);
    }
    {
        // A start configuration of two sensor channels: rated first (red hint), then one more.
        SivFixture f;
        // These curves equal sensors ch1 (centre 410 + 40 = 450, width 25 + 3 = 28) and ch5
        // (centre 610, width 40), and their leaves carry the same names.
        AddCurve(f.host, "Start:ch1", 400, 10, 31, [](double x) { return Gauss(x, 450, 28); });
        AddCurve(f.host, "Start:ch5", 400, 10, 31, [](double x) { return Gauss(x, 610, 40); });
        f.Set("StartSpec", "Start");
        ASSERT_TRUE(f.module.spectralintegralvarselection());
        bool red = false;
        for (const auto& line : f.host.log)
            red |= line.text == "Hinweis: Bewertung der Startkonfiguration ohne Auswahl"
                   && line.colour == COLORREF(0x0000FF);
        EXPECT_TRUE(red);
        bool rated = false;
        for (const auto& line : f.host.log)
            rated |= std::regex_match(line.text, std::regex(R"(Diskriminanz-Gütekennwert der Startkonfiguration: +[-0-9.]+ )"
                                                            R"(Technologie-Gütekennwert der Startkonfiguration: +[-0-9.]+ )"
                                                            R"(Technologieentscheidung [01])"));
        EXPECT_TRUE(rated);
        EXPECT_TRUE(f.HasLog(" Start:ch1"));
        EXPECT_TRUE(f.HasLog("Sequentielles Auswahlverfahren: Auswahl bezüglich Startkonfiguration (Sensor-intern) "));
        const auto names = f.Results();
        ASSERT_EQ(names.size(), 3u);
        // Of the three names filed, two are the start channels marked "_Startauswahl" and one is
        // chosen by the search.
        int starts = 0;
        for (const auto& name : names) {
            starts += name.find("_Startauswahl") != std::string::npos;
            // The start channels are not chosen again.
            EXPECT_FALSE(name.find(":ch1_sel") != std::string::npos || name.find(":ch5_sel") != std::string::npos)
                << name;
        }
        EXPECT_EQ(starts, 2);
    }
}

TEST(SpectralIntegralVar, TechnologyLeavesNothingAndScreening)
{
    {
        SivFixture f;
        // The start spectrum's comment holds "wi_", which is absent from the comment expected
        // after the run.
        AddCurve(f.host, "Start:ch1", 400, 10, 31, [](double x) { return Gauss(x, 450, 28); })->SetComment("x wi_y");
        f.Set("StartSpec", "Start");
        f.p().setBoolParameter("Overlap", true);
        // No pair of channels stays below this overlap limit, so the search cannot fill its set.
        f.p().setDoubleParameter("SIVSpecMaxOverlap", 0.0001); // every pair overlaps more
        EXPECT_FALSE(f.module.spectralintegralvarselection());
        EXPECT_TRUE(f.HasLog("Auswahlmenge zu klein! Bitte überprüfen Sie die Datengrundlage und die "
                             "Einstellungen!"));
        // The comment changes although the run fails and files no result.
        EXPECT_EQ(f.host.spectra.GetInserter("Start:ch1")->GetComment(), "x y");
        EXPECT_TRUE(f.Results().empty());
    }
    {
        SivFixture f;
        // A flat channel at 1e-6, and a channel whose name contains the screening keyword.
        AddCurve(f.host, "Sens:leise", 400, 10, 31, [](double) { return 1e-6; });
        AddCurve(f.host, "Sens:Ausschuss", 400, 10, 31, [](double x) { return Gauss(x, 500, 30); });
        f.p().setBoolParameter("CheckSpecs", true);
        f.Set("CheckSpecKeywords", "Ausschuss");
        ASSERT_TRUE(f.module.spectralintegralvarselection());
        // Screened channels are filed under "SISpecSel:UnusedSpecs:" with their leaf, and the
        // quiet one is not among the results.
        EXPECT_NE(f.host.spectra.GetInserter("SISpecSel:UnusedSpecs:leise"), nullptr);
        EXPECT_NE(f.host.spectra.GetInserter("SISpecSel:UnusedSpecs:Ausschuss"), nullptr);
        for (const auto& name : f.Results())
            EXPECT_EQ(name.find("leise"), std::string::npos);
    }
}

TEST(SpectralIntegralVar, StatusLinesOfCollectingRatingAndPreparing)
{
    // Every row (start spectra first) is collected, rated, then prepared, each stage with its
    // status lines; the abort is polled between spectra while collecting and preparing.
    const struct {
        const char* what;
        bool starts;
        int abortFrom; // the poll from which the user wants to stop
        bool finished;
    } rows[] = {
        {"sensors only", false, 1 << 30, true},
        {"with a start configuration", true, 1 << 30, true},
        {"stopped while preparing", true, 11, false},
        {"stopped at the last spectrum prepared", false, 16, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        SivFixture f;
        if (r.starts) {
            AddCurve(f.host, "Start:ch1", 400, 10, 31, [](double x) { return Gauss(x, 450, 28); });
            AddCurve(f.host, "Start:ch5", 400, 10, 31, [](double x) { return Gauss(x, 610, 40); });
            f.Set("StartSpec", "Start");
        }
        f.host.abortFrom = r.abortFrom;
        EXPECT_EQ(f.module.spectralintegralvarselection(), r.finished);
        std::vector<std::string> expected;
        // The start spectra are counted first in each stage, so N = startCount + 8 spectra go
        // through each of the three stages.
        const int startCount = r.starts ? 2 : 0;
        auto rowsOf = [&](const std::string& text) {
            for (int s = 1; s <= startCount; ++s)
                expected.push_back(text + "(Start)Spektrum " + std::to_string(s) + " von 2");
            for (int c = 1; c <= 8; ++c)
                expected.push_back(text + "Spektrum " + std::to_string(c) + " von 8");
        };
        // The expected list is collecting (N lines), rating (N lines numbered 1 to N over all
        // spectra) and preparing (N lines).
        rowsOf("Erfasse prim./sek. Spektrensammlung ");
        for (int k = 1; k <= startCount + 8; ++k)
            expected.push_back("Summen-Diskriminanzauswertung Spektrum " + std::to_string(k) + " von "
                               + std::to_string(startCount + 8));
        rowsOf("Datenaufbereitung ");
        // A stopped run keeps the preparing lines up to the poll that stopped it. With starts and
        // abortFrom 11: N = 10, the 10 collecting polls pass, and the first preparing poll stops,
        // so 10 + 10 + 1 lines remain. Without starts and abortFrom 16: 8 + 8 polls reach the last
        // preparing line, and all 24 lines remain.
        if (!r.finished)
            expected.resize(expected.size() - (startCount + 8) + (r.abortFrom - (startCount + 8)));
        // Only as many lines as expected are compared, since a finished run shows further status
        // lines from its search.
        std::vector<std::string> shown(f.host.statusTexts.begin(),
                                       f.host.statusTexts.begin()
                                           + static_cast<std::ptrdiff_t>(std::min(f.host.statusTexts.size(),
                                                                                  expected.size())));
        EXPECT_EQ(shown, expected);
        if (r.finished) {
            EXPECT_EQ(f.Results().size(), 3u);
        } else {
            // A stopped run must show no status line after the stop.
            EXPECT_EQ(f.host.statusTexts.size(), expected.size()) << "nothing after the stop";
            // The abort line has two spaces after the colon.
            EXPECT_EQ(f.host.log.back().text, "Hinweis:  Abbruch durch Nutzer. ");
            EXPECT_TRUE(f.Results().empty());
        }
    }
}

TEST(SpectralIntegralVar, NumbersAreCheckedOnlyWhereTheRunReadsThem)
{
    // A number the chosen method or setting does not read runs whatever it holds (the form hides
    // its field and keeps what was typed); one it reads keeps the range rule, the norm's type
    // and the evolution's numbers before the evolution's question, the others after it. The run
    // takes every count of generations and species from 1 on. Without a method no number is
    // read: the run stops with its own line.
    enum Method { kSequential, kEvolution, kNone };
    // Builds the module's range refusal for a parameter and its allowed range as text.
    auto outside = [](const char* name, const char* range) {
        return std::string("Fehler: Parameter '") + name + "' liegt außerhalb des zulässigen Bereichs (" + range + ")!";
    };
    const std::string kEvoCount = outside("EvoCount", "1 bis 2147483647");
    const std::string kNoMethod = "Fehler: Bitte legen Sie in diesem Modus das Auswahlverfahren explizit fest!";
    const std::string kEvoSpz = outside("EvoSpzCount", "1 bis 2147483647");
    const std::string kEvoPopul = outside("EvoPopul", "2 bis 16");
    const std::string kNormVal = outside("NormVal", "0 bis 100");
    const std::string kNormType = outside("NormType", "0 bis 1");
    const std::string kKeyType = outside("SearchAfterType", "0 bis 1");
    const std::string kOverlap = outside("SIVSpecMaxOverlap", "0 bis 100");
    const std::string kDistance = outside("SIVMinDist", "0 bis 1000");
    const struct {
        const char* what;
        Method method;
        std::function<void(SivFixture&)> set;
        // Points to the one log line expected; rows whose value is not read point nowhere and must
        // file three results.
        const std::string* refusal; // null: no range line and the run files its choice
        bool asked = false;         // the evolution's question comes before the refusal
    } rows[] = {
        {"sequential, 50 generations", kSequential, [](SivFixture& f) { f.p().setIntParameter("EvoCount", 50); },
         nullptr},
        {"sequential, 400000 generations typed", kSequential,
         [](SivFixture& f) {
             f.p().setIntParameter("EvoCount", 400000);
             f.p().setIntParameter("EvoRecomb", 266666);
         },
         nullptr},
        {"sequential, 0 species", kSequential, [](SivFixture& f) { f.p().setIntParameter("EvoSpzCount", 0); },
         nullptr},
        {"sequential, population 1", kSequential, [](SivFixture& f) { f.p().setIntParameter("EvoPopul", 1); },
         nullptr},
        {"evolutionary, 50 generations", kEvolution, [](SivFixture& f) { f.p().setIntParameter("EvoCount", 50); },
         nullptr},
        {"evolutionary, 1 generation", kEvolution, [](SivFixture& f) { f.p().setIntParameter("EvoCount", 1); },
         nullptr},
        {"evolutionary, 0 generations", kEvolution, [](SivFixture& f) { f.p().setIntParameter("EvoCount", 0); },
         &kEvoCount},
        // Stopped by the user after a while: the best so far is filed.
        {"evolutionary, 400000 generations", kEvolution,
         [](SivFixture& f) {
             f.p().setIntParameter("EvoCount", 400000);
             f.p().setIntParameter("EvoRecomb", 266666);
             // Abort from the first poll after a status starting with "Sensorkanalauswahl"
             // appears, that is, once the evolution has begun; the row still expects success.
             f.host.abortFrom = 0;
             f.host.afterStatus = "Sensorkanalauswahl";
         },
         nullptr},
        {"evolutionary, 0 species", kEvolution, [](SivFixture& f) { f.p().setIntParameter("EvoSpzCount", 0); },
         &kEvoSpz},
        {"evolutionary, population 17", kEvolution, [](SivFixture& f) { f.p().setIntParameter("EvoPopul", 17); },
         &kEvoPopul},
        {"evolutionary, 51 species", kEvolution,
         [](SivFixture& f) {
             // Two generations keep this row short; 51 species lie within 1 to 2147483647 and are
             // taken.
             f.p().setIntParameter("EvoCount", 2);
             f.p().setIntParameter("EvoSpzCount", 51);
         },
         nullptr},
        {"no normalisation, level 150", kSequential, [](SivFixture& f) { f.p().setDoubleParameter("NormVal", 150); },
         nullptr},
        {"maximum norm, level not a number", kSequential,
         [](SivFixture& f) {
             f.p().setBoolParameter("NormSpecs", true);
             // A NaN level passes because only the integral norm reads the level; the maximum norm
             // ignores it.
             f.p().setDoubleParameter("NormVal", NAN);
         },
         nullptr},
        {"integral norm, level 150", kSequential,
         [](SivFixture& f) {
             f.p().setBoolParameter("NormSpecs", true);
             f.p().setIntParameter("NormType", 1);
             f.p().setDoubleParameter("NormVal", 150);
         },
         &kNormVal},
        {"no normalisation, type 2", kSequential, [](SivFixture& f) { f.p().setIntParameter("NormType", 2); },
         nullptr},
        {"normalisation, type 2", kSequential,
         [](SivFixture& f) {
             f.p().setBoolParameter("NormSpecs", true);
             f.p().setIntParameter("NormType", 2);
         },
         &kNormType},
        {"keys at the signs, key type 5", kSequential,
         [](SivFixture& f) { f.p().setIntParameter("SearchAfterType", 5); }, nullptr},
        {"keys at the underscore, key type 5", kSequential,
         [](SivFixture& f) {
             f.p().setBoolParameter("SearchAfter", true);
             f.p().setIntParameter("SearchAfterType", 5);
         },
         &kKeyType},
        {"no overlap test, overlap limit 150", kSequential,
         [](SivFixture& f) { f.p().setDoubleParameter("SIVSpecMaxOverlap", 150); }, nullptr},
        {"no overlap test, distance -5", kSequential, [](SivFixture& f) { f.p().setIntParameter("SIVMinDist", -5); },
         nullptr},
        {"overlap test, overlap limit 150", kSequential,
         [](SivFixture& f) {
             f.p().setBoolParameter("Overlap", true);
             f.p().setDoubleParameter("SIVSpecMaxOverlap", 150);
         },
         &kOverlap},
        {"start spectra rated, distance -5", kSequential,
         [](SivFixture& f) {
             // The start selector names a single sensor; only with start spectra rated is the
             // minimum distance read and range-checked.
             f.Set("StartSpec", "Sens:ch0");
             f.p().setIntParameter("SIVMinDist", -5);
         },
         &kDistance},
        {"evolutionary, overlap limit not a number", kEvolution,
         [](SivFixture& f) { f.p().setDoubleParameter("SIVSpecMaxOverlap", NAN); }, &kOverlap, true},
        {"no method, 0 species", kNone, [](SivFixture& f) { f.p().setIntParameter("EvoSpzCount", 0); }, &kNoMethod},
        {"no method, overlap test, overlap limit not a number", kNone,
         [](SivFixture& f) {
             f.p().setBoolParameter("Overlap", true);
             f.p().setDoubleParameter("SIVSpecMaxOverlap", NAN);
         },
         &kNoMethod},
        {"no method, integral norm, level 150", kNone,
         [](SivFixture& f) {
             f.p().setBoolParameter("NormSpecs", true);
             f.p().setIntParameter("NormType", 1);
             f.p().setDoubleParameter("NormVal", 150);
         },
         &kNoMethod},
        {"no method, start spectra rated, distance -5", kNone,
         [](SivFixture& f) {
             f.Set("StartSpec", "Sens:ch0");
             f.p().setIntParameter("SIVMinDist", -5);
         },
         &kNoMethod},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        SivFixture f;
        // The two flags choose the method; with both off no method is set.
        f.p().setBoolParameter("EvolutionSel", r.method == kEvolution);
        f.p().setBoolParameter("DiscSel", r.method == kSequential);
        r.set(f);
        EXPECT_EQ(f.module.spectralintegralvarselection(), r.refusal == nullptr)
            << ::testing::PrintToString(f.host.LogTexts());
        if (r.refusal) {
            // The refusal must be the only log line, so no hint or earlier check ran before it.
            EXPECT_EQ(f.host.LogTexts(), std::vector<std::string>{*r.refusal});
            EXPECT_TRUE(f.Results().empty());
            // Tells refusals made before the evolution's question from the one made after it.
            EXPECT_EQ(f.prompter.shown.size(), r.asked ? 1u : 0u) << "refused before or after the question";
        } else {
            for (const auto& line : f.host.log)
                EXPECT_EQ(line.text.find("liegt außerhalb"), std::string::npos) << line.text;
            EXPECT_EQ(f.Results().size(), 3u);
        }
    }
    // Without a secondary weighting no class key is formed: the key type is not read either
    // (the run then ends at its data check, not at the range rule).
    SivFixture f;
    f.Set("WSpecDesc2", "");
    f.p().setBoolParameter("SearchAfter", true);
    f.p().setIntParameter("SearchAfterType", 5);
    f.module.spectralintegralvarselection();
    for (const auto& line : f.host.log)
        EXPECT_EQ(line.text.find("liegt außerhalb"), std::string::npos) << line.text;
}

TEST(SpectralIntegralVar, EvolutionRunsOnTheWorkerAndStopsOnAbort)
{
    {
        SivFixture f;
        // The answer No to the evolution's question ends the run with the abort line, before
        // anything is filed.
        f.prompter.answers.push_back(platform::PromptAnswer::No);
        f.p().setBoolParameter("EvolutionSel", true);
        const std::size_t before = f.host.spectra.GetInserters().size();
        EXPECT_FALSE(f.module.spectralintegralvarselection());
        EXPECT_EQ(f.host.log.back().text, "Hinweis:  Abbruch durch Nutzer. ");
        EXPECT_EQ(f.host.spectra.GetInserters().size(), before);
    }
    std::vector<std::string> first;
    // Two runs from fresh fixtures with the same settings must file the same names.
    for (int round = 0; round < 2; ++round) {
        SivFixture f;
        f.p().setBoolParameter("EvolutionSel", true);
        f.p().setBoolParameter("DiscSel", false);
        f.p().setIntParameter("EvoCount", 100);
        f.p().setIntParameter("EvoSpzCount", 2);
        f.p().setIntParameter("EvoPopul", 4);
        f.p().setIntParameter("EvoRecomb", 60);
        ASSERT_TRUE(f.module.spectralintegralvarselection());
        EXPECT_TRUE(f.HasLog("Evolutionäres Auswahlverfahren: Auswahl bezüglich diskriminanzstärkster Vorgabe "));
        // A finished evolution leaves the host's progress at 100.
        EXPECT_EQ(f.host.progress, 100);
        const auto names = f.Results();
        ASSERT_EQ(names.size(), 3u);
        for (const auto& name : names)
            EXPECT_TRUE(std::regex_match(name, std::regex(R"(Erg:EvoSel_[0-9]+\.[0-9]{4}:ch[0-7]_sel_d_ *[0-9.]+)")))
                << name;
        if (round == 0)
            first = names;
        else
            EXPECT_EQ(names, first); // counter seeds: repeatable
    }
    {
        SivFixture f;
        f.p().setBoolParameter("EvolutionSel", true);
        // Far more generations than the test could wait for, so the stop ends the search.
        f.p().setIntParameter("EvoCount", 250000);
        f.p().setIntParameter("EvoSpzCount", 50);
        // A poll of the wait once the worker has shown its first cycle: that cycle's members are
        // made before the worker looks at the stop again, however late the thread started.
        f.host.abortFrom = 17; // after the sixteen data polls
        f.host.afterStatus = "Sensorkanalauswahl Spezie ";
        ASSERT_TRUE(f.module.spectralintegralvarselection());
        const auto names = f.Results();
        ASSERT_FALSE(names.empty());
        // The best set found before the stop is filed, and its names are marked "_Nutzerabbruch:".
        EXPECT_NE(names[0].find("_Nutzerabbruch:"), std::string::npos) << names[0];
        // Stopped long before the end: the progress shown during the wait stayed low.
        ASSERT_GE(f.host.progressHistory.size(), 2u);
        // The second-to-last progress value is the one shown during the wait, before the final
        // value is set.
        EXPECT_LT(f.host.progressHistory[f.host.progressHistory.size() - 2], 1);
    }
}

// A recombination start below 1 means two thirds of the cycles: such a value runs the
// evolution of that plain start.
TEST(SpectralIntegralVar, RecombinationStartBelowOneRunsAtTwoThirdsOfTheCycles)
{
    // Runs 100 generations with two species and the given recombination start, returning success
    // and the sorted names.
    auto evolve = [](int recombination) {
        SivFixture f;
        f.p().setBoolParameter("EvolutionSel", true);
        f.p().setBoolParameter("DiscSel", false);
        f.p().setIntParameter("EvoCount", 100);
        f.p().setIntParameter("EvoSpzCount", 2);
        f.p().setIntParameter("EvoRecomb", recombination);
        const bool ok = f.module.spectralintegralvarselection();
        return std::make_pair(ok, f.Results());
    };
    // Two thirds of 100 cycles is 66.67, which as an int is 66, the plain start the other values
    // are compared with.
    const auto [plainOk, plain] = evolve(66);
    ASSERT_TRUE(plainOk);
    ASSERT_EQ(plain.size(), 3u);
    // A small negative value and the most negative int must both run exactly as the start 66.
    for (int recombination : {-5, INT_MIN}) {
        SCOPED_TRACE(recombination);
        EXPECT_EQ(evolve(recombination), std::make_pair(true, plain));
    }
}

} // namespace

// Runs the module, then repeats the search through the sivar functions directly on the same
// fixture and compares the channels chosen.
TEST(SpectralIntegralVarCore, SearchesWithoutTheModuleAsTheRunDoes)
{
    // The core over rows of settings chooses the channels the module's run files.
    const struct {
        bool discSel, normSpecs;
        int normType;
        const char* kind;
    } rows[] = {
        {true, false, 0, "Erg:SeqSel_"},
        {true, true, 0, "Erg_maxnormed:SeqSel_"},
        {true, true, 1, "Erg_intnormed:SeqSel_"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.kind);
        SivFixture f;
        f.p().setBoolParameter("DiscSel", r.discSel);
        f.p().setBoolParameter("NormSpecs", r.normSpecs);
        f.p().setIntParameter("NormType", r.normType);
        ASSERT_TRUE(f.module.spectralintegralvarselection());
        std::vector<std::string> filed;
        for (const std::string& name : calc_test::Names(f.host))
            if (name.rfind("Erg", 0) == 0)
                filed.push_back(name);

        sivar::Settings s;
        s.specCount = 3;
        s.discSel = r.discSel;
        s.normSpecs = r.normSpecs;
        s.normType = r.normType;
        // The group depends on the norm: no norm gives "Erg", the maximum norm "Erg_maxnormed",
        // the integral norm "Erg_intnormed".
        s.group = r.normSpecs ? (r.normType == 0 ? "Erg_maxnormed" : "Erg_intnormed") : "Erg";
        // The run is filled by hand with the same collections and counts the module's run uses.
        sivar::Run run;
        run.host = &f.host;
        // The flag false is passed for each of the three selectors.
        run.sensors = f.host.spectra.GetInserters("Sens", false);
        run.targets = f.host.spectra.GetInserters("T", false);
        run.secondary = f.host.spectra.GetInserters("V", false);
        run.specCount = 3;
        run.wanted = 3;
        // Prepare must succeed first; the start rating from RateStart is then handed to Search.
        ASSERT_TRUE(sivar::Prepare(s, run, &f.host));
        const sivar::Outcome outcome = sivar::Search(s, run, sivar::RateStart(s, run, &f.host), &f.host);
        EXPECT_FALSE(outcome.tooSmall);
        // The outcome's group begins with the row's prefix, for example "Erg_maxnormed:SeqSel_".
        EXPECT_EQ(outcome.group.rfind(r.kind, 0), 0u) << outcome.group;
        ASSERT_EQ(outcome.chosen.size(), 3u);
        ASSERT_EQ(filed.size(), 3u);
        // For each chosen index, the filed names must hold exactly one "<group>:<leaf>_sel_"
        // entry, so module and core agree channel by channel.
        for (int c : outcome.chosen) {
            const std::string leaf = calc::ShortName(run.sensors[c]->GetName());
            EXPECT_EQ(std::count_if(filed.begin(), filed.end(),
                                    [&](const std::string& n) { return n.rfind(outcome.group + ":" + leaf + "_sel_", 0) == 0; }),
                      1)
                << leaf;
        }
    }
}
