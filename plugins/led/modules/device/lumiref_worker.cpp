/*
 * Runs the device link on the worker's own thread. Start opens the port and handshakes, then Cycle
 * repeats through the single-shot pause timer until End. Each Cycle first sends the queued writes,
 * then reads the whole table into m_buffer and reports the result as signals. RequestStop may come
 * from another thread: it sets the atomic flag, wakes the handshake's waits and queues End onto
 * the worker's event loop. End is final, since m_ended makes a later Cycle, Write or queued stop
 * do nothing.
 */
#include "modules/device/lumiref_worker.h"

#include "modules/device/lumiref_pic_comm.h"

#include "core/calc_form.h"
#include "core/module_interface.h"

#include <QThread>

#include <cstdarg>

namespace {

// Colour for status lines that are not errors.
constexpr COLORREF kNoticeColour = 0x000700; // nearly black

} // namespace

LumirefWorker::LumirefWorker(std::string portName, const DeviceTimings& timings, ModuleInterface* log)
    : m_portName(std::move(portName))
    , m_timings(timings)
    , m_log(log)
{
    // Each Cycle rearms the timer at its own end, so cycles never overlap, and End breaks the
    // chain by stopping the timer.
    m_pause.setSingleShot(true);
    connect(&m_pause, &QTimer::timeout, this, &LumirefWorker::Cycle);
}

LumirefWorker::~LumirefWorker() = default;

void LumirefWorker::RequestStop()
{
    m_stop = true;
    // Wakes the handshake's attempt pause, so a stop during the handshake need not wait the pause
    // out.
    m_stopEvent.Set();
    // Ends a pause between two polls at once; runs after the exchange under way otherwise.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The check keeps a stop that arrives after the worker has ended from logging and
            // signalling a second time.
            if (!m_ended)
                End(true);
        },
        Qt::QueuedConnection);
}

void LumirefWorker::Log(const char* format, ...)
{
    // Without a host, the lines are dropped.
    if (!m_log)
        return;
    va_list args;
    va_start(args, format);
    m_log->AddLogMessageV(format, args);
    va_end(args);
}

void LumirefWorker::Log(COLORREF colour, const char* format, ...)
{
    if (!m_log)
        return;
    va_list args;
    va_start(args, format);
    m_log->AddLogColorMessageV(colour, format, args);
    va_end(args);
}

void LumirefWorker::Start()
{
    // A failed handshake ends without the closing line, since no polling link existed.
    if (!Handshake()) {
        End(false);
        return;
    }
    Cycle();
}

bool LumirefWorker::Handshake()
{
    // The link is created here, on the worker thread, because it must live in the thread that
    // created it.
    m_link = std::make_unique<SerialLink>(m_timings.readTimeout);
    switch (m_link->Open(m_portName)) {
    case SerialLink::OpenResult::OpenFailed:
        Log("FEHLER: Konnte Schnittstelle '%s' nicht öffnen", m_portName.c_str());
        return false;
    case SerialLink::OpenResult::SettingFailed:
        Log(kErrorColour, "Fehler: SetCommState() liefert Fehlercode: %d", m_link->SettingError());
        return false;
    case SerialLink::OpenResult::Opened:
        break;
    }
    m_comm = std::make_unique<LumirefPICComm>(*m_link, m_timings.patientTries);
    LumirefPICComm& comm = *m_comm;

    constexpr int kAttempts = DeviceTimings::kAttempts;
    constexpr int kPingsPerAttempt = DeviceTimings::kPingsPerAttempt;
    bool found = false;
    // A stop or a vanished line cuts the attempts short. An attempt succeeds only when
    // kPingsPerAttempt pings in a row are answered; the first unanswered ping ends that attempt.
    for (int attempt = 1; attempt <= kAttempts && !found && !m_stop && !m_link->IsGone(); ++attempt) {
        Log("Verbindungsversuch %d von %d", attempt, kAttempts);
        int answered = 0;
        while (answered < kPingsPerAttempt && comm.Ping())
            ++answered;
        found = answered == kPingsPerAttempt;
        // There is no pause after the last attempt, so a failure is reported without waiting.
        if (!found && attempt < kAttempts && !m_link->IsGone())
            m_stopEvent.Wait(m_timings.attemptPause);
    }
    if (!found) {
        // A stop or a lost line is not reported as a missing controller; End logs a loss.
        if (!m_stop && !m_link->IsGone())
            Log(kErrorColour, "Fehler: Keine Verbindung zu Controller");
        return false;
    }
    Log(kHintColour, "Beleuchtungsquelle gefunden");

    int count = 0;
    const LumirefPICComm::Status counted = comm.TryGetParamCount(count);
    if (counted != LumirefPICComm::Status::Ok) {
        // Gone is left to End, which logs the loss.
        if (counted != LumirefPICComm::Status::Gone)
            Log(kErrorColour, "Fehler: Anzahl der Parameter der Beleuchtungsquelle nicht lesbar!");
        return false;
    }
    Log(kNoticeColour, "Lese %d Parameter", count);
    std::vector<bool> readOnly;
    // Bit 0 of a parameter's flags marks it read-only.
    for (int j = 0; j < count && !m_link->IsGone() && !m_stop; ++j) {
        m_names.push_back(comm.GetParamName(j));
        readOnly.push_back((comm.GetParamFlags(j) & 1) != 0);
    }
    // A partial table is never announced: a stop or a loss during the reading fails the handshake.
    if (m_link->IsGone() || m_stop)
        return false;
    // The buffer's size fixes the range every poll reads, indices 0 to count - 1.
    m_buffer.assign(static_cast<std::size_t>(count), 0.0);
    emit Connected(m_names, readOnly);
    return true;
}

void LumirefWorker::Write(int index, double value)
{
    // Writes after the end are dropped, as no cycle remains to send them.
    if (!m_ended)
        m_writes.emplace_back(index, value);
}

void LumirefWorker::Cycle()
{
    using Status = LumirefPICComm::Status;
    if (m_ended)
        return;
    if (m_stop) {
        End(true);
        return;
    }
    LumirefPICComm& comm = *m_comm;
    // The exchange takes the whole list and leaves m_writes empty. Written is emitted for every
    // request, whether it was taken, refused or gone.
    for (const auto& [index, value] : std::exchange(m_writes, {})) {
        const Status written = comm.TrySetValue(index, value);
        if (written != Status::Ok && written != Status::Gone) {
            // An index outside the table still gets its error line, with an empty name.
            const bool named = index >= 0 && index < static_cast<int>(m_names.size());
            Log(kErrorColour, "Fehler: Beleuchtungsquelle hat den Wert für '%s' nicht übernommen!",
                named ? m_names[static_cast<std::size_t>(index)].c_str() : "");
        }
        emit Written(index, written == Status::Ok);
    }
    // An empty table has nothing to poll (count - 1 would name every index there is).
    if (!m_buffer.empty()) {
        const Status read = comm.TryGetValues(0, static_cast<int>(m_buffer.size()) - 1, m_buffer.data());
        // Gone ends the worker at once, without the pause.
        if (read == Status::Gone) {
            End(true);
            return;
        }
        if (read == Status::Ok) {
            if (m_failing)
                Log(kNoticeColour, "Beleuchtungsquelle antwortet wieder");
            m_failing = false;
            emit ValuesRead(m_buffer);
        } else {
            // Once per run of failed reads; the last values stay.
            if (!m_failing)
                Log(kErrorColour, "Fehler: Werte der Beleuchtungsquelle konnten nicht gelesen werden!");
            m_failing = true;
            emit ReadFailed();
        }
    }
    // A stop set, or a loss found, during this cycle's exchanges ends the worker here rather than
    // after one more pause.
    if (m_stop || m_link->IsGone()) {
        End(true);
        return;
    }
    // The next Cycle runs from the event loop once the pause has passed, so queued writes and
    // stops are taken in between.
    m_pause.start(m_timings.pollPause);
}

void LumirefWorker::End(bool announce)
{
    // Set first, so any Cycle, Write or queued stop that arrives afterwards does nothing.
    m_ended = true;
    m_pause.stop();
    const bool lost = m_link && m_link->IsGone();
    if (lost)
        Log(kErrorColour, "Fehler: Verbindung zur Schnittstelle '%s' verloren!", m_portName.c_str());
    // The protocol object was made on the link and is dropped before it.
    m_comm.reset();
    m_link.reset(); // closes the port before anyone hears of the end
    if (announce)
        Log(kNoticeColour, "Verbindung mit Beleuchtungsquelle beendet");
    if (lost)
        emit Lost();
    emit Ended();
    // End runs on the worker's thread, so this ends that thread's own event loop.
    thread()->quit();
}
