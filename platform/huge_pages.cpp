#include "platform/huge_pages.h"

#include <malloc.h>

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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

void* AllocateBlock(std::size_t bytes, bool zeroed)
{
    if (bytes >= kHugePageBytes)
        return MapHugePages(bytes);
    return zeroed ? std::calloc(bytes, 1) : std::malloc(bytes);
}

void FreeBlock(void* block, std::size_t bytes)
{
    if (bytes >= kHugePageBytes)
        UnmapPages(static_cast<char*>(block), bytes);
    else
        std::free(block);
}

void AdviseHugePages(std::uintptr_t begin, std::uintptr_t end)
{
    begin = RoundUpTo(begin, kHugePageBytes);
    end &= ~(kHugePageBytes - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

void AdviseEmptyHugePages(std::uintptr_t begin, std::uintptr_t end)
{
    end &= ~(kHugePageBytes - 1);
    if (end <= begin)
        return; // also what rounding begin up could wrap
    begin = RoundUpTo(begin, kHugePageBytes);
    if (end <= begin)
        return;
    constexpr std::size_t kPagesPerHuge = kHugePageBytes / kPageBytes;
    // The residence of the pages of a few huge pages at a time; a run of empty ones is marked
    // at once.
    constexpr std::size_t kHugePerAsk = 64;
    std::vector<unsigned char> resident(kHugePerAsk * kPagesPerHuge);
    std::uintptr_t run = 0; // the first empty huge page of the current run, 0: none
    const auto endRun = [&](std::uintptr_t at) {
        if (run != 0)
            AdviseHugePages(run, at);
        run = 0;
    };
    for (std::uintptr_t at = begin; at < end;) {
        const std::size_t huge = std::min<std::size_t>(kHugePerAsk, (end - at) / kHugePageBytes);
        // One question for a few huge pages; where part of them is not mapped, one for each.
        const bool asked = ::mincore(reinterpret_cast<void*>(at), huge * kHugePageBytes, resident.data()) == 0;
        for (std::size_t h = 0; h < huge; ++h, at += kHugePageBytes) {
            const bool mapped = asked || ::mincore(reinterpret_cast<void*>(at), kHugePageBytes, resident.data()) == 0;
            const auto first = resident.begin() + static_cast<std::ptrdiff_t>(asked ? h * kPagesPerHuge : 0);
            if (mapped && std::none_of(first, first + kPagesPerHuge, [](unsigned char r) { return (r & 1) != 0; })) {
                if (run == 0)
                    run = at;
            } else {
                endRun(at);
            }
        }
    }
    endRun(end);
}

void PrefaultPages(std::uintptr_t begin, std::uintptr_t end)
{
    end &= ~(kPageBytes - 1);
    if (end <= begin)
        return; // also what rounding begin up could wrap
    begin = RoundUpTo(begin, kPageBytes);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
}

void PrefaultCutHugePages(std::uintptr_t begin, std::uintptr_t end)
{
    if (end <= begin)
        return;
    const std::uintptr_t firstWhole = RoundUpTo(begin, kHugePageBytes);
    const std::uintptr_t lastCut = end & ~(kHugePageBytes - 1);
    PrefaultPages(begin, std::min(firstWhole, end));
    // Where the range lies within one huge page, the first call covered all of it.
    if (lastCut >= firstWhole)
        PrefaultPages(lastCut, end);
}

std::uintptr_t HeapStart()
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    std::uintptr_t start = 0;
    while (std::getline(maps, line)) {
        // Address range, permissions, offset, device, inode, then the name: "[heap]" exactly
        // (a file of that name ends its path the same way).
        std::istringstream fields(line);
        std::string range, skipped, name;
        if (!(fields >> range >> skipped >> skipped >> skipped >> skipped >> name) || name != "[heap]")
            continue;
        const std::uintptr_t begin = std::strtoull(range.c_str(), nullptr, 16);
        if (start == 0 || begin < start)
            start = begin;
    }
    return start;
}

void ReturnFreedMemory()
{
#if !defined(__SANITIZE_ADDRESS__)
    ::malloc_trim(0);
#endif
}

} // namespace platform
