#pragma once
// Rounding to the nearest integral value.

// The nearer of floor and ceil; a tie goes up: 2.5 -> 3, -2.5 -> -2.
double runden(double value);
long double runden(long double value);
