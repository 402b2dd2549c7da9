#pragma once
// Writes the data an LED controller needs for its regulation as C source: the LED spectra,
// the target spectra, the target names and one block of interpolator spectra per target,
// each block a statically initialised matrix in the engine's matrix layout (two ints, then
// the values). The file is Windows-1252 with CR LF line ends.
#include "modules/c_source.h"
#include "modules/led_module_base.h"

#include <string>

class CreateSourceModule : public LEDModuleBase {
public:
    CreateSourceModule();
    ~CreateSourceModule() override;

    const CRuntimeClass* GetEditorClass() override;
    std::vector<SAutomationPtrList> GetAutomationPtr() override;

    // "create_source": true when "Filename" now holds the whole file. A failed check or write
    // logs why and leaves an existing file as it was.
    bool create_source();

private:
    // The three selections' spectra, every check with its line in order; false when the
    // export must stop.
    bool ReadRun(ns_param::Paramora& p, c_source::Inputs& inputs);
    // The parts of the source into the file, with status and progress between them; false,
    // with its line, when the file could not be written (an existing one then stays).
    bool WriteFile(ModuleInterface& host, const std::string& fileName, const c_source::Inputs& inputs);
};
