#include "core/xml_load.h"

namespace calc {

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
