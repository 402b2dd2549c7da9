#include "core/rounding.h"

#include <cmath>

namespace {

// x - floor(x) is exact whenever it is below one half, so the comparison decides
// right even next to a tie, where floor(x + 0.5) would round 0.49999999999999994 up.
template <typename T>
T RoundHalfUp(T value)
{
    const T lower = std::floor(value);
    return value - lower < T(0.5) ? lower : std::ceil(value);
}

} // namespace

double runden(double value)
{
    return RoundHalfUp(value);
}

long double runden(long double value)
{
    return RoundHalfUp(value);
}
