/*
 * Fits LED drive values (lightnesses) to a set of target spectra and files both the drive values
 * and the spectra they produce. calculate reads the targets, the LED records and the optional
 * weighting spectra through the base's readers inside one Run, so every set it reads shares one
 * grid. LEDFitter then fits them, and each target gets one clipboard object holding its drive
 * values under the output group and one spectrum under group + "_Specs". The four string
 * parameters registered in the constructor are the ones the form binds.
 */
#include "modules/led_lightness_module.h"

#include "engine/grid.h"
#include "engine/led_array.h"
#include "engine/led_db.h"
#include "engine/led_fitter.h"
#include "engine/spectra_set.h"

#include "core/clipboard_object.h"
#include "core/module_interface.h"
#include "core/point_poll.h"
#include "core/path_names.h"
#include "core/plain_text.h"
#include "core/spectrum.h"

#include <algorithm>
#include <memory>

LedLightnessTessarine::LedLightnessTessarine()
    : LEDModuleBase("LightnessCalculation")
{
    ns_param::Paramora& p = getParameters();
    p.addStringParameter("LEDsDesc", "", "", "");
    p.addStringParameter("SpecsDesc", "", "", "");
    p.addStringParameter("WSpecsDesc", "", "", "");
    p.addStringParameter("ClipboardTargetGroup", "", "", "");
}

LedLightnessTessarine::~LedLightnessTessarine() = default;

std::vector<SAutomationPtrList> LedLightnessTessarine::GetAutomationPtr()
{
    return {SAutomationPtrList("calculate",
                               static_cast<SAutomationPtrList::Function>(&LedLightnessTessarine::calculate))};
}

bool LedLightnessTessarine::calculate()
{
    RunScope opened(*this, Numbers::Read, kSpectra | kClipboard);
    // When the scope does not open, calculate returns false before anything is read.
    if (!opened)
        return false;
    ModuleInterface* host = opened.host;
    ClipboardTree* clipboard = opened.clipboard;
    SpectrumTree* spectra = opened.spectra;
    ns_param::Paramora& p = opened.p;
    // One run: the weighting spectra must lie on the targets' grid.
    Run run(*this);

    SpectraSet targets;
    const std::string& specsDesc = *p.getStringParameter("SpecsDesc");
    ReadSpectraSet(targets, specsDesc);
    // These are the names of the selected spectra as the tree holds them, and they name the output
    // spectra. Where this list is shorter than the set, the set's own names are used instead.
    std::vector<std::string> targetNames;
    for (Spectrum* s : spectra->GetInserters(specsDesc, false))
        targetNames.push_back(s->GetName());
    if (targets.GetCount() == 0) {
        LogError("Fehler: Es wurden keine Spektren angegeben!");
        return false;
    }
    LedDB db;
    ReadLEDList(db, *p.getStringParameter("LEDsDesc"));
    if (db.EntryCount() == 0) {
        LogError("Fehler: Es wurden keine LEDs angegeben!");
        return false;
    }
    SpectraSet weights;
    const std::string& weightsDesc = *p.getStringParameter("WSpecsDesc");
    ReadSpectraSet(weights, weightsDesc);
    // An empty or blank weights selection means no weighting. A non-blank selection that yields no
    // spectra is refused, because otherwise it would silently turn into a null weights pointer and
    // an unweighted fit.
    if (weights.GetCount() == 0 && !trim(weightsDesc, calc::kBlanks).empty()) {
        LogError("Fehler: Die Gewichtungsspektren '%s' konnten nicht gelesen werden!", weightsDesc.c_str());
        return false;
    }

    LEDArray array;
    for (int i = 0; i < db.EntryCount(); ++i)
        array.AddLED(db.EntryAt(i), i);
    LEDFitter fitter; // its own default settings
    fitter.Setup(&array, &targets, weights.GetCount() > 0 ? &weights : nullptr);
    // Fit signals failure with -1; any other value lets the run go on.
    if (fitter.Fit() == -1) {
        LogError("Fehler: Die Helligkeiten konnten nicht berechnet werden!");
        return false;
    }

    const std::string& group = *p.getStringParameter("ClipboardTargetGroup");
    const std::string prefix = Prefix(group);
    host->SetStatusText("Berechne Helligkeiten...");
    // The tree resolves an empty path to nothing, so an empty group deletes nothing.
    std::string tidyGroup = group;
    NormColons(tidyGroup);
    // Earlier results in the output group are removed first, so a rerun replaces them instead of
    // adding to them.
    clipboard->DeleteInserters(tidyGroup, calc::PassEvents(host));
    const int count = targets.GetCount();
    std::vector<std::vector<double>> drives(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        std::vector<double>& d = drives[static_cast<std::size_t>(i)];
        fitter.GetDriveValues(i, d);
        auto object = std::make_unique<ClipboardObject>();
        std::string name = prefix + targets.GetName(i);
        NormColons(name);
        object->SetName(name);
        object->GetParameters().addDouble1DArrayParameter("Lightnesses", "", static_cast<int>(d.size()), d.data(),
                                                          0.0);
        // The tree takes the object only when AddInserter succeeds; otherwise the unique_ptr frees
        // it at the end of the iteration.
        if (clipboard->AddInserter(object.get()))
            object.release();
        // Progress is set before the next target, so it never reaches 100; for example, 4 targets
        // give 0, 25, 50 and 75 percent.
        host->SetProgressBarPercentage(i * 100.0 / count);
    }

    // For a group "Out" the spectra are filed as "Out_Specs:<name>". An empty group gives
    // "_Specs", so the spectra do not land at the root.
    const std::string specGroup = group + "_Specs";
    std::string tidySpecGroup = specGroup;
    NormColons(tidySpecGroup);
    spectra->DeleteInserters(tidySpecGroup, calc::PassEvents(host));
    const std::string specPrefix = specGroup + ":";
    const double start = targets.XStart;
    const double end = targets.XEnd;
    const double step = targets.XStep;
    // The small tolerance absorbs rounding in the division. For example, start 0.38, end 0.78 and
    // step 0.001 give 400 + 1 = 401 points. Points beyond the grid's own row count get the value
    // 0.
    const int m = static_cast<int>((end - start) / step + 1e-6) + 1;
    // ComputeSpectrum fills the grid's rows, each channel at 298.15 K, its drive value
    // taken in the array's channel order.
    const int rows = GridPointCount(start, end, step);
    // At least one row keeps the handle valid even for an empty grid. If the matrix could not be
    // allocated, the loop does not run at all.
    LSMatrixHandle sum(std::max(rows, 1), 1);
    for (int i = 0; i < count && sum; ++i) {
        array.ComputeSpectrum(sum, drives[static_cast<std::size_t>(i)], nullptr);
        auto spectrum = std::make_unique<Spectrum>();
        std::string name = specPrefix + (i < static_cast<int>(targetNames.size()) ? targetNames[i] : targets.GetName(i));
        NormColons(name);
        spectrum->SetName(name);
        for (int k = 0; k < m; ++k) {
            // The grid holds x divided by 1000, so this scales it back to nm; a negative
            // wavelength is clamped to 0.
            const double x = (start + k * step) * 1000.0;
            spectrum->AddPoint(SPoint(x < 0.0 ? 0.0 : x, k < rows ? sum[k] : 0.0));
        }
        if (spectra->AddInserter(spectrum.get()))
            spectrum.release();
    }
    return true;
}
