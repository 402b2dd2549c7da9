#pragma once
// The project's random source: integers 0..32767 like the classic C generator
// (glibc's rand() reaches 2^31-1, which formulas written for 32767 cannot take).
// The state is per thread and seedable, so tests are repeatable. Normal deviates
// are drawn from the same source.

namespace platform {

inline constexpr int kRandMax = 32767;

// Next value in 0..kRandMax.
int Rand();

// Next value in 0..1: Rand() / kRandMax.
inline double RandUnit()
{
    return Rand() / static_cast<double>(kRandMax);
}

// Next value in -1..1.00006: (Rand() - 16383) / 16383, about uniform around 0.
inline double RandSymmetric()
{
    return (Rand() - 16383) / 16383.0;
}

// Restarts this thread's sequence; the same seed gives the same sequence.
void SRand(unsigned seed);

// A seed from the steady clock, for callers that want a fresh sequence.
unsigned ClockSeed();

// Standard normal deviates by the polar method on Rand(); each function caches
// the second value of a pair (per thread) for its next call.
float ranNorm();
float ranNorm2();

} // namespace platform
