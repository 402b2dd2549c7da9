/*
 * Colours a list of spectra, either by drawing random RGB or grey values or by mixing spectral
 * colours along SpectralColorTable at evenly spaced positions. In the random modes, each spectrum
 * gets a fresh Mersenne Twister seeded from the SeedSource. ClockSeedWithCount is the default
 * source. SpectralColourAt mixes the two table entries next to a position and scales the result.
 */
#include "ui/spectrum_colouring.h"

#include "core/spectrum.h"
#include "platform/random.h"
#include "ui/xyz_color.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <random>

namespace {

constexpr int N = kSpectralColorsUsed;

// One byte 0..255 from the next output of the generator: trunc(256 u), u = output / 2^32.
int DrawByte(std::mt19937& generator)
{
    // Dividing by 2^32 gives u in [0, 1). For example, an output of 2^31 gives u = 0.5 and byte
    // 128. The min guards the top against rounding.
    const double u = static_cast<double>(generator()) / 4294967296.0;
    return std::min(255, static_cast<int>(256.0 * u));
}

double LargestY()
{
    double ymax = 0.0;
    for (int i = 0; i < N; ++i)
        ymax = std::max(ymax, SpectralColorTable[static_cast<std::size_t>(i)].Y);
    return ymax;
}

} // namespace

std::uint32_t ClockSeedWithCount()
{
    // The clock is read once: its ticks folded to 32 bits need not rise from call to call, so a
    // count on a fresh reading each time could meet an earlier seed.
    static const std::uint32_t base = platform::ClockSeed();
    static std::atomic<std::uint32_t> count{0};
    // Only the count's uniqueness matters, so relaxed order is enough; the sum wraps modulo 2^32.
    return base + count.fetch_add(1, std::memory_order_relaxed);
}

COLORREF SpectralColourAt(double position, bool descending)
{
    // Computed once, on the first call.
    static const double ymax = LargestY();
    // Guards against the drift of the running position and out-of-range arguments.
    const int lo = std::clamp(static_cast<int>(std::floor(std::max(0.0, position))), 0, N - 1);
    const int hi = std::clamp(static_cast<int>(std::ceil(std::min(double(N - 1), position))), lo, N - 1);
    const double wHi = std::clamp(position - lo, 0.0, 1.0);
    const double wLo = 1.0 - wHi;
    // Descending mirrors both indices, so position 0 reads the last entry.
    const int loIndex = descending ? N - 1 - lo : lo;
    const int hiIndex = descending ? N - 1 - hi : hi;
    const XYZColor& a = SpectralColorTable[static_cast<std::size_t>(loIndex)];
    const XYZColor& b = SpectralColorTable[static_cast<std::size_t>(hiIndex)];
    const XYZColor mixed(wLo * a.X + wHi * b.X, wLo * a.Y + wHi * b.Y, wLo * a.Z + wHi * b.Z);
    // Dividing by ymax/100 lifts the brightest table entry to Y = 100.
    const double scale = ymax / 100.0;
    return XYZColor(mixed.X / scale, mixed.Y / scale, mixed.Z / scale).ToColorRef();
}

void ColourSpectra(const std::vector<Spectrum*>& spectra, int mode, const SeedSource& seeds)
{
    switch (mode) {
    case static_cast<int>(ColouringMode::Random):
        for (Spectrum* spectrum : spectra) {
            std::mt19937 generator(seeds());
            const int r = DrawByte(generator);
            const int g = DrawByte(generator);
            const int b = DrawByte(generator);
            spectrum->SetColor(RGB(static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                   static_cast<std::uint8_t>(b)));
        }
        break;
    case static_cast<int>(ColouringMode::RandomGrey):
        for (Spectrum* spectrum : spectra) {
            std::mt19937 generator(seeds());
            // Draws above 210 are capped at 210, so greys never get lighter.
            const auto g = static_cast<std::uint8_t>(std::min(210, DrawByte(generator)));
            spectrum->SetColor(RGB(g, g, g));
        }
        break;
    case static_cast<int>(ColouringMode::BlueToRed):
    case static_cast<int>(ColouringMode::RedToBlue): {
        const std::size_t n = spectra.size();
        // A single spectrum takes position 0.
        const double step = n > 1 ? static_cast<double>(N - 1) / static_cast<double>(n - 1) : 0.0;
        const bool descending = mode == static_cast<int>(ColouringMode::RedToBlue);
        double pos = 0.0;
        for (Spectrum* spectrum : spectra) {
            spectrum->SetColor(SpectralColourAt(pos, descending));
            // Any drift from summing steps past N-1 is absorbed by the clamps in SpectralColourAt.
            pos += step;
        }
        break;
    }
    default:
        break;
    }
}
