#include "core/xml_load.h"

#include "platform/huge_pages.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace calc {

namespace {

// The step the heap grows by while a LargeLoadHeap lives: large, so that few huge pages are
// touched before they are advised (where a step ends), and below the largest mapping threshold
// the allocator rises to by itself (32 MiB), so that a block of this size comes from the heap.
constexpr std::size_t kHeapStep = std::size_t(30) << 20;

std::uintptr_t HeapEnd()
{
    return reinterpret_cast<std::uintptr_t>(::sbrk(0));
}

// Where the advice starts: the heap's start, or its end when its start is not known.
std::uintptr_t FirstToAdvise()
{
    const std::uintptr_t start = platform::HeapStart();
    return start != 0 ? start : HeapEnd();
}

} // namespace

LargeLoadHeap::LargeLoadHeap()
    // Not only what the heap grows by: what an earlier load held and gave back (a project
    // closed) lies within the heap, and the load fills that first.
    : m_advised(FirstToAdvise())
{
    Grow();
}

void LargeLoadHeap::Grow()
{
    // A block of a step taken and given back at once leaves the heap's free end that much
    // larger and untouched; the allocator keeps it (below its trim threshold, twice its mapping
    // threshold) for what the load allocates next. The first block may be mapped of its own;
    // giving it back raises the allocator's mapping threshold above the step, as any block of
    // that size given back does, and the second then comes from the heap. No allocator setting
    // is changed: one (mallopt) would end the threshold's rise for the rest of the process.
    const std::uintptr_t before = HeapEnd();
    for (int i = 0; i < 2; ++i) {
        void* block = std::malloc(kHeapStep);
        // Mappings lie above the heap's end.
        const bool fromHeap = block && reinterpret_cast<std::uintptr_t>(block) < HeapEnd();
        std::free(block);
        if (fromHeap) {
            m_grown = HeapEnd();
            Advise();
            // The huge pages the step's start and end cut are never marked whole; the load,
            // which fills the step from its start on, would fault each of their pages alone.
            // (After the advice: an empty huge page it marked comes whole.)
            platform::PrefaultCutHugePages(before, m_grown);
            return;
        }
    }
    // An allocator that does not grow this heap (a sanitizer's), or one whose threshold was set,
    // is not asked again.
    m_heapless = true;
}

void LargeLoadHeap::Advise()
{
    const std::uintptr_t end = HeapEnd();
    if (!m_heapless && end > m_grown) {
        // The load used the step up and the allocator grew the heap by itself: the next step.
        Grow();
        return;
    }
    platform::AdviseEmptyHugePages(m_advised, end);
    m_advised = std::max(m_advised, end & ~(platform::kHugePageBytes - 1));
}

bool XmlLoadSource::Step(std::uint64_t, std::uint64_t bytesHeld)
{
    const double held = static_cast<double>(bytesHeld);
    if (held > m_counted) {
        if (!m_load.Take(held - m_counted))
            return false;
    } else {
        m_load.Give(m_counted - held);
    }
    m_counted = held;
    if (!m_started) {
        m_started = true;
        if (m_load.Size() >= LargeLoadHeap::kMinFileBytes)
            m_growth = std::make_unique<LargeLoadHeap>();
    }
    if (m_growth)
        m_growth->Advise();
    return m_load.Poll();
}

bool XmlLoadSource::Fits(std::uint64_t bytesHeld)
{
    return m_load.Fits(static_cast<double>(bytesHeld) - m_counted);
}

XmlRead ReadXml(ns_xandril::XMLReadModul& reader, LoadStream& load, XmlLoadSource& source)
{
    // A failed read ends the blocks early, which the parse may take for a document cut short.
    const auto outcome = [&load] {
        if (load.ReadFailed())
            return XmlRead::ReadFailed;
        return load.Stopped() == LoadStream::Stop::None ? XmlRead::Whole : XmlRead::Stopped;
    };
    try {
        reader.readFromSource(source, load.Path());
    } catch (const ns_xandril::XMLReadStopped&) {
        return outcome() == XmlRead::Whole ? XmlRead::Stopped : outcome();
    } catch (const ns_xandril::XMLException&) {
        if (outcome() != XmlRead::Whole)
            return outcome();
        throw;
    }
    return outcome();
}

} // namespace calc
