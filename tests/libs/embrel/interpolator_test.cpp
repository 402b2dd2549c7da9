// The a-priori interpolator: the closed, ridge and noise forms and response mode against
// GNU Octave (reference/make_training_reference.m), the normalisation input, the refining
// iterations, events, abort and the failing statuses.
#include <embrel/apriori_interpolator.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <tuple>
#include <vector>
#include <algorithm>

namespace {

// Checks the trained interpolation system against reference weights read from an included table,
// against the normal equations, and against status codes for bad input. Data builds one synthetic
// set of sensors, targets and illumination that every training test shares. Train wraps
// CalcInterpolSystem so that each test varies only the iterations, the seven regularisation
// weights and the error threshold. ExpectSystem compares a trained system with a named Reference
// entry point by point. Each Reference stores one row per entry: its name, the number of inputs,
// and the weights laid out input after input.
struct Reference {
    const char* name;
    int inputs;
    std::vector<double> w; // points x inputs, column by column
};

// Each row comes from the included table. Ref looks rows up by exact name, so a name must match
// one of these rows.
const Reference kReference[] = {
#include "reference/training_reference.inc"
};

// A linear search over the rows. An unknown name throws, so a test with a mistyped reference fails
// outright rather than comparing against some other row.
const Reference& Ref(const std::string& name)
{
    for (const Reference& r : kReference)
        if (name == r.name)
            return r;
    throw std::runtime_error("no reference " + name);
}

// The axis runs from 400 to 700 in steps of 10. That gives (700 − 400) / 10 + 1 = 31 points, which
// is kPoints.
constexpr int kPoints = 31, kTargets = 12, kChannels = 4;
const CSpekContainer::SpekInfo kAxis{400, 10, 700};

// The data of the Octave script.
struct Data {
    // empty is passed wherever a constructor takes a container that these tests leave unused.
    CSpekContainer sensors, targets, empty;
    CMBTarget illumination{kPoints, 0.0};

    Data()
    {
        // Both containers share kAxis. The axis-mismatch case in FailingInputsGiveTheirStatus
        // relies on the targets alone being moved.
        sensors.SetSpekInfo(&kAxis);
        targets.SetSpekInfo(&kAxis);
        // Targets are named "group:t1" to "group:t12". ResponsesArePairedWithTargetsByShortName
        // pairs responses named "clip:tN" with them, so only the part after the colon has to
        // match. The values stay within 0.5 ± 0.4.
        for (int k = 1; k <= kTargets; ++k) {
            CMBTarget t(kPoints, 0.0);
            for (int j = 0; j < kPoints; ++j)
                t[j] = 0.5 + 0.4 * std::sin(0.2 * j * k + k);
            targets.AddSpek(t, "group:t" + std::to_string(k));
        }
        for (int c = 1; c <= kChannels; ++c) {
            CMBTarget s(kPoints, 0.0);
            for (int j = 0; j < kPoints; ++j)
                s[j] = std::exp(-std::pow((j - 6.0 * c - 4) / 4, 2));
            sensors.AddSpek(s, "ch" + std::to_string(c));
        }
        // A linear ramp from 0.5 at j = 0 to 1.0 at j = 30, since 30 / 60 = 0.5.
        for (int j = 0; j < kPoints; ++j)
            illumination[j] = 0.5 + j / 60.0;
    }

    // Response of sensor c to target k, as the library forms it.
    double Response(int c, int k) const
    {
        // A plain sum over the points with no factor for the axis step. The test that passes
        // responses directly depends on this matching what the interpolator computes from sensors.
        double sum = 0;
        for (int j = 0; j < kPoints; ++j)
            sum += sensors[c][j] * illumination[j] * targets[k][j];
        return sum;
    }
};

// The count is asserted first, so the loop never reads past a shorter system. ref.w is indexed c ×
// kPoints + j; input 2, point 5 is entry 67.
void ExpectSystem(const CSpekContainer& system, const Reference& ref, double tolerance)
{
    ASSERT_EQ(system.GetSpekCount(), ref.inputs) << ref.name;
    for (int c = 0; c < ref.inputs; ++c)
        for (int j = 0; j < kPoints; ++j)
            EXPECT_NEAR(system[c][j], ref.w[static_cast<std::size_t>(c * kPoints + j)], tolerance)
                << ref.name << " input " << c << " point " << j;
}

// reg.data() is handed over raw, so every caller passes seven weights. The remaining arguments are
// the same in every test.
tyMBStatus Train(CAprioriInterpolator& ip, int iterations = 1, std::vector<double> reg = std::vector<double>(7, 0.0),
                 double mseStop = 0)
{
    return ip.CalcInterpolSystem(iterations, reg.data(), 0, 0xFFFFFFFF, true, false, mseStop, nullptr, false);
}

TEST(AprioriTraining, ClosedRidgeAndNoiseFormsMatchOctave)
{
    Data d;
    // Worked numbers for the Wiener pair, the last two weights. 0.25 × 0.2² = 0.01, which equals
    // the plain ridge weight of the second case, so three cases must match "ridge". With a noise
    // level of −0.2 the result is still 0.01. In the fifth case, 0.02 − 0.25 × 0.04 = 0.01. In the
    // sixth, −0.5 × 0² = 0, which leaves the closed form.
    const struct {
        const char* ref;
        std::vector<double> reg;
        double noise;
    } cases[] = {
        {"closed", std::vector<double>(7, 0.0), 0.0},
        {"ridge", {0, 0.01, 0, 0, 0, 0, 0}, 0.0},
        // The Wiener pair adds value x noise^2 to the ridge weight: the sign of the noise
        // level does not count, a negative value weight lowers the ridge.
        {"ridge", {0, 0.0, 0, 0, 0, 0.25, 0.2}, 0.0},
        {"ridge", {0, 0.0, 0, 0, 0, 0.25, -0.2}, 0.0},
        {"ridge", {0, 0.02, 0, 0, 0, -0.25, 0.2}, 0.0},
        {"closed", {0, 0, 0, 0, 0, -0.5, 0}, 0.0},
        {"noise", std::vector<double>(7, 0.0), 5.0},
    };
    // A fresh interpolator for each case, so no trained state or sensor parameter carries over
    // from the case before.
    for (const auto& c : cases) {
        CAprioriInterpolator ip(d.sensors, d.targets, d.illumination, CMBTarget(), d.empty, CMBTarget(), 1, 0);
        ASSERT_EQ(ip.SetRealSensorParams(nullptr, 1, 0, c.noise), MB_OK);
        ASSERT_EQ(Train(ip, 1, c.reg), MB_OK) << c.ref;
        ExpectSystem(ip.GetInterpolSystem(), Ref(c.ref), 1e-7);
        // The trained system takes over the start of the input axis.
        EXPECT_EQ(ip.GetInterpolSystem().GetSpekInfo().start, 400);
    }
}

TEST(AprioriTraining, NormalisationInputIsTheMeanOfTheResponses)
{
    Data d;
    CSpekContainer sensors = d.sensors;
    // A fifth channel with the uniform weight 1/31 at every point. The trained system keeps it
    // last, under its own name, at index kChannels.
    sensors.AddSpek(CMBTarget(kPoints, 1.0 / kPoints), "Mean");
    CAprioriInterpolator ip(sensors, d.targets, d.illumination, CMBTarget(), d.empty, CMBTarget(), 1, 0);
    ASSERT_EQ(Train(ip), MB_OK);
    ExpectSystem(ip.GetInterpolSystem(), Ref("normed"), 1e-7);
    std::string name;
    ip.GetInterpolSystem().GetSpekName(kChannels, name);
    EXPECT_EQ(name, "Mean");

    // Responses given directly, trained normalised: the same rule.
    CSpekContainer responses;
    // One four-channel response per target, named t1 to t12 so that each pairs with its target.
    for (int k = 0; k < kTargets; ++k) {
        CMBTarget r(kChannels, 0.0);
        for (int c = 0; c < kChannels; ++c)
            r[c] = d.Response(c, k);
        responses.AddSpek(r, "t" + std::to_string(k + 1));
    }
    // This constructor takes responses in place of sensors, with no illumination. The looser
    // tolerance of 1e-6 allows for the responses having been summed here first.
    CAprioriInterpolator byResponses(responses, d.targets, d.empty, CMBTarget(), CMBTarget(), 1, 0);
    byResponses.SetNormedResponses(true);
    ASSERT_EQ(Train(byResponses), MB_OK);
    ExpectSystem(byResponses.GetInterpolSystem(), Ref("normed"), 1e-6);
}

TEST(AprioriTraining, ResponsesArePairedWithTargetsByShortName)
{
    Data d;
    // Responses of targets 1..10 in reverse order, one without a target of its name.
    CSpekContainer responses;
    // "other" has no target of that name and has to be passed over. Targets t11 and t12 have no
    // responses and are left out of the training.
    responses.AddSpek(CMBTarget(kChannels, 7.0), "other");
    for (int k = 9; k >= 0; --k) {
        CMBTarget r(kChannels, 0.0);
        for (int c = 0; c < kChannels; ++c)
            r[c] = d.Response(c, k);
        responses.AddSpek(r, "clip:t" + std::to_string(k + 1));
    }
    CAprioriInterpolator ip(responses, d.targets, d.empty, CMBTarget(), CMBTarget(), 1, 0);
    ASSERT_EQ(Train(ip), MB_OK);
    ExpectSystem(ip.GetInterpolSystem(), Ref("responses"), 1e-6);
    std::string name;
    ip.GetInterpolSystem().GetSpekName(0, name);
    // Output channels get generated, one-based names rather than the names of the responses.
    EXPECT_EQ(name, "qSPEC_1");

    // A single response whose name matches no target. Training must fail with its own status and
    // leave the system empty.
    CSpekContainer strangers;
    strangers.AddSpek(CMBTarget(kChannels, 1.0), "x");
    CAprioriInterpolator none(strangers, d.targets, d.empty, CMBTarget(), CMBTarget(), 1, 0);
    EXPECT_EQ(Train(none), MB_NO_NAME_RELATION);
    EXPECT_EQ(none.GetInterpolSystem().GetSpekCount(), 0);
}

// Records the events with the handler's count and index; aborts at a chosen event.
class Recorder : public CMBLibEventHandler {
public:
    // −1 never equals a size of at least one, so a Recorder with the default value never aborts.
    int abortAt = -1;
    std::vector<std::string> seen;
    void OnEvent(int event) override
    {
        // Each entry reads "event:index/count". For example, "1:2/4" is event 1 at index 2 of 4.
        seen.push_back(std::to_string(event) + ":" + std::to_string(GetIndex()) + "/" + std::to_string(GetCount()));
        // The count is checked after the push, so abortAt = 3 aborts inside the third event.
        if (static_cast<int>(seen.size()) == abortAt)
            SetAbort(true);
    }
};

TEST(AprioriTraining, IterationsLowerTheObjectiveAndReportEachStep)
{
    Data d;
    Recorder events;
    CAprioriInterpolator ip(d.sensors, d.targets, d.illumination, CMBTarget(), d.empty, CMBTarget(), 1, 0);
    ip.SetEventHandler(&events);
    ASSERT_EQ(Train(ip, 1), MB_OK);
    // The error of the one-step closed form, the baseline for the iterated runs below.
    const double closedMse = ip.GetTrainingMSE();
    // Despite its name, negatives sums |w[j+1] − w[j]| over every channel, which is the total
    // variation of the system.
    auto negatives = [&] {
        double sum = 0;
        const CSpekContainer& w = ip.GetInterpolSystem();
        for (int c = 0; c < w.GetSpekCount(); ++c)
            for (int j = 0; j + 1 < kPoints; ++j)
                sum += std::fabs(w[c][j + 1] - w[c][j]);
        return sum;
    };
    const double closedVariation = negatives();

    events.seen.clear();
    // The weights at indices 0 and 2 switch on iterating. The expected events are event 0 once,
    // event 1 once per iteration with index 0 to 3, and event 2 at the last index, all with count
    // 4.
    ASSERT_EQ(Train(ip, 4, {1.0, 0, 1.0, 0, 0, 0, 0}), MB_OK);
    EXPECT_EQ(events.seen, (std::vector<std::string>{"0:0/4", "1:0/4", "1:1/4", "1:2/4", "1:3/4", "2:3/4"}));
    // Total variation weighs in: the rule gets smoother at the price of a larger error.
    EXPECT_LT(negatives(), closedVariation);
    // The relative slack of 1e-9 lets an error equal to the closed form's pass despite rounding.
    EXPECT_GE(ip.GetTrainingMSE(), closedMse * (1 - 1e-9));

    // An error threshold above the closed form's error ends after the first iteration.
    events.seen.clear();
    // The threshold is twice the closed form's error, so the first iteration already meets it. The
    // final event then reports index 4 of 5.
    ASSERT_EQ(Train(ip, 5, {1.0, 0, 0, 0, 0, 0, 0}, closedMse * 2), MB_OK);
    EXPECT_EQ(events.seen, (std::vector<std::string>{"0:0/5", "1:0/5", "2:4/5"}));
}

TEST(AprioriTraining, AbortAtAnyEventGivesNoSystem)
{
    Data d;
    // Following the pattern checked above, three iterations give five events (one 0, three 1, one
    // 2), so each event is tried in turn as the abort point.
    for (int at = 1; at <= 5; ++at) {
        Recorder events;
        events.abortAt = at;
        CAprioriInterpolator ip(d.sensors, d.targets, d.illumination, CMBTarget(), d.empty, CMBTarget(), 1, 0);
        ip.SetEventHandler(&events);
        EXPECT_EQ(Train(ip, 3, {0.5, 0, 0, 0, 0, 0, 0}), MB_ABORTED) << at;
        // No further event arrives after the one that set the abort flag.
        EXPECT_EQ(static_cast<int>(events.seen.size()), at);
        EXPECT_EQ(ip.GetInterpolSystem().GetSpekCount(), 0);
    }
}

TEST(AprioriTraining, SmoothnessPriorAndQuantisationGiveFiniteRules)
{
    Data d;
    CAprioriInterpolator ip(d.sensors, d.targets, d.illumination, CMBTarget(), d.empty, CMBTarget(), 1, 0);
    // One factor per channel, including zero and infinity. The rule must still come out finite.
    const double factors[] = {100, 0, 100, std::numeric_limits<double>::infinity()};
    ASSERT_EQ(ip.SetRealSensorParams(factors, kChannels, 8, 1.0), MB_OK);
    ASSERT_EQ(Train(ip, 2, {0, 0, 0, 0, 0.5, 0, 0}), MB_OK);
    const CSpekContainer& w = ip.GetInterpolSystem();
    ASSERT_EQ(w.GetSpekCount(), kChannels);
    for (int c = 0; c < kChannels; ++c)
        for (int j = 0; j < kPoints; ++j)
            EXPECT_TRUE(std::isfinite(w[c][j]));
    // Wrong factor count.
    ASSERT_EQ(ip.SetRealSensorParams(factors, 3, 8, 0.0), MB_OK);
    EXPECT_EQ(Train(ip), MB_BAD_ARGUMENT);
}

TEST(AprioriTraining, FailingInputsGiveTheirStatus)
{
    Data d;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    CSpekContainer shortSensors;
    // 30 points against the targets' 31.
    shortSensors.AddSpek(CMBTarget(kPoints - 1, 1.0), "s");
    CSpekContainer nanTargets = d.targets;
    CMBTarget bad(kPoints, 1.0);
    bad[3] = nan;
    nanTargets.AddSpek(bad, "bad");
    CSpekContainer otherAxis = d.targets;
    // Still 31 points (405 to 705 in steps of 10), so only the start of the axis differs.
    const CSpekContainer::SpekInfo shifted{405, 10, 705};
    otherAxis.SetSpekInfo(&shifted);

    const struct {
        const char* what;
        const CSpekContainer& sensors;
        const CSpekContainer& targets;
        CMBTarget illumination;
        CMBTarget weight;
        tyMBStatus status;
    } cases[] = {
        {"no sensors", d.empty, d.targets, CMBTarget(), CMBTarget(), MB_EMPTY_INPUT},
        {"no targets", d.sensors, d.empty, CMBTarget(), CMBTarget(), MB_EMPTY_INPUT},
        {"point counts", shortSensors, d.targets, CMBTarget(), CMBTarget(), MB_TARGET_POINTS},
        {"illumination points", d.sensors, d.targets, CMBTarget(3, 1.0), CMBTarget(), MB_ILLU_POINTS},
        {"axes", d.sensors, otherAxis, CMBTarget(), CMBTarget(), MB_TARGET_MISMATCH},
        {"NaN target", d.sensors, nanTargets, CMBTarget(), CMBTarget(), MB_NOT_FINITE},
        {"weight points", d.sensors, d.targets, CMBTarget(), CMBTarget(2, 1.0), MB_BAD_ARGUMENT},
    };
    for (const auto& c : cases) {
        CAprioriInterpolator ip(c.sensors, c.targets, c.illumination, c.weight, d.empty, CMBTarget(), 1, 0);
        EXPECT_EQ(Train(ip), c.status) << c.what;
        // Every failure leaves the system empty, and every such status has a non-empty text.
        EXPECT_EQ(ip.GetInterpolSystem().GetSpekCount(), 0) << c.what;
        EXPECT_STRNE(MBStatusText(c.status), "") << c.what;
    }
    CAprioriInterpolator ip(d.sensors, d.targets, CMBTarget(), CMBTarget(), d.empty, CMBTarget(), 1, 0);
    // Zero iterations are rejected. 0.5 at index 4 was accepted earlier, but 1.5 is not.
    EXPECT_EQ(Train(ip, 0), MB_BAD_ARGUMENT);
    EXPECT_EQ(Train(ip, 1, {-1, 0, 0, 0, 0, 0, 0}), MB_BAD_ARGUMENT);
    EXPECT_EQ(Train(ip, 1, {0, 0, 0, 0, 1.5, 0, 0}), MB_BAD_ARGUMENT);
    // The Wiener pair must leave a variance that is not negative and finite, and the channel
    // noise one whose square times a channel's energy is finite: each has its own status.
    EXPECT_EQ(Train(ip, 1, {0, 0, 0, 0, 0, -0.25, 0.2}), MB_NEGATIVE_VARIANCE);
    EXPECT_EQ(Train(ip, 1, {0, 0.05, 0, 0, 0, -0.25, 0.2}), MB_OK) << "the ridge keeps the variance positive";
    // 1e300 × (1e300)² overflows, and so does 1 × (1e200)², which is 1e400.
    EXPECT_EQ(Train(ip, 1, {0, 0, 0, 0, 0, 1e300, 1e300}), MB_WIENER_RANGE);
    EXPECT_EQ(Train(ip, 1, {0, 0, 0, 0, 0, 1, 1e200}), MB_WIENER_RANGE);
    // (1e300)² overflows. (1e100)² = 1e200 stays finite after being multiplied by the channel
    // energy.
    ASSERT_EQ(ip.SetRealSensorParams(nullptr, 0, 0, 1e300), MB_OK);
    EXPECT_EQ(Train(ip), MB_CHANNEL_NOISE_RANGE);
    ASSERT_EQ(ip.SetRealSensorParams(nullptr, 0, 0, 1e100), MB_OK);
    EXPECT_EQ(Train(ip), MB_OK) << "a large noise that stays finite is taken";
    for (tyMBStatus status : {MB_NEGATIVE_VARIANCE, MB_WIENER_RANGE, MB_CHANNEL_NOISE_RANGE})
        EXPECT_STRNE(MBStatusText(status), " Unbekannter Fehler!");
    // 40 in the third argument is rejected, and the training that follows fails with the same
    // status.
    EXPECT_EQ(ip.SetRealSensorParams(nullptr, 1, 40, 0), MB_BAD_ARGUMENT);
    EXPECT_EQ(Train(ip), MB_BAD_ARGUMENT);
}

TEST(ApplyInterpolSystem, WeightsResponsesAddsTheMeanTermAndClamps)
{
    CSpekContainer system;
    system.AddSpek(CMBTarget(std::vector<double>{1, 0, 2}), "a");
    system.AddSpek(CMBTarget(std::vector<double>{0, 1, -2}), "b");
    system.AddSpek(CMBTarget(std::vector<double>{10, 10, 10}), "Mean");
    // Three targets of two responses each: (1, 2), (3, 5), (100, 0).
    const double responses[] = {1, 2, 3, 5, 100, 0};
    std::vector<double> out(9, -1.0);
    // Without the normalisation term; 100 x (1, 0, 2) is clamped at 50.
    ASSERT_TRUE(ApplyInterpolSystem(system, responses, 3, 2, false, -10, 50, out.data()));
    // (1, 2) gives 1·(1, 0, 2) + 2·(0, 1, −2) = (1, 2, −2). (3, 5) gives (3, 5, −4). (100, 0)
    // gives (100, 0, 200), which clamps to (50, 0, 50). The output is laid out target after
    // target.
    EXPECT_EQ(out, (std::vector<double>{1, 2, -2, 3, 5, -4, 50, 0, 50}));
    // With it: mean of the responses times the last spectrum.
    ASSERT_TRUE(ApplyInterpolSystem(system, responses, 1, 2, true, -1000, 1000, out.data()));
    EXPECT_EQ(std::vector<double>(out.begin(), out.begin() + 3), (std::vector<double>{16, 17, 13}));
    // Four channels need four spectra, but the system has only three.
    EXPECT_FALSE(ApplyInterpolSystem(system, responses, 1, 4, false, 0, 1, out.data()));
}

// Larger shapes than the Octave data: channels beyond one pass of the product kernel (8) and
// counts that leave remainders, checked by what the results must satisfy.
TEST(AprioriTraining, ClosedFormSolvesTheNormalEquationsAtOddShapes)
{
    // Shapes with ten channels, and with counts that do not divide evenly. (9, 9, 8) has fewer
    // points than channels.
    for (const auto& [channels, count, points] : {std::tuple{10, 13, 37}, std::tuple{3, 7, 20}, std::tuple{9, 9, 8}}) {
        SCOPED_TRACE(std::to_string(channels) + " channels, " + std::to_string(count) + " targets");
        // The end of the axis comes from the point count. With 37 points it is 400 + 5 × 36 = 580.
        const CSpekContainer::SpekInfo axis{400, 5, 400 + 5.0 * (points - 1)};
        CSpekContainer sensors, targets, empty;
        sensors.SetSpekInfo(&axis);
        targets.SetSpekInfo(&axis);
        std::vector<std::vector<double>> S(channels, std::vector<double>(points)), T(count, std::vector<double>(points));
        for (int c = 0; c < channels; ++c) {
            for (int j = 0; j < points; ++j)
                S[c][j] = std::exp(-std::pow((j - (points - 1.0) * c / channels) / 3.0, 2)) + 0.01 * j;
            sensors.AddSpek(CMBTarget(S[c]), "s" + std::to_string(c));
        }
        for (int k = 0; k < count; ++k) {
            for (int j = 0; j < points; ++j)
                T[k][j] = 0.5 + 0.3 * std::sin(0.31 * j * (k + 1) + k) + 0.1 * std::cos(0.07 * j * k);
            targets.AddSpek(CMBTarget(T[k]), "t" + std::to_string(k));
        }
        CAprioriInterpolator ip(sensors, targets, CMBTarget(), CMBTarget(), empty, CMBTarget(), 1, 0);
        ASSERT_EQ(Train(ip), MB_OK);
        const CSpekContainer& w = ip.GetInterpolSystem();
        ASSERT_EQ(w.GetSpekCount(), channels);
        // B = S T; with B of full row rank, W = T pinv(B) satisfies W (B B') = T B'.
        std::vector<std::vector<double>> B(channels, std::vector<double>(count, 0.0));
        // B[c][k] is the response of channel c to target k, with no illumination, matching the
        // construction above.
        for (int c = 0; c < channels; ++c)
            for (int k = 0; k < count; ++k)
                for (int j = 0; j < points; ++j)
                    B[c][k] += S[c][j] * T[k][j];
        double mse = 0;
        for (int j = 0; j < points; ++j) {
            for (int d = 0; d < channels; ++d) {
                // scale sums the absolute terms, so the tolerance grows with their size rather
                // than with the possibly small difference.
                double lhs = 0, rhs = 0, scale = 0;
                for (int k = 0; k < count; ++k) {
                    double wb = 0;
                    for (int c = 0; c < channels; ++c)
                        wb += w[c][j] * B[c][k];
                    lhs += wb * B[d][k];
                    rhs += T[k][j] * B[d][k];
                    scale += std::fabs(T[k][j] * B[d][k]);
                }
                EXPECT_NEAR(lhs, rhs, 1e-8 * scale) << "point " << j << " channel " << d;
            }
            // Sums the squared reconstruction errors of every target at point j. They are averaged
            // over points × targets below.
            for (int k = 0; k < count; ++k) {
                double wb = 0;
                for (int c = 0; c < channels; ++c)
                    wb += w[c][j] * B[c][k];
                mse += (T[k][j] - wb) * (T[k][j] - wb);
            }
        }
        // The error measure, worked out when asked, is the plain mean squared error here.
        EXPECT_NEAR(ip.GetTrainingMSE(), mse / (points * count), 1e-12);
    }
}

TEST(ApplyInterpolSystem, LongRulesMatchThePlainSum)
{
    constexpr int kChannels = 10, kPoints = 21, kCount = 5;
    CSpekContainer system;
    // c runs up to kChannels inclusive, making 11 spectra. The last one serves as the
    // normalisation term when normed is true.
    for (int c = 0; c <= kChannels; ++c) {
        CMBTarget w(kPoints, 0.0);
        for (int j = 0; j < kPoints; ++j)
            w[j] = std::sin(0.3 * j + c) * 0.1;
        system.AddSpek(w, "w" + std::to_string(c));
    }
    std::vector<double> responses(kCount * kChannels);
    for (std::size_t i = 0; i < responses.size(); ++i)
        responses[i] = std::cos(0.7 * static_cast<double>(i)) * 3;
    for (bool normed : {false, true}) {
        std::vector<double> out(kCount * kPoints);
        ASSERT_TRUE(ApplyInterpolSystem(system, responses.data(), kCount, kChannels, normed, -0.5, 0.4, out.data()));
        for (int k = 0; k < kCount; ++k) {
            double mean = 0;
            for (int c = 0; c < kChannels; ++c)
                mean += responses[k * kChannels + c] / kChannels;
            for (int j = 0; j < kPoints; ++j) {
                // The expected value is built independently: the mean term (normed only), plus the
                // weighted responses, clamped to [−0.5, 0.4].
                double y = normed ? mean * system[kChannels][j] : 0.0;
                for (int c = 0; c < kChannels; ++c)
                    y += responses[k * kChannels + c] * system[c][j];
                EXPECT_NEAR(out[k * kPoints + j], std::clamp(y, -0.5, 0.4), 1e-13) << k << " " << j;
            }
        }
    }
}

TEST(EventHandlerBase, KeepsAbortFlagAndProgress)
{
    CMBLibEventHandler handler;
    EXPECT_FALSE(handler.IsAborted());
    // SetProgress takes the count first and then the index, as the getters below confirm. Calling
    // OnEvent on the base class leaves both values and the abort flag unchanged.
    handler.SetProgress(4, 2);
    handler.SetAbort(true);
    handler.OnEvent(1);
    EXPECT_TRUE(handler.IsAborted());
    EXPECT_EQ(handler.GetCount(), 4u);
    EXPECT_EQ(handler.GetIndex(), 2u);
}

} // namespace
