#pragma once
// An XML document read through a load of a file: the reader parses the load's blocks as they
// come, and what it holds is counted in the load's budget while it grows (taken when it grows,
// given back when a taken group leaves it), with the abort asked between the pieces it parses.
#include "core/load_stream.h"

#include <xandril/xandril.h>

#include <string>

namespace calc {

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
