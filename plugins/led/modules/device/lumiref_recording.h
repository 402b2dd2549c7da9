#pragma once
// The arithmetic of the device module's recording, without the host or the device: the
// settings a recording reads, the rows of the device's table it takes its values from, and
// one sample made of the values of one poll. The module waits for the device, reads and
// checks the settings and files the samples (lumiref_comm_module.cpp).
#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace lumiref {

inline constexpr int kSensors = 7; // rows "Sensor1".., and the interpolator spectra
inline constexpr int kLeds = 6;    // rows "Lightness1"..

struct RecordSettings {
    std::string interpolator;   // "InterpolatorSpecs"
    std::string spectraGroup;   // "TargetGroup": sample spectra, none when empty
    std::string measuresGroup;  // "MeasuresTargetGroup": sensor values, none when empty
    std::string lightnessGroup; // "LightnessesTargetGroup": lightness values, none when empty
    bool sweep = false;         // "LightnessSeries": the LED led is driven from 0 upward
    int led = 0;                // "LEDIndex" - 1, clamped to 0..kLeds - 1
    int count = 1;              // "SpecCount", the samples

    bool Spectra() const { return !spectraGroup.empty(); }
    bool Measures() const { return !measuresGroup.empty(); }
    bool Lightnesses() const { return !lightnessGroup.empty(); }
};

// Positions in the device's table; -1 where it has no such row.
struct Rows {
    std::array<int, kSensors> sensor{};
    std::array<int, kLeds> lightness{};
};

// The position of the row of that exact name; -1 when there is none.
int FindRow(const std::vector<std::string>& names, const std::string& name);

// The rows of the table names. Returns the name of the first row the recording needs that
// the table lacks, empty when it has every one: the sensors for spectra or sensor values,
// the lightnesses for lightness values, the swept LED's lightness, "SensorDiv" always.
std::string FindRows(const RecordSettings& settings, const std::vector<std::string>& names, Rows& rows);

// The interpolator spectra a sample spectrum is made of.
struct Interpolator {
    int rows = 0;                             // the points of a sample spectrum (the grid's)
    std::vector<std::vector<double>> columns; // kSensors spectra, each at most rows points
};

struct Sample {
    std::array<double, kSensors> measures{}; // the sensor values (with spectra or measures)
    std::array<double, kLeds> levels{};      // the lightness values (with lightnesses)
    // With spectra: the sum of the interpolator spectra, each weighted by its sensor's
    // value; zeros beyond an interpolator spectrum's points.
    std::vector<double> spectrum;
};

// The sample of the values of one poll of the table the rows were found in.
Sample TakeSample(const RecordSettings& settings, const Rows& rows, const Interpolator& interpolator,
                  const std::vector<double>& values);

// The swept LED's lightness for sample k: k / count.
double SweepLevel(int k, int count);

} // namespace lumiref
