/*
 * Converts between numbers and text without depending on the process locale. Reading uses
 * std::from_chars, or strtod_l with a cached "C" locale, and writing uses std::to_chars. ToInt
 * reads an int prefix the way strtol does and clamps values that are out of range. ReadField first
 * checks that the whole field fits a number grammar, then passes the digits, with "." as the mark,
 * to ns_xandril::ReadDecimal. StartsAsNumber, CauseText and ShownField help readers word a
 * refusal. The free functions outside the namespace are character checks and formatters built on
 * these conversions or on a classic-locale stream.
 */
#include "core/number_text.h"

#include <xandril/xandril.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <locale>
#include <sstream>
#include <locale.h>

namespace number_text {

namespace {

// A function-local static, so the locale is created only once, even when several threads make the
// first call at the same time.
locale_t CLocale()
{
    // Created once and kept for the life of the process.
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

// These are the six characters isspace accepts in the "C" locale, tested directly so that the
// process locale plays no part.
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace

// A null text reads as 0, and *end is set to that null pointer. A null end pointer is allowed on
// every path.
double ToDouble(const char* text, const char** end)
{
    if (!text) {
        if (end)
            *end = text;
        return 0.0;
    }
    // A plain decimal text, by far the most common, goes through from_chars: the same
    // correctly rounded value, several times faster. White space, '+', '.5', hexadecimal,
    // "inf", "nan" and values out of range take strtod.
    const char* digits = text[0] == '-' ? text + 1 : text;
    if (*digits >= '0' && *digits <= '9') {
        double value = 0.0;
        const auto res = std::from_chars(text, text + std::strlen(text), value, std::chars_format::general);
        // from_chars stops at the 'x' of "0x1A" after reading 0, whereas strtod reads the text as
        // hexadecimal and gives 26. So a stop at 'x' falls through to strtod. An out-of-range
        // value returns an error code and also falls through.
        if (res.ec == std::errc() && *res.ptr != 'x' && *res.ptr != 'X') {
            if (end)
                *end = res.ptr;
            return value;
        }
    }
    char* stop = nullptr;
    // When no number is found, strtod_l sets stop to text itself, so *end then marks nothing as
    // used.
    const double value = strtod_l(text, &stop, CLocale());
    if (end)
        *end = stop;
    return value;
}

// With precision 6 in general format, 0.1 gives "0.1" and 1234567.0 gives "1.23457e+06", exactly
// as "%g" does.
char* FormatG(double value, char* out)
{
    // The standard defines this as printf's "%g" in the "C" locale.
    return std::to_chars(out, out + kFormatGSize, value, std::chars_format::general, 6).ptr;
}

// The largest double has 309 integer digits. With a sign, the point and up to nine decimals, the
// text stays well inside kFormatFixedSize.
char* FormatFixed(double value, int precision, char* out)
{
    return std::to_chars(out, out + kFormatFixedSize, value, std::chars_format::fixed, precision).ptr;
}

std::string FormatG(double value)
{
    char buf[kFormatGSize];
    return std::string(buf, FormatG(value, buf));
}

// A null text counts as no number, the same result the view overload gives for an empty text.
IntParse ToInt(const char* text, int& value)
{
    if (!text) {
        value = 0;
        return IntParse::NoNumber;
    }
    return ToInt(std::string_view(text), value);
}

IntParse ToInt(std::string_view text, int& value)
{
    value = 0;
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p != end && IsSpace(*p))
        ++p;
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-'))
        negative = *p++ == '-';
    // A sign with no digit after it, as in "+" or "-x", is no number, and value stays 0.
    if (p == end || *p < '0' || *p > '9')
        return IntParse::NoNumber;

    // Accumulate the magnitude, stopping growth once it is out of int range.
    const std::int64_t limit = negative ? -static_cast<std::int64_t>(INT_MIN) : INT_MAX;
    std::int64_t magnitude = 0;
    bool overflow = false;
    for (; p != end && *p >= '0' && *p <= '9'; ++p) {
        if (!overflow) {
            magnitude = magnitude * 10 + (*p - '0');
            // "-2147483648" reaches magnitude 2147483648, which equals the limit, so it is not an
            // overflow and becomes INT_MIN. "2147483648" passes INT_MAX and is clamped to it.
            // Growth stops after one excess digit, so the int64 itself never overflows.
            overflow = magnitude > limit;
        }
    }
    if (overflow) {
        value = negative ? INT_MIN : INT_MAX;
        return IntParse::OutOfRange;
    }
    value = static_cast<int>(negative ? -magnitude : magnitude);
    return IntParse::Ok;
}

namespace {

// Only blank, tab, CR and LF are trimmed, not vertical tab or form feed. A field of blanks only
// becomes empty.
std::string_view TrimField(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

bool IsDecimalDigit(char c)
{
    return c >= '0' && c <= '9';
}

// "inf", "infinity" or "nan" in any case, with an optional sign.
FieldCause NonFiniteWord(std::string_view word)
{
    if (!word.empty() && (word.front() == '+' || word.front() == '-'))
        word.remove_prefix(1);
    // Folds only ASCII capitals, so "INF" and "Infinity" match.
    const auto is = [word](std::string_view lower) {
        if (word.size() != lower.size())
            return false;
        for (std::size_t i = 0; i < word.size(); ++i) {
            const char c = word[i] >= 'A' && word[i] <= 'Z' ? static_cast<char>(word[i] - 'A' + 'a') : word[i];
            if (c != lower[i])
                return false;
        }
        return true;
    };
    // Infinities count as out of range; any other word, "nan" among them, counts as no number.
    return is("inf") || is("infinity") ? FieldCause::OutOfRange : FieldCause::NoNumber;
}

} // namespace

FieldValue ReadField(std::string_view field, char mark)
{
    const std::string_view text = TrimField(field);
    FieldValue out;
    // An empty or blank field keeps the defaults: value 0 and cause None.
    if (text.empty())
        return out;
    // The grammar first: sign, digits, one mark, digits (one digit at least), exponent.
    std::size_t i = 0;
    const std::size_t n = text.size();
    if (text[i] == '+' || text[i] == '-')
        ++i;
    // start lies after the sign, so the sign never counts as a digit.
    const std::size_t start = i;
    while (i < n && IsDecimalDigit(text[i]))
        ++i;
    std::size_t markAt = std::string_view::npos;
    if (i < n && text[i] == mark) {
        markAt = i;
        ++i;
        while (i < n && IsDecimalDigit(text[i]))
            ++i;
    }
    // There must be a digit besides the mark. With mark ',', the text "," spans one character and
    // is refused, while ",5" spans two and passes.
    const bool digits = i - start > (markAt == std::string_view::npos ? 0u : 1u);
    // An 'e' without exponent digits is not consumed, so "1e" leaves i short of n and the field is
    // refused.
    if (digits && i < n && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < n && (text[j] == '+' || text[j] == '-'))
            ++j;
        const std::size_t expStart = j;
        while (j < n && IsDecimalDigit(text[j]))
            ++j;
        if (j > expStart)
            i = j;
    }
    // Any character left over refuses the field. Only a refused field is checked for an infinity
    // word.
    if (!digits || i != n) {
        out.cause = NonFiniteWord(text);
        return out;
    }
    // from_chars takes "." as the mark and no "+": other texts are read from a copy.
    std::string_view number = text;
    std::string copy;
    // With mark ',', the field "+1,5" becomes the copy "1.5". markAt moves back by the skipped
    // sign.
    if (text[0] == '+' || (markAt != std::string_view::npos && mark != '.')) {
        const std::size_t skip = text[0] == '+' ? 1 : 0;
        copy.assign(text.substr(skip));
        if (markAt != std::string_view::npos)
            copy[markAt - skip] = '.';
        number = copy;
    }
    double value = 0.0;
    const auto res = ns_xandril::ReadDecimal(number.data(), number.data() + number.size(), value);
    // Only result_out_of_range refuses the field; any other outcome stores the value that was
    // read.
    if (res.ec == std::errc::result_out_of_range) {
        out.cause = FieldCause::OutOfRange;
        return out;
    }
    out.value = value;
    return out;
}

const char* CauseText(FieldCause cause)
{
    switch (cause) {
    case FieldCause::NoNumber: return "ist keine Zahl";
    case FieldCause::OutOfRange: return "liegt außerhalb des Zahlenbereichs";
    case FieldCause::None: break;
    }
    return "";
}

// Only the first character after the sign and mark is tested, so "12abc" passes here although
// ReadField refuses it.
bool StartsAsNumber(std::string_view field, char mark)
{
    std::string_view text = TrimField(field);
    if (!text.empty() && (text.front() == '+' || text.front() == '-'))
        text.remove_prefix(1);
    if (!text.empty() && text.front() == mark)
        text.remove_prefix(1);
    return !text.empty() && IsDecimalDigit(text.front());
}

std::string ShownField(std::string_view field)
{
    constexpr std::size_t kShownBytes = 40;
    std::string_view text = TrimField(field);
    if (text.size() > kShownBytes) {
        std::size_t end = kShownBytes;
        // Back to the start of a UTF-8 character cut at the end (at most three bytes back).
        while (end > kShownBytes - 3 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            --end;
        text = text.substr(0, end);
    }
    std::string shown(text);
    // Bytes below 0x20 and DEL become blanks. Bytes from 0x80 up are kept, so UTF-8 sequences stay
    // whole.
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    return shown;
}

} // namespace number_text

namespace {

bool IsDigit(char c)
{
    // The cast to unsigned char keeps bytes above 0x7F valid arguments for std::isdigit.
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

} // namespace

bool isNumber(std::string text)
{
    bool signSeen = false;
    // Neither the position of the sign nor the number of points is checked, so "1-2" and "." also
    // pass.
    for (char c : text) {
        if (c == '+' || c == '-') {
            if (signSeen)
                return false;
            signSeen = true;
        } else if (c != '.' && !IsDigit(c)) {
            return false; // includes ","
        }
    }
    return true;
}

bool isNumber_stoi(std::string text)
{
    int value = 0;
    // Text after the digits is ignored, so "12abc" gives true. "3000000000" gives false because it
    // is out of range.
    return number_text::ToInt(text.c_str(), value) == number_text::IntParse::Ok;
}

bool isNumber_isdigit(std::string text)
{
    if (text.empty())
        return false;
    for (char c : text)
        if (!IsDigit(c))
            return false;
    return true;
}

std::string doubleToString(double value, int precision)
{
    std::ostringstream out;
    // The classic locale keeps "." as the mark and adds no digit grouping, whatever the global C++
    // locale is.
    out.imbue(std::locale::classic());
    out << std::fixed << std::setprecision(precision) << value;
    return out.str();
}

int Nachkommastellen(double value)
{
    std::string text = number_text::FormatG(value);
    // Exponents are counted as three digits: "1.5e-07" -> "1.5e-007".
    const auto e = text.find('e');
    if (e != std::string::npos) {
        // e + 2 is the first exponent digit, after 'e' and its sign. "1.5e-07" has two exponent
        // digits, so one '0' is inserted there.
        const std::size_t digits = text.size() - (e + 2);
        if (digits < 3)
            text.insert(e + 2, 3 - digits, '0');
    }
    const auto dot = text.find('.');
    // "100" and "1e+06" have no point, so both count 0.
    if (dot == std::string::npos)
        return 0;
    // The last non-zero character may be an exponent digit, so the count spans 'e', the sign and
    // all three exponent digits. "1.5e-007" gives 7 - 1 = 6, and "0.125" gives 4 - 1 = 3.
    const auto last = text.find_last_not_of('0');
    return static_cast<int>(last - dot);
}
