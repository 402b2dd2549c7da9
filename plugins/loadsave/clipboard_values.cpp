/*
 * Builds the clipboard records of one load and counts their memory against the load's budget.
 * ClipboardValues reserves room for each value through an optional LoadStream and gives its heap
 * bytes back when destroyed. ClipboardRecords reads fields with number_text, logs and marks a
 * refused field, checks a record's array size with Fits before making the object, then reserves a
 * slot and takes the object's bytes. ClipboardValuesOf reads the "ClpValues" array back out of a
 * parameter container.
 */
#include "clipboard_values.h"

#include "messages.h"

#include "core/load_stream.h"
#include "core/clipboard_object.h"
#include "core/module_interface.h"

#include <algorithm>

namespace loadsave {

ClipboardValues::ClipboardValues(calc::LoadStream* load)
    : m_load(load)
{
}

ClipboardValues::~ClipboardValues()
{
    // The vector's heap bytes go back to the budget; a list made without a load gives nothing
    // back.
    if (m_load)
        m_load->Give(static_cast<double>(calc::HeapBytesOf(m_values)));
}

bool ClipboardValues::Add(double value)
{
    // Room is reserved before push_back, so growth is charged before it happens; without a load
    // the vector grows unchecked.
    if (m_load && !calc::ReserveOneMore(*m_load, m_values))
        return false;
    m_values.push_back(value);
    return true;
}

void ClipboardValues::StoreIn(ClipboardObject& object) const
{
    if (m_values.empty())
        return;
    const int count = static_cast<int>(m_values.size());
    ns_param::Paramora& parameters = object.GetParameters();
    parameters.addDouble1DArrayParameter("ClpValues", "", count, m_values.data(), 0.0);
    // ClpRefs holds one 1.0 per value; for example, three values give {1, 1, 1}.
    const std::vector<double> ones(m_values.size(), 1.0);
    parameters.addDouble1DArrayParameter("ClpRefs", "", count, ones.data(), 0.0);
}

std::size_t ClipboardValues::StoreBytes() const
{
    // The two arrays and the ones copied into the second.
    return m_values.empty() ? 0 : 3 * calc::HeapBytes(m_values.size() * sizeof(double));
}

ClipboardRecords::ClipboardRecords(calc::LoadStream& load, const LineReader& lines)
    : m_load(load)
    , m_lines(lines)
{
}

ClipboardRecords::~ClipboardRecords()
{
    // The records a stopped load made (a filed load leaves none).
    calc::FreeWithEvents(m_load, m_objects);
}

std::optional<double> ClipboardRecords::Value(std::string_view field, char mark)
{
    // Polling first means a stopped load returns nothing without reading or logging the field.
    if (!m_load.Poll())
        return std::nullopt;
    const number_text::FieldValue read = number_text::ReadField(field, mark);
    if (read.cause == number_text::FieldCause::None)
        return read.value;
    // The refusal is recorded before logging, so it holds even when the load has no host.
    m_refused = true;
    if (ModuleInterface* host = m_load.Host())
        host->AddLogColorMessage(kErrorColour, 
                                 read.cause == number_text::FieldCause::OutOfRange ? msg::kValueOutOfRange
                                                                                   : msg::kValueUnreadable,
                                 m_lines.Number(),
                                 number_text::ShownField(field).c_str());
    return std::nullopt;
}

bool ClipboardRecords::BlankSeparated(std::string_view text, char mark, ClipboardValues& values)
{
    bool read = true;
    // The callback's result is stored in read, and read is what BlankSeparated returns.
    forEachField(text, SeparatorSet(" "), true, [&](std::string_view field) {
        const std::optional<double> value = Value(field, mark);
        read = value && values.Add(*value);
        return read;
    });
    return read;
}

bool ClipboardRecords::Add(const std::string& path, const ClipboardValues& values)
{
    // The arrays are the large part of a record: checked before they are made.
    if (!m_load.Fits(static_cast<double>(values.StoreBytes())))
        return m_load.Refuse();
    auto object = std::make_unique<ClipboardObject>();
    object->SetName(path);
    values.StoreIn(*object);
    return Add(std::move(object));
}

bool ClipboardRecords::Add(std::unique_ptr<ClipboardObject> object)
{
    // The slot is reserved first, so push_back cannot grow m_objects without being counted.
    if (!calc::ReserveOneMore(m_load, m_objects))
        return false;
    const std::size_t bytes = ClipboardObjectHeapBytes(*object);
    m_objects.push_back(std::move(object));
    // The object is stored before its bytes are taken, so even when Take refuses, it stays in
    // m_objects and the destructor frees it.
    return m_load.Take(static_cast<double>(bytes));
}

std::optional<std::span<const double>> ClipboardValuesOf(const ns_param::Paramora& parameters)
{
    const ns_param::BaseParameterType* parameter = parameters.getParameter("ClpValues");
    // The type is checked before the static_cast, so a "ClpValues" entry of another type yields
    // nothing.
    if (!parameter || parameter->getType() != ns_param::TYPE_DOUBLE_1D_ARRAY)
        return std::nullopt;
    const auto* array = static_cast<const ns_param::Double1DArrayParameterType*>(parameter);
    return std::span<const double>(array->getValues(), static_cast<std::size_t>(array->getCount()));
}

} // namespace loadsave
