#include "core/grid_rounding.h"

#include "core/rounding.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace calc {

namespace {

// 10^d, exact for every count used here.
double Power(int d)
{
    static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4,  1e5,  1e6,  1e7,
                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14};
    return kPowers[std::clamp(d, 0, GridRounding::kMostDecimals)];
}

// The most decimals the doubles hold of a value up to largest (-1: not even whole units).
int HeldDecimals(double largest)
{
    int d = -1;
    while (d < GridRounding::kMostDecimals && largest * Power(d + 1) < GridRounding::kExactUnits)
        ++d;
    return d;
}

} // namespace

int ValueDecimals(double value)
{
    if (!std::isfinite(value))
        return 0;
    // The shortest text in exponent form, "1.100123e+03": digits after the point less the
    // exponent.
    char text[64];
    const std::to_chars_result written =
        std::to_chars(text, text + sizeof text - 1, value, std::chars_format::scientific);
    *written.ptr = '\0';
    const char* e = std::strchr(text, 'e');
    if (!e)
        return 0;
    const char* point = std::strchr(text, '.');
    const long fraction = point && point < e ? e - point - 1 : 0;
    const long exponent = std::strtol(e + 1, nullptr, 10);
    return static_cast<int>(std::max(0L, fraction - exponent));
}

int GridDecimals(std::initializer_list<double> values)
{
    int digits = 0;
    for (double v : values)
        digits = std::max(digits, ValueDecimals(v));
    return std::min(digits, 8);
}

GridRounding::GridRounding(int decimals)
    : m_decimals(decimals < 0 ? -1 : std::min(decimals, kMostDecimals))
{
}

double GridRounding::operator()(double x) const
{
    if (m_decimals < 0)
        return x;
    const double f = Power(m_decimals);
    if (!(std::fabs(x) * f < kExactUnits))
        return x;
    // The product in the wider type, the quotient in double: m / f is then the double nearest
    // to the decimal value, as reading its text gives.
    const double units = static_cast<double>(runden(static_cast<long double>(x) * f));
    return units / f;
}

GridRounding GridRounding::Of(int intPrec, double start, double step, double end)
{
    const int held = HeldDecimals(std::max({std::fabs(start), std::fabs(end), 1.0}));
    const double last = std::floor(std::fabs(end - start) / step + 1e-6); // the last k
    if (held < 0 || !(step > 0) || !std::isfinite(last))
        return GridRounding();
    for (int d = std::max(ValueDecimals(start), ValueDecimals(end)); d <= held; ++d) {
        const double rounded = GridRounding(d)(step);
        if (rounded > 0 && last * std::fabs(step - rounded) <= 0.25 / Power(d))
            return GridRounding(d);
    }
    // Rounding moves each point by up to half a unit, so two steps differ by up to one unit.
    int even = 0;
    while (even <= held && 1.0 / Power(even) > 0.4e-6 * step)
        ++even;
    if (even > held)
        return GridRounding();
    return GridRounding(std::min(std::max(intPrec, even), held));
}

} // namespace calc
