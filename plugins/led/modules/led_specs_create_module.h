#pragma once
// Two twin modules that turn LED records of the clipboard tree into spectra: each record's
// model sampled on the module's grid at the model temperature, filed under "SpecGroup".
// EDSpecsCreateModule runs "create_especs", LEDSpecsCreateModule "create_specs".
#include "modules/led_module_base.h"
#include "modules/led_specs_create.h"

#include <string>
#include <vector>

class SpecsCreateModuleBase : public LEDModuleBase {
public:
    ~SpecsCreateModuleBase() override;

    const CRuntimeClass* GetEditorClass() override;

    // The registered limits the form checks its fields against: wavelengths and temperature
    // from 0 (a negative wavelength or temperature is no grid or model state) up to these.
    static constexpr double kMaxWavelength = 1e99;
    static constexpr double kMaxTemperature = 1e99;
    static constexpr double kMinStep = 0.01;

protected:
    explicit SpecsCreateModuleBase(const std::string& name);

    // The run: false for an empty selection, a bad grid or a parameter out of range (with a
    // log line, nothing filed, the global grid unchanged) and while another operation of the
    // module runs.
    bool Generate();

private:
    // The grid, the temperature, the precision and the group; false with the range line when
    // the grid would hold no point or too many.
    bool ReadSettings(ns_param::Paramora& p, specs_create::Settings& settings);
    // False with its line when a model value of a record (names: of its object) is no finite
    // number, or when the spectra of every model would not fit the memory at settings.points.
    bool ModelsUsable(const LedDB& db, const std::vector<std::string>& names, const specs_create::Settings& settings);
    // Names the spectra after their records (+ ":channel<c>") under the group and files them.
    void File(SpectrumTree& tree, const LedDB& db, const std::string& group, std::vector<specs_create::Made>& made);
};

class EDSpecsCreateModule : public SpecsCreateModuleBase {
public:
    EDSpecsCreateModule();
    ~EDSpecsCreateModule() override;

    std::vector<SAutomationPtrList> GetAutomationPtr() override;
    bool create_especs();
};

class LEDSpecsCreateModule : public SpecsCreateModuleBase {
public:
    LEDSpecsCreateModule();
    ~LEDSpecsCreateModule() override;

    std::vector<SAutomationPtrList> GetAutomationPtr() override;
    bool create_specs();
};
