/*
 * Implements the parameter kinds of a container: bool, ranged byte/int/float/double, string,
 * enumeration, byte and double arrays, and a nested container. Each kind renders its value as
 * text, copies another parameter of the same kind through assignFrom, and writes and reads its
 * value under the XML key "Value", with Min/Max, Entries or a nested group beside it. Reading with
 * full set also takes the comment and the shape (range, entries, count, nested group); without it
 * only a value that fits the present shape is taken. Numbers travel as XML ints or doubles and are
 * checked with fitsAs on reading. heapBytes estimates each parameter's heap use through
 * platform::HeapBytes.
 */
#include "parameter_types.h"

#include "platform/heap_bytes.h"

#include "paramora.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <type_traits>

using ns_xandril::XMLReadModul;
using ns_xandril::XMLWriteModul;

namespace ns_param {

namespace {

// Shortest exact text of a number with the given decimal separator.
template <typename T>
void appendNumber(std::string& out, T value, char decimalSeparator)
{
    // Room for the longest shortest-form text of a double.
    char buf[64];
    std::to_chars_result res;
    // A byte goes through int so it is written as a number, e.g. 200 as "200".
    if constexpr (std::is_same_v<T, unsigned char>)
        res = std::to_chars(buf, buf + sizeof buf, static_cast<int>(value));
    else
        res = std::to_chars(buf, buf + sizeof buf, value);
    // Only the number just appended has its point replaced, e.g. 2.5 with ',' gives "2,5" without
    // touching earlier text in out.
    const std::size_t start = out.size();
    out.append(buf, res.ptr);
    if (decimalSeparator != '.')
        std::replace(out.begin() + static_cast<std::ptrdiff_t>(start), out.end(), '.', decimalSeparator);
}

// A stored double as T; false when T cannot hold it.
template <typename T>
bool fitsAs(double stored, T& value)
{
    if constexpr (std::is_same_v<T, unsigned char>) {
        // A byte must be a whole number in [0, 255]: 3.5, 256 and -1 are refused, and NaN fails
        // every comparison.
        if (!(stored >= 0 && stored <= UCHAR_MAX && stored == std::floor(stored)))
            return false;
    } else if constexpr (std::is_same_v<T, float>) {
        // A finite double beyond float's range (e.g. 1e39) is refused; infinity and NaN pass
        // through. int and double need no test here, since an int arrives read as int and a double
        // as double.
        if (std::isfinite(stored) && std::fabs(stored) > FLT_MAX)
            return false;
    }
    // Reached only for values that passed; on refusal value is left as it was.
    value = static_cast<T>(stored);
    return true;
}

// float and double are written as XML doubles, byte and int as XML ints.
template <typename T>
void writeNumber(XMLWriteModul& writer, const std::string& key, const std::string& comment, T value)
{
    if constexpr (std::is_floating_point_v<T>)
        writer.writeDouble(key, comment, value);
    else
        writer.writeInt(key, comment, value);
}

template <typename T>
bool readNumber(XMLReadModul& reader, const std::string& key, std::string& comment, T& value)
{
    if constexpr (std::is_floating_point_v<T>) {
        double stored = 0;
        return reader.readDouble(key, comment, stored) && fitsAs(stored, value);
    } else {
        int stored = 0;
        // Integers are read as int and then checked through double, so a byte parameter refuses a
        // stored 300.
        return reader.readInt(key, comment, stored) && fitsAs(static_cast<double>(stored), value);
    }
}

} // namespace

BaseParameterType::BaseParameterType(const std::string& name, const std::string& comment)
    : m_name(name)
    , m_comment(comment)
{
}

BaseParameterType::~BaseParameterType() = default;

// ---- bool

BoolParameterType::BoolParameterType(const std::string& name, const std::string& comment)
    : BaseParameterType(name, comment)
{
}

std::size_t BaseParameterType::baseHeapBytes(std::size_t size) const
{
    // size is the object's own allocation, to which the name and comment strings are added.
    return platform::HeapBytes(size) + platform::HeapBytesOf(m_name) + platform::HeapBytesOf(m_comment);
}

std::size_t BoolParameterType::heapBytes() const { return baseHeapBytes(sizeof(*this)); }

std::string BoolParameterType::getValueText(char) const
{
    // The decimal separator does not matter for a bool.
    return m_value ? "1" : "0";
}

void BoolParameterType::setValue(bool value, bool def)
{
    m_value = value;
    m_default = def;
}

std::unique_ptr<BaseParameterType> BoolParameterType::clone() const
{
    return cloneOf(*this);
}

void BoolParameterType::assignFrom(const BaseParameterType& other)
{
    // static_cast: other must be a BoolParameterType. The name is not copied.
    const auto& o = static_cast<const BoolParameterType&>(other);
    m_comment = o.m_comment;
    setValue(o.m_value, o.m_default);
}

void BoolParameterType::writeValue(XMLWriteModul& writer) const
{
    writer.writeInt("Value", m_comment, m_value ? 1 : 0);
}

bool BoolParameterType::readValue(XMLReadModul& reader, bool full)
{
    std::string comment;
    int stored = 0;
    // On failure the value and comment stay unchanged.
    if (!reader.readInt("Value", comment, stored))
        return false;
    // Any nonzero stored number reads as true.
    m_value = stored != 0;
    if (full)
        m_comment = comment;
    return true;
}

// ---- byte, int, float, double

template <typename T, int Code>
RangedParameterType<T, Code>::RangedParameterType(const std::string& name, const std::string& comment)
    : BaseParameterType(name, comment)
{
}

template <typename T, int Code>
std::size_t RangedParameterType<T, Code>::heapBytes() const
{
    return baseHeapBytes(sizeof(*this));
}

template <typename T, int Code>
std::string RangedParameterType<T, Code>::getValueText(char decimalSeparator) const
{
    std::string text;
    appendNumber(text, m_value, decimalSeparator);
    return text;
}

template <typename T, int Code>
void RangedParameterType<T, Code>::setValue(T value, T min, T max, T def)
{
    // Stored as given; nothing here clamps value into [min, max].
    m_value = value;
    m_min = min;
    m_max = max;
    m_default = def;
}

template <typename T, int Code>
std::unique_ptr<BaseParameterType> RangedParameterType<T, Code>::clone() const
{
    return cloneOf(*this);
}

template <typename T, int Code>
void RangedParameterType<T, Code>::assignFrom(const BaseParameterType& other)
{
    const auto& o = static_cast<const RangedParameterType&>(other);
    m_comment = o.m_comment;
    setValue(o.m_value, o.m_min, o.m_max, o.m_default);
}

template <typename T, int Code>
void RangedParameterType<T, Code>::writeValue(XMLWriteModul& writer) const
{
    writeNumber(writer, "Value", m_comment, m_value);
    // Min and Max are written with an empty comment.
    writeNumber(writer, "Min", "", m_min);
    writeNumber(writer, "Max", "", m_max);
}

template <typename T, int Code>
bool RangedParameterType<T, Code>::readValue(XMLReadModul& reader, bool full)
{
    std::string comment;
    T value{};
    // Only Value must be present; a value that does not fit T fails the read with nothing changed.
    if (!readNumber(reader, "Value", comment, value))
        return false;
    m_value = value;
    if (full) {
        m_comment = comment;
        std::string unused;
        // Min and Max are optional: one that is missing or does not fit keeps its old value. The
        // default is neither written nor read.
        readNumber(reader, "Min", unused, m_min);
        readNumber(reader, "Max", unused, m_max);
    }
    return true;
}

// Explicit instantiations make these member definitions available to other files for these four
// types.
template class RangedParameterType<unsigned char, TYPE_BYTE>;
template class RangedParameterType<int, TYPE_INT>;
template class RangedParameterType<float, TYPE_FLOAT>;
template class RangedParameterType<double, TYPE_DOUBLE>;

// ---- string

StringParameterType::StringParameterType(const std::string& name, const std::string& comment)
    : BaseParameterType(name, comment)
{
}

std::size_t StringParameterType::heapBytes() const
{
    // Both the value and the default strings may own heap storage.
    return baseHeapBytes(sizeof(*this)) + platform::HeapBytesOf(m_value) + platform::HeapBytesOf(m_default);
}

std::string StringParameterType::getValueText(char) const
{
    return m_value;
}

void StringParameterType::setValue(const std::string& value, const std::string& def)
{
    m_value = value;
    m_default = def;
}

std::unique_ptr<BaseParameterType> StringParameterType::clone() const
{
    return cloneOf(*this);
}

void StringParameterType::assignFrom(const BaseParameterType& other)
{
    const auto& o = static_cast<const StringParameterType&>(other);
    m_comment = o.m_comment;
    setValue(o.m_value, o.m_default);
}

void StringParameterType::writeValue(XMLWriteModul& writer) const
{
    writer.writeString("Value", m_comment, m_value);
}

bool StringParameterType::readValue(XMLReadModul& reader, bool full)
{
    std::string comment;
    if (!reader.readString("Value", comment, m_value))
        return false;
    if (full)
        m_comment = comment;
    return true;
}

// ---- enumeration

EnumParameterType::EnumParameterType(const std::string& name, const std::string& comment)
    : BaseParameterType(name, comment)
{
}

std::size_t EnumParameterType::heapBytes() const
{
    // The entries' list grows as entries are added: counted at its size rounded up to a power of 2.
    std::size_t bytes = baseHeapBytes(sizeof(*this));
    // Example: 5 entries give room 8, counted as 8 strings; 0 entries count no list at all.
    const int count = m_value.getEntryCount();
    std::size_t room = 1;
    while (room < static_cast<std::size_t>(count))
        room *= 2;
    if (count > 0)
        bytes += platform::HeapBytes(room * sizeof(std::string));
    for (int i = 0; i < count; ++i)
        bytes += platform::HeapBytesOf(m_value.getEntry(i));
    return bytes;
}

std::string EnumParameterType::getValueText(char) const
{
    // The text of the entry at the current index.
    return m_value.getEntry(m_value.getIndex());
}

void EnumParameterType::setValue(const ns_xandril::XMLEnumClass& value)
{
    m_value = value;
}

std::unique_ptr<BaseParameterType> EnumParameterType::clone() const
{
    return cloneOf(*this);
}

void EnumParameterType::assignFrom(const BaseParameterType& other)
{
    const auto& o = static_cast<const EnumParameterType&>(other);
    m_comment = o.m_comment;
    m_value = o.m_value;
}

void EnumParameterType::writeValue(XMLWriteModul& writer) const
{
    // The index is written first, then the entries under the keys "0", "1", ... inside the Entries
    // group.
    writer.writeInt("Value", m_comment, m_value.getIndex());
    writer.enterGroup("Entries");
    for (int i = 0; i < m_value.getEntryCount(); ++i)
        writer.writeString(std::to_string(i), "", m_value.getEntry(i));
    writer.leaveGroup();
}

bool EnumParameterType::readValue(XMLReadModul& reader, bool full)
{
    std::string comment;
    int index = 0;
    if (!reader.readInt("Value", comment, index))
        return false;
    if (full) {
        m_comment = comment;
        m_value.clearEntries();
        if (reader.enterGroup("Entries")) {
            std::string entry;
            // Entries are read from "0" upward until the first missing key, so any entry after a
            // gap is not read.
            for (int i = 0; reader.readString(std::to_string(i), entry); ++i)
                m_value.addEntry(entry);
            reader.leaveGroup();
        }
    }
    // An index outside the entries is refused; an update then reports that it did not fit.
    return m_value.setIndex(index) || full;
}

// ---- arrays

template <typename T, int Code>
ArrayParameterType<T, Code>::ArrayParameterType(const std::string& name, const std::string& comment)
    : BaseParameterType(name, comment)
{
    // resize(0) still makes a buffer of capacity 1, so m_values is never null.
    resize(0);
}

template <typename T, int Code>
std::size_t ArrayParameterType<T, Code>::heapBytes() const
{
    // Storage given up by a new count stays until the parameter dies: every buffer counts.
    return baseHeapBytes(sizeof(*this)) + platform::HeapBytesOf(m_buffers) + m_bufferBytes;
}

template <typename T, int Code>
std::string ArrayParameterType<T, Code>::getValueText(char decimalSeparator) const
{
    std::string text;
    // Each number is followed by a space, the last one too: {1.5, 2} gives "1.5 2 ".
    for (int i = 0; i < m_count; ++i) {
        appendNumber(text, m_values[i], decimalSeparator);
        text += ' ';
    }
    return text;
}

template <typename T, int Code>
void ArrayParameterType<T, Code>::resize(int count)
{
    count = std::max(count, 0);
    // Example: capacity 4 and resize(5) give a new buffer of max(5, 8) = 8 elements. The new
    // buffer starts zeroed and the old values are not copied, so callers set the values after
    // resizing; shrinking keeps the buffer and its values.
    if (m_buffers.empty() || count > m_capacity) {
        // Growing an existing array doubles its room, so that adding an array again
        // and again with one element more keeps few buffers.
        const long long wanted = m_buffers.empty() ? count : std::max<long long>(count, 2LL * m_capacity);
        // At least 1 so the first buffer is never empty, at most INT_MAX so the capacity fits an
        // int.
        const int capacity = static_cast<int>(std::clamp<long long>(wanted, 1, INT_MAX));
        m_buffers.push_back(std::make_unique<T[]>(static_cast<std::size_t>(capacity)));
        m_values = m_buffers.back().get();
        m_capacity = capacity;
        // Older buffers stay in m_buffers, and their bytes stay in this sum.
        m_bufferBytes += platform::HeapBytes(static_cast<std::size_t>(capacity) * sizeof(T));
    }
    m_count = count;
}

template <typename T, int Code>
void ArrayParameterType<T, Code>::setValues(int count, const T* values, T fill)
{
    // values must hold at least count elements; with null, every element is fill. fill is kept for
    // later full reads.
    resize(count);
    if (values != nullptr)
        std::copy(values, values + m_count, m_values);
    else
        std::fill(m_values, m_values + m_count, fill);
    m_fill = fill;
}

template <typename T, int Code>
std::unique_ptr<BaseParameterType> ArrayParameterType<T, Code>::clone() const
{
    return cloneOf(*this);
}

template <typename T, int Code>
void ArrayParameterType<T, Code>::assignFrom(const BaseParameterType& other)
{
    const auto& o = static_cast<const ArrayParameterType&>(other);
    m_comment = o.m_comment;
    // Copies into this parameter's own buffers, growing them when the other holds more elements.
    setValues(o.m_count, o.m_values, o.m_fill);
}

template <typename T, int Code>
void ArrayParameterType<T, Code>::writeValue(XMLWriteModul& writer) const
{
    if constexpr (std::is_same_v<T, double>) {
        writer.write1DDoubleArray("Value", m_comment, m_values, m_count);
    } else {
        // Byte arrays are stored in XML as arrays of doubles.
        const std::vector<double> stored(m_values, m_values + m_count);
        writer.write1DDoubleArray("Value", m_comment, stored.data(), m_count);
    }
}

template <typename T, int Code>
bool ArrayParameterType<T, Code>::readValue(XMLReadModul& reader, bool full)
{
    std::string comment;
    std::vector<double> stored;
    if (!reader.read1DDoubleArray("Value", comment, stored))
        return false;
    std::vector<T> values(stored.size());
    // One element that does not fit T (e.g. 300 in a byte array) refuses the whole read, with
    // nothing changed.
    for (std::size_t i = 0; i < stored.size(); ++i)
        if (!fitsAs(stored[i], values[i]))
            return false;
    const int count = static_cast<int>(values.size());
    // A full read may change the count; an update must match the current count, or it fails
    // without changing anything.
    if (full) {
        m_comment = comment;
        setValues(count, values.data(), m_fill);
    } else if (count == m_count) {
        std::copy(values.begin(), values.end(), m_values);
    } else {
        return false;
    }
    return true;
}

// Explicit instantiations for the two array kinds.
template class ArrayParameterType<unsigned char, TYPE_BYTE_1D_ARRAY>;
template class ArrayParameterType<double, TYPE_DOUBLE_1D_ARRAY>;

// ---- nested container

ContainerParameterType::ContainerParameterType(const std::string& name, const std::string& comment)
    : BaseParameterType(name, comment)
{
}

ContainerParameterType::~ContainerParameterType() = default;

std::size_t ContainerParameterType::heapBytes() const
{
    // Only a container this parameter owns is counted, not one it merely points at.
    return baseHeapBytes(sizeof(*this)) + (m_owned ? platform::HeapBytes(sizeof(Paramora)) + m_owned->heapBytes() : 0);
}

std::string ContainerParameterType::getValueText(char) const
{
    // A container has no value text of its own.
    return {};
}

void ContainerParameterType::adopt(const Paramora& source)
{
    // An owned container is reused by assignment; either way m_container points at the owned one
    // afterwards, replacing any container it pointed at before.
    if (m_owned)
        *m_owned = source;
    else
        m_owned = std::make_unique<Paramora>(source);
    m_container = m_owned.get();
}

std::unique_ptr<BaseParameterType> ContainerParameterType::clone() const
{
    return cloneOf(*this);
}

void ContainerParameterType::assignFrom(const BaseParameterType& other)
{
    const auto& o = static_cast<const ContainerParameterType&>(other);
    m_comment = o.m_comment;
    // A null source only clears the pointer, and an owned container stays alive; a present
    // container, owned or not, is overwritten in place.
    if (o.m_container == nullptr)
        m_container = nullptr;
    else if (m_container != nullptr)
        *m_container = *o.m_container;
    else
        adopt(*o.m_container);
}

void ContainerParameterType::writeValue(XMLWriteModul& writer) const
{
    // m_container must not be null here.
    writer.writeString("Value", m_comment, m_container->getName());
    m_container->addToXML(writer);
}

bool ContainerParameterType::readValue(XMLReadModul& reader, bool full)
{
    // A plain read keeps no record of losses and starts at the empty path.
    return readNested(reader, full, nullptr, {});
}

bool ContainerParameterType::readNested(XMLReadModul& reader, bool full, ParameterReadLoss* loss,
                                        const std::string& path)
{
    std::string comment;
    std::string nestedName;
    if (!reader.readString("Value", comment, nestedName))
        return false;
    if (!full)
        return m_container != nullptr && m_container->readGroup(reader, m_container->getName(), false, loss, path);
    m_comment = comment;
    // A full read replaces the contents with a new owned container named as stored, and returns
    // true whatever readGroup reports.
    adopt(Paramora(nestedName));
    m_container->readGroup(reader, nestedName, true, loss, path);
    return true;
}

} // namespace ns_param
