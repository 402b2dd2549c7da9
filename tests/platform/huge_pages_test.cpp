// Memory mapped for huge pages: every size is whole pages that are all usable; from a huge page
// on it starts on one and leaves nothing of the larger mapping it was cut from; a remap keeps
// the bytes; the huge-page mark covers the whole huge pages within a range and nothing beside.
#include "platform/huge_pages.h"

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using platform::kHugePageBytes;
using platform::kPageBytes;

// Whether the page at address is mapped (mincore fails with ENOMEM for an unmapped one).
bool Mapped(const char* address)
{
    unsigned char resident = 0;
    const auto page = reinterpret_cast<std::uintptr_t>(address) & ~(kPageBytes - 1);
    return ::mincore(reinterpret_cast<void*>(page), kPageBytes, &resident) == 0 || errno != ENOMEM;
}

// The mapping of this process that holds address, from /proc/self/smaps: its range and whether
// it is marked for huge pages ("hg" among its flags).
struct Area {
    std::uintptr_t begin = 0;
    std::uintptr_t end = 0;
    bool huge = false;
};

Area AreaOf(const void* address)
{
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    Area area;
    bool inside = false;
    while (std::getline(smaps, line)) {
        unsigned long long begin = 0, end = 0;
        char dash = 0;
        std::istringstream head(line);
        if (head >> std::hex >> begin >> dash >> end && dash == '-') {
            inside = at >= begin && at < end;
            if (inside)
                area = {static_cast<std::uintptr_t>(begin), static_cast<std::uintptr_t>(end), false};
        } else if (inside && line.rfind("VmFlags:", 0) == 0) {
            area.huge = line.find(" hg") != std::string::npos;
            return area;
        }
    }
    return area;
}

TEST(HugePages, EverySizeIsWholePagesOfItsOwnAndFromAHugePageOnStartsOnOne)
{
    const std::size_t sizes[] = {1,
                                 kPageBytes - 1,
                                 kPageBytes,
                                 kPageBytes + 1,
                                 kHugePageBytes - 1,
                                 kHugePageBytes,
                                 kHugePageBytes + 1,
                                 5 * kHugePageBytes + 123};
    for (const std::size_t size : sizes) {
        SCOPED_TRACE(size);
        const std::size_t whole = platform::RoundUpTo(size, kPageBytes);
        char* memory = platform::MapHugePages(size);
        ASSERT_NE(memory, nullptr);
        // Every page is there, zeroed and writable.
        EXPECT_EQ(memory[0], 0);
        EXPECT_EQ(memory[whole - 1], 0);
        memory[0] = 1;
        memory[whole - 1] = 2;
        // What can hold a huge page starts on one, and the mapping it was cut from left no tail;
        // anything smaller is a plain mapping.
        if (size >= kHugePageBytes) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(memory) % kHugePageBytes, 0u);
            EXPECT_FALSE(Mapped(memory + whole));
        }
        platform::UnmapPages(memory, size);
        EXPECT_FALSE(Mapped(memory));
        EXPECT_FALSE(Mapped(memory + whole - 1));
    }
    EXPECT_EQ(platform::MapHugePages(0), nullptr);
}

TEST(HugePages, ARemapKeepsTheBytesAsItGrowsAndShrinks)
{
    char* memory = platform::RemapHugePages(nullptr, 0, 3 * kPageBytes);
    ASSERT_NE(memory, nullptr);
    for (std::size_t i = 0; i < 3 * kPageBytes; ++i)
        memory[i] = static_cast<char>(i % 251);

    memory = platform::RemapHugePages(memory, 3 * kPageBytes, 3 * kHugePageBytes + 7);
    ASSERT_NE(memory, nullptr);
    const std::size_t grown = platform::RoundUpTo(3 * kHugePageBytes + 7, kPageBytes);
    for (std::size_t i = 0; i < 3 * kPageBytes; ++i)
        ASSERT_EQ(memory[i], static_cast<char>(i % 251)) << i;
    EXPECT_EQ(memory[grown - 1], 0);
    memory[grown - 1] = 1;

    memory = platform::RemapHugePages(memory, grown, kPageBytes + 1);
    ASSERT_NE(memory, nullptr);
    for (std::size_t i = 0; i < 2 * kPageBytes; ++i)
        ASSERT_EQ(memory[i], static_cast<char>(i % 251)) << i;
    EXPECT_FALSE(Mapped(memory + 2 * kPageBytes));

    // Nothing to map: the memory stays as it was.
    EXPECT_EQ(platform::RemapHugePages(memory, 2 * kPageBytes, 0), nullptr);
    EXPECT_EQ(memory[kPageBytes], static_cast<char>(kPageBytes % 251));
    platform::UnmapPages(memory, 2 * kPageBytes);
}

TEST(HugePages, TheMarkCoversTheWholeHugePagesWithinARangeOnly)
{
    constexpr std::size_t kMapped = 8 * kHugePageBytes;
    void* mapped = ::mmap(nullptr, kMapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    char* start = static_cast<char*>(mapped);
    if (::madvise(start, kPageBytes, MADV_HUGEPAGE) != 0) {
        ::munmap(mapped, kMapped);
        GTEST_SKIP() << "no huge pages in this kernel";
    }
    ::madvise(start, kPageBytes, MADV_NOHUGEPAGE);
    char* base = reinterpret_cast<char*>(platform::RoundUpTo(reinterpret_cast<std::uintptr_t>(start), kHugePageBytes));

    // From inside the second huge page to just beyond the fifth's start: the third and fourth.
    platform::AdviseHugePages(reinterpret_cast<std::uintptr_t>(base + kHugePageBytes + kPageBytes),
                              reinterpret_cast<std::uintptr_t>(base + 4 * kHugePageBytes + 5));
    const Area marked = AreaOf(base + 2 * kHugePageBytes);
    EXPECT_TRUE(marked.huge);
    EXPECT_EQ(marked.begin, reinterpret_cast<std::uintptr_t>(base + 2 * kHugePageBytes));
    EXPECT_EQ(marked.end, reinterpret_cast<std::uintptr_t>(base + 4 * kHugePageBytes));
    EXPECT_FALSE(AreaOf(base + kHugePageBytes + kPageBytes).huge);
    EXPECT_FALSE(AreaOf(base + 4 * kHugePageBytes).huge);

    // A range within one huge page marks nothing.
    platform::AdviseHugePages(reinterpret_cast<std::uintptr_t>(base + 5 * kHugePageBytes + kPageBytes),
                              reinterpret_cast<std::uintptr_t>(base + 6 * kHugePageBytes - 1));
    EXPECT_FALSE(AreaOf(base + 5 * kHugePageBytes + kPageBytes).huge);
    ::munmap(mapped, kMapped);

    char* memory = platform::MapHugePages(3 * kHugePageBytes);
    ASSERT_NE(memory, nullptr);
    EXPECT_TRUE(AreaOf(memory).huge);
    EXPECT_TRUE(AreaOf(memory + 3 * kHugePageBytes - 1).huge);
    platform::UnmapPages(memory, 3 * kHugePageBytes);
}

} // namespace
