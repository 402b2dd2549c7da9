#pragma once
// An XML document read through a load of a file: the reader parses the load's blocks as they
// come, and what it holds is counted in the load's budget while it grows (taken when it grows,
// given back when a taken group leaves it), with the abort asked between the pieces it parses.
#include "core/load_stream.h"

#include <xandril/xandril.h>

#include <cstdint>
#include <memory>
#include <string>

namespace calc {

// While a large file is read, the allocator's heap grows ahead of the load in large steps, each
// advised for huge pages before the load touches it, and so are the parts of the heap that hold
// nothing as the load starts (what a closed project gave back): the many small objects a load
// keeps (a spectrum, its tree node, its points) then fault fresh memory a huge page at a time
// instead of page by page, which is most of what a load of many small objects costs. Huge pages
// that hold something are not advised. The huge pages a step's ends cut cannot be advised whole:
// their parts in the step are faulted in with one call as the step is made. The allocator's
// settings stay as they are. Ends with the load; the marks stay.
class LargeLoadHeap {
public:
    // Files from this size on grow the heap so.
    static constexpr std::uint64_t kMinFileBytes = std::uint64_t{64} << 20;

    LargeLoadHeap();
    LargeLoadHeap(const LargeLoadHeap&) = delete;
    LargeLoadHeap& operator=(const LargeLoadHeap&) = delete;

    // Advises what the heap grew by since the last call (the first call: the whole heap); grows
    // it by a step once the load has used the last one up.
    void Advise();

private:
    // Grows the heap's free end by a step and advises it.
    void Grow();

    std::uintptr_t m_advised = 0; // the heap is advised up to here
    std::uintptr_t m_grown = 0;   // the heap's end after the last step
    bool m_heapless = false;      // the allocator does not grow the heap
};

class XmlLoadSource : public ns_xandril::ReadSource {
public:
    explicit XmlLoadSource(LoadStream& load)
        : m_load(load)
    {
    }

    std::string_view Next() override { return m_load.Next(); }
    std::uint64_t Size() const override { return m_load.Size(); }
    bool Step(std::uint64_t bytesRead, std::uint64_t bytesHeld) override;
    bool Fits(std::uint64_t bytesHeld) override;

    // What the reader holds, as counted in the load.
    double Counted() const { return m_counted; }

private:
    LoadStream& m_load;
    bool m_started = false; // the file is open from the first step on
    std::unique_ptr<LargeLoadHeap> m_growth; // for a large file
    double m_counted = 0.0;
};

enum class XmlRead {
    Whole,      // the document is read
    Stopped,    // the load was refused or aborted (its line is logged)
    ReadFailed, // the file could not be read to its end (the load's Error tells why)
};

// Parses the load's blocks with reader (its takers take their groups on the way). A document
// that is no readable XML throws ns_xandril::XMLException (so does a taker).
XmlRead ReadXml(ns_xandril::XMLReadModul& reader, LoadStream& load, XmlLoadSource& source);

} // namespace calc
