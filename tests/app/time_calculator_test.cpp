#include "app/time_calculator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// An estimator on a clock that the test moves by hand.
struct ClockedCalculator {
    std::int64_t now = 1000;
    TimeCalculator calc{[this] { return now; }};
};

TEST(TimeCalculator, EstimatesFromTheMeanRateOfSamplePairs)
{
    ClockedCalculator c;
    c.calc.Start();
    c.now += 2;
    c.calc.Update(10);
    c.now += 2;
    c.calc.Update(20);
    // 5 % per second, 80 % left.
    EXPECT_EQ(c.calc.GetRemainingSeconds(), 16);
    EXPECT_EQ(c.calc.GetRemainingText(), "16 Sekunden");
}

TEST(TimeCalculator, ReportsWithinASecondMakeNoNewSample)
{
    ClockedCalculator c;
    c.calc.Start();
    c.calc.Update(50);
    c.now += 1;
    c.calc.Update(60);
    EXPECT_EQ(c.calc.GetRemainingText(), "unbekannt");
    EXPECT_EQ(c.calc.GetRemainingSeconds(), 0);
}

// A run whose progress grows evenly, reported every few milliseconds or every second and a
// half, on a clock of whole seconds as the system gives it: from the third second on the
// estimate stays within a fifth of the time really left (or within the clock's second).
// Each sample keeps the percent of its own second; a later report's percent at an older
// sample's time made each pair measure the progress of one report over two seconds.
TEST(TimeCalculator, EvenProgressGivesTheTimeReallyLeft)
{
    struct Row {
        const char* name;
        std::int64_t runMs;
        std::int64_t everyMs;
    };
    const Row rows[] = {
        {"4 s, every ms", 4000, 1},
        {"27 s, every ms", 27000, 1},
        {"27 s, every 3 ms", 27000, 3},
        {"an hour, every ms", 3600000, 1},
        {"27 s, every 1.5 s", 27000, 1500},
        {"60 s, every 700 ms", 60000, 700},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        std::int64_t ms = 0;
        const std::int64_t startSecond = 1000;
        TimeCalculator calc([&] { return startSecond + ms / 1000; });
        calc.Start();
        int checked = 0;
        for (ms = 1; ms < r.runMs; ++ms) {
            if (ms % r.everyMs == 0)
                calc.Update(100.0 * static_cast<double>(ms) / static_cast<double>(r.runMs));
            if (ms % 1000 != 0 || ms < 3000)
                continue;
            const double left = static_cast<double>(r.runMs - ms) / 1000.0;
            const double estimate = static_cast<double>(calc.GetRemainingSeconds());
            ASSERT_LE(std::abs(estimate - left), std::max(0.2 * left, 1.0)) << "after " << ms / 1000 << " s";
            ++checked;
        }
        EXPECT_GT(checked, 0);
    }
}

// The figures the user sees three seconds into a run of 27 s with a report every millisecond.
TEST(TimeCalculator, PhrasesAnEvenRunAfterThreeSeconds)
{
    std::int64_t ms = 0;
    TimeCalculator calc([&] { return 5000 + ms / 1000; });
    calc.Start();
    for (ms = 1; ms <= 3000; ++ms)
        calc.Update(100.0 * static_cast<double>(ms) / 27000.0);
    EXPECT_EQ(calc.GetRemainingText(), "24 Sekunden");
}

TEST(TimeCalculator, StandingProgressLowersTheMeanRate)
{
    ClockedCalculator c;
    c.calc.Start();
    c.now += 10;
    c.calc.Update(10);
    c.now += 10;
    c.calc.Update(10);
    // Pair rates 1 and 0: mean 0.5 % per second for the 90 % left.
    EXPECT_EQ(c.calc.GetRemainingSeconds(), 180);
    EXPECT_EQ(c.calc.GetRemainingText(), "3 Minuten");
}

TEST(TimeCalculator, OnlyTheNewestEightSamplesCount)
{
    ClockedCalculator c;
    c.calc.Start();
    // Fast at first, then 1 % per 2 s: with all samples the mean would stay above 0.5.
    const double progress[] = {40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50};
    for (double p : progress) {
        c.now += 2;
        c.calc.Update(p);
    }
    // The newest eight samples (43..50) give seven pair rates of 0.5 % per second.
    EXPECT_EQ(c.calc.GetRemainingSeconds(), 100);
}

TEST(TimeCalculator, IgnoresValuesOutsideTheOpenRangeAndWhenStopped)
{
    ClockedCalculator c;
    c.calc.Update(50);
    EXPECT_EQ(c.calc.GetRemainingText(), "unbekannt");

    c.calc.Start();
    for (double p : {0.0, -5.0, 100.0, 150.0, std::nan("")}) {
        c.now += 2;
        c.calc.Update(p);
    }
    EXPECT_EQ(c.calc.GetRemainingText(), "unbekannt");

    c.now += 2;
    c.calc.Update(50);
    EXPECT_NE(c.calc.GetRemainingText(), "unbekannt");
    c.calc.Stop();
    EXPECT_EQ(c.calc.GetRemainingText(), "unbekannt");
    EXPECT_EQ(c.calc.GetRemainingSeconds(), 0);
}

TEST(TimeCalculator, FallingProgressGivesNoEstimate)
{
    ClockedCalculator c;
    c.calc.Start();
    c.now += 20;
    c.calc.Update(10);
    c.now += 2;
    c.calc.Update(1);
    // Pair rates 0.5 and -4.5.
    EXPECT_EQ(c.calc.GetRemainingText(), "unbekannt");
}

TEST(TimeCalculator, ATinyRateGivesNoEstimateInsteadOfOverflowing)
{
    // 1e-8 % in 2 s leaves about 2e10 s, beyond a 32-bit count of seconds.
    for (double percent : {1e-300, 1e-8}) {
        SCOPED_TRACE(percent);
        ClockedCalculator c;
        c.calc.Start();
        c.now += 2;
        c.calc.Update(percent);
        EXPECT_LE(c.calc.GetRemainingSeconds(), 0);
        EXPECT_EQ(c.calc.GetRemainingText(), "unbekannt");
    }
}

TEST(TimeCalculator, PhrasesTheRemainingTime)
{
    // 1 % after 100 s: 9900 s left, finish at 1100 + 9900. The clock then moves so that
    // s seconds remain.
    ClockedCalculator c;
    c.calc.Start();
    c.now += 100;
    c.calc.Update(1);
    const std::int64_t finish = c.now + 9900;
    ASSERT_EQ(c.calc.GetRemainingSeconds(), 9900);

    struct Row {
        std::int64_t seconds;
        const char* text;
    };
    const Row rows[] = {
        {1, "1 Sekunden"},
        {45, "45 Sekunden"},
        {59, "59 Sekunden"},
        {60, "1 Minute"},
        {89, "1 Minute"},
        {90, "2 Minuten"},
        {929, "15 Minuten"},
        {930, "ca. 20 Minuten"},
        {3300, "ca. 60 Minuten"},
        {64 * 60, "ca. 1 Stunde"},
        {65 * 60, "ca. 1 Stunde und 10 Minuten"},
        {114 * 60, "ca. 1 Stunde und 50 Minuten"},
        {115 * 60, "ca. 2 Stunden"},
        {0, "unbekannt"},
        {-5, "unbekannt"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.seconds);
        c.now = finish - r.seconds;
        EXPECT_EQ(c.calc.GetRemainingText(), r.text);
    }
}

} // namespace
