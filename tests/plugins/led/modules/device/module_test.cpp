// The device module's link: finding the controller, reading and polling its table, value
// writes, lost lines and the worker's end.
#include "device_fixture.h"

#include "modules/device/lumiref_pic_comm.h"
#include "modules/device/serial_link.h"

#include <QAbstractEventDispatcher>

#include <memory>
#include <optional>

namespace {

using namespace device_test;

using Bytes = std::vector<std::uint8_t>;

TEST_F(DeviceTest, ConnectFindsTheControllerReadsItsTableAndPolls)
{
    // RunAutomation gives an optional result, here true for the 'connect' command.
    EXPECT_EQ(module.RunAutomation("connect"), std::optional<bool>(true));
    EXPECT_TRUE(module.IsConnected());
    // Line gives back an empty text when no such line was logged, so comparing the text checks
    // that the attempt line was logged.
    const RecordingHost::LogLine attempt = Line("Verbindungsversuch 1 von 5");
    EXPECT_EQ(attempt.text, "Verbindungsversuch 1 von 5");
    EXPECT_FALSE(attempt.colour.has_value()) << "a plain line";
    EXPECT_EQ(Line("Beleuchtungsquelle gefunden").colour, std::optional<COLORREF>(kHintColour));
    EXPECT_EQ(Line("Lese 16 Parameter").colour, std::optional<COLORREF>(kNotice));

    std::vector<std::string> names;
    std::vector<bool> readOnly;
    for (const auto& row : LightSourceSimulator::DefaultRows()) {
        names.push_back(row.name);
        // Bit 0 of a row's flags marks it read-only.
        readOnly.push_back(row.flags & 1);
    }
    EXPECT_EQ(module.ParameterNames(), names);
    EXPECT_EQ(module.ReadOnlyFlags(), readOnly);
    // FindParam matches whole, case-sensitive names only: 'sensordiv' and 'Sensor' both give -1.
    EXPECT_EQ(module.FindParam("SensorDiv"), 13);
    EXPECT_EQ(module.FindParam("sensordiv"), -1);
    EXPECT_EQ(module.FindParam("Sensor"), -1);

    // Pings, count, name and flags row by row, then one request for all values per cycle.
    ASSERT_TRUE(sim.WaitForCommand(0xC2, 3, kWait));
    const auto requests = sim.Requests();
    // Three pings, one count request, then a name request (0xCD) and a flags request (0xCE) for
    // each row index j with a zero byte, then one 0xC2 read of rows 0 to 15 per cycle: 4 + 32 + 3
    // = 39 requests are checked.
    std::vector<Bytes> expected = {{0xC0}, {0xC0}, {0xC0}, {0xCC}};
    for (std::uint8_t j = 0; j < 16; ++j) {
        expected.push_back({0xCD, j, 0});
        expected.push_back({0xCE, j, 0});
    }
    for (int cycle = 0; cycle < 3; ++cycle)
        expected.push_back({0xC2, 0, 0, 15, 0});
    // More poll cycles may have run by now, so only the first 39 requests are compared.
    ASSERT_GE(requests.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(requests[i].bytes, expected[i]) << i;
    // A poll has stored the device's values (the sensors drift from one poll to the next).
    ASSERT_TRUE(QTest::qWaitFor([this] { return module.ParameterValues().at(13) != 0.0; }, 10000));
    const std::vector<double> values = module.ParameterValues();
    // As in the form test, the value is the device's float widened to double.
    EXPECT_EQ(values[13], static_cast<double>(8.000742f));
    EXPECT_EQ(values[15], static_cast<double>(2.2979157f));
    // Row 0 drifts between polls, so only its range from 10 up to just under 10.5 is checked.
    EXPECT_GE(values[0], 10.0);
    EXPECT_LT(values[0], 10.5);

    // A second connect starts no second worker.
    EXPECT_TRUE(module.connect());
    // The attempt line was logged once only, so the second connect ran no handshake.
    EXPECT_EQ(CountLines("Verbindungsversuch 1 von 5"), 1);

    EXPECT_EQ(module.RunAutomation("disconnect"), std::optional<bool>(true));
    EXPECT_FALSE(module.IsConnected());
    // After disconnect the worker is already gone and the tables are empty.
    EXPECT_FALSE(module.IsStarting());
    EXPECT_EQ(Line("Verbindung mit Beleuchtungsquelle beendet").colour, std::optional<COLORREF>(kNotice));
    EXPECT_TRUE(module.ParameterNames().empty());
    EXPECT_TRUE(module.ParameterValues().empty());
    // The port is free again, and disconnect without a link is nothing.
    SerialLink other;
    EXPECT_EQ(other.Open(sim.PortName()), SerialLink::OpenResult::Opened);
    other.Close();
    EXPECT_TRUE(module.disconnect());
    // The same module can link again after a disconnect.
    EXPECT_TRUE(module.connect()) << "a link can start again";
}

TEST_F(DeviceTest, Handshakes)
{
    const std::string missing = "/dev/orvanta-no-such-port";
    const struct {
        const char* name;
        Faults faults;
        std::string port; // empty: the simulator's
        bool connects;
        int attempts;
        const char* error; // the last line with its colour, or null
        std::optional<COLORREF> colour;
    } cases[] = {
        {"silent device", [] { Faults f; f.silent = true; return f; }(), "", false, 5,
         "Fehler: Keine Verbindung zu Controller", kErrorColour},
        {"two of three pings each time", [] { Faults f; f.pingsAnswered = 2; return f; }(), "", false, 5,
         "Fehler: Keine Verbindung zu Controller", kErrorColour},
        {"all three pings only in attempt 5",
         [] { Faults f; f.pingsAnswered = 2; f.allPingsFromAttempt = 5; return f; }(), "", true, 5,
         "Lese 16 Parameter", kNotice},
        {"no such port", {}, missing, false, 0, "FEHLER: Konnte Schnittstelle '/dev/orvanta-no-such-port' nicht öffnen",
         std::nullopt},
        {"count reply cut short", [] { Faults f; f.cutAfter = 2; f.only = 0xCC; return f; }(), "", false, 1,
         "Fehler: Anzahl der Parameter der Beleuchtungsquelle nicht lesbar!", kErrorColour},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The worker may be logging at the same time, so the log is cleared under its mutex.
            std::lock_guard lock(host.logMutex);
            host.log.clear();
        }
        sim.SetFaults(c.faults);
        module.getParameters().setStringParameter("COMPort", c.port.empty() ? sim.PortName() : c.port);
        EXPECT_EQ(module.connect(), c.connects);
        // The module is left starting only when the connect succeeded.
        EXPECT_EQ(module.IsStarting(), c.connects) << "a failed start leaves the module idle";
        int attempts = 0;
        // The attempt lines for 1 to 5 are summed: an open that fails gives 0, and a cut count
        // reply ends the handshake after one attempt.
        for (int i = 1; i <= 5; ++i)
            attempts += CountLines("Verbindungsversuch " + std::to_string(i) + " von 5");
        EXPECT_EQ(attempts, c.attempts);
        const auto log = host.LogSnapshot();
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.back().text, c.error);
        EXPECT_EQ(log.back().colour, c.colour);
        // Each case disconnects, whether it connected or not, and the result is ignored.
        module.disconnect();
        // The port was closed whatever happened.
        SerialLink other;
        EXPECT_EQ(other.Open(sim.PortName()), SerialLink::OpenResult::Opened);
    }
}

TEST_F(DeviceTest, ValueWritesReachTheDeviceOrSayWhyNot)
{
    // Without a worker the write fails at once and sends nothing.
    module.SetDeviceValue(7, 0.5);
    EXPECT_EQ(host.LogTexts().back(), "Fehler: Keine Verbindung zur Beleuchtungsquelle!") << "no worker: at once";
    EXPECT_EQ(CountRequests(0xC3), 0);

    ASSERT_TRUE(module.connect());
    // The calls are cleared so that the bracket checked below is the write's own.
    host.calls.clear();
    module.SetDeviceValue(8, 0.8);
    EXPECT_EQ(sim.Value(8), 0.8f) << "sent before SetDeviceValue returned";
    // The wait for the worker lets events through: only inside the calculation bracket.
    ASSERT_FALSE(host.calls.empty());
    EXPECT_EQ(host.calls.front(), "StartCalculation");
    EXPECT_EQ(host.calls.back(), "EndCalculation");
    const auto requests = sim.Requests();
    const auto write = std::find_if(requests.begin(), requests.end(), [](const auto& r) { return r.command == 0xC3; });
    ASSERT_NE(write, requests.end());
    // The write is 0xC3, row 8, a zero byte, then 0.8f (0x3F4CCCCD) as its four IEEE-754 bytes,
    // lowest byte first.
    EXPECT_EQ(write->bytes, (Bytes{0xC3, 8, 0, 0xCD, 0xCC, 0x4C, 0x3F}));

    // A read-only row refuses: the device keeps its value and the log says so.
    module.SetDeviceValue(13, 1.0);
    EXPECT_EQ(sim.Value(13), 8.000742f);
    EXPECT_TRUE(host.WaitForLine("Fehler: Beleuchtungsquelle hat den Wert für 'SensorDiv' nicht übernommen!", kWait));
    // An unanswered write is reported as well.
    Faults f;
    f.silent = true;
    // Only the write goes unanswered; polling goes on.
    f.only = 0xC3;
    sim.SetFaults(f);
    module.SetDeviceValue(9, 0.25);
    // The line is counted right away, so the missing answer was reported before SetDeviceValue
    // returned.
    EXPECT_EQ(CountLines("Fehler: Beleuchtungsquelle hat den Wert für 'Lightness3' nicht übernommen!"), 1);
    sim.SetFaults({});

    ASSERT_TRUE(module.disconnect());
    module.SetDeviceValue(8, 0.1);
    // After disconnect a write no longer reaches the device, which keeps 0.8.
    EXPECT_EQ(sim.Value(8), 0.8f);
    EXPECT_EQ(host.LogTexts().back(), "Fehler: Keine Verbindung zur Beleuchtungsquelle!");
}

TEST_F(DeviceTest, FailedReadsKeepTheLastValuesAndAreReportedOncePerRun)
{
    ASSERT_TRUE(module.connect());
    ASSERT_TRUE(QTest::qWaitFor([this] { return module.ParameterValues().at(13) != 0.0; }, 10000));
    Faults f;
    // Every value read (0xC2) is answered with the refusing byte 0xE1 instead of a normal reply.
    f.ack = 0xE1;
    f.only = 0xC2;
    sim.SetFaults(f);
    const std::string failed = "Fehler: Werte der Beleuchtungsquelle konnten nicht gelesen werden!";
    ASSERT_TRUE(host.WaitForLine(failed, kWait));
    const int before = CountRequests(0xC2);
    // Three more reads after the report show that polling goes on while it fails.
    ASSERT_TRUE(sim.WaitForCommand(0xC2, before + 3, kWait)) << "the failing reads go on";
    EXPECT_EQ(module.ParameterValues().at(13), static_cast<double>(8.000742f)) << "the last values stay";
    // Several failed reads still give a single report.
    EXPECT_EQ(CountLines(failed), 1);
    sim.SetFaults({});
    ASSERT_TRUE(host.WaitForLine("Beleuchtungsquelle antwortet wieder", kWait));
    EXPECT_EQ(Line("Beleuchtungsquelle antwortet wieder").colour, std::optional<COLORREF>(kNotice));
    // Once the device answers again it is announced in the notice colour, and the failure report
    // is still not repeated.
    EXPECT_EQ(CountLines(failed), 1);
    EXPECT_TRUE(module.IsConnected());
}

TEST_F(DeviceTest, AVanishingDeviceEndsTheWorker)
{
    ASSERT_TRUE(module.connect());
    // Closing the simulator's line makes the link fail while the worker is running.
    sim.CloseLine();
    ASSERT_TRUE(WorkerEnds());
    const auto texts = host.LogTexts();
    ASSERT_GE(texts.size(), 2u);
    // The lost-link error comes right before the line that the link has ended.
    EXPECT_EQ(texts[texts.size() - 2], "Fehler: Verbindung zur Schnittstelle '" + sim.PortName() + "' verloren!");
    EXPECT_EQ(texts.back(), "Verbindung mit Beleuchtungsquelle beendet");
    EXPECT_FALSE(module.IsConnected());
    EXPECT_TRUE(module.ParameterNames().empty());
    // After the worker has ended by itself, disconnect still succeeds.
    EXPECT_TRUE(module.disconnect());
    // create_values fails without a link and logs that there is none.
    EXPECT_FALSE(module.create_values());
    EXPECT_EQ(host.LogTexts().back(), "Fehler: Keine Verbindung zur Beleuchtungsquelle!");
}

class EmptyDeviceTest : public DeviceTest {
protected:
    // The simulator starts with no rows at all.
    EmptyDeviceTest() : DeviceTest({}) {}
};

TEST_F(EmptyDeviceTest, AnEmptyTableIsNeverPolled)
{
    ASSERT_TRUE(module.connect());
    EXPECT_EQ(Line("Lese 0 Parameter").colour, std::optional<COLORREF>(kNotice));
    // Each write is taken at the start of a cycle: after the second, a whole cycle has run.
    module.SetDeviceValue(0, 1.0);
    module.SetDeviceValue(0, 2.0);
    // Both writes were sent, because SetDeviceValue waits until the worker has taken each one.
    EXPECT_EQ(CountRequests(0xC3), 2);
    ASSERT_TRUE(module.disconnect());
    // With zero rows the worker never sends a value read.
    EXPECT_EQ(CountRequests(0xC2), 0);
}

TEST_F(DeviceTest, DestroyingAConnectedModuleStopsItsWorker)
{
    // This module is wired to the host by SetModuleInterface rather than by the fixture.
    auto other = std::make_unique<LumirefCommModule>();
    other->SetTimings(ShortTimings());
    other->SetModuleInterface(&host);
    other->getParameters().setStringParameter("COMPort", sim.PortName());
    ASSERT_TRUE(other->connect());
    // One poll makes sure the worker is running before the module is destroyed while it is still
    // connected.
    ASSERT_TRUE(sim.WaitForCommand(0xC2, 1, kWait));
    other.reset();
    // Joined: the port is free at once.
    SerialLink link;
    EXPECT_EQ(link.Open(sim.PortName()), SerialLink::OpenResult::Opened);
}

// The waits of connect, a value write and disconnect, over two links, leave nothing with the
// GUI thread's event dispatcher: whatever stayed there would outlive the module and call into
// the unloaded plug-in when the application ends.
TEST_F(DeviceTest, LinksLeaveNothingWithTheEventDispatcher)
{
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    ASSERT_NE(dispatcher, nullptr);
    // The dispatcher's children are recorded before any link so that leftovers can be spotted
    // afterwards.
    const QObjectList before = dispatcher->children();
    {
        LumirefCommModule other;
        other.SetTimings(ShortTimings());
        other.SetModuleInterface(&host);
        other.getParameters().setStringParameter("COMPort", sim.PortName());
        for (int link = 1; link <= 2; ++link) {
            SCOPED_TRACE(link);
            ASSERT_TRUE(other.connect());
            // 0.25 and 0.5 are exact floats, so the device's value compares exactly.
            other.SetDeviceValue(8, 0.25 * link);
            EXPECT_EQ(sim.Value(8), 0.25f * link);
            ASSERT_TRUE(other.disconnect());
        }
        // The module leaves the scope still connected, so its destructor has to end the third
        // link.
        ASSERT_TRUE(other.connect());
    }
    // Objects queued with deleteLater are deleted first, so only objects that would really stay
    // are compared.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(dispatcher->children(), before);
}

} // namespace
