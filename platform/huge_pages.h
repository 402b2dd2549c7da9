#pragma once
// Anonymous memory for large buffers that are filled once and kept: mapped whole, marked for
// huge pages, so that fresh memory is faulted in 2 MiB at a time instead of page by page (most
// of what filling it costs). The marks are only a hint: without huge pages the memory works
// the same, faulted page by page.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>

namespace platform {

inline constexpr std::size_t kPageBytes = 4096;
inline constexpr std::size_t kHugePageBytes = std::size_t(2) << 20;

// n rounded up to a multiple of step (a power of two).
constexpr std::size_t RoundUpTo(std::size_t n, std::size_t step)
{
    return (n + step - 1) & ~(step - 1);
}

// At least bytes (rounded up to whole pages) of zeroed memory; from a huge page on it starts on
// a huge page and is marked for huge pages. Null for no bytes and without memory. Given back
// with UnmapPages.
char* MapHugePages(std::size_t bytes);

// Memory from MapHugePages (or an earlier call) of oldBytes grown or cut to newBytes (whole
// pages), moved where it cannot grow in place; the first bytes stay as they were. Null without
// memory or for newBytes 0; the old memory then stays as it was.
char* RemapHugePages(char* memory, std::size_t oldBytes, std::size_t newBytes);

// Gives back bytes (whole pages) from memory on (a mapping from above or its tail).
void UnmapPages(char* memory, std::size_t bytes);

// A block of at least bytes for what grows large: from a huge page on a mapping of its own
// (MapHugePages, zeroed), so that filling it faults a huge page at a time instead of page by
// page; a smaller one from the heap, zeroed when asked. Null without memory. Given back with
// FreeBlock and the same bytes.
void* AllocateBlock(std::size_t bytes, bool zeroed);
void FreeBlock(void* block, std::size_t bytes);

// An allocator for vectors that grow large: its blocks are AllocateBlock's, so that a vector
// that grows by moving fills its new block a huge page at a time.
template <class T>
struct HugePageAllocator {
    using value_type = T;
    // What the heap's blocks are aligned for.
    static_assert(alignof(T) <= alignof(std::max_align_t));

    HugePageAllocator() = default;
    template <class U>
    HugePageAllocator(const HugePageAllocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t n)
    {
        if (n > std::numeric_limits<std::size_t>::max() / sizeof(T))
            throw std::bad_array_new_length();
        void* memory = AllocateBlock(std::max<std::size_t>(n * sizeof(T), 1), false);
        if (!memory)
            throw std::bad_alloc();
        return static_cast<T*>(memory);
    }
    void deallocate(T* memory, std::size_t n) noexcept { FreeBlock(memory, std::max<std::size_t>(n * sizeof(T), 1)); }

    // Every block can be given back through any of them.
    template <class U>
    friend bool operator==(const HugePageAllocator&, const HugePageAllocator<U>&)
    {
        return true;
    }
};

// Marks the whole huge pages within [begin, end) for huge pages: pages not yet faulted in come
// as huge pages from then on. Memory that is not mapped is left as it is.
void AdviseHugePages(std::uintptr_t begin, std::uintptr_t end);

// Marks the whole huge pages within [begin, end) that hold no page (never touched, or all given
// back) for huge pages, as AdviseHugePages does; a huge page that holds some is left as it is:
// its next faults come page by page anyway, and marked, the system could later fill all of it.
// Memory that is not mapped is left as it is.
void AdviseEmptyHugePages(std::uintptr_t begin, std::uintptr_t end);

// Faults the whole pages within [begin, end) in, writable, with one call: much cheaper than a
// fault for each page where the memory is about to be written page by page anyway. What the
// pages hold stays as it is; memory that is not mapped, or a system without the call, is left
// as it is.
void PrefaultPages(std::uintptr_t begin, std::uintptr_t end);

// Faults in the parts of [begin, end) that lie in huge pages the range covers only partly (at
// most one at each end): memory about to be filled from its start on, whose whole huge pages
// were marked for huge pages, would otherwise fault each page of those on its own.
void PrefaultCutHugePages(std::uintptr_t begin, std::uintptr_t end);

// Where the heap the allocator grows (the program break's area) begins; 0 when the process
// has none.
std::uintptr_t HeapStart();

// Gives the heap's freed pages back to the system (malloc_trim). Under AddressSanitizer the
// sanitizer's allocator holds the memory and glibc's heap was never set up: a first trim from
// two threads at once races in that setup, so nothing is done there.
void ReturnFreedMemory();

} // namespace platform
