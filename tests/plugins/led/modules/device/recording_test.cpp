// create_values: samples from the polled values as spectra and clipboard objects, the
// lightness sweep, the checks before the first sample, abort and a lost device.
#include "device_fixture.h"

#include "engine/grid.h"

#include "core/clipboard_object.h"
#include "core/spectrum.h"

#include <QTimer>

#include <cmath>
#include <functional>
#include <optional>

namespace {

using namespace device_test;

// Fixture over DeviceTest whose simulator serves the row table it is given; the helpers below set
// module parameters, read arrays back from the clipboard, act in the middle of a recording and
// collect the values written to one row.
class RecordingTest : public DeviceTest {
public:
    // The default table has every row; MissingRowTest passes one with a row dropped, which is why
    // the table is a constructor argument rather than fixed.
    explicit RecordingTest(std::vector<LightSourceSimulator::Row> rows = LightSourceSimulator::DefaultRows())
        : DeviceTest(std::move(rows))
    {
    }

    // count interpolator spectra "Ipol:S1".., 400..700 nm in steps of 10, y = i + x / 100.
    void AddInterpolator(int count)
    {
        // Curve i has 31 points from 400 to 700 nm with y = i + x / 100, so at 500 nm curve 3 is
        // 8; the recording weights curve i by the i-th measure value.
        for (int i = 1; i <= count; ++i)
            AddCurve("Ipol:S" + std::to_string(i), 400.0, 10.0, 31, [i](double x) { return i + x / 100.0; });
        // Pointing "InterpolatorSpecs" at the group selects these curves; create_values refuses
        // any count other than seven, so AddInterpolator(6) gives the error case.
        Set("InterpolatorSpecs", "Ipol");
    }

    void Set(const char* name, const std::string& value) { module.getParameters().setStringParameter(name, value); }
    // Without this overload a string literal would pick the bool overload, since const char* to
    // bool is a standard conversion and beats the user-defined one to std::string.
    void Set(const char* name, const char* value) { Set(name, std::string(value)); }
    void Set(const char* name, int value) { module.getParameters().setIntParameter(name, value); }
    void Set(const char* name, bool value) { module.getParameters().setBoolParameter(name, value); }

    // The double array of a clipboard object; empty when there is none.
    std::vector<double> ArrayOf(const std::string& path, const char* name, int count)
    {
        // Takes the first inserter under path that has the named array; count is trusted as the
        // array's length, so callers pass 7 for measures and 6 for lightnesses.
        for (ClipboardObject* o : host.clipboard.GetInserters(path, false)) {
            const double* values = o->GetParameters().getDouble1DArrayParameter(name);
            if (values)
                return std::vector<double>(values, values + count);
        }
        return {};
    }

    // Calls action once, during the pause of the sample whose status text is the count-th.
    void DuringSample(int count, std::function<void()> action)
    {
        // Parented to m_timers so that every timer is deleted with the fixture; it fires every
        // millisecond while create_values spins its event loop during the pause between samples.
        auto* timer = new QTimer(&m_timers);
        QObject::connect(timer, &QTimer::timeout, [this, timer, count, action] {
            // One status text is posted per sample, so the size equals count from the count-th
            // sample until the next one begins.
            if (static_cast<int>(host.statusTexts.size()) == count) {
                // Stopped before action is called so the action runs once even if it spins the
                // event loop itself.
                timer->stop();
                action();
            }
        });
        timer->start(1);
    }

    std::vector<double> SweepValues(int index)
    {
        std::vector<double> values;
        // Requests are kept in the order the simulator received them, so the result shows the
        // sweep's steps in sequence.
        for (const auto& r : sim.Requests())
            if (r.command == 0xC3 && r.index == index)
                values.push_back(r.value);
        return values;
    }

private:
    // Owner of the DuringSample timers; being a member, it outlives every create_values call in a
    // test.
    QObject m_timers;
};

// Seven interpolator curves and all three output groups: each sample files one measures object,
// one lightnesses object and one rebuilt spectrum.
TEST_F(RecordingTest, SamplesRebuildSpectraAndKeepTheValuesTheyUsed)
{
    AddInterpolator(7);
    Set("TargetGroup", "Rec");
    // The colons around the group name are not kept: the objects below are filed as "M:Measure0"
    // and so on.
    Set("MeasuresTargetGroup", ":M:");
    Set("LightnessesTargetGroup", "L");
    Set("SpecCount", 2);
    Set("MeasureInterval", 100);
    ASSERT_TRUE(module.connect());
    // Two value polls must have reached the simulator before recording, so the module holds values
    // that arrived from the device.
    ASSERT_TRUE(sim.WaitForCommand(0xC2, 2, kWait));
    // Sensor1 reads about 10 once the simulated values have settled; recording earlier would see
    // smaller ones.
    ASSERT_TRUE(QTest::qWaitFor([this] { return module.ParameterValues().at(0) >= 10.0; }, 10000));

    EXPECT_EQ(module.RunAutomation("create_values"), std::optional<bool>(true));
    EXPECT_EQ(host.statusTexts, (std::vector<std::string>{"Bearbeite Wert 1 von 2", "Bearbeite Wert 2 von 2"}));
    // Progress is reported before each sample as 100 * k / count, so 0 and 50 for two samples.
    EXPECT_EQ(host.progressHistory, (std::vector<double>{0.0, 50.0}));
    // Within each sample the measures object is filed before the lightnesses object.
    EXPECT_EQ(ClipboardNames(),
              (std::vector<std::string>{"M:Measure0", "L:Lightnesses0", "M:Measure1", "L:Lightnesses1"}));
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        const std::vector<double> measures = ArrayOf("M:Measure" + std::to_string(k), "Measures", 7);
        ASSERT_EQ(measures.size(), 7u);
        for (int i = 0; i < 7; ++i) {
            // Sensor i + 1 reads between 10 * (i + 1) and half a unit above, so each value is
            // checked against that band.
            EXPECT_GE(measures[static_cast<std::size_t>(i)], 10.0 * (i + 1));
            EXPECT_LT(measures[static_cast<std::size_t>(i)], 10.0 * (i + 1) + 0.5);
        }
        EXPECT_EQ(ArrayOf("L:Lightnesses" + std::to_string(k), "Lightnesses", 6), std::vector<double>(6, 0.5));
        // The spectrum is the sum of the interpolator spectra weighted by those values.
        auto spectra = host.spectra.GetInserters("Rec:LRSpec" + std::to_string(k), false);
        ASSERT_EQ(spectra.size(), 1u);
        const Spectrum& s = *spectra.front();
        ASSERT_EQ(s.GetPointCount(), 31);
        // j = 0, 10, 20, 30 checks x = 400, 500, 600 and 700 nm; at 500 nm the expected value is
        // the sum of measures[i] * (i + 6).
        for (int j = 0; j < 31; j += 10) {
            const double x = 400.0 + 10.0 * j;
            double expected = 0.0;
            for (int i = 0; i < 7; ++i)
                expected += measures[static_cast<std::size_t>(i)] * ((i + 1) + x / 100.0);
            EXPECT_NEAR(s[j].x, x, 1e-9);
            // The tolerance is relative because the sums grow with the measure values.
            EXPECT_NEAR(s[j].y, expected, 1e-9 * expected);
        }
    }
}

// With four samples the swept LED gets k / 4 for k = 0..3, so the last write, 0.75, is what stays
// on the device.
TEST_F(RecordingTest, TheSweepDrivesOneLedFromZeroUpward)
{
    ASSERT_TRUE(module.connect());
    Set("SpecCount", 4);
    Set("MeasureInterval", 100);
    Set("LightnessSeries", true);
    // "LEDIndex" outside 1..6 is clamped, not refused; Lightness1 is row 7.
    const struct {
        int ledIndex;
        int row;
    } cases[] = {{0, 7}, {9, 12}, {3, 9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ledIndex);
        Set("LEDIndex", c.ledIndex);
        ASSERT_TRUE(module.create_values());
        EXPECT_EQ(SweepValues(c.row), (std::vector<double>{0.0, 0.25, 0.5, 0.75}));
        EXPECT_EQ(sim.Value(c.row), 0.75f);
    }
    // No output group is set, so the sweep alone writes to the device and files nothing.
    EXPECT_TRUE(ClipboardNames().empty());
    EXPECT_TRUE(SpectrumNames().empty());
}

TEST_F(RecordingTest, ChecksBeforeTheFirstSample)
{
    const struct {
        const char* name;
        std::function<void(RecordingTest&)> setup;
        const char* error;
    } cases[] = {
        {"six interpolator spectra",
         [](RecordingTest& t) {
             t.AddInterpolator(6);
             t.Set("TargetGroup", "Rec");
         },
         "Fehler: Interpolator muss genau 7 Spektren umfassen!"},
        {"a negative interval", [](RecordingTest& t) { t.Set("MeasureInterval", -1); },
         "Fehler: Parameter 'MeasureInterval' liegt außerhalb des zulässigen Bereichs (0 bis 2147483647)!"},
        // The interpolator's own line comes before the numbers are checked.
        {"six interpolator spectra and a negative interval",
         [](RecordingTest& t) {
             t.AddInterpolator(6);
             t.Set("TargetGroup", "Rec");
             t.Set("MeasureInterval", -1);
         },
         "Fehler: Interpolator muss genau 7 Spektren umfassen!"},
    };
    ASSERT_TRUE(module.connect());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset before each case so only the cases that set "TargetGroup" themselves meet the
        // interpolator check.
        Set("TargetGroup", std::string());
        Set("SpecCount", 1);
        Set("MeasureInterval", 100);
        c.setup(*this);
        // Cleared so that an empty list afterwards proves this refused run took no sample.
        host.statusTexts.clear();
        EXPECT_FALSE(module.create_values());
        EXPECT_EQ(host.LogTexts().back(), c.error);
        EXPECT_EQ(host.LogSnapshot().back().colour, std::optional<COLORREF>(kErrorColour));
        EXPECT_TRUE(host.statusTexts.empty()) << "no sample";
    }
    // Only the curves that AddInterpolator made exist; none of the refused runs added a spectrum.
    EXPECT_TRUE(SpectrumNames().size() == 6u);
}

// A table without one of the rows create_values needs.
std::vector<LightSourceSimulator::Row> RowsWithout(const std::string& name)
{
    std::vector<LightSourceSimulator::Row> rows = LightSourceSimulator::DefaultRows();
    // Erase-remove drops every row of that name, so the simulator announces a table without it.
    rows.erase(std::remove_if(rows.begin(), rows.end(), [&](const auto& r) { return r.name == name; }), rows.end());
    return rows;
}

class MissingRowTest : public RecordingTest,
                       public ::testing::WithParamInterface<std::tuple<const char*, const char*, const char*>> {
protected:
    // GetParam is already usable in the fixture's constructor, which lets the table be chosen
    // before DeviceTest builds the simulator.
    MissingRowTest() : RecordingTest(RowsWithout(std::get<0>(GetParam()))) {}
};

TEST_P(MissingRowTest, NamesTheMissingRow)
{
    // The tuple holds the dropped row, the setting that makes that row needed, and the expected
    // log line.
    const auto& [row, setting, error] = GetParam();
    ASSERT_TRUE(module.connect());
    Set("MeasureInterval", 100);
    // "sweep" turns the lightness series on for LED 6, the one whose row is dropped; an empty
    // setting turns no output on, leaving only the SensorDiv check.
    if (std::string(setting) == "sweep") {
        Set("LightnessSeries", true);
        Set("LEDIndex", 6);
    } else if (*setting) {
        Set(setting, "G");
    }
    EXPECT_FALSE(module.create_values());
    EXPECT_EQ(host.LogTexts().back(), error);
    EXPECT_TRUE(host.statusTexts.empty());
    // No 0xC3 request, so the rows are checked before the sweep's first step.
    EXPECT_EQ(CountRequests(0xC3), 0) << "nothing written to the device";
}

INSTANTIATE_TEST_SUITE_P(
    Rows, MissingRowTest,
    ::testing::Values(
        std::make_tuple("Sensor3", "MeasuresTargetGroup", "Fehler: Parameter 'Sensor3' nicht gefunden!"),
        std::make_tuple("Lightness2", "LightnessesTargetGroup", "Fehler: Parameter 'Lightness2' nicht gefunden!"),
        // The swept row is needed even when no lightness objects are made.
        std::make_tuple("Lightness6", "sweep", "Fehler: Parameter 'Lightness6' nicht gefunden!"),
        // Needed in every case, though no output uses it.
        std::make_tuple("SensorDiv", "", "Fehler: Parameter 'SensorDiv' nicht gefunden!")),
    [](const auto& info) { return std::string(std::get<0>(info.param)); });

TEST_F(RecordingTest, WithoutOutputGroupsOnlyTheSamplesRun)
{
    ASSERT_TRUE(module.connect());
    // Three samples with no output groups: the status and progress still come, at 0, 33.3 and 66.7
    // percent.
    Set("SpecCount", 3);
    Set("MeasureInterval", 100);
    ASSERT_TRUE(module.create_values());
    EXPECT_EQ(host.statusTexts.size(), 3u);
    EXPECT_EQ(host.progressHistory, (std::vector<double>{0.0, 100.0 / 3.0, 200.0 / 3.0}));
    EXPECT_TRUE(ClipboardNames().empty());
    EXPECT_TRUE(SpectrumNames().empty());
}

TEST_F(RecordingTest, AnAbortInAPauseKeepsTheSamplesSoFar)
{
    ASSERT_TRUE(module.connect());
    Set("MeasuresTargetGroup", "M");
    Set("SpecCount", 10);
    Set("MeasureInterval", 100);
    // Set in the pause after the fourth sample, so four measures objects exist and no fifth sample
    // is taken.
    DuringSample(4, [this] { host.wantsAbort = true; });
    // An abort is no failure: create_values still returns true.
    EXPECT_TRUE(module.create_values());
    EXPECT_EQ(ClipboardNames(), (std::vector<std::string>{"M:Measure0", "M:Measure1", "M:Measure2", "M:Measure3"}));
}

// An interval changed during the first pause lengthens the second: that pause still runs
// when a timer set at its start, later than the old interval, fires; the lost device then
// ends it and the third sample is never taken. With the old interval the third sample
// would be taken before that timer fires.
TEST_F(RecordingTest, TheIntervalIsReadForEachPause)
{
    ASSERT_TRUE(module.connect());
    Set("MeasuresTargetGroup", "M");
    Set("SpecCount", 3);
    Set("MeasureInterval", 100);
    DuringSample(1, [this] { Set("MeasureInterval", 30000); });
    std::optional<std::size_t> samplesWhenLate;
    QObject late; // the timer goes with the test
    DuringSample(2, [this, &samplesWhenLate, &late] {
        // Started during the second sample's pause; 400 ms is longer than the old 100 ms interval
        // but far shorter than 30000 ms.
        QTimer::singleShot(400, &late, [this, &samplesWhenLate] {
            // If the run has already ended there is nothing to cut; samplesWhenLate then stays
            // empty and the check below fails.
            if (!module.InRun())
                return;
            samplesWhenLate = host.statusTexts.size();
            // Closing the line makes the module lose the device, which ends the pause and the run
            // with a failure.
            sim.CloseLine();
        });
    });
    EXPECT_FALSE(module.create_values());
    EXPECT_EQ(samplesWhenLate, std::optional<std::size_t>(2)) << "the second pause took the new interval";
    EXPECT_EQ(host.LogTexts().back(), "Fehler: Keine Verbindung zur Beleuchtungsquelle!");
    EXPECT_EQ(ClipboardNames(), (std::vector<std::string>{"M:Measure0", "M:Measure1"}));
}

TEST_F(RecordingTest, ALostDeviceEndsTheRecording)
{
    ASSERT_TRUE(module.connect());
    Set("MeasuresTargetGroup", "M");
    Set("SpecCount", 10);
    Set("MeasureInterval", 100);
    // Cut after the second sample, so two measures objects are filed before the loss ends the run.
    DuringSample(2, [this] { sim.CloseLine(); });
    EXPECT_FALSE(module.create_values());
    EXPECT_EQ(host.LogTexts().back(), "Fehler: Keine Verbindung zur Beleuchtungsquelle!");
    EXPECT_EQ(ClipboardNames(), (std::vector<std::string>{"M:Measure0", "M:Measure1"}));
    // After the loss the module is not left in a starting state.
    EXPECT_FALSE(module.IsStarting());
}

TEST_F(RecordingTest, OnlyValuesThatArrivedWholeAreRecorded)
{
    AddInterpolator(7);
    Set("TargetGroup", "Rec");
    Set("MeasuresTargetGroup", "M");
    Set("LightnessesTargetGroup", "L");
    Set("MeasureInterval", 100);
    const std::string noValues = "Fehler: Die Beleuchtungsquelle hat keine Messwerte geliefert!";

    // Every reply to the value request comes short: the table holds only its starting zeros,
    // which no poll delivered. Nothing is filed, the run fails with its line.
    Faults cut;
    // Replies to command 0xC2 end after six bytes, so no poll delivers whole values.
    cut.cutAfter = 6;
    cut.only = 0xC2;
    sim.SetFaults(cut);
    ASSERT_TRUE(module.connect());
    EXPECT_FALSE(module.create_values());
    EXPECT_EQ(host.LogTexts().back(), noValues);
    EXPECT_EQ(host.LogSnapshot().back().colour, std::optional<COLORREF>(kErrorColour));
    EXPECT_TRUE(host.statusTexts.empty()) << "no sample";
    EXPECT_TRUE(ClipboardNames().empty());
    // The seven curves are the interpolator's; no rebuilt spectrum was filed.
    EXPECT_EQ(SpectrumNames().size(), 7u) << "only the interpolator";
    // At least one poll was tried, so the failure comes from short replies rather than from no
    // polling.
    EXPECT_GE(CountRequests(0xC2), 1);

    // Once whole replies come, their values are recorded; when the replies come short again
    // the last whole values are the ones kept.
    sim.SetFaults({});
    // Whole replies again: wait for values that are settled, as in the first test.
    ASSERT_TRUE(QTest::qWaitFor([this] { return module.ParameterValues().at(0) >= 10.0; }, 10000));
    sim.SetFaults(cut);
    const int requests = CountRequests(0xC2);
    // Two more cut polls after the counter was read guarantee the replies are short again before
    // the values are kept.
    ASSERT_TRUE(sim.WaitForCommand(0xC2, requests + 2, kWait));
    // Values from the last whole reply; the short polls since then have not changed them.
    const std::vector<double> kept = module.ParameterValues();
    EXPECT_TRUE(module.create_values());
    const std::vector<double> measures = ArrayOf("M:Measure0", "Measures", 7);
    ASSERT_EQ(measures.size(), 7u);
    // The first seven polled values are the measures and the next six the lightnesses.
    EXPECT_EQ(measures, std::vector<double>(kept.begin(), kept.begin() + 7));
    EXPECT_EQ(ArrayOf("L:Lightnesses0", "Lightnesses", 6), std::vector<double>(kept.begin() + 7, kept.begin() + 13));
    // Each short reply left this error line in the log.
    EXPECT_NE(Line("Fehler: Werte der Beleuchtungsquelle konnten nicht gelesen werden!").text, "");
}

TEST_F(RecordingTest, NothingWithoutAConnection)
{
    Set("MeasuresTargetGroup", "M");
    // RunAutomation reports failure as false rather than an empty optional when no device is
    // connected.
    EXPECT_EQ(module.RunAutomation("create_values"), std::optional<bool>(false));
    EXPECT_EQ(host.LogTexts().back(), "Fehler: Keine Verbindung zur Beleuchtungsquelle!");
    EXPECT_TRUE(ClipboardNames().empty());
}

} // namespace
