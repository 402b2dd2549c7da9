/*
 * Computes LED records' spectra without the host: the wavelengths shared by every spectrum and the
 * samples of each record's model. Wavelengths turns the micrometre grid into nanometres, rounded
 * and never below 0. MakeSpectra builds each record's model, samples every channel into one zeroed
 * column, checks the first points for finite values and pairs them with those wavelengths.
 */
#include "modules/led_specs_create.h"

#include "engine/grid.h"
#include "engine/led_db.h"
#include "engine/led_model.h"
#include "engine/ls_matrix.h"

#include "core/grid_rounding.h"

#include <algorithm>
#include <cmath>

namespace specs_create {

int SpectrumCount(const LEDModel& model)
{
    // Models with zero or one channel give one spectrum.
    return model.GetChannelCount() < 2 ? 1 : model.GetChannelCount();
}

std::vector<double> Wavelengths(const Settings& s)
{
    const calc::GridRounding onGrid(s.precision);
    std::vector<double> xs(static_cast<std::size_t>(s.points));
    for (int j = 0; j < s.points; ++j) {
        // The product is formed in long double before conversion to nm; with start 0.38, step
        // 0.002 and j = 10 this gives 0.4 µm, so 400 nm before rounding.
        const double x = onGrid(static_cast<double>((j * static_cast<long double>(s.step) + s.start) * 1000.0L));
        xs[static_cast<std::size_t>(j)] = x < 0.0 ? 0.0 : x;
    }
    return xs;
}

bool MakeSpectra(const Settings& s, const LedDB& db, std::vector<Made>& made, int& badRecord)
{
    badRecord = -1;
    const int n = s.points;
    // SampleChannel fills the model's own count of rows and leaves a shorter matrix as it
    // is; rows beyond n are not filed, rows the model did not reach are zero.
    const int rows = std::max(n, GridPointCount(s.start, s.end, s.step));
    LSMatrixHandle column(rows, 1);
    if (!column)
        return false;
    const std::vector<double> xs = Wavelengths(s);
    for (int r = 0; r < db.EntryCount(); ++r) {
        std::unique_ptr<LEDModel> model(CreateLEDModelFromParams(db.EntryAt(r)));
        // A record without a known model is skipped and gives no spectrum.
        if (!model)
            continue;
        const int channels = SpectrumCount(*model);
        for (int channel = 0; channel < channels; ++channel) {
            // Zeroing before each channel keeps values of the previous channel out of rows the
            // model leaves alone.
            MatZero(column);
            model->SampleChannel(column, s.start, s.end, s.step, s.temperature, channel);
            if (!std::all_of(column.get(), column.get() + n, [](double v) { return std::isfinite(v); })) {
                // Spectra of earlier records are dropped too, so a failed call leaves made empty.
                made.clear();
                badRecord = r;
                return false;
            }
            auto spectrum = std::make_unique<Spectrum>();
            spectrum->ReservePoints(n);
            for (int j = 0; j < n; ++j)
                spectrum->AddPoint(SPoint(xs[static_cast<std::size_t>(j)], column[j]));
            made.push_back({r, channels >= 2 ? channel : -1, std::move(spectrum)});
        }
    }
    return true;
}

} // namespace specs_create
