// The recording's arithmetic on its own: which row of the device's table a recording misses
// first, and a sample made of one poll's values.
#include "modules/device/lumiref_recording.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using lumiref::RecordSettings;

// A table "X", "Sensor1".."Sensor7", "Lightness1".."Lightness6", "SensorDiv" without the
// rows named in missing.
std::vector<std::string> Table(const std::vector<std::string>& missing = {})
{
    std::vector<std::string> names = {"X"};
    for (int i = 1; i <= 7; ++i)
        names.push_back("Sensor" + std::to_string(i));
    for (int i = 1; i <= 6; ++i)
        names.push_back("Lightness" + std::to_string(i));
    names.push_back("SensorDiv");
    for (const std::string& m : missing)
        names.erase(std::find(names.begin(), names.end(), m));
    return names;
}

RecordSettings Settings(const char* spectra, const char* measures, const char* lightness, bool sweep = false, int led = 0)
{
    RecordSettings s;
    s.spectraGroup = spectra;
    s.measuresGroup = measures;
    s.lightnessGroup = lightness;
    s.sweep = sweep;
    s.led = led;
    return s;
}

TEST(RecordingCoreTest, NamesTheFirstRowTheOutputsNeed)
{
    const struct {
        const char* name;
        RecordSettings settings;
        std::vector<std::string> missing;
        const char* first; // "" when the table has every row needed
    } cases[] = {
        {"every row", Settings("R", "M", "L", true, 5), {}, ""},
        {"sensors before lightnesses", Settings("", "M", "L"), {"Lightness1", "Sensor2", "Sensor5"}, "Sensor2"},
        {"sensors for spectra", Settings("R", "", ""), {"Sensor7"}, "Sensor7"},
        {"lightnesses before the sweep", Settings("", "", "L", true, 5), {"Lightness6", "Lightness3"}, "Lightness3"},
        {"the swept LED alone", Settings("", "", "", true, 3), {"Lightness4"}, "Lightness4"},
        {"another LED than the swept one", Settings("", "", "", true, 2), {"Lightness4"}, ""},
        {"no sensors without their outputs", Settings("", "", "L"), {"Sensor1"}, ""},
        {"SensorDiv last, in every case", Settings("", "M", ""), {"SensorDiv", "Sensor3"}, "Sensor3"},
        {"SensorDiv without outputs", Settings("", "", ""), {"SensorDiv"}, "SensorDiv"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        lumiref::Rows rows;
        EXPECT_EQ(lumiref::FindRows(c.settings, Table(c.missing), rows), c.first);
    }
    lumiref::Rows rows;
    ASSERT_EQ(lumiref::FindRows(Settings("R", "M", "L"), Table({"Sensor2"}), rows), "Sensor2");
    EXPECT_EQ(rows.sensor[0], 1);
    EXPECT_EQ(rows.sensor[1], -1);
    EXPECT_EQ(rows.sensor[2], 2);
    EXPECT_EQ(rows.lightness[0], 7);
}

TEST(RecordingCoreTest, ASampleWeightsTheInterpolatorSpectraByTheSensorValues)
{
    // Values 0, 1, 2, ... in table order; Sensor1 at row 1.
    const std::vector<std::string> names = Table();
    std::vector<double> values(names.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<double>(i);
    lumiref::Rows rows;
    ASSERT_EQ(lumiref::FindRows(Settings("R", "M", "L"), names, rows), "");

    // Spectrum i is i + 1 at each of its points; the last one stops after two of four.
    lumiref::Interpolator interpolator;
    interpolator.rows = 4;
    for (int i = 0; i < 7; ++i)
        interpolator.columns.emplace_back(i == 6 ? 2 : 4, i + 1.0);
    const lumiref::Sample sample = lumiref::TakeSample(Settings("R", "M", "L"), rows, interpolator, values);
    EXPECT_EQ(sample.measures, (std::array<double, 7>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(sample.levels, (std::array<double, 6>{8, 9, 10, 11, 12, 13}));
    // sum over i < 6 of (i + 1)^2 = 91, plus 7 * 7 where the last spectrum has points.
    EXPECT_EQ(sample.spectrum, (std::vector<double>{140, 140, 91, 91}));

    // Only the rows the outputs need are read: without sensor outputs the sensor rows may be
    // missing.
    lumiref::Rows lightnessOnly = rows;
    lightnessOnly.sensor.fill(-1);
    const lumiref::Sample levels = lumiref::TakeSample(Settings("", "", "L"), lightnessOnly, interpolator, values);
    EXPECT_EQ(levels.levels, sample.levels);
    EXPECT_TRUE(levels.spectrum.empty());
}

} // namespace
