// The spectral filter module: groups and names, the filters on spectra, sorting, errors,
// short spectra and the joint step list.
#include "calculation/spectral_filter_module.h"

#include "fixture.h"
#include "core/log_colours.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

using calc_test::AddCurve;
using calc_test::AddSpectrum;
using calc_test::Names;
using calc_test::Xs;
using calc_test::Ys;

const std::string kParameterError = "Fehler: Das Funktionsmodul wurde nicht korrekt parametriert. ";
// Every length refusal below uses this message: two points for the box and the continuity filter,
// five points for a median of width 5, and five points for the binomial smoothing with a steps
// value of 1.
const std::string kTooShort = "Fehler: Zu wenige Spektralpunkte für diesen Filter!";

// Each test gets a fresh host and module, so spectra, log and status texts never carry over
// between tests.
class Filtering : public ::testing::Test {
protected:
    // The module reads its spectra from this host and writes its results, log lines and status
    // texts back to it, so the link must exist before any SpectralFilter call.
    void SetUp() override { module.SetModuleInterface(&host); }
    ns_param::Paramora& P() { return module.getParameters(); }
    Spectrum* At(const std::string& name) { return host.spectra.GetInserterByName(name); }
    // An empty group sends results to names such as FilteredSpecs:Reihe_Copy:a, built from the
    // input group, the filter's group name and the input's last name part. The specs value selects
    // every spectrum under that prefix.
    void Set(int filter, const std::string& specs, const std::string& group = "")
    {
        P().setIntParameter("FilterSel", filter);
        P().setStringParameter("SpecDesc", specs);
        P().setStringParameter("SpecGroup", group);
    }

    RecordingHost host;
    SpectralFilterModule module;
};

TEST_F(Filtering, RegistersItsParameters)
{
    EXPECT_EQ(module.getClassName(), "SpectralFilterModule");
    EXPECT_EQ(*P().getDoubleParameter("AMIVal"), 0.1);
    EXPECT_EQ(*P().getIntParameter("AMISteps"), 3);
    auto* filters = P().getEnumParameter("Filter");
    ASSERT_NE(filters, nullptr);
    // The seven entries match the filter indices 0 to 6 that the range check on FilterSel accepts.
    ASSERT_EQ(filters->getEntryCount(), 7);
    EXPECT_EQ(filters->getEntry(2), "Mean2( A ); Stark (adaptiv) glätten");
    ASSERT_EQ(module.GetAutomationPtr().size(), 1u);
    EXPECT_EQ(module.GetAutomationPtr()[0].name, "SpectralFilter");
}

TEST_F(Filtering, AutomaticGroupsNamesAndColours)
{
    AddCurve(host, "Mess:Reihe:a", 400, 1, 10, [](double x) { return 2 * x; })->SetColor(0x00aa00);
    AddCurve(host, "Mess:Reihe:b", 400, 1, 10, [](double x) { return -x; });
    struct Row {
        int filter;
        bool adaptive;
        const char* group;
    };
    // Filter 2 appears twice because its group name depends on the adaptive flag as well as the
    // index.
    const Row rows[] = {{0, false, "Copy"},        {1, false, "Mean_Box3"}, {2, false, "Mean_WBinom"},
                        {2, true, "Mean_adapt"},   {3, false, "Sobel"},     {4, false, "Laplace"},
                        {5, false, "Median"},      {6, false, "AMI"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.group);
        // Clearing the earlier rows' results means At(name) can only find this row's output.
        host.spectra.DeleteInserters("FilteredSpecs");
        P().setBoolParameter("FilterAdaptiv", row.adaptive);
        // The curves have 10 points. The non-adaptive binomial smoothing with steps 3 needs 34
        // points, but with steps 1 it needs 10, so it can run. Every other row keeps 3.
        P().setIntParameter("AMISteps", row.filter == 2 && !row.adaptive ? 1 : 3);
        Set(row.filter, "Mess:Reihe");
        ASSERT_TRUE(module.SpectralFilter());
        const std::string name = std::string("FilteredSpecs:Reihe_") + row.group + ":a";
        ASSERT_NE(At(name), nullptr) << name;
        // The result takes its input's colour and its first x value.
        EXPECT_EQ(At(name)->GetColor(), 0x00aa00u);
        EXPECT_EQ(Xs(*At(name)).front(), 400);
    }
    // The status text counts the spectra, so after two inputs the last one reads 2 of 2.
    EXPECT_EQ(host.statusTexts.back(), "Filtere Spektrum 2 von 2");
    // Sobel of y = 2x: 2 everywhere; of a falling line positive without the sign.
    Set(3, "Mess:Reihe", "Ziel:");
    P().setBoolParameter("FilterAdaptiv", false);
    ASSERT_TRUE(module.SpectralFilter());
    EXPECT_EQ(Ys(*At("Ziel:a")), std::vector<double>(10, 2.0));
    // With FilterPostProc_Abs unset, the slope of -x comes out as 1 without its sign. The run
    // below sets the flag and gets -1.
    EXPECT_EQ(Ys(*At("Ziel:b")), std::vector<double>(10, 1.0));
    P().setBoolParameter("FilterPostProc_Abs", true);
    // This second run writes over the Ziel results of the first one.
    ASSERT_TRUE(module.SpectralFilter());
    EXPECT_EQ(Ys(*At("Ziel:b")), std::vector<double>(10, -1.0));
}

TEST_F(Filtering, ResultsReplacingInputsUseTheInputsAsTheyWere)
{
    // The result group is the input group: each result replaces its input while the later
    // inputs are still to be filtered.
    AddSpectrum(host, "G:a", {400, 401, 402, 403}, {1, 4, 1, 4});
    AddSpectrum(host, "G:b", {400, 401, 402, 403}, {3, 3, 3, 3});
    // The input group is also the output group, so G:a is replaced by its result before G:b is
    // filtered.
    Set(1, "G", "G");
    ASSERT_TRUE(module.SpectralFilter());
    // Box of 3 on {1, 4, 1, 4}: the inner points are 2 and 3, and the ends are extrapolated
    // linearly as 2*2 - 3 = 1 and 2*3 - 2 = 4.
    EXPECT_EQ(Ys(*At("G:a")), (std::vector<double>{1, 2, 3, 4}));
    // G:b is filtered after G:a has been replaced and still gives the box of its own constant
    // values.
    EXPECT_EQ(Ys(*At("G:b")), (std::vector<double>{3, 3, 3, 3}));
}

TEST_F(Filtering, UnsortedSpectraAreSortedFirst)
{
    // Each y value moves with its x value, so sorting by x gives y = 1 to 4. The copy filter then
    // passes them through unchanged.
    Spectrum* s = AddSpectrum(host, "U:a", {403, 401, 400, 402}, {4, 2, 1, 3});
    Set(0, "U");
    ASSERT_TRUE(module.SpectralFilter());
    EXPECT_EQ(Xs(*At("FilteredSpecs:U_Copy:a")), (std::vector<double>{400, 401, 402, 403}));
    EXPECT_EQ(Ys(*At("FilteredSpecs:U_Copy:a")), (std::vector<double>{1, 2, 3, 4}));
    EXPECT_EQ(Xs(*s), (std::vector<double>{400, 401, 402, 403})); // the input sorted in place
}

// Each refusal returns false, logs exactly one line in the error colour, and adds no spectrum.
TEST_F(Filtering, ErrorsFileNothing)
{
    AddCurve(host, "A:a", 400, 1, 10, [](double x) { return x; });
    // Its step of 2 gives x values that differ from A:a's, which triggers the different-wavelength
    // error.
    AddCurve(host, "A:b", 400, 2, 10, [](double x) { return x; });
    AddCurve(host, "K:a", 400, 1, 2, [](double x) { return x; });
    // Five points: the median of width 5 needs 6, and the binomial smoothing with steps 1 needs
    // 10.
    AddCurve(host, "M:a", 400, 1, 5, [](double x) { return x; });
    struct Row {
        const char* name;
        int filter;
        const char* specs;
        int steps;
        bool adaptive;
        std::string error;
    };
    const std::string kStepsOutside = "Fehler: Parameter 'AMISteps' liegt außerhalb des zulässigen Bereichs (1 bis 63)!";
    const Row rows[] = {
        {"nothing", 1, "nichts", 3, false, "Fehler: Es wurden keine Spektren ausgewählt!"},
        {"different x", 1, "A", 3, false, "Fehler: Spektrensammlung mit unterschiedlichen Wellenlängen-Werten!"},
        {"box of 2", 1, "K", 3, false, kTooShort},
        {"continuity of 2", 6, "K", 3, false, kTooShort},
        {"median 5 on 5", 5, "M", 5, false, kTooShort},
        {"binomial 2 passes on 5", 2, "M", 1, false, kTooShort},
        // Numbers outside their registered ranges.
        {"median width 0", 5, "M", 0, false, kStepsOutside},
        {"filter 7", 7, "M", 3, false, "Fehler: Parameter 'FilterSel' liegt außerhalb des zulässigen Bereichs (0 bis 6)!"},
        // The selection's own lines come before the range rule.
        {"nothing, filter 7", 7, "nichts", 3, false, "Fehler: Es wurden keine Spektren ausgewählt!"},
        {"different x, median width 0", 5, "A", 0, false,
         "Fehler: Spektrensammlung mit unterschiedlichen Wellenlängen-Werten!"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Set(row.filter, row.specs);
        P().setIntParameter("AMISteps", row.steps);
        P().setBoolParameter("FilterAdaptiv", row.adaptive);
        const std::size_t before = host.spectra.GetInserters().size();
        // The log is cleared before each run so that LogTexts holds only this run's message.
        host.log.clear();
        EXPECT_FALSE(module.SpectralFilter());
        EXPECT_EQ(host.LogTexts(), std::vector<std::string>{row.error});
        EXPECT_EQ(host.log.back().colour, kErrorColour);
        EXPECT_EQ(host.spectra.GetInserters().size(), before);
    }
    // Median 5 on 6 points works.
    AddCurve(host, "M:b", 400, 1, 5, [](double) { return 1.0; });
    // Six points is one more than the width of 5, which is the least the median accepts.
    AddCurve(host, "S:a", 400, 1, 6, [](double) { return 1.0; });
    Set(5, "S");
    P().setIntParameter("AMISteps", 5);
    P().setBoolParameter("FilterAdaptiv", false);
    EXPECT_TRUE(module.SpectralFilter());
}

// A number the chosen filter does not read runs whatever it holds (a value left from another
// filter in the form); one it reads keeps the range rule.
TEST_F(Filtering, NumbersOnlyTheChosenFilterReadsAreChecked)
{
    // Forty points are enough for every filter, including the binomial smoothing with four passes,
    // which needs 34.
    AddCurve(host, "N:a", 400, 1, 40, [](double x) { return std::sin(x / 3) + 0.01 * x; });
    const std::string kSteps = "Fehler: Parameter 'AMISteps' liegt außerhalb des zulässigen Bereichs (1 bis 63)!";
    const std::string kVal = "Fehler: Parameter 'AMIVal' liegt außerhalb des zulässigen Bereichs (0 bis 1000)!";
    const struct {
        int filter;
        bool adaptive;
        const char* name;
        double value;
        const std::string* refusal; // null: the run files its result
    } rows[] = {
        {0, false, "AMISteps", 100, nullptr},
        {1, false, "AMISteps", 100, nullptr},
        {1, true, "AMISteps", -7, nullptr},
        {3, false, "AMISteps", 0, nullptr},
        {4, false, "AMISteps", 100, nullptr},
        // The adaptive smoothing takes any width, the median's outlier test any threshold.
        {2, true, "AMISteps", 100, nullptr},
        {2, true, "AMISteps", 0, nullptr},
        {2, true, "AMISteps", -5, nullptr},
        {5, false, "AMISteps", 100, &kSteps},
        {6, false, "AMISteps", 0, &kSteps},
        {0, false, "AMIVal", 5000, nullptr},
        {1, false, "AMIVal", NAN, nullptr},
        {2, true, "AMIVal", -1, nullptr},
        {3, false, "AMIVal", INFINITY, nullptr},
        {4, false, "AMIVal", 5000, nullptr},
        {5, false, "AMIVal", 5000, nullptr},
        {5, true, "AMIVal", 5000, nullptr},
        {5, true, "AMIVal", -1, nullptr},
        {5, true, "AMIVal", NAN, &kVal},
        {6, false, "AMIVal", -1, &kVal},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.filter) + (row.adaptive ? " adaptive " : " ") + row.name + " "
                     + std::to_string(row.value));
        Set(row.filter, "N", "Out");
        P().setBoolParameter("FilterAdaptiv", row.adaptive);
        // Both numbers go back to their in-range defaults each row, so only the named one is out
        // of range.
        P().setIntParameter("AMISteps", 3);
        P().setDoubleParameter("AMIVal", 0.1);
        if (std::string(row.name) == "AMISteps")
            P().setIntParameter("AMISteps", static_cast<int>(row.value));
        else
            P().setDoubleParameter("AMIVal", row.value);
        host.log.clear();
        // Removing Out first means a refused run cannot show the previous row's result.
        host.spectra.DeleteInserters("Out");
        EXPECT_EQ(module.SpectralFilter(), row.refusal == nullptr);
        if (row.refusal) {
            EXPECT_EQ(host.LogTexts(), std::vector<std::string>{*row.refusal});
            EXPECT_EQ(At("Out:a"), nullptr);
        } else {
            // An accepted run logs nothing, not even a warning about the unread number.
            EXPECT_TRUE(host.log.empty());
            ASSERT_NE(At("Out:a"), nullptr);
            // Even with NaN or infinity in AMIVal, a filter that does not read it gives finite
            // values.
            for (double y : Ys(*At("Out:a")))
                EXPECT_TRUE(std::isfinite(y));
        }
    }
}

// The binomial smoothing makes two passes of a steps value of 1 or less and four of 3 or more:
// values outside the registered range run as those plain values.
TEST_F(Filtering, BinomialSmoothingTakesStepsBeyondTheRangeAsItsPasses)
{
    AddCurve(host, "N:a", 400, 1, 40, [](double x) { return std::sin(x) + 0.01 * x; });
    const struct {
        int steps;
        int plain;
    } rows[] = {{0, 1}, {-5, 1}, {INT_MIN, 1}, {64, 3}, {INT_MAX, 3}};
    // A refused run gives an empty vector, so the size check catches a refused plain run and the
    // comparison catches a refused extreme one.
    auto smoothed = [&](int steps) {
        Set(2, "N", "Out");
        P().setBoolParameter("FilterAdaptiv", false);
        P().setIntParameter("AMISteps", steps);
        host.log.clear();
        if (!module.SpectralFilter())
            return std::vector<double>{};
        return Ys(*At("Out:a"));
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.steps);
        const std::vector<double> plain = smoothed(row.plain);
        ASSERT_EQ(plain.size(), 40u);
        EXPECT_EQ(smoothed(row.steps), plain);
        // Steps outside the range are run without a range error in the log.
        EXPECT_TRUE(host.log.empty());
    }
    // Steps 1 and 3 give different results, which shows that the equalities above are not
    // trivially true.
    EXPECT_NE(smoothed(1), smoothed(3)) << "the steps value counts";
}

TEST_F(Filtering, ContinuityWithJointSteps)
{
    // Two spectra with a step at the same place, on 40 points (margin 1 point).
    const auto step = [](double height) {
        // On x = 400 to 439, the step lies between index 19 (x = 419) and index 20 (x = 420).
        return [height](double x) { return x < 420 ? 1.0 : 1.0 + height; };
    };
    AddCurve(host, "C:a", 400, 1, 40, step(5));
    AddCurve(host, "C:b", 400, 1, 40, step(3));
    Set(6, "C");
    // With detection on, one step list is found jointly over both curves and applied to each.
    P().setBoolParameter("AutoDetect", true);
    P().setIntParameter("AMISteps", 1);
    P().setDoubleParameter("AMIVal", 0.1);
    P().setBoolParameter("FilterPostProc_Abs", true);
    ASSERT_TRUE(module.SpectralFilter());
    for (const char* name : {"FilteredSpecs:C_AMI:a", "FilteredSpecs:C_AMI:b"}) {
        const std::vector<double> y = Ys(*At(name));
        // Removing the step leaves both curves at their level before the step, which is 1 within
        // 1e-12.
        EXPECT_TRUE(std::all_of(y.begin(), y.end(), [](double v) { return std::fabs(v - 1) < 1e-12; })) << name;
    }
}

} // namespace
