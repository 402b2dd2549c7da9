#pragma once
// The C source of the LED regulation's data, without the host or the trees: the spectra an
// export takes, the fault that refuses them, and the file's text part by part. The module
// reads the spectra and writes the parts to the file with status and progress between them
// (create_source_module.cpp).
#include "engine/ls_matrix.h"

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace c_source {

// The spectra of one selection on the run's grid, copied (the host may handle events, and
// the user change the tree, while the progress of the export is shown).
struct Columns {
    int rows = 0;
    std::vector<double> values; // spectrum k at values[k * rows ...]
    std::vector<std::string> names;

    int count() const { return static_cast<int>(names.size()); }
    double value(int k, int row) const { return values[static_cast<std::size_t>(k) * rows + row]; }
};

struct Inputs {
    Columns leds;          // "LEDSpecs"
    Columns targets;       // "TargetSpecs"
    Columns interpolators; // "InterpolatorSpecs": one block of equal size per target
};

// The first fault of the inputs as its error line, empty when there is none: a selection
// without spectra, interpolators that are no whole multiple of the targets, or a spectrum
// with a value that is not finite.
std::string InputError(const Inputs& in);

// Called after each row of a matrix, so the caller may write the text out in blocks.
using Spill = std::function<void()>;

// One part of the file: the status text shown before it is appended (null: none), the
// progress in percent after.
struct Part {
    const char* status;
    void (*append)(std::string& out, const Inputs& in, const Spill& spill);
    double progress;
};

// The parts of the file in order; every line ends in CR LF, the text is Windows-1252.
std::span<const Part> Parts();

// Appends one matrix block named name: the struct with its dimensions and values ("%g"),
// then the LSMatrix pointer to its first value and an empty line.
void AppendMatrix(std::string& out, const std::string& name, LSMatrix matrix);

// A target name as the body of a C string literal in Windows-1252: the part after the last
// ':' (unless that ':' comes first), at most 10000 characters; '"', '\\', '?', control bytes
// and characters Windows-1252 lacks (their UTF-8 bytes) as octal escapes.
std::string CName(std::string_view name);

} // namespace c_source
