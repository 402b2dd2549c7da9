#pragma once
// The bytes the allocator holds for the process right now (under AddressSanitizer what its
// allocator counts, else glibc's), for tests that compare what a reader counts with what it
// really holds.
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

} // namespace test_support
