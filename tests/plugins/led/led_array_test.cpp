/*
 * Tests LEDArray: building it from parameter records (default names, skipped unknown models, the
 * stored "OrigDBIdx"), removing by position, Assign and move, and ComputeSpectrum, which sums each
 * channel's sample times its drive over the global grid in XStart, XEnd and XStep. Each grid
 * change sits under a GridGuard, so the previous grid is restored when the test ends. The expected
 * spectra are built from the models' own SampleChannel, so the tests check how the array sums and
 * orders channels, not the shapes of the models.
 */
#include "engine/led_array.h"
#include "engine/thermal_model.h"
#include "led_test_support.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// A Gaussian record with FWHM 0.02; "Name" is added only when given, so unnamed records get the
// array's default name.
ParamContainer Gaussian(const char* peak, const char* name = nullptr)
{
    ParamContainer r = Record({{"SpectralModel", "GaussianLEDModel"}, {"PeakWavelength", peak}, {"FWHM", "0.02"}});
    if (name)
        r.AddKeyValue("Name", name);
    return r;
}

} // namespace

TEST(LEDArray, NamesFollowTheCountAtAddingAndUnknownModelsAreSkipped)
{
    LogScope log;
    LEDArray a;
    a.AddLED(Gaussian("0.45"), 3);
    a.AddLED(Gaussian("0.50", "Blau"), 4);
    a.AddLED(Record({{"SpectralModel", "NoSuchModel"}, {"Name", "x"}}), 5);
    a.AddLED(Record({{"Name", "ohne"}}), 6);
    a.AddLED(Gaussian("0.55"), 7);
    // Each skipped record logs one line; a record without "SpectralModel" reports an empty model
    // name.
    EXPECT_EQ(log.Take(), (Lines{"Unbekanntes LED-Modell: 'NoSuchModel'", "Unbekanntes LED-Modell: ''"}));
    ASSERT_EQ(a.GetCount(), 3);
    EXPECT_EQ(a.GetName(0), "LED_000");
    EXPECT_EQ(a.GetName(1), "Blau");
    // The third kept LED is named from the two LEDs already in the array when it was added, not
    // from its index 7 or the number of calls.
    EXPECT_EQ(a.GetName(2), "LED_002");
    // Positions outside 0..count-1 give an empty name and a null LED.
    EXPECT_EQ(a.GetName(3), "");
    EXPECT_EQ(a.GetName(-1), "");
    EXPECT_EQ(a.GetLED(3), nullptr);
    EXPECT_TRUE(a.ContainsName("Blau"));
    EXPECT_FALSE(a.ContainsName("Bla"));
    // The index passed to AddLED is stored as text under "OrigDBIdx".
    EXPECT_EQ(a.GetLED(1)->params.FindValue("OrigDBIdx").second, "4");

    // RemoveLED takes a position: 7 lies beyond the three LEDs and changes nothing, 0 drops the
    // first, and the remaining names are kept, not renumbered.
    a.RemoveLED(7);
    a.RemoveLED(0);
    ASSERT_EQ(a.GetCount(), 2);
    EXPECT_EQ(a.GetName(0), "Blau");
    EXPECT_EQ(a.GetName(1), "LED_002");
}

TEST(LEDArray, AssignRebuildsFromRecordsAndKeepsIndexAndScore)
{
    LEDArray a;
    a.AddLED(Gaussian("0.45", "A"), 12);
    a.AddLED(Gaussian("0.60", "B"), 3);
    a.score = -2.5;
    a.GetLED(0)->params.SetDouble("PeakWavelength", 0.47); // a fitted value, not in the record

    LEDArray b;
    b.AddLED(Gaussian("0.70", "old"), 0);
    // Assign drops b's old LED and rebuilds each model from a's record, so the fitted 0.47 does
    // not carry over while "OrigDBIdx" and the score do.
    b.Assign(a);
    ASSERT_EQ(b.GetCount(), 2);
    EXPECT_NE(b.GetLED(0), a.GetLED(0));
    EXPECT_EQ(b.GetName(0), "A");
    EXPECT_EQ(b.GetName(1), "B");
    EXPECT_EQ(b.GetLED(0)->params.FindValue("PeakWavelength").second, "0.45");
    EXPECT_EQ(b.GetLED(0)->params.FindValue("OrigDBIdx").second, "12");
    EXPECT_EQ(b.GetLED(1)->params.FindValue("OrigDBIdx").second, "3");
    EXPECT_EQ(b.score, -2.5);

    LEDArray moved(std::move(b));
    EXPECT_EQ(moved.GetCount(), 2);
    EXPECT_EQ(b.GetCount(), 0);
}

TEST(LEDArray, SumSpectrumOfFourChannels)
{
    GridGuard grid;
    XStart = 0.4;
    XEnd = 0.7;
    XStep = 0.001;
    const int n = GridPointCount();
    LEDArray a;
    a.AddLED(Record({{"SpectralModel", "TriPanShenFengLEDModel"}, {"PeakWavelength", "0.45"}, {"FWHM", "0.02"},
                     {"PeakWavelength2", "0.52"}, {"FWHM2", "0.02"}, {"PeakWavelength3", "0.62"}, {"FWHM3", "0.02"},
                     {"IntensityLossPerKelvin", "0.01"}}),
             0);
    a.AddLED(Gaussian("0.58"), 1);
    // The three-peak LED brings three channels and the Gaussian one, four in all.
    ASSERT_EQ(a.GetChannelCount(), 4);

    LSMatrixHandle out(n, 1), expected(n, 1), work(n, 1);
    a.ComputeSpectrum(out, {1, 0, 0, 2}, nullptr);
    a.GetLED(0)->SampleChannel(expected, XStart, XEnd, XStep, 298.15, 0);
    a.GetLED(1)->SampleChannel(work, XStart, XEnd, XStep, 298.15, 0);
    MatScale(work, work, 2.0);
    MatAdd(expected, expected, work);
    for (int i = 0; i < n; ++i)
        ASSERT_DOUBLE_EQ(out[i], expected[i]) << i;
    // Row 50, as (0.45 − 0.4) / 0.001 = 50; the normalised peak is 1.
    const int peak = static_cast<int>(std::lround((0.45 - XStart) / XStep));
    EXPECT_NEAR(out[peak], 1.0, 1e-9);

    // The thermal model sees the channel within its LED: a hotter model dims the first
    // channel of the three-peak LED.
    ConstantThermalModel hot;
    // 50 K above the 298.15 used without a model; the expected 0.5 is 1 − 50 × 0.01 with the LED's
    // loss per kelvin.
    hot.SetTemperature(348.15);
    a.ComputeSpectrum(out, {1, 0, 0, 0}, &hot);
    EXPECT_NEAR(out[peak], 0.5, 1e-9);

    // Fewer drives than channels: the rest contribute nothing; none gives the zero spectrum.
    a.ComputeSpectrum(out, {0, 1}, nullptr);
    // The second channel peaks at 0.52, row (0.52 − 0.4) / 0.001 = 120.
    EXPECT_NEAR(out[static_cast<int>(std::lround((0.52 - XStart) / XStep))], 1.0, 1e-9);
    a.ComputeSpectrum(out, {}, nullptr);
    EXPECT_EQ(MatSumOfSquares(out), 0.0);

    // A longer output: the grid's rows as before, the rows beyond it 0.
    LSMatrixHandle longer(n + 3, 1);
    // Filled with 7 so that any row the computation leaves untouched would show.
    MatFill(longer, 7.0);
    a.ComputeSpectrum(out, {1, 0, 0, 2}, nullptr);
    a.ComputeSpectrum(longer, {1, 0, 0, 2}, nullptr);
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(longer[i], out[i]) << i;
    for (int i = n; i < n + 3; ++i)
        EXPECT_EQ(longer[i], 0.0) << i;
}

// The sum spectrum is, row by row, 0 plus each channel's sample times its drive, one channel
// after the other: to the last bit, on grids whose point count is and is not a multiple of
// four, with and without a thermal model, and again from the models' cached samples.
TEST(LEDArray, SumSpectrumAddsTheChannelsInTheirOrderToTheLastBit)
{
    const struct {
        const char* name;
        double start, end, step;
        double temperature; // 0: no thermal model
    } cases[] = {
        {"351 points", 0.4, 0.75, 0.001, 0.0},
        {"177 points, warm", 0.4, 0.752, 0.002, 348.15},
        {"3 points", 0.5, 0.504, 0.002, 0.0},
        {"1 point, warm", 0.5, 0.5, 0.002, 310.0},
    };
    // Five drives for five channels, one of them negative.
    const std::vector<double> drives = {0.3, 1.7, 2.9, 0.11, -0.7};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GridGuard grid;
        XStart = c.start;
        XEnd = c.end;
        XStep = c.step;
        const int n = GridPointCount();
        LEDArray a;
        a.AddLED(Gaussian("0.45"), 0);
        a.AddLED(Record({{"SpectralModel", "TriPanShenFengLEDModel"}, {"PeakWavelength", "0.47"}, {"FWHM", "0.03"},
                         {"PeakWavelength2", "0.53"}, {"FWHM2", "0.025"}, {"PeakWavelength3", "0.61"},
                         {"FWHM3", "0.04"}, {"IntensityLossPerKelvin", "0.013"}}),
                  1);
        a.AddLED(Gaussian("0.66"), 2);
        ASSERT_EQ(a.GetChannelCount(), 5);
        ConstantThermalModel thermal;
        if (c.temperature > 0)
            thermal.SetTemperature(c.temperature);
        ThermalModel* used = c.temperature > 0 ? &thermal : nullptr;

        // The sum starts at 0 and adds the channels in array order, the same order ComputeSpectrum
        // must keep for the rounding to match bit for bit.
        std::vector<double> expected(static_cast<std::size_t>(n), 0.0);
        LSMatrixHandle sample(n, 1);
        std::size_t k = 0;
        for (int led = 0; led < a.GetCount(); ++led) {
            LEDModel* m = a.GetLED(led);
            for (int j = 0; j < m->GetChannelCount(); ++j, ++k) {
                // The thermal model is asked with the channel's number within its own LED, not its
                // place among all five.
                const double T = used ? used->GetTemperature(j, drives) : 298.15;
                m->SampleChannel(sample, XStart, XEnd, XStep, T, j);
                for (int i = 0; i < n; ++i)
                    expected[static_cast<std::size_t>(i)] += sample[i] * drives[k];
            }
        }
        // The second pass runs from the samples the models cached in the first.
        for (int pass = 0; pass < 2; ++pass) {
            LSMatrixHandle out(n, 1);
            a.ComputeSpectrum(out, drives, used);
            for (int i = 0; i < n; ++i)
                ASSERT_EQ(std::memcmp(&out[i], &expected[static_cast<std::size_t>(i)], sizeof(double)), 0)
                    << "pass " << pass << ", row " << i << ": " << out[i] << " != " << expected[i];
        }
    }
}
