/*
 * Holds a list of LED models it owns, a parallel list of names and a score, and sums the models'
 * channel spectra on the shared wavelength grid. leds and names stay the same length: every add
 * pushes to both lists, and every removal erases the same index from both. The array deletes the
 * models it holds on removal, on reassignment and on destruction. ComputeSpectrum reads drive
 * values in channel order across all models and adds up each channel's grid samples scaled by its
 * drive.
 */
#include "engine/led_array.h"

#include "core/number_text.h"
#include "engine/engine_log.h"
#include "engine/grid.h"
#include "engine/led_model.h"
#include "engine/thermal_model.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

LEDArray::~LEDArray()
{
    RemoveAll();
}

// Moves the pointers out and leaves other empty, so other's destructor deletes nothing that this
// array now owns.
LEDArray::LEDArray(LEDArray&& other) noexcept
    : score(other.score), leds(std::exchange(other.leds, {})), names(std::exchange(other.names, {}))
{
}

// Deletes this array's own models before taking other's. A self-move changes nothing.
LEDArray& LEDArray::operator=(LEDArray&& other) noexcept
{
    if (this != &other) {
        RemoveAll();
        score = other.score;
        leds = std::exchange(other.leds, {});
        names = std::exchange(other.names, {});
    }
    return *this;
}

LEDModel* LEDArray::GetLED(int i) const
{
    // An index out of range gives null instead of failing.
    return i >= 0 && i < GetCount() ? leds[static_cast<std::size_t>(i)] : nullptr;
}

std::string LEDArray::GetName(int i) const
{
    return i >= 0 && i < GetCount() ? names[static_cast<std::size_t>(i)] : std::string();
}

// The total over all models. Drive vectors for ComputeSpectrum are indexed against this total.
int LEDArray::GetChannelCount() const
{
    int n = 0;
    for (const LEDModel* m : leds)
        n += m->GetChannelCount();
    return n;
}

// Returns null when no model can be built from the record. The database index is stored as
// OrigDBIdx so that Assign can rebuild the model later.
LEDModel* BuildLEDModel(const ParamContainer& record, int dbIndex)
{
    LEDModel* model = CreateLEDModelFromParams(record);
    if (!model)
        return nullptr;
    model->SetParameters(record);
    model->AddParameter("OrigDBIdx", static_cast<double>(dbIndex), true);
    return model;
}

// A record without a Name gets "LED_" plus the current count in three digits, taken before the
// push. The first unnamed LED is LED_000, and the one added to an array of seven is LED_007. The
// name is not checked against existing ones.
std::string LEDArray::NameFor(const ParamContainer& record) const
{
    int source = ParamContainer::kNotFound;
    std::string name = record.FindValue("Name", &source).second;
    if (source == ParamContainer::kNotFound) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "LED_%03d", GetCount());
        name = buf;
    }
    return name;
}

// An unknown model is logged and skipped, and neither list changes.
void LEDArray::AddLED(const ParamContainer& record, int dbIndex)
{
    LEDModel* model = BuildLEDModel(record, dbIndex);
    if (!model) {
        EngineLog("Unbekanntes LED-Modell: '%s'", record.FindValue("SpectralModel").second.c_str());
        return;
    }
    names.push_back(NameFor(record));
    leds.push_back(model);
}

bool LEDArray::AddLEDCopy(const LEDModel& model)
{
    LEDModel* copy = CopyLEDModel(model);
    if (!copy)
        return false;
    names.push_back(NameFor(model.record));
    leds.push_back(copy);
    return true;
}

// Takes ownership of model as it is. A null model is ignored.
void LEDArray::AdoptLED(LEDModel* model, const std::string& name)
{
    if (!model)
        return;
    leds.push_back(model);
    names.push_back(name);
}

bool LEDArray::ContainsName(const std::string& name) const
{
    for (const std::string& n : names)
        if (n == name)
            return true;
    return false;
}

void LEDArray::RemoveLED(int i)
{
    if (i < 0 || i >= GetCount())
        return;
    delete leds[static_cast<std::size_t>(i)];
    leds.erase(leds.begin() + i);
    names.erase(names.begin() + i);
}

void LEDArray::RemoveAll()
{
    for (LEDModel* m : leds)
        delete m;
    leds.clear();
    names.clear();
}

// Rebuilds each model from its record and the OrigDBIdx read back from its params instead of
// copying it. Names come again from the records, not from other's names. A record that no longer
// builds is logged and dropped, so the counts can differ.
void LEDArray::Assign(const LEDArray& other)
{
    if (&other == this)
        return;
    RemoveAll();
    for (const LEDModel* m : other.leds) {
        const int index = static_cast<int>(std::strtod(m->params.FindValue("OrigDBIdx").second.c_str(), nullptr));
        AddLED(m->record, index);
    }
    score = other.score;
}

void LEDArray::RandomizeParameters()
{
    for (LEDModel* m : leds)
        m->RandomizeWithinDBLimits();
}

void LEDArray::ComputeSpectrum(LSMatrix out, const std::vector<double>& drives, ThermalModel* thermal) const
{
    const int n = MatRows(out);
    const int count = GridPointCount();
    // A column shorter than the grid is only zeroed. A matrix with more than one column is zeroed
    // but still gets its first count entries written below.
    if (n <= 0 || n < count || MatCols(out) != 1) {
        MatZero(out);
        if (n <= 0 || n < count)
            return;
    }
    // Rows beyond the grid stay 0. The channels up to the last drive, each with its samples on
    // the grid, read in place from its model's cache (sampled afresh only when the cache could
    // not be had).
    std::vector<const double*> samples;
    std::vector<double> scale;
    std::vector<LSMatrixHandle> fresh;
    std::size_t k = 0;
    // k walks the drives across all models. Channels past the last drive are left out, and extra
    // drives are ignored.
    for (LEDModel* m : leds) {
        for (int j = 0; j < m->GetChannelCount() && k < drives.size(); ++j, ++k) {
            // Without a thermal model every channel is sampled at 298.15.
            const double T = thermal ? thermal->GetTemperature(j, drives) : 298.15;
            const double* cached = m->GetGridSamples(T, j);
            if (!cached) {
                LSMatrixHandle work(count, 1);
                if (!work) {
                    MatZero(out);
                    return;
                }
                m->SampleChannel(work, XStart, XEnd, XStep, T, j);
                // The fresh matrix is kept in fresh so that the pointer stays valid until the sums
                // below are finished.
                cached = fresh.emplace_back(std::move(work)).get();
            }
            samples.push_back(cached);
            scale.push_back(drives[k]);
        }
    }
    // Every row is 0 + sample * drive of each channel in turn, scaled first and added then:
    // the sums of one channel after the other, in one pass over the rows, eight at a time (as
    // many sums in flight as hide the latency of an addition). The sums start at 0 rather than
    // at the zeroed column, which is written once.
    std::fill(out + count, out + n, 0.0);
    const std::size_t channels = samples.size();
    int i = 0;
    // With count = 21, rows 0 to 15 go in two blocks of eight and rows 16 to 20 in the tail loop.
    for (; i + 8 <= count; i += 8) {
        double a0 = 0.0, a1 = 0.0, a2 = 0.0, a3 = 0.0, a4 = 0.0, a5 = 0.0, a6 = 0.0, a7 = 0.0;
        for (std::size_t c = 0; c < channels; ++c) {
            const double* s = samples[c] + i;
            const double d = scale[c];
            a0 += s[0] * d;
            a1 += s[1] * d;
            a2 += s[2] * d;
            a3 += s[3] * d;
            a4 += s[4] * d;
            a5 += s[5] * d;
            a6 += s[6] * d;
            a7 += s[7] * d;
        }
        out[i] = a0;
        out[i + 1] = a1;
        out[i + 2] = a2;
        out[i + 3] = a3;
        out[i + 4] = a4;
        out[i + 5] = a5;
        out[i + 6] = a6;
        out[i + 7] = a7;
    }
    for (; i < count; ++i) {
        double a = 0.0;
        for (std::size_t c = 0; c < channels; ++c)
            a += samples[c][i] * scale[c];
        out[i] = a;
    }
}
