// The budget every reader counts against.
#include "core/load_budget.h"
#include "core/calc_form.h"

#include <algorithm>
#include <cstdint>

#include <gtest/gtest.h>

TEST(LoadBudget, IsTheRunBudgetUnlessATestSetsOne)
{
    EXPECT_EQ(calc::LoadBudget(), calc::RunMemoryBudget());
    {
        const calc::LoadBudgetScope scope(4096.0);
        EXPECT_EQ(calc::LoadBudget(), 4096.0);
        EXPECT_EQ(calc::LoadHolding().Budget(), 4096.0);
    }
    EXPECT_EQ(calc::LoadBudget(), calc::RunMemoryBudget());
}

TEST(LoadBudget, HoldingTakesUpToTheBudgetAndNothingOfARefusedStep)
{
    calc::LoadHolding holding(100.0);
    EXPECT_TRUE(holding.Take(60.0));
    EXPECT_TRUE(holding.Fits(40.0));
    EXPECT_FALSE(holding.Take(41.0));
    EXPECT_EQ(holding.Held(), 60.0);
    EXPECT_TRUE(holding.Take(40.0));
    holding.Give(30.0);
    EXPECT_EQ(holding.Held(), 70.0);
    holding.Give(1000.0);
    EXPECT_EQ(holding.Held(), 0.0);
}

namespace {

// Reads a file of fileBytes in steps of 64 KiB, holding held(bytes read) after each; the bytes
// read when the forecast first said the load will not fit, 0 when it never did.
template <class Held>
std::uint64_t ForecastRefusalAt(std::uint64_t fileBytes, double budget, Held held)
{
    calc::HoldingForecast forecast(fileBytes);
    for (std::uint64_t read = 0; read < fileBytes;) {
        read = std::min(fileBytes, read + (std::uint64_t{1} << 16));
        if (forecast.WillPass(read, held(read), budget))
            return read;
    }
    return 0;
}

constexpr double kMB = 1024.0 * 1024.0;

} // namespace

TEST(HoldingForecast, RefusesEarlyOnlyWhatEveryStretchReadSaysWillNotFit)
{
    const std::uint64_t large = std::uint64_t{1600} << 20; // 1600 MiB
    const double budget = 2048.0 * kMB;
    struct Case {
        const char* what;
        std::uint64_t file;
        double (*held)(std::uint64_t read);
        bool refused;
    };
    const Case cases[] = {
        {"1.3 bytes held per byte: 2080 MiB in the end", large, [](std::uint64_t r) { return 1.3 * r; }, true},
        {"1.2 bytes held per byte: 1920 MiB fits", large, [](std::uint64_t r) { return 1.2 * r; }, false},
        // The reader gives back what it parsed: the rate falls to nothing.
        {"everything given back again", large, [](std::uint64_t r) { return r % (std::uint64_t{8} << 20) * 4.0; },
         false},
        // A cheap start (the modules), then the spectra, denser but within the budget: the
        // forecast goes by the lowest stretch, never by the densest.
        {"cheap start, denser rest that fits", large,
         [](std::uint64_t r) {
             const std::uint64_t start = std::uint64_t{200} << 20;
             return r < start ? 0.1 * r : 0.1 * start + 1.4 * (r - start);
         },
         false},
        {"small file of 10 bytes held per byte", std::uint64_t{60} << 20, [](std::uint64_t r) { return 10.0 * r; },
         false},
        {"size unknown", 0, [](std::uint64_t r) { return 10.0 * r; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::uint64_t at = ForecastRefusalAt(c.file, budget, c.held);
        EXPECT_EQ(at != 0, c.refused);
        if (c.refused) {
            // After an eighth of the file, long before the budget itself is passed.
            EXPECT_GE(at, c.file / 8);
            EXPECT_LT(at, c.file / 8 + c.file / 32);
            EXPECT_LT(c.held(at), budget);
        }
    }
}
