#pragma once
// Number <-> text conversions that never depend on the process locale: the
// decimal point is always ".", whatever LC_NUMERIC says. The namespace holds the
// conversions; the free functions after it are the checks and texts the modules
// call by name.

#include <string>
#include <string_view>

namespace number_text {

// What strtod does in the "C" locale: leading white space, sign, decimal or
// exponent form, "inf", "nan". No number gives 0; *end (when given) points
// behind the characters used.
double ToDouble(const char* text, const char** end = nullptr);

// The text printf's "%g" gives in the "C" locale (six significant digits).
std::string FormatG(double value);
// The same text written to out, which holds at least kFormatGSize characters (no
// terminating zero); returns the end of the text.
constexpr int kFormatGSize = 32;
char* FormatG(double value, char* out);
// The text printf's "%.<precision>f" gives in the "C" locale, precision 0 to 9, written to
// out, which holds at least kFormatFixedSize characters; returns the end of the text.
constexpr int kFormatFixedSize = 340;
char* FormatFixed(double value, int precision, char* out);

enum class IntParse { NoNumber, Ok, OutOfRange };

// Reads a decimal int prefix like strtol: leading white space, an optional sign,
// digits; the rest is ignored. OutOfRange leaves the nearest int (INT_MIN or
// INT_MAX) in value, NoNumber leaves 0.
IntParse ToInt(const char* text, int& value);
// The same for a text that ends with the view (it need not be zero-terminated).
IntParse ToInt(std::string_view text, int& value);

// Why a field of a text file is refused as a number.
enum class FieldCause {
    None,       // one number
    NoNumber,   // anything else, "nan" among it
    OutOfRange, // beyond the doubles, or "inf" / "infinity"
};
struct FieldValue {
    double value = 0.0;
    FieldCause cause = FieldCause::None;
};
// The one number rule of every text reader: a field holds one number as a whole (blanks, tabs,
// CR and LF around it aside): an optional sign, digits with at most one mark as the decimal
// mark, an optional exponent. An empty field reads 0, and so does a value too small for the
// doubles. Anything else is refused with its cause; the reader then refuses its file with a
// line that names the field (no prefix of a field is ever taken for its value).
FieldValue ReadField(std::string_view field, char mark);
// True when the field (blanks, tabs, CR and LF around it aside) begins like a number: an
// optional sign, then a digit or the mark followed by a digit. "12abc" and "-.5x" do, "abc",
// "-" and "inf" do not.
bool StartsAsNumber(std::string_view field, char mark);
// The cause as the refusing lines word it: "ist keine Zahl", "liegt außerhalb des
// Zahlenbereichs" (empty for None).
const char* CauseText(FieldCause cause);
// A field as the refusing lines show it: trimmed, at most 40 bytes (never a part of a UTF-8
// character), every control character (a tab, a NUL) shown as a blank, so that the whole
// field stands in the line and the line holds no raw control character.
std::string ShownField(std::string_view field);

} // namespace number_text

// Digits, "." (any number of them) and at most one sign; no comma, exponent or
// white space. The empty text counts as a number.
bool isNumber(std::string text);
// True when the text starts (after white space) with a decimal integer in int range.
bool isNumber_stoi(std::string text);
// True for a non-empty text of digits only.
bool isNumber_isdigit(std::string text);

// Fixed notation with precision digits after the decimal point (always ".").
std::string doubleToString(double value, int precision);
// Decimal places of the "%g" text of value, the exponent written with three
// digits: 0.125 -> 3, 1.5e-7 ("1.5e-007") -> 6.
int Nachkommastellen(double value);
