/*
 * Builds spectra from LED records picked in the clipboard tree. Generate opens a run over the
 * spectra and clipboard trees and loads the selected objects into an LedDB, keeping a parallel
 * list of their names. It reads the grid from the parameters, sets the global XStart/XEnd/XStep
 * for the rest of the run (GridRestorer puts the old values back on every return) and checks every
 * model and the memory budget. Only then does it make all spectra and file them by record name.
 * The two twin modules differ only in module name and automation entry; both call Generate.
 */
#include "modules/led_specs_create_module.h"

#include "engine/grid.h"
#include "engine/led_db.h"
#include "engine/led_model.h"

#include "core/clipboard_object.h"
#include "core/module_interface.h"
#include "core/path_names.h"
#include "core/spectrum.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <list>
#include <memory>
#include <vector>

namespace {

// Puts the global grid back when the run ends, on every path.
class GridRestorer {
public:
    // Takes the global grid as it is when the run starts. Copying is deleted, so the old grid is
    // written back exactly once, by this object's destructor.
    GridRestorer() : m_start(XStart), m_end(XEnd), m_step(XStep) {}
    ~GridRestorer()
    {
        XStart = m_start;
        XEnd = m_end;
        XStep = m_step;
    }
    GridRestorer(const GridRestorer&) = delete;
    GridRestorer& operator=(const GridRestorer&) = delete;

private:
    double m_start, m_end, m_step;
};

} // namespace

// XStart, XEnd and XStep are entered in the form's units; ReadSettings divides each by 1000 for
// the run's grid, and the out-of-range line in ModelsUsable multiplies back by 1000.
SpecsCreateModuleBase::SpecsCreateModuleBase(const std::string& name)
    : LEDModuleBase(name)
{
    ns_param::Paramora& p = getParameters();
    p.addDoubleParameter("XStart", "", 380, 0, kMaxWavelength, 400);
    p.addDoubleParameter("XEnd", "", 780, 0, kMaxWavelength, 700);
    p.addDoubleParameter("XStep", "", 2, kMinStep, DBL_MAX, 2);
    p.addIntParameter("IntPrec", "", 0, 0, 8, 0);
    p.addDoubleParameter("ModelTemperature", "", 298.15, 0, kMaxTemperature, 298.15);
    p.addStringParameter("LEDsDesc", "", "", "");
    p.addStringParameter("SpecGroup", "", "", "");
}

SpecsCreateModuleBase::~SpecsCreateModuleBase() = default;

bool SpecsCreateModuleBase::Generate()
{
    // An empty selection has its own line before the range rule.
    RunScope opened(*this, Numbers::AfterOwnChecks, kSpectra | kClipboard);
    if (!opened)
        return false;
    ns_param::Paramora& p = opened.p;
    const std::list<ClipboardObject*> objects =
        opened.clipboard->GetInserters(*p.getStringParameter("LEDsDesc"), false);
    if (objects.empty()) {
        LogError("Fehler: Es wurden keine Parameter zur Spektrenerzeugung angegeben!");
        return false;
    }
    if (!ParametersInRange())
        return false;
    specs_create::Settings settings;
    if (!ReadSettings(p, settings))
        return false;
    // Entry r of db and names[r] belong to the same object. ModelsUsable and the bad index of
    // MakeSpectra both rely on this alignment.
    LedDB db;
    std::vector<std::string> names; // of the objects, for the lines
    for (ClipboardObject* object : objects) {
        db.AddEntry(RecordOf(*object));
        names.push_back(object->GetName());
    }

    // Created before the globals are assigned, so any return below (a failed model check, a failed
    // MakeSpectra) leaves the previous grid in place.
    GridRestorer restorer;
    XStart = settings.start;
    XEnd = settings.end;
    XStep = settings.step;
    if (!ModelsUsable(db, names, settings))
        return false;
    // Every spectrum is made before the first is filed, so a model that gives values that
    // are no finite numbers files nothing.
    std::vector<specs_create::Made> made;
    // Stays -1 when the failure is tied to no record; then no line naming a record is logged here.
    int bad = -1;
    if (!specs_create::MakeSpectra(settings, db, made, bad)) {
        if (bad >= 0)
            LogError("Fehler: LED-Datensatz '%s': Das Modell liefert Werte, die keine endlichen Zahlen sind!",
                     names[static_cast<std::size_t>(bad)].c_str());
        return false;
    }
    // File takes each spectrum the tree accepts out of made. Any the tree refuses stay owned by
    // made and go with it when Generate returns.
    File(*opened.spectra, db, settings.group, made);
    return true;
}

// The grid fields are divided by 1000, while the rounding precision and the range check use the
// raw field values.
bool SpecsCreateModuleBase::ReadSettings(ns_param::Paramora& p, specs_create::Settings& s)
{
    s.temperature = *p.getDoubleParameter("ModelTemperature");
    s.start = *p.getDoubleParameter("XStart") / 1000.0;
    s.end = *p.getDoubleParameter("XEnd") / 1000.0;
    s.step = *p.getDoubleParameter("XStep") / 1000.0;
    s.precision = calc::GridRounding::Of(*p.getIntParameter("IntPrec"), *p.getDoubleParameter("XStart"),
                                         *p.getDoubleParameter("XStep"), *p.getDoubleParameter("XEnd"))
                      .Decimals();
    s.group = *p.getStringParameter("SpecGroup");
    // The grid must give at least one and at most kMaxGridPoints points (the form's rule).
    const double start = *p.getDoubleParameter("XStart");
    const double end = *p.getDoubleParameter("XEnd");
    const double step = *p.getDoubleParameter("XStep");
    // points is only derived once the raw grid passed GridInRange against kMaxWavelength and
    // kMinStep.
    if (!GridInRange(start, end, step, kMaxWavelength, kMinStep))
        return false;
    // The 1e-6 guards against a quotient that falls just short of a whole number. Example: 380,
    // 780, 2 give 0.38, 0.78, 0.002, so (0.4 / 0.002) = 200 (even if it comes out as 199.9999999),
    // truncated to 200, plus 1 gives 201 points.
    s.points = static_cast<int>((s.end - s.start) / s.step + 1e-6) + 1;
    return true;
}

bool SpecsCreateModuleBase::ModelsUsable(const LedDB& db, const std::vector<std::string>& names,
                                         const specs_create::Settings& s)
{
    // Every model is checked before anything is filed: a model value that is no finite
    // number ("nan", "inf"; a text that is no number reads as 0) would give spectra of NaN.
    double spectrumCount = 0.0;
    for (int r = 0; r < db.EntryCount(); ++r) {
        const std::unique_ptr<LEDModel> model(CreateLEDModelFromParams(db.EntryAt(r)));
        // A record for which no model is created is skipped: it is neither checked nor counted.
        if (!model)
            continue;
        if (!ModelValuesFinite(*model, names[static_cast<std::size_t>(r)]))
            return false;
        spectrumCount += specs_create::SpectrumCount(*model);
    }
    // The spectra hold every point: the grid must leave room for all of them.
    const double rowsInBudget = calc::CountInBudget(spectrumCount * sizeof(SPoint) + sizeof(double));
    if (s.points > rowsInBudget) {
        // Logs the smallest step that would fit. Example: 0.38 to 0.78 with 1001 rows gives 0.4 ·
        // 1000 / 1000 = 0.4. The max with 1 keeps the divisor positive when the budget allows two
        // rows or fewer.
        LogOutOfRange("XStep", (s.end - s.start) * 1000.0 / std::max(rowsInBudget - 1.0, 1.0), DBL_MAX);
        return false;
    }
    return true;
}

void SpecsCreateModuleBase::File(SpectrumTree& tree, const LedDB& db, const std::string& group,
                                 std::vector<specs_create::Made>& made)
{
    const std::string prefix = Prefix(group);
    for (specs_create::Made& m : made) {
        // Example: with channel 2 and a record named LED1, the name is Prefix(group) +
        // "LED1:channel2" before NormColons adjusts it. A channel below 0 adds no suffix.
        std::string name = prefix + db.EntryAt(m.record).FindValue("Name").second;
        if (m.channel >= 0)
            name += ":channel" + std::to_string(m.channel);
        NormColons(name);
        m.spectrum->SetName(name);
        // Ownership leaves the Made entry only when the tree took the spectrum.
        if (tree.AddInserter(m.spectrum.get()))
            m.spectrum.release();
    }
}

EDSpecsCreateModule::EDSpecsCreateModule()
    : SpecsCreateModuleBase("CreateESpecs")
{
}

EDSpecsCreateModule::~EDSpecsCreateModule() = default;

// Registers create_especs under its automation name. create_especs only runs the shared Generate,
// as create_specs does for the other twin.
std::vector<SAutomationPtrList> EDSpecsCreateModule::GetAutomationPtr()
{
    return {SAutomationPtrList("create_especs",
                               static_cast<SAutomationPtrList::Function>(&EDSpecsCreateModule::create_especs))};
}

bool EDSpecsCreateModule::create_especs()
{
    return Generate();
}

LEDSpecsCreateModule::LEDSpecsCreateModule()
    : SpecsCreateModuleBase("CreateSpecs")
{
}

LEDSpecsCreateModule::~LEDSpecsCreateModule() = default;

std::vector<SAutomationPtrList> LEDSpecsCreateModule::GetAutomationPtr()
{
    return {SAutomationPtrList("create_specs",
                               static_cast<SAutomationPtrList::Function>(&LEDSpecsCreateModule::create_specs))};
}

bool LEDSpecsCreateModule::create_specs()
{
    return Generate();
}
