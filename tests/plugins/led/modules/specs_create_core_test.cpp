// The spectra of LED records made without a host: the wavelengths every spectrum shares, and
// a model that gives values that are no finite numbers.
#include "modules/led_specs_create.h"

#include "engine/led_db.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

using specs_create::Settings;

Settings Grid(double start, double step, int points, int precision)
{
    Settings s;
    s.start = start;
    s.step = step;
    s.end = start + step * (points - 1);
    s.points = points;
    s.precision = precision;
    return s;
}

ParamContainer Record(std::initializer_list<std::pair<const char*, const char*>> values)
{
    ParamContainer record;
    for (const auto& [key, value] : values)
        record.AddKeyValue(key, value);
    return record;
}

TEST(SpecsCreateCoreTest, WavelengthsCarryThePrecisionWithTiesUpward)
{
    // Grids in micrometres that are exact in binary, so the ties are exact.
    const struct {
        const char* name;
        Settings settings;
        std::vector<double> nm;
    } cases[] = {
        {"whole nanometres, ties upward", Grid(0.25, 0.0625, 4, 0), {250, 313, 375, 438}},
        {"three decimals, ties upward", Grid(0.25, 0.0078125, 3, 3), {250, 257.813, 265.625}},
        {"whole nanometres of the usual grid", Grid(0.38, 0.002, 4, 0), {380, 382, 384, 386}},
        {"a grid of one point", Grid(0.5, 0.002, 1, 2), {500}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(specs_create::Wavelengths(c.settings), c.nm);
    }
}

TEST(SpecsCreateCoreTest, AModelWithValuesThatAreNoFiniteNumbersMakesNothing)
{
    // A peak shift per kelvin so large that, away from the reference temperature, the
    // distance to the peak squared is no finite number.
    LedDB db;
    db.AddEntry(Record({{"Name", "good"}, {"SpectralModel", "GaussianLEDModel"}, {"PeakWavelength", "0.5"},
                        {"FWHM", "0.03"}}));
    db.AddEntry(Record({{"Name", "unknown"}, {"SpectralModel", "NoSuchModel"}}));
    db.AddEntry(Record({{"Name", "hot"}, {"SpectralModel", "PanShenFengLEDModel"}, {"PeakWavelength", "0.5"},
                        {"FWHM", "0.03"}, {"PeakShiftPerKelvin", "1e150"}}));
    Settings settings = Grid(0.38, 0.002, 201, 0);
    std::vector<specs_create::Made> made;
    int bad = -1;
    ASSERT_TRUE(specs_create::MakeSpectra(settings, db, made, bad));
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0].record, 0);
    EXPECT_EQ(made[1].record, 2);
    EXPECT_EQ(made[1].spectrum->GetPointCount(), 201);
    EXPECT_EQ(bad, -1);

    made.clear();
    settings.temperature = 1e5;
    EXPECT_FALSE(specs_create::MakeSpectra(settings, db, made, bad));
    EXPECT_EQ(bad, 2);
    EXPECT_TRUE(made.empty());
}

} // namespace
