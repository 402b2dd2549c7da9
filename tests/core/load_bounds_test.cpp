// The budget every reader counts against and the progress by bytes with its abort.
#include "core/load_budget.h"
#include "core/load_progress.h"
#include "core/calc_form.h"
#include "tests/support/recording_host.h"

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

TEST(LoadProgress, MovesTheBarByBytesAndStopsOnceTheUserAborts)
{
    RecordingHost host;
    calc::LoadProgress progress(&host, 1000);
    for (std::uint64_t read = 0; read <= 1000; read += 10)
        ASSERT_TRUE(progress.At(read));
    ASSERT_FALSE(host.progressHistory.empty());
    EXPECT_DOUBLE_EQ(host.progressHistory.front(), 0.0);
    EXPECT_DOUBLE_EQ(host.progressHistory.back(), 100.0);
    // A bar that stands costs the host nothing.
    const std::size_t shown = host.progressHistory.size();
    for (int i = 0; i < 100; ++i)
        progress.At(1000);
    EXPECT_EQ(host.progressHistory.size(), shown);
    EXPECT_GT(host.abortPolls, 0);

    host.wantsAbort = true;
    bool answered = true;
    for (int i = 0; i < 1000 && answered; ++i)
        answered = progress.At(500);
    EXPECT_FALSE(answered);
    EXPECT_TRUE(progress.Aborted());
    host.wantsAbort = false;
    EXPECT_FALSE(progress.At(600)) << "an abort stays";
}

TEST(LoadProgress, WithoutHostOrSizeNothingIsShown)
{
    calc::LoadProgress none(nullptr, 100);
    EXPECT_TRUE(none.At(50));
    RecordingHost host;
    calc::LoadProgress unknown(&host, 0);
    for (int i = 0; i < 200; ++i)
        EXPECT_TRUE(unknown.At(static_cast<std::uint64_t>(i)));
    EXPECT_TRUE(host.progressHistory.empty());
    EXPECT_GT(host.abortPolls, 0) << "the abort answers without a size too";
    unknown.Done();
    EXPECT_TRUE(host.progressHistory.empty());
}
