#pragma once
// The decimals of a wavelength grid: what the forms store as "IntPrec", and how a run rounds
// the wavelengths start + k * step it computes, so that each point is the grid's own decimal
// value (a reference's wavelengths to the last digit), never moved and never merged with a
// neighbour, and the grid stays equidistant.
#include <initializer_list>

namespace calc {

// The digits after the point in the shortest text that reads back as the same double:
// 0.125 -> 3, 1100.123 -> 3, 1.5e-7 -> 8, 2 -> 0, 1.0 / 3 -> 16. 0 for a value that is not finite.
int ValueDecimals(double value);

// The decimals of a grid's wavelengths as the forms store them ("IntPrec"): the most
// ValueDecimals of the values, at most 8 (the parameter's range).
int GridDecimals(std::initializer_list<double> values);

// How a run rounds the wavelengths of its grid: to a count of decimals (halves upward), or
// not at all.
class GridRounding {
public:
    // Leaves every wavelength as computed.
    GridRounding() = default;
    // To decimals (0 to kMostDecimals); a negative count leaves every wavelength as computed.
    explicit GridRounding(int decimals);

    // Doubles hold 15 significant digits exactly; one stays in reserve for the computation
    // of the points, so a value is rounded only where it has fewer than 10^14 units of the
    // last decimal.
    static constexpr double kExactUnits = 1e14;
    static constexpr int kMostDecimals = 14;

    // The rounding of the grid from start to end (either order) in steps of step:
    // - the fewest decimals, no fewer than start and end have (ValueDecimals), at which the
    //   step rounded to them reaches every point within a quarter of the last decimal; every
    //   point start + k * step rounded to them is then start + k * (rounded step) as a
    //   decimal number. A stored intPrec changes nothing here: fewer decimals would move or
    //   merge points, more give the same points (or move them where a step taken from a
    //   reference's points is not exactly decimal).
    // - a grid without such decimals (a step of 1/3): intPrec decimals, or more where the
    //   steps would differ by more than 0.4 millionths of the step; unrounded where the
    //   doubles do not hold that many decimals of the grid's values.
    static GridRounding Of(int intPrec, double start, double step, double end);

    // The count of decimals; -1 when the wavelengths stay as computed.
    int Decimals() const { return m_decimals; }
    // x rounded to the decimals (runden(x * 10^d) / 10^d); x itself when unrounded, not
    // finite, or too large to hold that many decimals.
    double operator()(double x) const;

private:
    int m_decimals = -1;
};

} // namespace calc
