// The random LED spectra module, seeded: the draws replayed against the spectra, the plain
// case without randomness, the equal-energy entry, skipped drive vectors, abort, progress and
// the range checks that keep the grid.
#include "led_modules_fixture.h"

#include "modules/led_random_specs_module.h"

#include "engine/grid.h"
#include "engine/led_array.h"
#include "engine/led_db.h"
#include "engine/thermal_model.h"

#include "platform/random.h"
#include "core/log_colours.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <functional>

namespace {

using led_test::ModulesTest;

// Tests the random LED spectra module, whose calculate_specs reads LED records under one group and
// drive vectors under another, and files SpecCount spectra per drive entry under
// "G:<entry>:Spec<n>". The helpers build records and drive objects, read records back through the
// module's own ReadLEDList, collect filed y values, and recompute a spectrum for given drives at a
// constant temperature. The seeded tests call SRand, run the module, then reseed and replay its
// draws in order to predict each spectrum: the noised parameters first when noise is on, then one
// factor per drive value, then one temperature. The module's parameters live on the fixture and
// are changed per test.
class RandomSpecsTest : public ModulesTest {
protected:
    // The defaults read LEDs from "In" and drives from "Drive", file into "G", make three spectra
    // per entry and leave noise off; tests change these as they need.
    RandomSpecsTest()
    {
        Attach(module);
        p.setStringParameter("LEDsDesc", "In");
        p.setStringParameter("LightnessDesc", "Drive");
        p.setStringParameter("SpecGroup", "G");
        p.setIntParameter("SpecCount", 3);
        p.setBoolParameter("NoiseLEDParams", false);
    }

    // A LED whose peak moves with the temperature, so the temperature draw shows.
    void AddLed(const std::string& name, double peak)
    {
        AddObject("In:" + name, {{"Name", name},
                                 {"SpectralModel", "PanShenFengLEDModel"},
                                 {"PeakWavelength", std::to_string(peak)},
                                 {"FWHM", "0.03"},
                                 {"PeakShiftPerKelvin", "0.0001"},
                                 {"IntensityLossPerKelvin", "0.002"}});
    }

    void AddDrive(const std::string& name, const std::vector<double>& values)
    {
        // Builds a drive object whose values sit in a double array under the key Lightnesses, with
        // the length taken from values; an object that holds the same key as text is skipped (see
        // EntriesEqualEnergyAndSkips).
        auto* o = new ClipboardObject;
        o->SetName(name);
        o->GetParameters().addDouble1DArrayParameter("Lightnesses", "", static_cast<int>(values.size()), values.data(),
                                                     0.0);
        ASSERT_TRUE(host.clipboard.AddInserter(o));
    }

    // The array of the records under In, on the module's grid.
    LEDArray Array()
    {
        LedDB db;
        // Reading through the module makes the test array parse the records exactly as the run
        // does; each entry gets its position as its LED index.
        module.ReadLEDList(db, "In");
        LEDArray array;
        for (int i = 0; i < db.EntryCount(); ++i)
            array.AddLED(db.EntryAt(i), i);
        return array;
    }

    std::vector<double> Values(const std::string& path)
    {
        std::vector<double> y;
        // Collects the y values of every spectrum filed at this path, in order; the tests only ask
        // for paths with a single spectrum.
        for (Spectrum* s : host.spectra.GetInserters(path, false))
            for (int k = 0; k < s->GetPointCount(); ++k)
                y.push_back((*s)[k].y);
        return y;
    }

    std::vector<double> Expected(const LEDArray& array, const std::vector<double>& drives, double temperature)
    {
        // A single column with one row per grid point; the constant thermal model fixes the
        // temperature for every LED, as each drawn temperature does in the module.
        LSMatrixHandle out(GridPointCount(), 1);
        ConstantThermalModel thermal;
        thermal.SetTemperature(temperature);
        array.ComputeSpectrum(out, drives, &thermal);
        return std::vector<double>(out.get(), out.get() + out.rows());
    }

    LEDRandomSpecsModule module;
    ns_param::Paramora& p = module.getParameters();
};

TEST_F(RandomSpecsTest, SpectraFollowTheReplayedDraws)
{
    AddLed("a", 0.46);
    AddLed("b", 0.59);
    AddDrive("A", {0.8, 0.4});
    p.setStringParameter("LightnessDesc", "A");
    p.setDoubleParameter("MinLightnessFact", 0.5);
    p.setDoubleParameter("MaxLightnessFact", 1.2);
    platform::SRand(4711);
    ASSERT_TRUE(module.calculate_specs());
    EXPECT_EQ(SpectrumNames(), (std::vector<std::string>{"G:A:Spec0", "G:A:Spec1", "G:A:Spec2"}));
    Spectrum* first = host.spectra.GetInserters("G:A:Spec0", false).front();
    // (780 − 380) / 2 + 1 = 201 points. The x values are in nm, while the grid parameters hold µm.
    ASSERT_EQ(first->GetPointCount(), 201);
    EXPECT_DOUBLE_EQ((*first)[0].x, 380);
    EXPECT_DOUBLE_EQ((*first)[200].x, 780);

    // One draw per drive value in order, then one for the temperature.
    const LEDArray array = Array();
    platform::SRand(4711);
    for (int j = 0; j < 3; ++j) {
        std::vector<double> drives = {0.8, 0.4};
        for (double& d : drives) {
            // Replays the module's factor: min + Rand() / 32767 × (max − min). A draw of 0 gives
            // 0.5 and a draw of 32767 gives 1.2.
            const double factor = 0.5 + platform::Rand() / 32767.0 * 0.7;
            EXPECT_GE(factor, 0.5);
            EXPECT_LE(factor, 1.2);
            d *= factor;
        }
        // The temperature draw, 273.15 + Rand() / 32767 × 120, spans 273.15 to 393.15 K with the
        // default limits.
        const double temperature = 273.15 + platform::Rand() / 32767.0 * 120.0;
        const std::vector<double> expected = Expected(array, drives, temperature);
        const std::vector<double> got = Values("G:A:Spec" + std::to_string(j));
        ASSERT_EQ(got.size(), expected.size());
        for (std::size_t k = 0; k < got.size(); ++k)
            ASSERT_NEAR(got[k], expected[k], 1e-12 * (1 + std::abs(expected[k]))) << j << "," << k;
    }
    // The same seed gives the same spectra; the grid stays the module's.
    const std::vector<double> before = Values("G:A:Spec2");
    // A rerun with the same seed must file identical spectra and leave the global grid at the
    // module's values.
    platform::SRand(4711);
    ASSERT_TRUE(module.calculate_specs());
    EXPECT_EQ(Values("G:A:Spec2"), before);
    EXPECT_DOUBLE_EQ(XStart, 0.38);
    EXPECT_DOUBLE_EQ(XEnd, 0.78);
    EXPECT_DOUBLE_EQ(XStep, 0.002);
}

TEST_F(RandomSpecsTest, NoisyParametersAreDrawnAfreshForEverySpectrum)
{
    // One LED with stored limits, one whose limits are derived, one of another shape.
    AddObject("In:a", {{"Name", "a"},
                       {"SpectralModel", "GaussianLEDModel"},
                       {"PeakWavelength", "0.46"},
                       {"FWHM", "0.03"},
                       {"PeakWavelengthMin", "0.45"},
                       {"PeakWavelengthMax", "0.47"},
                       {"FWHMMin", "0.025"},
                       {"FWHMMax", "0.035"}});
    // Record b has no stored limits, so its noise bounds must be derived; record c is a third,
    // temperature-dependent shape.
    AddObject("In:b", {{"Name", "b"}, {"SpectralModel", "GaussianLEDModel"}, {"PeakWavelength", "0.55"}, {"FWHM", "0.02"}});
    AddLed("c", 0.62);
    AddDrive("Drive:A", {0.8, 0.4, 0.6});
    AddDrive("Drive:B", {0.3, 0.9, 0.5});
    p.setBoolParameter("NoiseLEDParams", true);
    platform::SRand(99);
    ASSERT_TRUE(module.calculate_specs());

    // The replay: a fresh copy of the array per spectrum, its parameters drawn, then the
    // drive factors and the temperature.
    const LEDArray array = Array();
    // Per spectrum, in the module's order: a fresh copy of the array, its parameters randomized
    // (which takes numbers from the sequence), one factor per drive value, then the temperature.
    platform::SRand(99);
    std::vector<std::vector<double>> seen;
    for (const auto& [entry, values] : {std::pair<std::string, std::vector<double>>{"Drive:A", {0.8, 0.4, 0.6}},
                                        {"Drive:B", {0.3, 0.9, 0.5}}})
        for (int j = 0; j < 3; ++j) {
            SCOPED_TRACE(entry + " " + std::to_string(j));
            LEDArray copy;
            copy.Assign(array);
            copy.RandomizeParameters();
            std::vector<double> drives = values;
            for (double& d : drives)
                d *= 0.5 + platform::Rand() / 32767.0 * 0.7;
            const double temperature = 273.15 + platform::Rand() / 32767.0 * 120.0;
            const std::vector<double> got = Values("G:" + entry + ":Spec" + std::to_string(j));
            // Exact equality holds because the replay performs the same operations in the same
            // order.
            EXPECT_EQ(got, Expected(copy, drives, temperature));
            seen.push_back(got);
        }
    // Spectra of one entry differ in their shape, not only in their scale.
    ASSERT_EQ(seen.size(), 6u);
    // If the noise only rescaled the spectra, every point would equal this ratio times the earlier
    // one within 1e-6; at least one point must differ.
    const double scale = seen[1][100] / seen[0][100];
    bool shapesDiffer = false;
    for (std::size_t k = 0; k < seen[0].size(); ++k)
        shapesDiffer = shapesDiffer || std::abs(seen[1][k] - scale * seen[0][k]) > 1e-6;
    EXPECT_TRUE(shapesDiffer);
}

TEST_F(RandomSpecsTest, WithoutRandomnessEverySpectrumIsTheArraysSpectrum)
{
    AddLed("a", 0.46);
    AddLed("b", 0.59);
    AddDrive("A", {0.8, 0.4});
    p.setStringParameter("LightnessDesc", "A");
    // Equal minimum and maximum leave no spread in the factor or the temperature, so every
    // spectrum must equal the array's spectrum at drives 0.8 and 0.4 and 330 K.
    for (const char* name : {"MinLightnessFact", "MaxLightnessFact"})
        p.setDoubleParameter(name, 1.0);
    for (const char* name : {"MinTemperature", "MaxTemperature"})
        p.setDoubleParameter(name, 330.0);
    ASSERT_TRUE(module.calculate_specs());
    const std::vector<double> expected = Expected(Array(), {0.8, 0.4}, 330.0);
    for (int j = 0; j < 3; ++j)
        EXPECT_EQ(Values("G:A:Spec" + std::to_string(j)), expected) << j;
}

TEST_F(RandomSpecsTest, EntriesEqualEnergyAndSkips)
{
    AddLed("a", 0.46);
    AddLed("b", 0.53);
    AddLed("c", 0.62);
    for (const char* name : {"MinLightnessFact", "MaxLightnessFact"})
        p.setDoubleParameter(name, 1.0);
    p.setIntParameter("SpecCount", 1);

    // No drive object: the line, and 1.0 for every LED.
    ASSERT_TRUE(module.calculate_specs());
    ASSERT_EQ(host.log.size(), 1u);
    EXPECT_EQ(host.log[0].text, "Fehler: Dimension der Vektoren der LED-Ansteuerung und der LED stimmen nicht "
                                "überein! Es wird eine äquienergetische Ansteuerung (=1) angenommen");
    EXPECT_EQ(host.log[0].colour, kErrorColour);
    EXPECT_EQ(SpectrumNames(), (std::vector<std::string>{"G:Äquienergetische Ansteuerung:Spec0"}));

    // Four values for three LEDs and an object without array are passed over silently.
    host.spectra.DeleteInserters("G");
    host.log.clear();
    // Four values for three LEDs and a text-valued Lightnesses are both skipped without a line;
    // only the three-value entry produces a spectrum.
    AddDrive("Drive:four", {1, 1, 1, 1});
    AddObject("Drive:text", {{"Lightnesses", "1 1 1"}});
    AddDrive("Drive:three", {1, 0.5, 0.25});
    ASSERT_TRUE(module.calculate_specs());
    EXPECT_TRUE(host.log.empty());
    EXPECT_EQ(SpectrumNames(), (std::vector<std::string>{"G:Drive:three:Spec0"}));

    // A two-channel LED: three drive values for four channels, one line per spectrum.
    host.spectra.DeleteInserters("G");
    host.clipboard.DeleteInserters("In:c");
    // With a and b, the two-channel c makes four channels, so the three-value entry no longer
    // fits. It is skipped once per spectrum, which gives two lines for SpecCount 2 and files
    // nothing.
    AddObject("In:c", {{"Name", "c"},
                       {"SpectralModel", "BiPanShenFengLEDModel"},
                       {"PeakWavelength", "0.6"},
                       {"FWHM", "0.03"},
                       {"PeakWavelength2", "0.66"},
                       {"FWHM2", "0.03"}});
    p.setIntParameter("SpecCount", 2);
    ASSERT_TRUE(module.calculate_specs());
    const std::string skip = "Fehler: Überspringe Eintrag 'Drive:three', da die Anzahl der Helligkeitsparameter nicht "
                             "mit LED-Kanal-Anzahl übereinstimmt!";
    EXPECT_EQ(host.LogTexts(), (std::vector<std::string>{skip, skip}));
    EXPECT_TRUE(SpectrumNames().empty());

    // An unknown model is reported by the array; a run without records is refused.
    host.clipboard.DeleteInserters("In");
    host.log.clear();
    AddObject("In:x", {{"Name", "x"}, {"SpectralModel", "FooModel"}});
    // An unknown model only logs the array's line and the run still returns true; with no records
    // at all the run is refused.
    ASSERT_TRUE(module.calculate_specs());
    EXPECT_EQ(host.LogTexts()[0], "Unbekanntes LED-Modell: 'FooModel'");
    host.clipboard.DeleteInserters("In");
    host.log.clear();
    EXPECT_FALSE(module.calculate_specs());
    EXPECT_EQ(host.LogTexts(), (std::vector<std::string>{"Fehler: Keine LEDs angegeben!"}));
}

TEST_F(RandomSpecsTest, ProgressStatusAndZeroCount)
{
    AddLed("a", 0.5);
    AddDrive("Drive:A", {1});
    AddDrive("Drive:B", {2});
    p.setIntParameter("SpecCount", 4);
    ASSERT_TRUE(module.calculate_specs());
    // Two entries × 4 spectra = 8 steps. The progress is posted before each step as 100 × k / 8,
    // so it runs from 0 to 87.5 and 100 is never recorded.
    EXPECT_EQ(host.progressHistory, (std::vector<double>{0, 12.5, 25, 37.5, 50, 62.5, 75, 87.5}));
    EXPECT_EQ(host.statusTexts[2], "Berechne Drive:A - Eintrag 2 von 4");
    EXPECT_EQ(SpectrumNames().size(), 8u);

    host.spectra.DeleteInserters("G");
    p.setIntParameter("SpecCount", 0);
    // A count of zero is accepted and files nothing.
    EXPECT_TRUE(module.calculate_specs());
    EXPECT_TRUE(SpectrumNames().empty());
}

TEST_F(RandomSpecsTest, AnAbortDropsTheEntryInHand)
{
    // A host that reports the abort request from its nth poll on.
    class AbortingHost : public RecordingHost {
    public:
        bool UserWantsAbort() override
        {
            RecordingHost::UserWantsAbort();
            // Counts every poll through the base class and reports an abort from poll abortFrom
            // on.
            return abortPolls >= abortFrom;
        }
        int abortFrom = 0;
    };
    AbortingHost aborting;
    module.SetModuleInterface(&aborting);
    auto* led = new ClipboardObject;
    led->SetName("In:a");
    for (const auto& [key, value] : {std::pair<const char*, const char*>{"Name", "a"},
                                     {"SpectralModel", "GaussianLEDModel"},
                                     {"PeakWavelength", "0.5"},
                                     {"FWHM", "0.03"}})
        led->GetParameters().addStringParameter(key, "", value, "");
    ASSERT_TRUE(aborting.clipboard.AddInserter(led));
    for (const char* name : {"Drive:A", "Drive:B"}) {
        auto* o = new ClipboardObject;
        o->SetName(name);
        o->GetParameters().addDouble1DArrayParameter("Lightnesses", "", 1, nullptr, 1.0);
        ASSERT_TRUE(aborting.clipboard.AddInserter(o));
    }
    // One poll while the record is read, three for entry A, then the first of entry B.
    aborting.abortFrom = 5;
    EXPECT_TRUE(module.calculate_specs());
    std::vector<std::string> names;
    for (Spectrum* s : aborting.spectra.GetInserters())
        names.push_back(s->GetName());
    EXPECT_EQ(names, (std::vector<std::string>{"G:Drive:A:Spec0", "G:Drive:A:Spec1", "G:Drive:A:Spec2"}));
    EXPECT_EQ(aborting.abortPolls, 5);
    // Points the module back at the fixture's host, so it does not keep a pointer to the local
    // host once that goes out of scope.
    module.SetModuleInterface(&host);
}

TEST_F(RandomSpecsTest, UnusableRangesKeepTheGrid)
{
    AddLed("a", 0.5);
    // Cases: a step below 0.01 for a 400 nm span; an XEnd below XStart, which reports XStart as
    // the lower bound; a 1e6 span that needs a step of at least 0.1; and a NaN start or infinite
    // end, which are checked against the whole double range.
    const struct {
        double start, end, step;
        const char* line;
    } cases[] = {
        {380, 780, 0.001, "Fehler: Parameter 'XStep' liegt außerhalb des zulässigen Bereichs (0.01 bis 1.79769e+308)!"},
        {780, 380, 2, "Fehler: Parameter 'XEnd' liegt außerhalb des zulässigen Bereichs (780 bis 1.79769e+308)!"},
        {0, 1e6, 0.05, "Fehler: Parameter 'XStep' liegt außerhalb des zulässigen Bereichs (0.1 bis 1.79769e+308)!"},
        {NAN, 780, 2,
         "Fehler: Parameter 'XStart' liegt außerhalb des zulässigen Bereichs (-1.79769e+308 bis 1.79769e+308)!"},
        {380, INFINITY, 2,
         "Fehler: Parameter 'XEnd' liegt außerhalb des zulässigen Bereichs (-1.79769e+308 bis 1.79769e+308)!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // The global grid is set to known values before each case, so the checks below prove that
        // a refused run leaves it unchanged.
        XStart = 0.4;
        XEnd = 0.75;
        XStep = 0.002;
        p.setDoubleParameter("XStart", c.start);
        p.setDoubleParameter("XEnd", c.end);
        p.setDoubleParameter("XStep", c.step);
        host.log.clear();
        EXPECT_FALSE(module.calculate_specs());
        EXPECT_EQ(host.LogTexts(), (std::vector<std::string>{c.line}));
        EXPECT_EQ(host.log[0].colour, kErrorColour);
        EXPECT_EQ(XStart, 0.4);
        EXPECT_EQ(XEnd, 0.75);
        EXPECT_EQ(XStep, 0.002);
        EXPECT_TRUE(SpectrumNames().empty());
    }
}

} // namespace

namespace {

// Hostile counts and spans: a count whose spectra cannot fit the memory and spans whose
// draws would overflow are refused before the first spectrum; a model that gives values that
// are no finite numbers ends the run with a line. Nothing that is not a finite number is filed.
TEST_F(RandomSpecsTest, HostileCountsAndSpansFileNoValueThatIsNotFinite)
{
    AddLed("a", 0.5);
    AddDrive("Drive:A", {2});
    // A factor span that overflows is reported on MaxLightnessFact with an upper bound of 0.
    const char* lightness =
        "Fehler: Parameter 'MaxLightnessFact' liegt außerhalb des zulässigen Bereichs (-1.79769e+308 bis 0)!";
    const char* kNotFinite = "Fehler: Die Spektren von 'Drive:A' enthalten Werte, die keine endlichen Zahlen sind!";
    const struct {
        const char* what;
        int count;
        double minFactor, maxFactor, minTemperature, maxTemperature;
        // Cases: two counts that cannot fit the memory; factor and temperature spans from −DBL_MAX
        // up to DBL_MAX or to 1, which are refused by range; and spans that pass the range check
        // but whose draws or drives are not finite, which end the run with the line naming the
        // entry.
        const char* line; // null: the range line of the memory check
    } cases[] = {
        {"count INT_MAX", INT_MAX, 0.5, 1.2, 273.15, 393.15, nullptr},
        {"count 1e9", 1000000000, 0.5, 1.2, 273.15, 393.15, nullptr},
        {"factor span", 3, -DBL_MAX, DBL_MAX, 273.15, 393.15, lightness},
        {"temperature span", 3, 0.5, 1.2, -DBL_MAX, DBL_MAX,
         "Fehler: Parameter 'MaxTemperature' liegt außerhalb des zulässigen Bereichs (-1.79769e+308 bis 0)!"},
        {"drives overflow", 3, DBL_MAX, DBL_MAX, 273.15, 393.15, kNotFinite},
        {"factor span from below", 3, -DBL_MAX, 0, 273.15, 393.15, kNotFinite},
        {"temperatures far below", 3, 0.5, 1.2, -DBL_MAX, 0, kNotFinite},
        {"factor span just beyond", 3, -DBL_MAX, 1, 273.15, 393.15, lightness},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        p.setIntParameter("SpecCount", c.count);
        p.setDoubleParameter("MinLightnessFact", c.minFactor);
        p.setDoubleParameter("MaxLightnessFact", c.maxFactor);
        p.setDoubleParameter("MinTemperature", c.minTemperature);
        p.setDoubleParameter("MaxTemperature", c.maxTemperature);
        host.log.clear();
        EXPECT_FALSE(module.calculate_specs());
        ASSERT_EQ(host.log.size(), 1u);
        if (c.line) {
            EXPECT_EQ(host.log[0].text, c.line);
        } else {
            // The SpecCount range line has the lower bound 0. The maximum depends on the memory,
            // so only a band is checked.
            const double limit = led_test::RangeLineMax(host.log[0].text, "SpecCount", "0");
            EXPECT_GE(limit, 1000) << host.log[0].text;
            EXPECT_LT(limit, 1e8) << host.log[0].text;
        }
        EXPECT_EQ(host.log[0].colour, kErrorColour);
        EXPECT_TRUE(SpectrumNames().empty());
    }
}

} // namespace

namespace {

// A record whose model value is no finite number stops the run before the first spectrum,
// naming the record and the key.
TEST_F(RandomSpecsTest, ARecordValueThatIsNoFiniteNumberIsRefused)
{
    AddLed("a", 0.5);
    // The value "inf" in FWHM is read when the records are checked, which is before any spectrum.
    AddObject("In:b", {{"Name", "b"}, {"SpectralModel", "PanShenFengLEDModel"}, {"PeakWavelength", "0.6"},
                       {"FWHM", "inf"}});
    AddDrive("Drive:A", {1, 1});
    EXPECT_FALSE(module.calculate_specs());
    ASSERT_EQ(host.log.size(), 1u);
    // The line names the record's full path, the text as written and the key.
    EXPECT_EQ(host.log[0].text, "Fehler: LED-Datensatz 'In:b': Wert 'inf' von 'FWHM' ist keine endliche Zahl!");
    EXPECT_TRUE(SpectrumNames().empty());
}

} // namespace
