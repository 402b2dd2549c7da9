#pragma once
// What the heap holds, for tests that compare what a reader counts with what it really holds:
// the bytes of the whole process right now (HeapInUse), and what a piece of work leaves held,
// as glibc's chunks in every build (HeapKeptBy).
#include "core/load_budget.h"
#include "platform/heap_bytes.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <cstddef>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's allocator interface (GCC ships no header for it).
extern "C" {
std::size_t __sanitizer_get_current_allocated_bytes();
std::size_t __sanitizer_get_allocated_size(const volatile void* block);
int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, std::size_t),
                                              void (*onFree)(const volatile void*));
}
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

// Runs work on a thread of its own and waits for it to end. A plain pthread, because
// std::thread allocates its start record on this thread and frees it on the new one.
template <class Work>
void OnOwnThread(Work work)
{
    void* (*run)(void*) = [](void* w) -> void* {
        (*static_cast<Work*>(w))();
        return nullptr;
    };
    pthread_t thread;
    if (pthread_create(&thread, nullptr, run, &work) != 0)
        std::abort();
    pthread_join(thread, nullptr);
}

#if defined(__SANITIZE_ADDRESS__)
namespace detail {

// The thread whose blocks are counted, and what they would take as glibc's chunks.
inline thread_local bool t_counted = false;
inline std::ptrdiff_t g_chunkBytes = 0;

inline void CountMalloc(const volatile void*, std::size_t size)
{
    if (t_counted)
        g_chunkBytes += static_cast<std::ptrdiff_t>(platform::HeapBytes(size));
}

inline void CountFree(const volatile void* block)
{
    if (t_counted)
        g_chunkBytes -= static_cast<std::ptrdiff_t>(platform::HeapBytes(__sanitizer_get_allocated_size(block)));
}

// Once per process: every hook installed is called on every block.
inline bool CountingHooksInstalled()
{
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(CountMalloc, CountFree) != 0;
    return installed;
}

} // namespace detail
#endif

// The heap bytes work leaves held, as glibc's allocator takes them (a chunk of
// platform::HeapBytes per block): what a count in HeapBytes must match, to the chunk. work runs
// on a thread of its own; keep test assertions out of it (they would lose their traces). Free
// what it made on a thread of its own too (OnOwnThread): freed on a thread that lives on, some
// blocks stay in that thread's cache and leave holes in the heap, and a later block that takes
// a hole whole (a rest below the smallest chunk stays with it) holds 16 bytes more than its chunk.
//
// glibc: mallinfo2 counts the blocks a thread keeps cached after freeing them as in use, and a
// request may move free blocks into that cache, so a snapshot around small work is off by whole
// blocks either way. A thread's cache goes back to the heap when the thread ends, so the work
// is measured after its thread ended; a thread run just before leaves a stack and an arena the
// work's thread takes over as they are, so starting it allocates nothing.
// AddressSanitizer counts the bytes asked for, not chunks: its hooks add up the chunks of the
// sizes the work's thread allocates and frees.
template <class Work>
std::ptrdiff_t HeapKeptBy(Work work)
{
#if defined(__SANITIZE_ADDRESS__)
    if (!detail::CountingHooksInstalled()) {
        ADD_FAILURE() << "the allocator's hooks cannot be installed";
        return 0;
    }
    detail::g_chunkBytes = 0;
    auto counted = [&work] {
        detail::t_counted = true;
        work();
        detail::t_counted = false;
    };
    OnOwnThread(counted);
    return detail::g_chunkBytes;
#else
    OnOwnThread([] {
        void* volatile block = std::malloc(1);
        std::free(block);
    });
    const std::size_t before = HeapInUse();
    OnOwnThread(work);
    return static_cast<std::ptrdiff_t>(HeapInUse() - before);
#endif
}

} // namespace test_support
