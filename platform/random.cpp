#include "platform/random.h"

#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace platform {

namespace {
// Linear congruential generator of the classic C run time: state*214013+2531011,
// the value is bits 16..30 of the state.
thread_local std::uint32_t t_state = 1;

// Slot gives each caller its own cached second value.
template <std::size_t Slot>
float PolarNormal()
{
    thread_local bool cached = false;
    thread_local float cache = 0.0f;
    if (cached) {
        cached = false;
        return cache;
    }
    float u, v, s;
    do {
        u = 2.0f * static_cast<float>(Rand()) / static_cast<float>(kRandMax) - 1.0f;
        v = 2.0f * static_cast<float>(Rand()) / static_cast<float>(kRandMax) - 1.0f;
        s = u * u + v * v;
    } while (!(s > 0.0f && s < 1.0f));
    const float f = std::sqrt(-2.0f * std::log(s) / s);
    cache = v * f;
    cached = true;
    return u * f;
}

} // namespace

int Rand()
{
    t_state = t_state * 214013u + 2531011u;
    return static_cast<int>((t_state >> 16) & 0x7FFFu);
}

void SRand(unsigned seed)
{
    t_state = seed;
}

unsigned ClockSeed()
{
    const auto ticks = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    return static_cast<unsigned>(ticks ^ (ticks >> 32));
}

float ranNorm()
{
    return PolarNormal<1>();
}

float ranNorm2()
{
    return PolarNormal<2>();
}

} // namespace platform
