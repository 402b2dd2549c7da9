#include "platform/huge_pages.h"

#include <malloc.h>

#include <sys/mman.h>

namespace platform {

char* MapHugePages(std::size_t bytes)
{
    if (bytes == 0)
        return nullptr;
    bytes = RoundUpTo(bytes, kPageBytes);
    if (bytes < kHugePageBytes) {
        // Too small for a huge page: a plain mapping.
        void* memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        return memory == MAP_FAILED ? nullptr : static_cast<char*>(memory);
    }
    // A huge page more than asked, so that a huge page boundary lies in the first one; the
    // room before it and beyond the bytes goes back at once.
    const std::size_t mapped = bytes + kHugePageBytes;
    void* memory = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return nullptr;
    char* start = static_cast<char*>(memory);
    char* aligned = reinterpret_cast<char*>(RoundUpTo(reinterpret_cast<std::uintptr_t>(start), kHugePageBytes));
    const std::size_t head = static_cast<std::size_t>(aligned - start);
    if (head > 0)
        ::munmap(start, head);
    const std::size_t tail = mapped - head - bytes;
    if (tail > 0)
        ::munmap(aligned + bytes, tail);
    ::madvise(aligned, bytes, MADV_HUGEPAGE);
    return aligned;
}

char* RemapHugePages(char* memory, std::size_t oldBytes, std::size_t newBytes)
{
    if (newBytes == 0)
        return nullptr;
    if (!memory)
        return MapHugePages(newBytes);
    oldBytes = RoundUpTo(oldBytes, kPageBytes);
    newBytes = RoundUpTo(newBytes, kPageBytes);
    void* moved = ::mremap(memory, oldBytes, newBytes, MREMAP_MAYMOVE);
    if (moved == MAP_FAILED)
        return nullptr;
    // The mapping keeps its mark where it grows or moves; marking again costs nothing.
    ::madvise(moved, newBytes, MADV_HUGEPAGE);
    return static_cast<char*>(moved);
}

void UnmapPages(char* memory, std::size_t bytes)
{
    if (memory && bytes > 0)
        ::munmap(memory, RoundUpTo(bytes, kPageBytes));
}

void AdviseHugePages(std::uintptr_t begin, std::uintptr_t end)
{
    begin = RoundUpTo(begin, kHugePageBytes);
    end &= ~(kHugePageBytes - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

void ReturnFreedMemory()
{
#if !defined(__SANITIZE_ADDRESS__)
    ::malloc_trim(0);
#endif
}

} // namespace platform
