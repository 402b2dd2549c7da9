/*
 * Creates a series of model records and writes them to a clipboard group. Generate reads the
 * parameters and checks the count, the ranges, the name limits and memory. It then spreads n
 * centres evenly over the start–end range (divided by 1000) and optionally noises width and
 * centre, plus the six extended parameters for the ED twin. Each record goes into an LedDB, and
 * WriteLEDList files them unless the user aborted. The noise reseeds platform::Rand from Time(),
 * whose source function is static and shared by all modules. m_led, fixed by the twin's
 * constructor, picks seeding, texts, key order and noise.
 */
#include "modules/multi_led_create_module.h"

#include "engine/led_db.h"

#include "core/module_interface.h"
#include "core/number_text.h"
#include "platform/random.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <ctime>

namespace {

// Indexed by the "LEDModel" enum index. Index 3 is reachable only through the ED twin's fourth
// entry, and the ED twin's records also carry these names.
constexpr const char* kModelNames[] = {"GaussianLEDModel", "LorentzianLEDModel", "PanShenFengLEDModel",
                                        "RectLEDModel"};
constexpr const char* kExtNames[6] = {"ExtModelParam1", "ExtModelParam2", "ExtModelParam3",
                                      "ExtModelParam4", "ExtModelParam5", "ExtModelParam6"};
// What one LED takes while a run holds it: the record of four keys in the run's database and
// its clipboard object with four string parameters in the tree (a generous estimate).
constexpr double kBytesPerRecord = 4096.0;

std::function<unsigned()>& TimeSource()
{
    // A function-local static, empty until SetTimeSource fills it, and shared by every module
    // instance.
    static std::function<unsigned()> source;
    return source;
}

// time × rand() in unsigned 32-bit arithmetic: it wraps instead of overflowing.
unsigned Seed(unsigned time)
{
    // Example of the wrap: a time of 0x80000000 times a draw of 2 gives 0.
    return static_cast<std::uint32_t>(time) * static_cast<std::uint32_t>(platform::Rand());
}

// Texts of the twins, formatted into a buffer of 128 characters.
std::string StatusText(bool led, int v, int n)
{
    char buffer[128];
    if (led)
        std::snprintf(buffer, sizeof buffer, "Erzeuge LED %d von %d", v, n);
    else
        std::snprintf(buffer, sizeof buffer, "Erzeuge Modellfunktion %d von %d", v, n);
    return buffer;
}

std::string RecordName(bool led, bool metaData, int v, double c, double w, const std::string& model)
{
    // v is 0-based here, so the first record is LED000 or MOD000. With names, c and w are scaled
    // by 1000 and truncated. Example: v 0, c 0.5, w 0.25, model GaussianLEDModel gives
    // LED000_500_250_G. An empty model name ends the name with "_".
    char buffer[128];
    const std::string first = model.substr(0, 1);
    if (metaData && led)
        std::snprintf(buffer, sizeof buffer, "LED%03d_%i_%i_%s", v, static_cast<int>(c * 1000),
                      static_cast<int>(w * 1000), first.c_str());
    else if (metaData)
        std::snprintf(buffer, sizeof buffer, "MOD%03d_%i_%i_%s", v, static_cast<int>(c * 1000),
                      static_cast<int>(w * 1000), first.c_str());
    else
        std::snprintf(buffer, sizeof buffer, led ? "LED%03d" : "MOD%03d", v);
    return buffer;
}

} // namespace

std::string LEDModelNameOf(int index)
{
    // Any index outside 0..3, such as -1, gives "".
    return index >= 0 && index < 4 ? kModelNames[index] : "";
}

void NoiseModelParams(double& w, double& c, double (&ext)[6], unsigned time)
{
    // The width noise is RandSymmetric() · 0.1 · w, relative to the width itself. A result of 0 or
    // below leaves w unchanged.
    platform::SRand(Seed(time));
    const double noisedW = w + platform::RandSymmetric() * 0.1 * w;
    if (noisedW > 0.0)
        w = noisedW;
    // The second seed comes from the next draw times time times 32, wrapping in 32 bits. The
    // centre then moves by RandSymmetric() · 0.04 and is clamped at 0.
    const std::uint32_t s = static_cast<std::uint32_t>(platform::Rand()) * static_cast<std::uint32_t>(time) * 32u;
    platform::SRand(s);
    c += platform::RandSymmetric() * 0.04;
    if (c < 0.0)
        c = 0.0;
    for (int k = 0; k < 6; ++k) {
        // Each extended parameter draws from s shifted by one more bit, and its noise is relative,
        // so an ext value of 0 stays 0.
        platform::SRand(s >> (k + 1));
        ext[k] += platform::RandSymmetric() * 0.1 * ext[k];
    }
}

void NoiseLEDParams(double& w, double& c, unsigned time)
{
    // The width, three draws the LED models have no use for, the centre; each from a
    // fresh seed. A value of 0 stays 0.
    auto draw = [time](double& value, double scale) {
        // Seed draws from the generator left by the previous SRand, so successive draws get
        // different seeds even when time is the same.
        platform::SRand(Seed(time));
        const double noise = platform::RandSymmetric() * scale;
        if (value != 0.0)
            value += noise;
    };
    const double before = w;
    draw(w, 0.01);
    // Also catches a NaN width, since NaN > 0 is false.
    if (!(w > 0.0))
        w = before;
    double unused = 0.0;
    // These draws only advance the generator; their results are discarded.
    for (int k = 0; k < 3; ++k)
        draw(unused, 0.01);
    draw(c, 0.004);
}

void MultiCreateModuleBase::SetTimeSource(std::function<unsigned()> source)
{
    TimeSource() = std::move(source);
}

unsigned MultiCreateModuleBase::Time()
{
    if (TimeSource())
        return TimeSource()();
    // Without a source, seconds from std::time.
    return static_cast<unsigned>(std::time(nullptr));
}

std::vector<std::string> MultiCreateModuleBase::ModelEntries(bool led)
{
    if (led)
        return {"1_GaussianLEDModel", "2_LorentzianLEDModel", "3_PanShenFengLEDModel"};
    return {"1_GaussianModel", "2_LorentzianModel", "3_PanShenFengModel", "4_RectModel"};
}

MultiCreateModuleBase::MultiCreateModuleBase(const std::string& name, bool led)
    : LEDModuleBase(name)
    , m_led(led)
{
    ns_param::Paramora& p = getParameters();
    ns_xandril::XMLEnumClass models;
    for (const std::string& entry : ModelEntries(led))
        models.addEntry(entry);
    // Each twin's enum gets only its own entries, so the LED twin can never select index 3.
    p.addEnumParameter("LEDModel", "", models, nullptr);
    p.addIntParameter("LEDCount", "", 3, 1, INT_MAX, 3);
    p.addDoubleParameter("XStart", "", 380, 0, DBL_MAX, 380);
    p.addDoubleParameter("XEnd", "", 780, 0, DBL_MAX, 780);
    p.addStringParameter("ClipboardTargetGroup", "", "", "");
    p.addDoubleParameter("FWHM", "", 30, 0, DBL_MAX, 30);
    p.addDoubleParameter("ExtModelParam1", "", 3, 0.0001, DBL_MAX, 3);
    p.addDoubleParameter("ExtModelParam2", "", 0, 0, DBL_MAX, 0);
    p.addDoubleParameter("ExtModelParam3", "", 0, 0, 1, 0);
    p.addDoubleParameter("ExtModelParam4", "", 0, 0, 1, 0);
    p.addDoubleParameter("ExtModelParam5", "", 0, -5, 5, 0);
    p.addDoubleParameter("ExtModelParam6", "", 0, -5, 5, 0);
    p.addBoolParameter("AddMetaData2Name", "Metadaten dem Namen hinzufügen", false, false);
    p.addBoolParameter("NoisedParameters", "Parameter verrauschen", false, false);
}

MultiCreateModuleBase::~MultiCreateModuleBase() = default;

calc::OwnRange MultiCreateModuleBase::OwnRangeOf(const std::string& name)
{
    const bool extended = std::find(std::begin(kExtNames), std::end(kExtNames), name) != std::end(kExtNames);
    // A single record is centred at the start: the end is not read (the form greys its field).
    const bool end = name == "XEnd" && *getParameters().getIntParameter("LEDCount") == 1;
    // The extended parameters are always unused, and XEnd only while the count is 1; every other
    // name has no own range.
    return extended || end ? calc::OwnRange::Unused : calc::OwnRange::None;
}

bool MultiCreateModuleBase::Generate()
{
    // The count below 1 has a line of its own, before the range rule.
    RunScope opened(*this, Numbers::AfterOwnChecks, kNoTree);
    if (!opened)
        return false;
    ModuleInterface* host = opened.host;
    ns_param::Paramora& p = opened.p;
    // Only the LED twin seeds here. NoiseModelParams reseeds on every call, and without noise the
    // ED run draws nothing.
    if (m_led)
        platform::SRand(Seed(Time()));

    LedDB db;
    const std::string model = LEDModelNameOf(p.getEnumParameter("LEDModel")->getIndex());
    const double start = *p.getDoubleParameter("XStart") / 1000.0;
    const double end = *p.getDoubleParameter("XEnd") / 1000.0;
    const int n = *p.getIntParameter("LEDCount");
    const bool metaData = *p.getBoolParameter("AddMetaData2Name");
    const bool noised = *p.getBoolParameter("NoisedParameters");

    // Checked before ParametersInRange, so a count of 0 gets this line rather than the generic
    // range line.
    if (n < 1) {
        LogError(m_led ? "Fehler: (L)ED-Anzahl muss >= 1 sein!" : "Fehler: Modell-Anzahl muss >= 1 sein!");
        return false;
    }
    if (!ParametersInRange())
        return false;
    if (metaData) {
        for (const char* name : {"XStart", "XEnd", "FWHM"})
            if (OwnRangeOf(name) != calc::OwnRange::Unused && *p.getDoubleParameter(name) > kMaxNameNm) {
                LogOutOfRange(name, 0.0, kMaxNameNm);
                return false;
            }
    }
    // Every record, and then its clipboard object, stays in memory until the run ends.
    if (!CountFitsMemory("LEDCount", n, 1, kBytesPerRecord))
        return false;
    if (n == 1)
        LogHint("Hinweis: Die Mittenwellenlänge der LED entspricht dem Parameter \"Startwellenlänge\".");

    double lo = start, hi = end;
    // An end at or below the start is swapped for several records. Equal bounds give a step of 0
    // and all centres the same.
    if (hi <= lo && n > 1)
        std::swap(lo, hi);
    const double step = (hi - lo) / n;
    // Centres are midpoints of n equal slices. Example: 380 to 780 nm with n = 4 gives a step of
    // 0.1 and centres 0.43, 0.53, 0.63, 0.73. For n = 1 the centre is the start.
    double c = n < 2 ? lo : lo + step / 2;
    if (host)
        host->SetProgressBarPercentage(0);

    for (int v = 0; v < n; ++v, c += step) {
        // Read afresh for each record because the noise changes w in place.
        double w = *p.getDoubleParameter("FWHM") / 1000.0;
        double ext[6] = {};
        if (!m_led)
            for (int k = 0; k < 6; ++k)
                ext[k] = *p.getDoubleParameter(kExtNames[k]);
        if (host)
            host->SetStatusText(StatusText(m_led, v + 1, n));
        // Noise goes to a copy, so c still advances by exact steps.
        double centre = c;
        if (noised) {
            if (m_led)
                NoiseLEDParams(w, centre, Time());
            else
                NoiseModelParams(w, centre, ext, Time());
        }
        const std::string name = RecordName(m_led, metaData, v, centre, w, model);

        ParamContainer record;
        const std::string fwhm = number_text::FormatG(w);
        const std::string peak = number_text::FormatG(centre);
        // The twins write the same keys in different order.
        if (m_led) {
            record.AddKeyValue("Name", name);
            record.AddKeyValue("PeakWavelength", peak);
            record.AddKeyValue("FWHM", fwhm);
        } else {
            record.AddKeyValue("FWHM", fwhm);
            record.AddKeyValue("Name", name);
            record.AddKeyValue("PeakWavelength", peak);
        }
        record.AddKeyValue("SpectralModel", model);
        db.AddEntry(record);

        if (host) {
            host->SetProgressBarPercentage((v + 1.0) / n * 100.0);
            // An abort stops the loop after the current record was added.
            if (host->UserWantsAbort())
                break;
        }
    }
    // An aborted run writes nothing and still returns true.
    if (host && host->UserWantsAbort())
        return true;
    WriteLEDList(db, *p.getStringParameter("ClipboardTargetGroup"));
    return true;
}

MultiEDCreateModule::MultiEDCreateModule()
    : MultiCreateModuleBase("MultiEDCreate", false)
{
}

MultiEDCreateModule::~MultiEDCreateModule() = default;

std::vector<SAutomationPtrList> MultiEDCreateModule::GetAutomationPtr()
{
    return {SAutomationPtrList("ecreate", static_cast<SAutomationPtrList::Function>(&MultiEDCreateModule::ecreate))};
}

bool MultiEDCreateModule::ecreate()
{
    return Generate();
}

MultiLEDCreateModule::MultiLEDCreateModule()
    : MultiCreateModuleBase("MultiLEDCreate", true)
{
}

MultiLEDCreateModule::~MultiLEDCreateModule() = default;

std::vector<SAutomationPtrList> MultiLEDCreateModule::GetAutomationPtr()
{
    return {SAutomationPtrList("create", static_cast<SAutomationPtrList::Function>(&MultiLEDCreateModule::create))};
}

bool MultiLEDCreateModule::create()
{
    return Generate();
}
