// The checks of the C source export on plain columns: the first spectrum with a value no C
// compiler takes as a number is named, whatever its sign and kind.
#include "modules/c_source.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

namespace {

// One spectrum per entry of values, each with its value at two points.
c_source::Columns Columns(const char* stem, const std::vector<double>& values)
{
    c_source::Columns columns;
    columns.rows = 2;
    for (std::size_t k = 0; k < values.size(); ++k) {
        columns.names.push_back(stem + std::to_string(k));
        columns.values.insert(columns.values.end(), {1.0, values[k]});
    }
    return columns;
}

TEST(CSourceTest, TheFirstSpectrumWithAValueThatIsNotFiniteIsNamed)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    const double nan = std::nan("");
    const struct {
        const char* name;
        std::vector<double> leds, targets, interpolators;
        std::string error;
    } cases[] = {
        {"extreme finite values pass", {DBL_MAX, -DBL_MAX}, {DBL_TRUE_MIN, -0.0}, {-DBL_MIN, 0}, ""},
        {"infinity in an LED spectrum", {1, inf}, {1}, {1}, "Fehler: Spektrum 'L1' enthält ungültige Werte!"},
        {"minus infinity in a target", {1}, {-inf, 1}, {1, 1}, "Fehler: Spektrum 'T0' enthält ungültige Werte!"},
        {"nan of either sign", {1}, {1}, {1, -nan}, "Fehler: Spektrum 'I1' enthält ungültige Werte!"},
        {"LEDs before targets before interpolators", {1, 1, nan}, {inf}, {nan},
         "Fehler: Spektrum 'L2' enthält ungültige Werte!"},
        {"the counts come first", {nan}, {1, 1}, {1, 1, 1},
         "Fehler: Anzahl der Interpolator-Spektren ist kein ganzzahliges Vielfaches der Anzahl der Zielspektren!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const c_source::Inputs in{Columns("L", c.leds), Columns("T", c.targets), Columns("I", c.interpolators)};
        EXPECT_EQ(c_source::InputError(in), c.error);
    }
}

} // namespace
