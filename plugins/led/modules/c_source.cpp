#include "modules/c_source.h"

#include "core/number_text.h"
#include <xandril/xandril.h>

#include <array>
#include <cstdint>
#include <cstring>

namespace c_source {

namespace {

constexpr char kEol[] = "\r\n";
constexpr std::size_t kMaxNameCharacters = 10000;

void Line(std::string& out, std::string_view text)
{
    out += text;
    out += kEol;
}

void AppendOctal(std::string& out, unsigned char byte)
{
    out += '\\';
    out += static_cast<char>('0' + (byte >> 6));
    out += static_cast<char>('0' + ((byte >> 3) & 7));
    out += static_cast<char>('0' + (byte & 7));
}

// The first spectrum that holds a value that is not finite, or -1.
int FirstInvalid(const Columns& columns)
{
    constexpr std::uint64_t kExponent = 0x7FF0000000000000;
    for (int k = 0; k < columns.count(); ++k) {
        const double* column = columns.values.data() + static_cast<std::size_t>(k) * columns.rows;
        // All exponent bits set: inf or nan.
        bool bad = false;
        for (int r = 0; r < columns.rows; ++r) {
            std::uint64_t bits;
            std::memcpy(&bits, column + r, sizeof bits);
            bad |= (bits & kExponent) == kExponent;
        }
        if (bad)
            return k;
    }
    return -1;
}

// Appends one matrix block named name (see AppendMatrix) of rows x cols values value(r, c);
// spill() after each row.
template <class Value>
void AppendBlock(std::string& out, const std::string& name, int rows, int cols, Value value, const Spill& spill)
{
    const long long total = static_cast<long long>(rows) * cols;
    Line(out, "struct {");
    Line(out, "    int rows;");
    Line(out, "    int cols;");
    out += "    double values[" + std::to_string(total) + "]; } _static_" + name +
           " __attribute__((far)) = { " + std::to_string(rows) + ", " + std::to_string(cols) + ", {";
    // Each row on a line of its own; ", " follows every value but the matrix's last.
    char number[number_text::kFormatGSize];
    for (int r = 0; r < rows; ++r) {
        out += "\r\n    ";
        for (int c = 0; c < cols; ++c) {
            out.append(number, number_text::FormatG(value(r, c), number));
            if (r + 1 < rows || c + 1 < cols)
                out += ", ";
        }
        if (spill)
            spill();
    }
    Line(out, "} };");
    Line(out, "LSMatrix " + name + " = &(_static_" + name + ".values[0]);");
    out += kEol;
}

// The block of the spectra first .. first + count - 1, spectrum k as column k.
void AppendColumns(std::string& out, const std::string& name, const Columns& columns, int first, int count,
                   const Spill& spill)
{
    AppendBlock(
        out, name, columns.rows, count, [&](int r, int c) { return columns.value(first + c, r); }, spill);
}

// The interpolator block of target i.
std::string InterpolatorName(int i)
{
    return std::string("g_pInterpolator") + (i < 10 ? "0" : "") + std::to_string(i);
}

void AppendHeader(std::string& out, const Inputs&, const Spill&)
{
    const std::string stars(58, '*');
    const std::string framed = " *" + std::string(56, ' ') + "*";
    Line(out, "/" + stars);
    Line(out, framed);
    Line(out, " * Automatisch generierter Quelltext f\xFCr die LED-Regelung *");
    Line(out, framed);
    Line(out, " " + stars + "/");
    Line(out, "");
    Line(out, "#define LSMatrix double*");
    Line(out, "");
    Line(out, "/* Definition der LED-Spektren */");
}

void AppendLeds(std::string& out, const Inputs& in, const Spill& spill)
{
    AppendColumns(out, "g_pLedSpecs", in.leds, 0, in.leds.count(), spill);
}

void AppendTargets(std::string& out, const Inputs& in, const Spill& spill)
{
    Line(out, "");
    Line(out, "/* Definition der Zielspektren */");
    AppendColumns(out, "g_pTargetSpecs", in.targets, 0, in.targets.count(), spill);
}

void AppendTargetNames(std::string& out, const Inputs& in, const Spill&)
{
    Line(out, "");
    Line(out, "/* Definition der Namen der Zielspektren */");
    Line(out, "char *g_pSpecNames[] = {");
    for (const std::string& target : in.targets.names) {
        out += '"';
        out += CName(target);
        out += "\", ";
    }
    Line(out, " 0};");
}

void AppendInterpolators(std::string& out, const Inputs& in, const Spill& spill)
{
    const int block = in.interpolators.count() / in.targets.count();
    for (int i = 0; i < in.targets.count(); ++i)
        AppendColumns(out, InterpolatorName(i), in.interpolators, i * block, block, spill);
}

void AppendInterpolatorArray(std::string& out, const Inputs& in, const Spill&)
{
    out += "LSMatrix g_pInterpolators[] = {";
    for (int i = 0; i < in.targets.count(); ++i)
        out += "&(_static_" + InterpolatorName(i) + ".values[0]), ";
    Line(out, "0};");
}

constexpr std::array<Part, 6> kParts = {{
    {"Schreibe Header", AppendHeader, 10},
    {"Schreibe LED-Matrix", AppendLeds, 20},
    {"Schreibe Zielspektren-Matrix", AppendTargets, 30},
    {nullptr, AppendTargetNames, 40},
    {"Schreibe Interpolatoren", AppendInterpolators, 90},
    {"Schreibe Interpolator-Zugriffs-Array", AppendInterpolatorArray, 100},
}};

} // namespace

std::string InputError(const Inputs& in)
{
    if (in.leds.count() == 0)
        return "Fehler: Keine LED-Spektren angegeben!";
    if (in.targets.count() == 0)
        return "Fehler: Keine Ziel-Spektren angegeben!";
    if (in.interpolators.count() == 0)
        return "Fehler: Keine Interpolator-Spektren angegeben!";
    if (in.interpolators.count() % in.targets.count() != 0)
        return "Fehler: Anzahl der Interpolator-Spektren ist kein ganzzahliges Vielfaches der Anzahl der "
               "Zielspektren!";
    // "%g" would write inf or nan, which no C compiler takes as a number.
    for (const Columns* columns : {&in.leds, &in.targets, &in.interpolators}) {
        const int bad = FirstInvalid(*columns);
        if (bad >= 0)
            return "Fehler: Spektrum '" + columns->names[static_cast<std::size_t>(bad)] +
                   "' enthält ungültige Werte!";
    }
    return {};
}

std::span<const Part> Parts()
{
    return kParts;
}

void AppendMatrix(std::string& out, const std::string& name, LSMatrix matrix)
{
    const int cols = MatCols(matrix);
    AppendBlock(
        out, name, MatRows(matrix), cols, [&](int r, int c) { return matrix[static_cast<long long>(r) * cols + c]; },
        Spill());
}

std::string CName(std::string_view name)
{
    const std::size_t colon = name.rfind(':');
    if (colon != std::string_view::npos && colon != 0)
        name.remove_prefix(colon + 1);
    std::string out;
    std::size_t characters = 0;
    for (std::size_t i = 0; i < name.size() && characters < kMaxNameCharacters; ++characters) {
        std::size_t length = 1;
        const int byte = ns_xandril::Cp1252At(name, i, length);
        if (byte < 0) {
            for (std::size_t k = 0; k < length; ++k)
                AppendOctal(out, static_cast<unsigned char>(name[i + k]));
        } else if (byte == '"' || byte == '\\' || byte == '?') {
            // '?' as well: "??/" and its kind are trigraphs in C99.
            out += '\\';
            out += static_cast<char>(byte);
        } else if (byte < 0x20 || byte == 0x7F) {
            AppendOctal(out, static_cast<unsigned char>(byte));
        } else {
            out += static_cast<char>(byte);
        }
        i += length;
    }
    return out;
}

} // namespace c_source
