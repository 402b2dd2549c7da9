/*
 * Finds the sensor and lightness rows of the device's table by name and turns the values of one
 * poll into a sample. FindRows must run first, with the same settings, on the table's names.
 * TakeSample indexes the poll values through the Rows it filled and relies on FindRows having
 * found no missing row that the settings need. SweepLevel gives the swept LED's lightness for each
 * sample.
 */
#include "modules/device/lumiref_recording.h"

#include <algorithm>

namespace lumiref {

namespace {

// "Sensor3", "Lightness6": rows are counted from 1.
std::string Numbered(const char* stem, int i) { return stem + std::to_string(i + 1); }

} // namespace

// A linear search, so with duplicate names the first one wins. Example: names {"A", "Sensor1"} and
// "Sensor1" give 1.
int FindRow(const std::vector<std::string>& names, const std::string& name)
{
    const auto it = std::find(names.begin(), names.end(), name);
    return it == names.end() ? -1 : static_cast<int>(it - names.begin());
}

// Every position of rows is filled before any check, so rows holds -1 for absent names even when a
// name is returned. The checks run in this order: sensors, lightnesses, the swept LED, then
// SensorDiv. Example: with measures on and a table lacking Sensor3 and SensorDiv, the result is
// "Sensor3".
std::string FindRows(const RecordSettings& settings, const std::vector<std::string>& names, Rows& rows)
{
    for (int i = 0; i < kSensors; ++i)
        rows.sensor[static_cast<std::size_t>(i)] = FindRow(names, Numbered("Sensor", i));
    for (int i = 0; i < kLeds; ++i)
        rows.lightness[static_cast<std::size_t>(i)] = FindRow(names, Numbered("Lightness", i));
    if (settings.Spectra() || settings.Measures())
        for (int i = 0; i < kSensors; ++i)
            if (rows.sensor[static_cast<std::size_t>(i)] < 0)
                return Numbered("Sensor", i);
    if (settings.Lightnesses())
        for (int i = 0; i < kLeds; ++i)
            if (rows.lightness[static_cast<std::size_t>(i)] < 0)
                return Numbered("Lightness", i);
    // The sweep writes to the swept LED's row, which must exist whatever else is produced.
    if (settings.sweep && rows.lightness[static_cast<std::size_t>(settings.led)] < 0)
        return Numbered("Lightness", settings.led);
    // SensorDiv is only required to exist; its position is not kept in rows.
    if (FindRow(names, "SensorDiv") < 0)
        return "SensorDiv";
    return {};
}

Sample TakeSample(const RecordSettings& settings, const Rows& rows, const Interpolator& interpolator,
                  const std::vector<double>& values)
{
    // There is no bounds check: each row used must be below values.size(). That holds when values
    // comes from a poll of the table the rows were found in.
    const auto at = [&values](int row) { return values[static_cast<std::size_t>(row)]; };
    Sample sample;
    if (settings.Spectra() || settings.Measures())
        for (std::size_t i = 0; i < sample.measures.size(); ++i)
            sample.measures[i] = at(rows.sensor[i]);
    if (settings.Lightnesses())
        for (std::size_t i = 0; i < sample.levels.size(); ++i)
            sample.levels[i] = at(rows.lightness[i]);
    if (settings.Spectra()) {
        // A negative row count gives an empty spectrum.
        sample.spectrum.assign(static_cast<std::size_t>(std::max(0, interpolator.rows)), 0.0);
        // Interpolator columns beyond the sensors are ignored, and a missing column leaves its
        // sensor's share out of the sum.
        const std::size_t columns = std::min(interpolator.columns.size(), sample.measures.size());
        for (std::size_t i = 0; i < columns; ++i) {
            const std::vector<double>& column = interpolator.columns[i];
            const double factor = sample.measures[i];
            // Example: with rows 4 and a column of 3 points weighted by 2, points 0 to 2 gain
            // 2*c0, 2*c1 and 2*c2, and point 3 keeps only what other columns added.
            for (std::size_t j = 0; j < column.size() && j < sample.spectrum.size(); ++j)
                sample.spectrum[j] += column[j] * factor;
        }
    }
    return sample;
}

// Example: k 3 of count 4 gives 0.75; k equal to count gives 1.
double SweepLevel(int k, int count) { return static_cast<double>(k) / static_cast<double>(count); }

} // namespace lumiref
