/*
 * Checks that runden rounds to the nearest integer with ties toward positive infinity, for double
 * and long double, including edge values.
 */
#include "core/rounding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>

namespace {

TEST(Runden, NearestWithTiesUp)
{
    // The odd integer 2^52 + 1 has no room for x + 0.5, so adding and flooring would land
    // elsewhere.
    const std::pair<double, double> rows[] = {
        {0.5, 1},   {-0.5, 0},   {2.5, 3},  {-2.5, -2}, {1.4, 1},   {-1.6, -2},
        {0.49999999999999994, 0}, // x + 0.5 would round to 1
        {4503599627370497.0, 4503599627370497.0},
        {-0.49999999999999994, 0},
    };
    for (const auto& [x, r] : rows) {
        EXPECT_EQ(runden(x), r) << "x " << x;
        EXPECT_EQ(runden(static_cast<long double>(x)), static_cast<long double>(r)) << "long double x " << x;
    }
    // A value just below one half in long double precision still rounds down.
    EXPECT_EQ(runden(0.5L - 1e-19L), 0.0L);
    EXPECT_TRUE(std::isnan(runden(std::nan(""))));
    EXPECT_EQ(runden(std::numeric_limits<double>::infinity()), std::numeric_limits<double>::infinity());
}

} // namespace
