#pragma once
// Spectra of one LED array under random operating conditions: for every drive vector a
// number of spectra, each with the drive values scaled by random factors, at a random
// junction temperature and, optionally, with the models' parameters drawn within their
// database limits. One spectrum group per drive vector.
#include "modules/led_module_base.h"
#include "modules/led_random_specs.h"

#include <string>
#include <vector>

class ClipboardTree;

class LEDRandomSpecsModule : public LEDModuleBase {
public:
    LEDRandomSpecsModule();
    ~LEDRandomSpecsModule() override;

    const CRuntimeClass* GetEditorClass() override;
    std::vector<SAutomationPtrList> GetAutomationPtr() override;

    // "calculate_specs": false when no LED record is given or the wavelength range is not
    // usable (the grid then stays as it was); true otherwise, also after an abort.
    bool calculate_specs();

private:
    // The grid of "XStart", "XEnd" and "XStep" in force; false with the range line, the grid
    // as it was, when its end lies before its start or it would hold too many points.
    bool TakeGrid(ns_param::Paramora& p);
    // The grid, the settings, the LED array and the drive vectors of a run, every check with
    // its line in order; false when the run must stop.
    bool ReadRun(RunScope& run, random_specs::Settings& settings, LEDArray& array,
                 std::vector<random_specs::DriveEntry>& entries);
    // The "Lightnesses" of the selected objects that hold one value per LED; the equal-energy
    // vector, with its line, when the selection names no object.
    std::vector<random_specs::DriveEntry> ReadEntries(ClipboardTree& clipboard, const std::string& selection,
                                                      int leds);
    // Draws count spectra per drive vector and files each vector's set under the group, with
    // status, progress and the abort polled after every spectrum.
    bool DrawAndFile(ModuleInterface& host, const random_specs::Settings& settings,
                     const std::vector<random_specs::DriveEntry>& entries, random_specs::Drawer& drawer);
};
