#include "platform/random.h"

#include <gtest/gtest.h>

namespace {

TEST(RanNorm, StandardNormalFromSeededSource)
{
    for (auto* draw : {&platform::ranNorm, &platform::ranNorm2}) {
        platform::SRand(4711);
        const int n = 200000;
        double sum = 0, sumSq = 0;
        for (int i = 0; i < n; ++i) {
            const double x = draw();
            sum += x;
            sumSq += x * x;
        }
        const double mean = sum / n;
        const double variance = sumSq / n - mean * mean;
        EXPECT_NEAR(mean, 0.0, 0.01);
        EXPECT_NEAR(variance, 1.0, 0.02);
    }
}

TEST(RanNorm, PairsAreCachedPerFunction)
{
    // Both functions draw the same pairs from the same seed, each from its own cache.
    platform::SRand(99);
    const float a1 = platform::ranNorm();
    const float a2 = platform::ranNorm();
    platform::SRand(99);
    const float b1 = platform::ranNorm2();
    const float c1 = platform::ranNorm();
    const float b2 = platform::ranNorm2();
    EXPECT_EQ(a1, b1);
    EXPECT_EQ(a2, b2);
    EXPECT_NE(a1, a2);
    EXPECT_NE(c1, a1); // ranNorm drew a fresh pair, not ranNorm2's cached value
    platform::ranNorm(); // leave the cache empty for other tests
}

} // namespace
