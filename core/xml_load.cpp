#include "core/xml_load.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>

namespace calc {

namespace {

// The step the heap grows by while a LargeLoadHeap lives, and the allocator's own afterwards.
constexpr int kHeapStep = 64 << 20;
constexpr int kDefaultHeapStep = 128 << 10;
constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
std::atomic<int> g_growths{0};

std::uintptr_t HeapEnd()
{
    return reinterpret_cast<std::uintptr_t>(::sbrk(0));
}

} // namespace

LargeLoadHeap::LargeLoadHeap()
    // What the heap holds so far is in use already: only what it grows by is advised.
    : m_advised((HeapEnd() + kHugePage - 1) & ~(kHugePage - 1))
{
    if (g_growths++ == 0)
        ::mallopt(M_TOP_PAD, kHeapStep);
}

LargeLoadHeap::~LargeLoadHeap()
{
    if (--g_growths == 0)
        ::mallopt(M_TOP_PAD, kDefaultHeapStep);
}

void LargeLoadHeap::Advise()
{
    const std::uintptr_t end = HeapEnd() & ~(kHugePage - 1);
    if (end <= m_advised)
        return;
    // A heap the allocator does not grow by sbrk (another allocator) is left as it is.
    ::madvise(reinterpret_cast<void*>(m_advised), end - m_advised, MADV_HUGEPAGE);
    m_advised = end;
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
