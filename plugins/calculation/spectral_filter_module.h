#pragma once
// Filters every spectrum of a selection along the wavelength axis (smoothing, derivatives,
// median, removal of steps) and files each result as a new spectrum.
#include "calculation/calc_common.h"
#include "calculation/spectral_filters.h"

#include <xandril/xandril.h>

#include <span>
#include <string>
#include <vector>

class SpectralFilterModule : public calc::CalcModule {
public:
    SpectralFilterModule();
    ~SpectralFilterModule() override;

    const CRuntimeClass* GetEditorClass() override;
    std::vector<SAutomationPtrList> GetAutomationPtr() override;
    // The binomial smoothing (filter 2 without "FilterAdaptiv") takes "AMISteps" of 1 or less
    // as one and of 3 or more as three, the adaptive smoothing any width; filters 0, 1, 3 and 4
    // do not read "AMISteps", and only the continuity filter and the median's outlier test
    // ("FilterAdaptiv", any threshold) read "AMIVal".
    calc::OwnRange OwnRangeOf(const std::string& name) override;

    // "SpectralFilter": the filter "Filter" (or the number "FilterSel") on the spectra of
    // "SpecDesc", results in "SpecGroup" or an automatic group. False after an error
    // (logged, nothing filed).
    bool SpectralFilter();

private:
    // An input as it stood before the first result was filed.
    struct Input {
        std::string name;
        COLORREF colour = 0;
        std::vector<double> x, y;
    };
    // What a run reads besides its inputs, checked before anything is filed.
    struct Settings {
        spectral_filter::Settings filter;
        bool autoDetect = false; // "AutoDetect": filter 6 finds the steps of all inputs jointly
        std::string group;       // the result group, ending in ":"
    };
    // The filter settings from the parameters; false after the parameter error line.
    static bool ReadSettings(ModuleInterface* host, ns_param::Paramora& p, Settings& settings);
    // The settings and the inputs of a run (sorted in place), every check with its line in
    // order; false when the run stops.
    bool ReadRun(RunScope& run, Settings& settings, std::vector<Input>& inputs);
    // Files the filtered values of an input as a new spectrum of its name in the result group;
    // nothing once poll answers the abort.
    static void File(SpectrumTree& tree, const Settings& settings, const Input& input, std::span<const double> result,
                     calc::PointPoll& poll);

    ns_xandril::XMLEnumClass m_filters;
};
