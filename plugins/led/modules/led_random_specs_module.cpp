#include "modules/led_random_specs_module.h"

#include "engine/grid.h"
#include "engine/led_array.h"
#include "engine/led_db.h"
#include "engine/spectra_set.h"

#include "core/clipboard_object.h"
#include "core/module_interface.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <list>
#include <utility>

namespace {

// What a random spectrum takes: name and bookkeeping, and per grid point its value in the
// entry's set and its point in the tree (generous estimates).
constexpr double kBytesPerSpectrum = 512.0;
constexpr double kBytesPerPoint = 24.0;

// Whether hi keeps hi - lo a finite number; otherwise the range line of hi's parameter.
bool SpanFinite(LEDModuleBase& module, const char* name, double lo, double hi)
{
    const LEDModuleBase::Span span = LEDModuleBase::FiniteSpan(lo);
    if (hi >= span.lowest && hi <= span.highest)
        return true;
    module.LogOutOfRange(name, span.lowest, span.highest);
    return false;
}

} // namespace

LEDRandomSpecsModule::LEDRandomSpecsModule()
    : LEDModuleBase("RandomSpecs")
{
    ns_param::Paramora& p = getParameters();
    p.addStringParameter("LEDsDesc", "", "", "");
    p.addStringParameter("LightnessDesc", "", "", "");
    p.addStringParameter("SpecGroup", "", "", "");
    p.addIntParameter("SpecCount", "", 0, INT_MIN, INT_MAX, 0);
    p.addDoubleParameter("XStart", "", 380, -DBL_MAX, DBL_MAX, 0);
    p.addDoubleParameter("XEnd", "", 780, -DBL_MAX, DBL_MAX, 0);
    p.addDoubleParameter("XStep", "", 2, 0.01, DBL_MAX, 2);
    p.addDoubleParameter("MinLightnessFact", "", 0.5, -DBL_MAX, DBL_MAX, 0);
    p.addDoubleParameter("MaxLightnessFact", "", 1.2, -DBL_MAX, DBL_MAX, 0);
    p.addDoubleParameter("MinTemperature", "", 273.15, -DBL_MAX, DBL_MAX, 0);
    p.addDoubleParameter("MaxTemperature", "", 393.15, -DBL_MAX, DBL_MAX, 0);
    p.addBoolParameter("NoiseLEDParams", "", true, true);
}

LEDRandomSpecsModule::~LEDRandomSpecsModule() = default;

std::vector<SAutomationPtrList> LEDRandomSpecsModule::GetAutomationPtr()
{
    return {SAutomationPtrList("calculate_specs",
                               static_cast<SAutomationPtrList::Function>(&LEDRandomSpecsModule::calculate_specs))};
}

bool LEDRandomSpecsModule::calculate_specs()
{
    // The grid is read first; without LEDs the run stops with its own line before it reads
    // the other numbers.
    RunScope opened(*this, Numbers::AfterOwnChecks, kClipboard);
    if (!opened)
        return false;
    Run run(*this);
    random_specs::Settings settings;
    LEDArray array;
    std::vector<random_specs::DriveEntry> entries;
    if (!ReadRun(opened, settings, array, entries))
        return false;
    random_specs::Drawer drawer(std::move(array), settings.noise);
    if (!drawer)
        return false;
    return DrawAndFile(*opened.host, settings, entries, drawer);
}

bool LEDRandomSpecsModule::TakeGrid(ns_param::Paramora& p)
{
    // The grid is checked before it changes: an end before the start or more points than a
    // grid may hold leave it as it was (the run has refused numbers outside their ranges).
    // The form checks its fields by the same rule.
    const double xStart = *p.getDoubleParameter("XStart");
    const double xEnd = *p.getDoubleParameter("XEnd");
    const double xStep = *p.getDoubleParameter("XStep");
    if (!GridInRange(xStart, xEnd, xStep, DBL_MAX, 0.01))
        return false;
    XStart = xStart / 1000.0;
    XEnd = xEnd / 1000.0;
    XStep = xStep / 1000.0;
    return true;
}

bool LEDRandomSpecsModule::ReadRun(RunScope& run, random_specs::Settings& s, LEDArray& array,
                                   std::vector<random_specs::DriveEntry>& entries)
{
    ns_param::Paramora& p = run.p;
    if (!ParametersInRange({"XStart", "XEnd", "XStep"}) || !TakeGrid(p))
        return false;
    LedDB db;
    ReadLEDList(db, *p.getStringParameter("LEDsDesc"));
    if (db.EntryCount() == 0) {
        LogError("Fehler: Keine LEDs angegeben!");
        return false;
    }
    if (!ParametersInRange())
        return false;
    // A model value that is no finite number would give spectra of values that are none.
    if (!RecordsFinite(db, *p.getStringParameter("LEDsDesc")))
        return false;
    for (int i = 0; i < db.EntryCount(); ++i)
        array.AddLED(db.EntryAt(i), i);
    entries = ReadEntries(*run.clipboard, *p.getStringParameter("LightnessDesc"), array.GetCount());

    s.fmin = *p.getDoubleParameter("MinLightnessFact");
    s.fmax = *p.getDoubleParameter("MaxLightnessFact");
    s.tmin = *p.getDoubleParameter("MinTemperature");
    s.tmax = *p.getDoubleParameter("MaxTemperature");
    s.count = *p.getIntParameter("SpecCount");
    s.noise = *p.getBoolParameter("NoiseLEDParams");
    s.group = *p.getStringParameter("SpecGroup");
    // Every spectrum is kept: first in its entry's set, then in the tree.
    const double bytesPerSpectrum = kBytesPerSpectrum + kBytesPerPoint * GridPointCount();
    if (!CountFitsMemory("SpecCount", s.count, 0, bytesPerSpectrum * static_cast<double>(entries.size())))
        return false;
    // The factors and temperatures are drawn from these spans.
    return SpanFinite(*this, "MaxLightnessFact", s.fmin, s.fmax) && SpanFinite(*this, "MaxTemperature", s.tmin, s.tmax);
}

std::vector<random_specs::DriveEntry> LEDRandomSpecsModule::ReadEntries(ClipboardTree& clipboard,
                                                                         const std::string& selection, int leds)
{
    std::vector<random_specs::DriveEntry> entries;
    const std::list<ClipboardObject*> objects = clipboard.GetInserters(selection, false);
    if (objects.empty()) {
        LogError("Fehler: Dimension der Vektoren der LED-Ansteuerung und der LED stimmen nicht überein! Es wird eine "
                 "äquienergetische Ansteuerung (=1) angenommen");
        entries.push_back({"Äquienergetische Ansteuerung", std::vector<double>(leds, 1.0)});
    }
    for (ClipboardObject* object : objects) {
        const auto* lightnesses = dynamic_cast<const ns_param::Double1DArrayParameterType*>(
            object->GetParameters().getParameter("Lightnesses"));
        if (lightnesses && lightnesses->getCount() == leds)
            entries.push_back(
                {object->GetName(), std::vector<double>(lightnesses->getValues(), lightnesses->getValues() + leds)});
    }
    return entries;
}

bool LEDRandomSpecsModule::DrawAndFile(ModuleInterface& host, const random_specs::Settings& s,
                                       const std::vector<random_specs::DriveEntry>& entries,
                                       random_specs::Drawer& drawer)
{
    const int E = static_cast<int>(entries.size());
    for (int i = 0; i < E; ++i) {
        const random_specs::DriveEntry& entry = entries[static_cast<std::size_t>(i)];
        const std::string name = entry.name + ":Spec";
        const std::string status = "Berechne " + entry.name + " - Eintrag ";
        const std::string of = " von " + std::to_string(s.count);
        SpectraSet set;
        for (int j = 0; j < s.count; ++j) {
            switch (drawer.Draw(s, entry.values)) {
            case random_specs::Drawn::Skipped:
                LogError("Fehler: Überspringe Eintrag '%s', da die Anzahl der Helligkeitsparameter nicht mit "
                         "LED-Kanal-Anzahl übereinstimmt!",
                         entry.name.c_str());
                break;
            case random_specs::Drawn::NotFinite:
                LogError("Fehler: Die Spektren von '%s' enthalten Werte, die keine endlichen Zahlen sind!",
                         entry.name.c_str());
                return false;
            case random_specs::Drawn::Spectrum:
                set.AddSpectrum(name + std::to_string(j), drawer.Spectrum());
                break;
            }
            // An abort drops the entry in hand; the entries before it stay in the tree.
            if (host.UserWantsAbort())
                return true;
            host.SetStatusText(status + std::to_string(j) + of);
            host.SetProgressBarPercentage((static_cast<double>(i) / E + j * (1.0 / E) / s.count) * 100.0);
        }
        WriteSpectraSet(set, s.group);
    }
    return true;
}
