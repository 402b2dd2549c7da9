/*
 * Reads decimal numbers with a fixed rule for values beyond the range of doubles, and defines the
 * reader's exception types and XMLEnumClass. XMLEnumClass keeps its texts in the order they are
 * added, plus one chosen index. setIndex accepts only indices of existing entries, and
 * clearEntries resets that index.
 */
#include "xandril.h"

#include <algorithm>
#include <limits>

namespace ns_xandril {

std::from_chars_result ReadDecimal(const char* begin, const char* end, double& value)
{
    std::from_chars_result result = std::from_chars(begin, end, value, std::chars_format::general);
    if (result.ec != std::errc::result_out_of_range)
        return result;
    // from_chars took [begin, ptr) as a decimal number beyond the doubles: its first nonzero
    // digit tells an overflow from an underflow.
    const char* p = begin;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    long long magnitude = 0; // decimal exponent of the first nonzero digit, without the exponent part
    bool seen = false;
    long long integerDigits = 0;
    for (; p < result.ptr && *p >= '0' && *p <= '9'; ++p) {
        if (seen || *p != '0') {
            seen = true;
            ++integerDigits;
        }
    }
    // With no nonzero integer digit this is -1, and each leading zero of the fraction lowers it
    // further. For example, "0.00012e-400" gives a magnitude of -4 and an exponent of -400, so the
    // sum is -404 and the value reads as 0.
    magnitude = integerDigits - 1;
    if (p < result.ptr && *p == '.') {
        for (++p; p < result.ptr && *p >= '0' && *p <= '9'; ++p) {
            if (!seen) {
                if (*p == '0')
                    --magnitude;
                else
                    seen = true;
            }
        }
    }
    long long exponent = 0;
    if (p < result.ptr && (*p == 'e' || *p == 'E')) {
        ++p;
        const bool down = *p == '-';
        if (*p == '-' || *p == '+')
            ++p;
        for (; p < result.ptr && *p >= '0' && *p <= '9'; ++p)
            exponent = std::min(exponent * 10 + (*p - '0'), 1'000'000'000LL);
        if (down)
            exponent = -exponent;
    }
    // For "1e400" the magnitude is 0 and the exponent 400, so the sum is positive: the value
    // overflows to infinity and ec stays result_out_of_range.
    if (magnitude + exponent > 0) {
        value = negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
        return result;
    }
    value = negative ? -0.0 : 0.0;
    result.ec = std::errc();
    return result;
}

XMLException::XMLException(const std::string& what)
    : std::runtime_error(what)
{
}

XMLException::~XMLException() = default;

XMLReadStopped::XMLReadStopped(const std::string& what)
    : XMLException(what)
{
}

XMLReadStopped::~XMLReadStopped() = default;

XMLBaseModul::XMLBaseModul() = default;
XMLBaseModul::~XMLBaseModul() = default;

XMLEnumClass::XMLEnumClass() = default;
XMLEnumClass::~XMLEnumClass() = default;
XMLEnumClass::XMLEnumClass(const XMLEnumClass&) = default;
XMLEnumClass& XMLEnumClass::operator=(const XMLEnumClass&) = default;

void XMLEnumClass::addEntry(const std::string& text)
{
    m_entries.push_back(text);
}

bool XMLEnumClass::setIndex(int index)
{
    if (index < 0 || index >= getEntryCount())
        return false;
    m_index = index;
    return true;
}

int XMLEnumClass::getIndex() const
{
    return m_index;
}

int XMLEnumClass::getEntryCount() const
{
    return static_cast<int>(m_entries.size());
}

std::string XMLEnumClass::getEntry(int i) const
{
    if (i < 0 || i >= getEntryCount())
        return {};
    return m_entries[static_cast<std::size_t>(i)];
}

void XMLEnumClass::clearEntries()
{
    m_entries.clear();
    // The index goes back to 0 even though no entry remains.
    m_index = 0;
}

} // namespace ns_xandril
