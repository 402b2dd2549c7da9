#pragma once
// The draws of the random LED spectra, without the host or the trees: the settings a run
// reads, the drive vectors it takes, and one spectrum drawn from them on the global grid.
// The module reads and checks the settings, polls abort and progress between the spectra,
// names them and files them (led_random_specs_module.cpp).
#include "engine/led_array.h"
#include "engine/ls_matrix.h"
#include "engine/thermal_model.h"

#include <string>
#include <vector>

namespace random_specs {

struct Settings {
    int count = 0;          // "SpecCount": spectra per drive vector
    double fmin = 0.5;      // "MinLightnessFact": the span of the drive factors
    double fmax = 1.2;      // "MaxLightnessFact"
    double tmin = 273.15;   // "MinTemperature": the span of the junction temperatures
    double tmax = 393.15;   // "MaxTemperature"
    bool noise = true;      // "NoiseLEDParams": the models' parameters drawn within their limits
    std::string group = {}; // "SpecGroup"
};

// A drive vector: the name it is filed under and one value per channel.
struct DriveEntry {
    std::string name;
    std::vector<double> values;
};

enum class Drawn {
    Spectrum,  // Spectrum() holds it
    Skipped,   // the drive vector has not one value per channel
    NotFinite, // the spectrum holds a value that is no finite number
};

// Draws the spectra of one LED array. The drawn parameters depend only on the records and
// the draws, never on the values drawn before, so one copy of the array serves every
// spectrum; without noise the array itself serves (its models keep their cached samples).
class Drawer {
public:
    // The column of the global grid as it stands now.
    Drawer(LEDArray array, bool noise);
    Drawer(const Drawer&) = delete;
    Drawer& operator=(const Drawer&) = delete;

    // False when the column could not be had.
    explicit operator bool() const { return static_cast<bool>(m_column); }

    // One spectrum: with noise the models' parameters first; then, when drive has one value
    // per channel, one factor in fmin .. fmax per drive value in order and a temperature in
    // tmin .. tmax. A skipped vector draws no factor.
    Drawn Draw(const Settings& settings, const std::vector<double>& drive);
    // The spectrum of the last Draw that gave Drawn::Spectrum.
    LSMatrix Spectrum() const { return m_column; }

private:
    LEDArray m_array;
    LEDArray m_copy;
    bool m_noise;
    LSMatrixHandle m_column;
    ConstantThermalModel m_thermal;
    std::vector<double> m_drives;
};

} // namespace random_specs
