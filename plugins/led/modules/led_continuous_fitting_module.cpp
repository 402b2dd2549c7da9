/*
 * Runs the continuous LED fit. The constructor adds this module's own string and switch parameters
 * on top of the fitter parameters of its base. calculate_fitting reads the LED records and the
 * target spectra, keeps the LEDs whose spectral model passes the filter, and checks their values.
 * It then marks which model parameters may move, runs LEDFitter with the settings from
 * GetFitterSettings, and writes each fitted record to the result group under a name ending in
 * NameSuffix. OnProgress is the fitter's event callback: it counts iterations into the host's
 * status text and progress bar.
 */
#include "modules/led_continuous_fitting_module.h"

#include "engine/led_array.h"
#include "engine/led_db.h"
#include "engine/led_model.h"
#include "engine/spectra_set.h"

#include "core/module_interface.h"
#include "core/plain_text.h"

#include <vector>

LEDContinuousFittingModule::LEDContinuousFittingModule()
    : LEDFitterParamsModule("ContinuousFitting")
{
    ns_param::Paramora& p = getParameters();
    p.addStringParameter("LEDsDesc", "", "", "");
    p.addStringParameter("SpecDesc", "", "", "");
    p.addStringParameter("WhiteLEDName", "", "", "");
    p.addStringParameter("ClipboardTargetGroup", "", "", "");
    // The model name doubles as the filter in calculate_fitting. A blank value lets every record
    // through, and each record then keeps its own model on output.
    p.addStringParameter("LEDModelName", "", "PanShenFengLEDModel", "PanShenFengLEDModel");
    p.addBoolParameter("ConstantFWHM", "", false, false);
}

LEDContinuousFittingModule::~LEDContinuousFittingModule() = default;

std::vector<SAutomationPtrList> LEDContinuousFittingModule::GetAutomationPtr()
{
    // The only operation scripts can call by name on this module.
    return {SAutomationPtrList("calculate_fitting", static_cast<SAutomationPtrList::Function>(
                                                        &LEDContinuousFittingModule::calculate_fitting))};
}

std::string LEDContinuousFittingModule::NameSuffix(const std::string& specDesc)
{
    // A description naming several spectra (holding a ';') gives "_SpecSel". Otherwise the text
    // after the last ':' is used, so "Group:Red" gives "_Red", and "Red" with no colon also gives
    // "_Red".
    if (specDesc.find(';') != std::string::npos)
        return "_SpecSel";
    const std::size_t colon = specDesc.rfind(':');
    return "_" + (colon == std::string::npos ? specDesc : specDesc.substr(colon + 1));
}

bool LEDContinuousFittingModule::PassesModelFilter(const std::string& filter, const std::string& model)
{
    // Blanks are trimmed on both sides before comparing: an empty filter passes every model, and a
    // filter of " X " matches a model of "X".
    const std::string m = trim(filter, calc::kBlanks);
    return m.empty() || m == trim(model, calc::kBlanks);
}

bool LEDContinuousFittingModule::calculate_fitting()
{
    // Without LEDs the run stops with its own line before it reads a number.
    RunScope opened(*this, Numbers::AfterOwnChecks, kNoTree);
    if (!opened)
        return false;
    ns_param::Paramora& p = opened.p;
    Run run(*this);

    SpectraSet targets;
    LedDB white, input, output;
    ReadLEDList(white, *p.getStringParameter("WhiteLEDName"));
    ReadLEDList(input, *p.getStringParameter("LEDsDesc"));
    ReadSpectraSet(targets, *p.getStringParameter("SpecDesc"));
    const std::string suffix = NameSuffix(*p.getStringParameter("SpecDesc"));

    LEDArray array;
    const std::string filter = trim(*p.getStringParameter("LEDModelName"), calc::kBlanks);
    std::vector<int> source; // the input record of each LED of the array
    for (int i = 0; i < input.EntryCount(); ++i) {
        const ParamContainer& record = input.EntryAt(i);
        if (!PassesModelFilter(filter, record.FindValue("SpectralModel").second))
            continue;
        // AddLED may refuse a record and leave the count unchanged. The input index is recorded
        // only when the array grew, so source[i] stays the record of array LED i.
        const int before = array.GetCount();
        array.AddLED(record, 0);
        if (array.GetCount() > before)
            source.push_back(i);
    }
    // A model value that is no finite number would be fitted into values that are none.
    const std::vector<std::string> names = RecordNames(*p.getStringParameter("LEDsDesc"));
    for (int i = 0; i < array.GetCount(); ++i) {
        // k indexes the names by input record; a record with no name at that position is checked
        // under an empty name.
        const std::size_t k = static_cast<std::size_t>(source[static_cast<std::size_t>(i)]);
        if (!ModelValuesFinite(*array.GetLED(i), k < names.size() ? names[k] : std::string()))
            return false;
    }
    const bool constantFwhm = *p.getBoolParameter("ConstantFWHM");
    for (int i = 0; i < array.GetCount(); ++i) {
        LEDModel* model = array.GetLED(i);
        // The mask has one bit per parameter of the model.
        const int bits = model->params.Count();
        // Flag 0 is always set to fit, and flag 1 follows the fixed-width switch; flags from 2 up
        // are not touched here. With ConstantFWHM set, a three-parameter model gets flag 0 on and
        // flag 1 off.
        if (bits >= 1)
            model->SetFitFlag(0, true);
        if (bits >= 2)
            model->SetFitFlag(1, !constantFwhm);
    }
    if (array.GetCount() == 0) {
        LogError("Fehler: Keine passenden LEDs eingegeben");
        return false;
    }
    if (!ParametersInRange())
        return false;

    LEDFitter fitter;
    LEDFitterSettings settings;
    GetFitterSettings(settings);
    fitter.SetSettings(&settings);
    fitter.SetEventHandler(this);
    fitter.Setup(&array, &targets, nullptr);
    // Reset before each fit, so OnProgress counts this run's iterations from 1.
    m_iterations = 0;
    // A fit that fails has logged why; its models hold no result worth filing.
    if (fitter.Fit() == -1)
        return false;

    for (int i = 0; i < array.GetCount(); ++i) {
        ParamContainer r = array.GetLED(i)->params;
        // With a filter set, every kept record had that model, so the filter is written. Without
        // one, each record's own trimmed model is copied back through source.
        const std::string model = filter.empty()
                                      ? trim(input.EntryAt(source[static_cast<std::size_t>(i)])
                                                 .FindValue("SpectralModel")
                                                 .second,
                                             calc::kBlanks)
                                      : filter;
        r.AddKeyValue("SpectralModel", model);
        // Names are numbered by array position: with the description "Group:Red", the second LED
        // becomes "LED1_Red".
        r.AddKeyValue("Name", "LED" + std::to_string(i) + suffix);
        output.AddEntry(r);
    }
    // Reached only after a successful fit, so every earlier return writes nothing to the group.
    WriteLEDList(output, *p.getStringParameter("ClipboardTargetGroup"));
    return true;
}

void LEDContinuousFittingModule::OnProgress(LEDFitter*, int)
{
    ++m_iterations;
    ModuleInterface* host = GetModuleInterface();
    if (!host)
        return;
    host->SetStatusText("Iteration " + std::to_string(m_iterations));
    // MaxIterations is at least 1 by its registered range, so the division is defined. After 250
    // calls with 1000 allowed, the bar shows 25 percent.
    host->SetProgressBarPercentage(m_iterations * 100.0 / *getParameters().getIntParameter("MaxIterations"));
}
