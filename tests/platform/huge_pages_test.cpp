// Memory mapped for huge pages: every size is whole pages that are all usable; from a huge page
// on it starts on one and leaves nothing of the larger mapping it was cut from; a remap keeps
// the bytes; the huge-page mark covers the whole huge pages within a range and nothing beside,
// or only those that hold no page; the heap's start is found; the parts of huge pages a range
// cuts are faulted in and nothing else; a vector that grows large moves into huge pages.
#include "platform/huge_pages.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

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

// Whether this kernel takes the advice for a page (one built without huge pages refuses their
// marks; faulting a range in with one call, MADV_POPULATE_WRITE, came with Linux 5.14).
bool Takes(int advice)
{
    void* probe = ::mmap(nullptr, kPageBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (probe == MAP_FAILED)
        return false;
    const bool takes = ::madvise(probe, kPageBytes, advice) == 0;
    ::munmap(probe, kPageBytes);
    return takes;
}

bool TakesMarks()
{
    return Takes(MADV_HUGEPAGE);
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
    if (!TakesMarks())
        GTEST_SKIP() << "no huge pages in this kernel";
    constexpr std::size_t kMapped = 8 * kHugePageBytes;
    void* mapped = ::mmap(nullptr, kMapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    char* start = static_cast<char*>(mapped);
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

// Only huge pages that hold no page are marked: one with a page touched is left, one whose
// pages were all given back counts as empty, and a huge page that is not mapped is passed over.
// The residence is asked for many huge pages at once; a hole makes it ask for each.
TEST(HugePages, OnlyHugePagesThatHoldNothingAreMarked)
{
    struct Case {
        const char* name;
        std::size_t hugePages; // marked from just before the first one to the end of the last one
        std::size_t touched;   // holds a page
        std::size_t hole;      // not mapped; hugePages for none
        // The marked runs, as [first, end) in huge pages; every other huge page is not marked.
        std::vector<std::pair<std::size_t, std::size_t>> marked;
    };
    const Case cases[] = {
        {"one question", 8, 2, 8, {{0, 2}, {3, 8}}},
        {"a hole", 8, 2, 6, {{0, 2}, {3, 6}, {7, 8}}},
        {"beyond the first question", 70, 66, 70, {{0, 66}, {67, 70}}},
    };
    if (!TakesMarks())
        GTEST_SKIP() << "no huge pages in this kernel";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t mappedBytes = (c.hugePages + 2) * kHugePageBytes;
        void* mapped = ::mmap(nullptr, mappedBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(mapped, MAP_FAILED);
        char* start = static_cast<char*>(mapped);
        char* base =
            reinterpret_cast<char*>(platform::RoundUpTo(reinterpret_cast<std::uintptr_t>(start), kHugePageBytes));
        const auto at = [&](std::size_t huge) { return base + huge * kHugePageBytes; };

        at(c.touched)[kPageBytes] = 1;
        // Huge page 4 held pages and gave them all back.
        at(4)[0] = 1;
        at(4)[kHugePageBytes - 1] = 1;
        ASSERT_EQ(::madvise(at(4), kHugePageBytes, MADV_DONTNEED), 0);
        if (c.hole < c.hugePages) {
            ASSERT_EQ(::munmap(at(c.hole), kHugePageBytes), 0);
        }
        // From inside the huge page before base, which is not whole.
        platform::AdviseEmptyHugePages(reinterpret_cast<std::uintptr_t>(base) - 1,
                                       reinterpret_cast<std::uintptr_t>(at(c.hugePages)));

        std::size_t run = 0;
        for (std::size_t h = 0; h < c.hugePages; ++h) {
            if (h == c.hole)
                continue;
            SCOPED_TRACE(h);
            while (run < c.marked.size() && c.marked[run].second <= h)
                ++run;
            const bool inRun = run < c.marked.size() && c.marked[run].first <= h;
            const Area area = AreaOf(at(h));
            EXPECT_EQ(area.huge, inRun);
            if (inRun) {
                EXPECT_EQ(area.begin, reinterpret_cast<std::uintptr_t>(at(c.marked[run].first)));
                EXPECT_EQ(area.end, reinterpret_cast<std::uintptr_t>(at(c.marked[run].second)));
            }
        }
        EXPECT_FALSE(AreaOf(at(c.hugePages)).huge);
        EXPECT_EQ(at(c.touched)[kPageBytes], 1);
        if (c.hole < c.hugePages) {
            EXPECT_FALSE(Mapped(at(c.hole)));
            ::munmap(start, static_cast<std::size_t>(at(c.hole) - start));
            ::munmap(at(c.hole + 1), static_cast<std::size_t>(start + mappedBytes - at(c.hole + 1)));
        } else {
            ::munmap(mapped, mappedBytes);
        }
    }
}

// Where the kernel says the program break's area began (start_brk, field 47 of
// /proc/self/stat) and where the break stands now.
std::pair<std::uintptr_t, std::uintptr_t> BreakArea()
{
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The fields after the command's name, which ends at the last ')'; the first of them is 3.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    for (int i = 3; i < 47 && fields >> field; ++i) {
    }
    unsigned long long startBrk = 0;
    fields >> startBrk;
    return {static_cast<std::uintptr_t>(startBrk), reinterpret_cast<std::uintptr_t>(::sbrk(0))};
}

TEST(HugePages, TheHeapStartsWhereTheBreakAreaBegins)
{
    auto [startBrk, brk] = BreakArea();
    ASSERT_NE(startBrk, 0u);
    // An allocator that never moves the break (a sanitizer's): the test grows it by a few pages
    // of its own, which nothing else then uses, and gives them back.
    const bool grown = brk == startBrk;
    constexpr std::size_t kGrown = 3 * kPageBytes;
    if (grown) {
        ASSERT_NE(::sbrk(static_cast<std::intptr_t>(kGrown)), reinterpret_cast<void*>(-1));
        brk = reinterpret_cast<std::uintptr_t>(::sbrk(0));
    }
    // The heap's mapping is the one that holds the break area's first byte.
    const std::uintptr_t expected = AreaOf(reinterpret_cast<const void*>(startBrk)).begin;
    EXPECT_NE(expected, 0u);
    EXPECT_EQ(platform::HeapStart(), expected);

    // Split into three mappings by a different mark on a page in its middle: still the first.
    const std::uintptr_t middle = platform::RoundUpTo(startBrk, kPageBytes) + kPageBytes;
    if (middle + 2 * kPageBytes <= brk) {
        ASSERT_EQ(::madvise(reinterpret_cast<void*>(middle), kPageBytes, MADV_RANDOM), 0);
        EXPECT_NE(AreaOf(reinterpret_cast<const void*>(middle)).begin, expected);
        EXPECT_EQ(platform::HeapStart(), expected);
        ::madvise(reinterpret_cast<void*>(middle), kPageBytes, MADV_NORMAL);
    }
    if (grown)
        ::sbrk(-static_cast<std::intptr_t>(kGrown));
}

} // namespace

TEST(HugePages, OnlyThePartsOfHugePagesARangeCutsAreFaultedIn)
{
    constexpr std::size_t kPagesPerHuge = kHugePageBytes / kPageBytes;
    struct Case {
        const char* name;
        std::size_t begin; // bytes from a huge page boundary
        std::size_t end;
        // The pages then resident, as [first, end) runs; every other page is not.
        std::vector<std::pair<std::size_t, std::size_t>> resident;
    };
    const Case cases[] = {
        {"cut at both ends", 3 * kPageBytes + 100, 2 * kHugePageBytes + 5 * kPageBytes + 7,
         {{4, kPagesPerHuge}, {2 * kPagesPerHuge, 2 * kPagesPerHuge + 5}}},
        {"within one huge page", 10 * kPageBytes, 20 * kPageBytes, {{10, 20}}},
        {"whole huge pages only", kHugePageBytes, 3 * kHugePageBytes, {}},
        {"cut at the end only", 0, kHugePageBytes + 3 * kPageBytes, {{kPagesPerHuge, kPagesPerHuge + 3}}},
        {"cut ends of neighbouring huge pages", 3 * kPageBytes, kHugePageBytes + 5 * kPageBytes,
         {{3, kPagesPerHuge}, {kPagesPerHuge, kPagesPerHuge + 5}}},
        {"empty", 5 * kPageBytes, 5 * kPageBytes, {}},
    };
    if (!Takes(MADV_POPULATE_WRITE))
        GTEST_SKIP() << "no faulting of a range in one call in this kernel";
    constexpr std::size_t kHuge = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A plain mapping (not marked), so that every page faults in on its own.
        const std::size_t mappedBytes = (kHuge + 1) * kHugePageBytes;
        void* mapped = ::mmap(nullptr, mappedBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(mapped, MAP_FAILED);
        char* base = reinterpret_cast<char*>(
            platform::RoundUpTo(reinterpret_cast<std::uintptr_t>(mapped), kHugePageBytes));
        ASSERT_EQ(::madvise(base, kHuge * kHugePageBytes, MADV_NOHUGEPAGE), 0);
        // A page written before keeps what it holds.
        base[10 * kPageBytes + 1] = 42;

        platform::PrefaultCutHugePages(reinterpret_cast<std::uintptr_t>(base + c.begin),
                                       reinterpret_cast<std::uintptr_t>(base + c.end));

        std::vector<unsigned char> resident(kHuge * kPagesPerHuge);
        ASSERT_EQ(::mincore(base, kHuge * kHugePageBytes, resident.data()), 0);
        for (std::size_t page = 0; page < resident.size(); ++page) {
            bool expected = page == 10;
            for (const auto& [first, end] : c.resident)
                expected |= page >= first && page < end;
            ASSERT_EQ((resident[page] & 1) != 0, expected) << "page " << page;
        }
        EXPECT_EQ(base[10 * kPageBytes + 1], 42);
        ::munmap(mapped, mappedBytes);
    }
}

// A vector that grows past a huge page moves into a mapping of its own that starts on a huge
// page and is marked for huge pages; its elements stay as they were through every move, also
// back into the heap.
TEST(HugePages, AVectorThatGrowsLargeMovesIntoHugePages)
{
    std::vector<std::uint64_t, platform::HugePageAllocator<std::uint64_t>> values;
    constexpr std::size_t kLarge = 3 * kHugePageBytes / sizeof(std::uint64_t);
    for (std::size_t i = 0; i < kLarge; ++i) {
        values.push_back(i * 7 + 1);
        if (values.size() == values.capacity()) {
            for (std::size_t j = 0; j < values.size(); j += 4099)
                ASSERT_EQ(values[j], j * 7 + 1) << "after a move to " << values.capacity();
        }
    }
    const auto at = reinterpret_cast<std::uintptr_t>(values.data());
    EXPECT_EQ(at % kHugePageBytes, 0u);
    const Area area = AreaOf(values.data());
    EXPECT_EQ(area.begin, at) << "a mapping of its own";
    if (TakesMarks()) {
        EXPECT_TRUE(area.huge);
    }

    values.resize(100);
    values.shrink_to_fit();
    for (std::size_t i = 0; i < values.size(); ++i)
        ASSERT_EQ(values[i], i * 7 + 1);
    EXPECT_FALSE(Mapped(reinterpret_cast<const char*>(at))) << "the large mapping was given back";

    EXPECT_THROW(values.get_allocator().allocate(SIZE_MAX / 4), std::bad_array_new_length);
}
