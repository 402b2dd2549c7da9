// The decimals of grid values as the forms store them: the digits a value really has after the
// point, also beyond six significant digits; and the rounding of a value to decimals.
#include "core/grid_rounding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// ValueDecimals counts the digits after the point that a value's decimal form needs, whatever its
// size. 1100.123 gives 3 though it has seven significant digits, while 1100.223 - 1100.123 gives
// 17 because the subtraction leaves binary residue. Infinity and NaN give 0.
TEST(GridDecimals, CountsTheDecimalsEachValueHas)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* what;
        double value;
        int decimals;
    } values[] = {
        {"0.125", 0.125, 3},
        {"whole", 2, 0},
        {"1100.123, beyond six digits", 1100.123, 3},
        {"380.0625", 380.0625, 4},
        {"1234.5678", 1234.5678, 4},
        {"12345.67", 12345.67, 2},
        {"0.1, not exact in binary", 0.1, 1},
        {"negative", -2.5, 1},
        {"exponent form", 1.5e-7, 8},
        {"large whole", 1e20, 0},
        {"a third", 1.0 / 3, 16},
        {"step of a reference's points", 1100.223 - 1100.123, 17},
        {"infinite", inf, 0},
        {"no number", std::nan(""), 0},
    };
    for (const auto& v : values) {
        SCOPED_TRACE(v.what);
        EXPECT_EQ(calc::ValueDecimals(v.value), v.decimals);
        // "IntPrec" holds 0 to 8.
        EXPECT_EQ(calc::GridDecimals({380, v.value, 780}), std::min(v.decimals, 8));
    }
}

// A tie rounds upward: 0.125 to two decimals gives 0.13. Decimals -1 leave the value as it is. So
// does a value needing more scaled units than a double holds exactly, and so does infinity.
TEST(GridRounding, RoundsHalvesUpwardAndKeepsWhatItCannotHold)
{
    const struct {
        const char* what;
        int decimals;
        double value, rounded;
    } rows[] = {
        {"tie upward", 2, 0.125, 0.13},
        {"tie upward, whole", 0, 312.5, 313},
        {"to the decimal's own double", 3, 1100.1230000000002, 1100.123},
        {"unrounded", -1, 1.0 / 3, 1.0 / 3},
        {"more units than the doubles hold", 2, 2e12 + 0.25, 2e12 + 0.25},
        {"no number stays", 2, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        // The comparison is exact, so the rounded result must be the very double that the decimal
        // literal gives.
        EXPECT_EQ(calc::GridRounding(r.decimals)(r.value), r.rounded);
    }
}

} // namespace
