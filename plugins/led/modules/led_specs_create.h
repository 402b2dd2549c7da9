#pragma once
// The spectra of LED records, without the host or the trees: the settings a run reads, the
// wavelengths every spectrum shares, and the spectra of the records' models. The module
// reads and checks the settings and the records, names the spectra and files them
// (led_specs_create_module.cpp).
#include "core/spectrum.h"

#include <memory>
#include <string>
#include <vector>

class LEDModel;
class LedDB;

namespace specs_create {

struct Settings {
    double start = 0.38;         // "XStart" / 1000: the grid in micrometres
    double end = 0.78;           // "XEnd" / 1000
    double step = 0.002;         // "XStep" / 1000
    int points = 0;              // the points of a spectrum: the grid's, at least one
    double temperature = 298.15; // "ModelTemperature"
    int precision = 0;           // the decimals of the wavelengths in nm, -1 unrounded (calc::GridRounding)
    std::string group = {};      // "SpecGroup"
};

// A spectrum of one record's model, unnamed.
struct Made {
    int record = 0;   // its index in the database
    int channel = -1; // its channel; -1 for the one spectrum of a model without two channels
    std::unique_ptr<Spectrum> spectrum;
};

// The spectra a model gives: one per channel, one for a model without channels.
int SpectrumCount(const LEDModel& model);

// The wavelengths in nm of the points, rounded to precision decimals with ties upward (not
// rounded for -1), none below 0.
std::vector<double> Wavelengths(const Settings& settings);

// One spectrum per channel of every record of db whose model is known, in order. False,
// with nothing made, when the samples cannot be had or a model gives values that are no
// finite numbers; badRecord is then that record's index (else -1).
bool MakeSpectra(const Settings& settings, const LedDB& db, std::vector<Made>& made, int& badRecord);

} // namespace specs_create
