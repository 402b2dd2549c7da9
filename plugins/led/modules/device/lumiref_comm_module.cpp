#include "modules/device/lumiref_comm_module.h"

#include "modules/device/lumiref_worker.h"

#include "engine/grid.h"
#include "engine/ls_matrix.h"
#include "engine/spectra_set.h"

#include "core/clipboard_object.h"
#include "core/module_interface.h"
#include "core/path_names.h"
#include "core/run_bracket.h"

#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <array>
#include <climits>
#include <memory>

namespace {

const char kNoConnection[] = "Fehler: Keine Verbindung zur Beleuchtungsquelle!";
const char kNoValues[] = "Fehler: Die Beleuchtungsquelle hat keine Messwerte geliefert!";

// A clipboard object group:leaf holding values as the double array parameter.
template <std::size_t N>
void FileValues(ClipboardTree& clipboard, const std::string& group, const std::string& leaf, const char* parameter,
                const std::array<double, N>& values)
{
    auto object = std::make_unique<ClipboardObject>();
    std::string name = group + ":" + leaf;
    NormColons(name);
    object->SetName(name);
    object->GetParameters().addDouble1DArrayParameter(parameter, "", static_cast<int>(N), values.data(), 0.0);
    if (clipboard.AddInserter(object.get()))
        object.release();
}

} // namespace

LumirefCommModule::LumirefCommModule()
    : LEDModuleBase("LumirefComm")
{
    ns_param::Paramora& p = getParameters();
    p.addStringParameter("COMPort", "", "COM1", "COM1");
    p.addBoolParameter("Connected", "", false, false);
    p.addStringParameter("InterpolatorSpecs", "", "", "");
    p.addStringParameter("TargetGroup", "", "", "");
    p.addStringParameter("LightnessesTargetGroup", "", "", "");
    p.addStringParameter("MeasuresTargetGroup", "", "", "");
    // Any count: none or fewer records no sample. Any pause that is not negative: the pause
    // lets the window's events through whatever its length; a negative one the form refuses.
    p.addIntParameter("SpecCount", "", 1, INT_MIN, INT_MAX, 1);
    p.addIntParameter("MeasureInterval", "", 1000, 0, INT_MAX, 1000);
    p.addBoolParameter("LightnessSeries", "", false, false);
    p.addIntParameter("LEDIndex", "", 1, 1, 6, 1);
}

LumirefCommModule::~LumirefCommModule()
{
    // The worker uses the host until its end: stop it and join it here, before the plug-in
    // that holds its code may be unloaded. Nobody hears of this end.
    QObject::disconnect(&m_events, nullptr, nullptr, nullptr);
    StopWorker();
}

std::vector<SAutomationPtrList> LumirefCommModule::GetAutomationPtr()
{
    using F = SAutomationPtrList::Function;
    return {SAutomationPtrList("connect", static_cast<F>(&LumirefCommModule::connect)),
            SAutomationPtrList("disconnect", static_cast<F>(&LumirefCommModule::disconnect)),
            SAutomationPtrList("create_values", static_cast<F>(&LumirefCommModule::create_values))};
}

// ---- the worker's life ----

bool LumirefCommModule::WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds bound)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + bound;
    while (!done()) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return false;
        // Every change of the state comes as an event on this thread, so none can slip in
        // between the test and exec().
        QEventLoop loop;
        QObject::connect(&m_events, &LumirefCommEvents::Changed, &loop, &QEventLoop::quit);
        // A timer of this wait, gone with it: QTimer::singleShot would leave its timer behind
        // until the bound passes, a child of the thread's event dispatcher holding a call into
        // this plug-in, which the application's end would make after the plug-in has gone.
        QTimer bound;
        bound.setSingleShot(true);
        QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
        bound.start(left);
        loop.exec();
    }
    return true;
}

bool LumirefCommModule::connect()
{
    RunGuard guard(*this, Numbers::Unread);
    if (!guard)
        return m_connected;
    if (m_connected)
        return true;
    if (!m_starting) {
        StopWorker(); // one that has ended
        m_starting = true;
        m_writesAsked = m_writesDone = 0;
        m_thread = std::make_unique<QThread>();
        m_worker = std::make_unique<LumirefWorker>(*getParameters().getStringParameter("COMPort"), m_timings,
                                                   GetModuleInterface());
        m_worker->moveToThread(m_thread.get());
        LumirefWorker* worker = m_worker.get();
        Follow(worker, &LumirefWorker::Connected, &LumirefCommModule::OnConnected);
        Follow(worker, &LumirefWorker::ValuesRead, &LumirefCommModule::OnValuesRead);
        Follow(worker, &LumirefWorker::ReadFailed, &LumirefCommModule::OnPolled);
        Follow(worker, &LumirefWorker::Written, &LumirefCommModule::OnWritten);
        Follow(worker, &LumirefWorker::Lost, &LumirefCommModule::OnLost);
        Follow(worker, &LumirefWorker::Ended, &LumirefCommModule::OnEnded);
        m_thread->start();
        QMetaObject::invokeMethod(worker, &LumirefWorker::Start, Qt::QueuedConnection);
    }
    WaitUntil([this] { return m_connected || !m_starting; }, m_timings.ConnectBound());
    emit m_events.LinkChanged();
    return m_connected;
}

bool LumirefCommModule::disconnect()
{
    RunGuard guard(*this, Numbers::Unread);
    if (!guard)
        return true;
    if (!m_starting) {
        StopWorker(); // one that has ended
        return true;
    }
    m_worker->RequestStop();
    WaitUntil([this] { return !m_starting; }, m_timings.StopBound());
    // Every exchange of the worker is bounded by its time-outs: the join ends.
    StopWorker();
    emit m_events.LinkChanged();
    return true;
}

void LumirefCommModule::StopWorker()
{
    if (!m_thread)
        return;
    m_worker->RequestStop();
    m_thread->wait();
    m_worker.reset();
    m_thread.reset();
    ++m_generation;
    if (m_starting)
        OnEnded(); // its end was still queued
}

// ---- what the worker tells ----

template <class... Args>
void LumirefCommModule::Follow(LumirefWorker* worker, void (LumirefWorker::*signal)(Args...),
                               void (LumirefCommModule::*handler)(Args...))
{
    // The signal comes queued; one of a worker dropped since is ignored.
    const int generation = m_generation;
    QObject::connect(worker, signal, &m_events, [this, generation, handler](Args... args) {
        if (generation == m_generation)
            (this->*handler)(args...);
    });
}

void LumirefCommModule::OnConnected(const std::vector<std::string>& names, const std::vector<bool>& readOnly)
{
    m_names = names;
    m_readOnly = readOnly;
    m_values.assign(names.size(), 0.0);
    m_delivered = false;
    m_polls = 0;
    m_connected = true;
    emit m_events.TableRead(m_names, m_values, m_readOnly);
    emit m_events.LinkChanged();
    emit m_events.Changed();
}

void LumirefCommModule::OnValuesRead(const std::vector<double>& values)
{
    if (values.size() == m_values.size()) {
        m_values = values;
        m_delivered = true;
        emit m_events.ValuesRead(m_values);
    }
    OnPolled();
}

void LumirefCommModule::OnPolled()
{
    ++m_polls;
    emit m_events.Changed();
}

void LumirefCommModule::OnWritten(int, bool)
{
    ++m_writesDone;
    emit m_events.Changed();
}

void LumirefCommModule::OnLost()
{
    // Nothing more comes from the device; the worker's end follows.
    m_connected = false;
    emit m_events.Changed();
}

void LumirefCommModule::OnEnded()
{
    m_connected = false;
    m_starting = false;
    m_names.clear();
    m_values.clear();
    m_readOnly.clear();
    m_delivered = false;
    emit m_events.LinkChanged();
    emit m_events.Changed();
}

// ---- value writes ----

bool LumirefCommModule::WriteToDevice(int index, double value)
{
    if (!m_connected) {
        LogError("%s", kNoConnection);
        return false;
    }
    if (m_writeWaiting) {
        LogError("Fehler: Ein Wert wird noch an die Beleuchtungsquelle gesendet!");
        return false;
    }
    m_writeWaiting = true;
    // The worker answers every write it takes, in order.
    const int ticket = ++m_writesAsked;
    LumirefWorker* worker = m_worker.get();
    QMetaObject::invokeMethod(worker, [worker, index, value] { worker->Write(index, value); }, Qt::QueuedConnection);
    const auto written = [this, ticket] { return m_writesDone >= ticket; };
    const bool answered = WaitUntil([this, &written] { return written() || !m_starting; }, m_timings.CycleBound());
    m_writeWaiting = false;
    if (written())
        return true;
    if (answered || !m_connected)
        LogError("%s", kNoConnection);
    else
        LogError("Fehler: Beleuchtungsquelle hat den Wert nicht rechtzeitig übernommen!");
    return false;
}

void LumirefCommModule::SetDeviceValue(int index, double value)
{
    // An edit in the display waits for the worker with events flowing: inside the host's
    // calculation bracket, so nothing can close the project or remove this module meanwhile.
    const RunBracket busy(GetModuleInterface());
    WriteToDevice(index, value);
}

int LumirefCommModule::FindParam(const std::string& name) const
{
    return lumiref::FindRow(m_names, name);
}

bool LumirefCommModule::DeliveredValues(std::vector<double>& values) const
{
    if (!m_delivered)
        return false;
    values = m_values;
    return true;
}

// ---- recording ----

calc::OwnRange LumirefCommModule::OwnRangeOf(const std::string& name)
{
    return name == "LEDIndex" ? calc::OwnRange::Clamped : calc::OwnRange::None;
}

bool LumirefCommModule::create_values()
{
    // The connection, the interpolator and the device's rows have their own lines before the
    // range rule.
    RunGuard guard(*this, Numbers::Unread);
    if (!guard)
        return false;
    if (!m_connected) {
        LogError("%s", kNoConnection);
        return false;
    }
    ModuleInterface* host = GetModuleInterface();
    if (!host)
        return false;
    Run run(*this);
    const lumiref::RecordSettings settings = ReadRecordSettings();
    lumiref::Interpolator interpolator;
    if (settings.Spectra() && !ReadInterpolator(settings.interpolator, interpolator))
        return false;
    // The positions belong to the table the worker read; a new table (a new connection)
    // has another size, which every sample checks.
    const std::size_t tableSize = m_names.size();
    lumiref::Rows rows;
    const std::string missing = lumiref::FindRows(settings, m_names, rows);
    if (!missing.empty()) {
        LogError("Fehler: Parameter '%s' nicht gefunden!", missing.c_str());
        return false;
    }
    // The count and the pause are read once the interpolator and the rows have had their lines.
    if (!ParametersInRange())
        return false;
    if (!AwaitFirstValues(tableSize))
        return false;
    return RecordSamples(*host, settings, rows, interpolator, tableSize);
}

lumiref::RecordSettings LumirefCommModule::ReadRecordSettings()
{
    ns_param::Paramora& p = getParameters();
    lumiref::RecordSettings s;
    s.interpolator = *p.getStringParameter("InterpolatorSpecs");
    s.spectraGroup = *p.getStringParameter("TargetGroup");
    s.measuresGroup = *p.getStringParameter("MeasuresTargetGroup");
    s.lightnessGroup = *p.getStringParameter("LightnessesTargetGroup");
    s.sweep = *p.getBoolParameter("LightnessSeries");
    // Clamped before the 1 is taken off: the lowest int has nothing below it.
    s.led = std::clamp(*p.getIntParameter("LEDIndex"), 1, lumiref::kLeds) - 1;
    s.count = *p.getIntParameter("SpecCount");
    return s;
}

bool LumirefCommModule::ReadInterpolator(const std::string& selection, lumiref::Interpolator& interpolator)
{
    SpectraSet set;
    ReadSpectraSet(set, selection);
    if (set.GetCount() != lumiref::kSensors) {
        LogError("Fehler: Interpolator muss genau 7 Spektren umfassen!");
        return false;
    }
    // A sample spectrum has the grid's points; an interpolator spectrum adds to its first ones.
    interpolator.rows = GridPointCount();
    const int copied = std::max(0, std::min(interpolator.rows, set.PointCount));
    for (int i = 0; i < lumiref::kSensors; ++i) {
        const LSMatrix column = set.GetSpectrum(i);
        interpolator.columns.emplace_back(column, column + copied);
    }
    return true;
}

bool LumirefCommModule::AwaitFirstValues(std::size_t tableSize)
{
    // Right after connecting the first poll may still be under way. Without values the
    // device delivered whole there is nothing to record: the table's zeros were never measured.
    WaitUntil([this] { return m_polls > 0 || !m_connected; }, m_timings.CycleBound());
    std::vector<double> values;
    return SampleValues(values, tableSize);
}

bool LumirefCommModule::SampleValues(std::vector<double>& values, std::size_t tableSize)
{
    const bool delivered = DeliveredValues(values);
    if (!m_connected) {
        LogError("%s", kNoConnection);
        return false;
    }
    if (!delivered) {
        LogError("%s", kNoValues);
        return false;
    }
    if (values.size() != tableSize) {
        LogError("%s", kNoConnection);
        return false;
    }
    return true;
}

bool LumirefCommModule::RecordSamples(ModuleInterface& host, const lumiref::RecordSettings& settings,
                                      const lumiref::Rows& rows, const lumiref::Interpolator& interpolator,
                                      std::size_t tableSize)
{
    LSMatrixHandle spectrum(interpolator.rows, 1);
    if (settings.Spectra() && !spectrum)
        return false;
    ClipboardTree* clipboard = host.GetClipboardTree();
    const int count = settings.count;
    const int swept = rows.lightness[static_cast<std::size_t>(settings.led)];
    std::vector<double> values;
    for (int k = 0; k < count; ++k) {
        host.SetStatusText("Bearbeite Wert " + std::to_string(k + 1) + " von " + std::to_string(count));
        if (settings.sweep && !WriteToDevice(swept, lumiref::SweepLevel(k, count)))
            return false;
        if (!SampleValues(values, tableSize))
            return false;
        FileSample(clipboard, settings, k, lumiref::TakeSample(settings, rows, interpolator, values), spectrum);
        host.SetProgressBarPercentage(static_cast<double>(k) * 100.0 / static_cast<double>(count));
        if (host.UserWantsAbort())
            break;
        // The pause handles events, so the abort button and the display stay alive; it ends
        // early when the worker ends. Its length is read for each sample, so an interval
        // changed while the recording runs takes effect at the next pause.
        const std::chrono::milliseconds interval(*getParameters().getIntParameter("MeasureInterval"));
        WaitUntil([this] { return !m_starting; }, interval);
        if (host.UserWantsAbort())
            break;
    }
    return true;
}

void LumirefCommModule::FileSample(ClipboardTree* clipboard, const lumiref::RecordSettings& settings, int k,
                                   const lumiref::Sample& sample, LSMatrix spectrum)
{
    const std::string number = std::to_string(k);
    if (settings.Spectra()) {
        std::copy(sample.spectrum.begin(), sample.spectrum.end(), spectrum);
        SpectraSet set;
        set.AddSpectrum("LRSpec" + number, spectrum);
        WriteSpectraSet(set, settings.spectraGroup);
    }
    if (settings.Measures() && clipboard)
        FileValues(*clipboard, settings.measuresGroup, "Measure" + number, "Measures", sample.measures);
    if (settings.Lightnesses() && clipboard)
        FileValues(*clipboard, settings.lightnessGroup, "Lightnesses" + number, "Lightnesses", sample.levels);
}
