#pragma once
// The bytes the allocator holds for the process right now (under AddressSanitizer what its
// allocator counts, else glibc's), for tests that compare what a reader counts with what it
// really holds.
#include "core/load_budget.h"

#include <gtest/gtest.h>

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's allocator interface (GCC ships no header for it).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace test_support {

inline std::size_t HeapInUse()
{
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

// What a load counts covers what it really holds once loaded: make() gives a fresh target (not
// measured), load(target) loads the file whole into it (true when taken). A whole load is
// measured once against the allocator; with a budget of below times that the load must be
// refused, and with half as much again it must be taken, so the count is neither short nor far
// too generous.
template <class Make, class Load>
void ExpectTheCountCoversWhatTheAllocatorHolds(Make make, Load load, double below = 0.97)
{
    std::size_t held = 0;
    {
        auto target = make();
        const std::size_t before = HeapInUse();
        ASSERT_TRUE(load(*target));
        held = HeapInUse() - before;
    }
    for (const double share : {below, 1.5}) {
        SCOPED_TRACE(share);
        auto target = make();
        const calc::LoadBudgetScope budget(share * static_cast<double>(held));
        EXPECT_EQ(load(*target), share > 1.0) << held << " bytes held after a whole load";
    }
}

} // namespace test_support
