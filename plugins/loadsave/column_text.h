#pragma once
// The column text of the spectrum text loader, without the host: the settings a load reads,
// the spectra the text gives and the fault that refuses it. The module names, logs and files
// what this returns (load_ascii_module.cpp).
#include "core/spectrum.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace loadsave {

struct ColumnSettings {
    std::string separator;  // "Trennzeichen" cleaned (a blank: whitespace mode)
    double factor = 1;      // "WavelengthNorm2nm": x = wavelength × factor
    bool useNames = false;  // "UseNamesFromFile": the first line is a name line
};

struct ColumnSpectra {
    // One spectrum per value column of the first data line, unnamed, with every point read.
    std::vector<std::unique_ptr<Spectrum>> spectra;
    // The names of the name line by position (decoded, trimmed; empty ones kept).
    std::vector<std::string> names;
    // Some row lacked values of the last spectra.
    bool missing = false;
};

// What the load watches while the text is read (either may be empty): take(bytes) before the
// spectra and their points are made, at(offset) as the rows are read; a false answer from
// either stops the parse (the fault then says stopped; the watch has told why).
struct ColumnWatch {
    double spectrumBytes = 0; // counted for each spectrum
    double pointBytes = 0;    // counted for each point room is made for
    std::function<bool(double bytes)> take;
    std::function<bool(std::size_t offset)> at;
};

// Why a text was refused: a fixed error line, or, when line is set, an unreadable value with
// the 1-based number of its line and its field (at most 40 characters, trimmed).
struct ColumnFault {
    const char* error = nullptr;
    int line = 0;
    std::string field;
    bool stopped = false; // the watch stopped the parse
};

// The spectra of a column text; false with the fault when it cannot be loaded (nothing then
// to file).
bool ParseColumnText(std::string_view text, const ColumnSettings& settings, ColumnSpectra& out, ColumnFault& fault,
                     const ColumnWatch& watch = {});

} // namespace loadsave
