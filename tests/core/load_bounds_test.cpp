// The budget every reader counts against.
#include "core/load_budget.h"
#include "core/calc_form.h"

#include <gtest/gtest.h>

// The scope sets the budget that LoadBudget and a new LoadHolding see, and its end puts the run
// budget back.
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

// Take is all or nothing: with 60 of 100 held, 41 would make 101, so nothing is taken. Give stops
// at 0.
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
