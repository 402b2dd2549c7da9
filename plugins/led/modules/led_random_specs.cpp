/*
 * Draws one random LED spectrum per call. With noise, Draw first randomizes a copy of the array's
 * model parameters. It then scales each drive value by a random factor in fmin..fmax and sets one
 * random junction temperature in tmin..tmax. Finally it computes the spectrum into a column sized
 * on the global grid at construction, which Spectrum() returns.
 */
#include "modules/led_random_specs.h"

#include "engine/grid.h"

#include "platform/random.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace random_specs {

Drawer::Drawer(LEDArray array, bool noise)
    : m_array(std::move(array))
    , m_noise(noise)
    , m_column(GridPointCount(), 1)
{
    // The copy is made only when noise is on and the column could be allocated.
    if (m_noise && m_column)
        m_copy.Assign(m_array);
}

Drawn Drawer::Draw(const Settings& s, const std::vector<double>& drive)
{
    if (m_noise)
        m_copy.RandomizeParameters();
    const LEDArray& used = m_noise ? m_copy : m_array;
    if (static_cast<int>(drive.size()) != used.GetChannelCount())
        return Drawn::Skipped;
    m_drives.assign(drive.begin(), drive.end());
    for (double& d : m_drives)
        d *= s.fmin + platform::RandUnit() * (s.fmax - s.fmin);
    m_thermal.SetTemperature(s.tmin + platform::RandUnit() * (s.tmax - s.tmin));
    used.ComputeSpectrum(m_column, m_drives, &m_thermal);
    const double* values = m_column.get();
    // A spectrum with any NaN or infinite row is reported as NotFinite, although the column still
    // holds those values.
    if (!std::all_of(values, values + m_column.rows(), [](double v) { return std::isfinite(v); }))
        return Drawn::NotFinite;
    return Drawn::Spectrum;
}

} // namespace random_specs
