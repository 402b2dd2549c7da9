#pragma once
// The column text of the spectrum text loader, without the host: the settings a load reads,
// the spectra the text gives and the fault that refuses it. The text comes line by line from
// the load of the file, and what the spectra hold is counted with the load's budget as they
// grow; the module logs and files what this returns (load_ascii_module.cpp).
#include "core/number_text.h"
#include "core/spectrum.h"

#include <memory>
#include <string>
#include <vector>

namespace calc {
class LoadStream;
}

namespace loadsave {

class LineReader;

struct ColumnSettings {
    std::string separator;  // "Trennzeichen" cleaned (a blank: whitespace mode)
    double factor = 1;      // "WavelengthNorm2nm": x = wavelength × factor
    bool useNames = false;  // "UseNamesFromFile": the first line is a name line
    std::string group{};    // the group of the spectra
    std::string baseName{}; // "ObjBaseName" trimmed: the base of generated names ("Spec" when empty)
};

struct ColumnSpectra {
    // One spectrum per value column of the first data line, named (the name line's name by
    // position, or a generated one) and with every point read.
    std::vector<std::unique_ptr<Spectrum>> spectra;
    // Some row lacked values of the last spectra.
    bool missing = false;
};

// Why a text was refused: a fixed error line, or, when line is set, a field the number rule
// refuses (number_text::ReadField) for its cause, with the 1-based number of its line and the
// field as shown.
struct ColumnFault {
    const char* error = nullptr;
    int line = 0;
    std::string field;
    number_text::FieldCause cause = number_text::FieldCause::None;
    bool readFailed = false; // the file could not be read to its end (error is the line for it)
    bool stopped = false;    // the load was refused or aborted (it has told why)
};

// The spectra of the column text that lines reads from load; false with the fault when it
// cannot be loaded (nothing then to file).
bool ParseColumnText(LineReader& lines, calc::LoadStream& load, const ColumnSettings& settings, ColumnSpectra& out,
                     ColumnFault& fault);

} // namespace loadsave
