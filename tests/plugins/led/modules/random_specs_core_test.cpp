// The draws of one random spectrum without a host: the spectrum a drive vector gives, and
// which random numbers each outcome takes from the sequence, in order (seeded runs replay it).
#include "led_modules_fixture.h"

#include "modules/led_random_specs.h"

#include "engine/grid.h"
#include "engine/led_array.h"

#include "platform/random.h"

#include <cfloat>
#include <cmath>

namespace {

using random_specs::Drawer;
using random_specs::Drawn;

// Only for its grid guard: no host is attached.
class RandomSpecsCoreTest : public led_test::ModulesTest {
protected:
    RandomSpecsCoreTest() { XStart = 0.38, XEnd = 0.78, XStep = 0.002; }

    // One Gaussian LED (peak 0.5234 um, FWHM 0.0317 um) with stored limits, so noise draws.
    static LEDArray Array()
    {
        ParamContainer record;
        for (const auto& [key, value] : {std::pair<const char*, const char*>{"Name", "G"},
                                         {"SpectralModel", "GaussianLEDModel"},
                                         {"PeakWavelength", "0.5234"},
                                         {"FWHM", "0.0317"},
                                         {"PeakWavelengthMin", "0.52"},
                                         {"PeakWavelengthMax", "0.53"},
                                         {"FWHMMin", "0.03"},
                                         {"FWHMMax", "0.033"}})
            record.AddKeyValue(key, value);
        LEDArray array;
        array.AddLED(record, 0);
        return array;
    }
};

TEST_F(RandomSpecsCoreTest, AFixedFactorScalesTheModelsSpectrum)
{
    // Factor 0.5 on a drive of 2: the Gaussian itself, exp(-ln 2 u^2), u = (x - peak) / (FWHM / 2).
    random_specs::Settings settings;
    settings.fmin = settings.fmax = 0.5;
    settings.tmin = settings.tmax = 300;
    Drawer drawer(Array(), false);
    ASSERT_TRUE(drawer);
    ASSERT_EQ(drawer.Draw(settings, {2.0}), Drawn::Spectrum);
    ASSERT_EQ(GridPointCount(), 201);
    for (int j = 0; j < 201; ++j) {
        const double u = ((380 + 2 * j) / 1000.0 - 0.5234) / (0.0317 / 2);
        EXPECT_NEAR(drawer.Spectrum()[j], std::exp(-std::log(2.0) * u * u), 1e-12) << j;
    }
}

TEST_F(RandomSpecsCoreTest, EachOutcomeTakesItsDrawsInOrder)
{
    const struct {
        const char* name;
        bool noise;
        std::vector<double> drive;
        double fmin, fmax;
        Drawn outcome;
        int draws; // after the noisy parameters: the factors and the temperature
    } cases[] = {
        {"a factor per value, then the temperature", false, {1.0}, 0.5, 1.2, Drawn::Spectrum, 2},
        {"noise first", true, {1.0}, 0.5, 1.2, Drawn::Spectrum, 2},
        {"a skipped vector draws no factor", false, {1.0, 1.0}, 0.5, 1.2, Drawn::Skipped, 0},
        {"a skipped vector still draws the noise", true, {}, 0.5, 1.2, Drawn::Skipped, 0},
        {"an overflow after its draws", false, {2.0}, DBL_MAX, DBL_MAX, Drawn::NotFinite, 2},
    };
    const LEDArray array = Array();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        random_specs::Settings settings;
        settings.fmin = c.fmin;
        settings.fmax = c.fmax;
        Drawer drawer(Array(), c.noise);
        platform::SRand(17);
        EXPECT_EQ(drawer.Draw(settings, c.drive), c.outcome);
        const int next = platform::Rand();

        platform::SRand(17);
        LEDArray copy;
        copy.Assign(array);
        if (c.noise)
            copy.RandomizeParameters();
        for (int k = 0; k < c.draws; ++k)
            platform::Rand();
        EXPECT_EQ(next, platform::Rand());
    }
    // The noise does take numbers, so the cases above tell it apart.
    platform::SRand(17);
    const int first = platform::Rand();
    platform::SRand(17);
    LEDArray copy;
    copy.Assign(array);
    copy.RandomizeParameters();
    EXPECT_NE(platform::Rand(), first);
}

} // namespace
