/*
 * Tests the defaults of the host interface and drop target base classes, and how log calls reach a
 * host. Empty subclasses check that the queries shown give null, false or zero and that the
 * actions can be called without effect. A recording host then checks that formatted log calls
 * arrive as one finished text each. This holds with or without colour, through a forwarding
 * va_list wrapper, and for texts of many lengths. The log colours are pinned to fixed values.
 */
#include "core/log_colours.h"
#include "core/module_drop_target.h"
#include "core/module_interface.h"

#include "support/recording_host.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// BareHost overrides nothing, so each call on it below reaches the base class's default.
class BareHost : public ModuleInterface {};
class BareTarget : public ModuleDropTarget {};

// A wrapper with its own variable arguments, as a module's engine forwards its log calls.
void __attribute__((format(printf, 3, 4))) LogForwarded(ModuleInterface& host, COLORREF colour, const char* format, ...)
{
    // In the format attribute, host and colour count as arguments 1 and 2, so the compiler checks
    // the format string against the variadic arguments at each call.
    va_list args;
    va_start(args, format);
    // The va_list is passed on and not read here; va_end must follow before args leaves scope.
    host.AddLogColorMessageV(colour, format, args);
    va_end(args);
}

} // namespace

TEST(ModuleInterface, DefaultsAreEmpty)
{
    BareHost host;
    EXPECT_EQ(host.GetSpectrumTree(), nullptr);
    EXPECT_EQ(host.GetClipboardTree(), nullptr);
    EXPECT_EQ(host.GetModuleTree(), nullptr);
    EXPECT_EQ(host.GetModule("A:B"), nullptr);
    host.SetProgressBarPercentage(50.0);
    // The default setter drops the value, so the getter still gives 0 after setting 50.
    EXPECT_EQ(host.GetProgressBarPercentage(), 0.0);
    EXPECT_FALSE(host.UserWantsAbort());
    host.AddLogMessage("%s %d", "ignoriert", 1);
    host.AddLogColorMessage(kErrorColour, "Fehler: %s", "ignoriert");
    host.StartCalculation();
    host.EndCalculation();
    host.StartLive();
    host.InitLive();
    host.ResetLive();
    host.EndLive();
    host.SetStatusText("x");
    host.RepaintSpecView();
}

TEST(ModuleDropTarget, RefusesEveryDropByDefault)
{
    BareTarget target;
    // The queries are called through a const reference, so they must be callable on a const
    // target.
    const ModuleDropTarget& t = target;
    EXPECT_FALSE(t.CanDropSpecs());
    EXPECT_FALSE(t.CanDropGroup());
    EXPECT_FALSE(t.CanDropClipboardObjects());
    EXPECT_FALSE(t.CanDropClipboardGroup());
    EXPECT_FALSE(t.CanDropParams());
    EXPECT_FALSE(t.CanDropFunctions());
    EXPECT_FALSE(t.CanDropModules());
    EXPECT_FALSE(target.CanDrop("Text"));
    target.OnDropSpecs("A");
    target.OnDrop("A");
}

TEST(ModuleInterface, LogCallsArriveAsOneFinishedText)
{
    RecordingHost host;
    const std::string longName(10000, 'x');
    host.AddLogMessage("Spektrum %s: %d Punkte, %.2f%%", "A:B", 401, 99.5);
    // The percent text is an argument, not the format, so its %s, %d and %n must come through
    // unchanged.
    host.AddLogMessage("%s", "100% fertig, %s %d %n bleiben stehen");
    // A 10000 character argument must arrive whole, not cut short.
    host.AddLogColorMessage(kErrorColour, "Fehler: %s nicht gefunden", longName.c_str());
    host.AddLogMessage("kein Argument");
    LogForwarded(host, kHintColour, "Hinweis: %s (%u)", "weitergereicht", 3u);

    ASSERT_EQ(host.log.size(), 5u);
    EXPECT_EQ(host.log[0].text, "Spektrum A:B: 401 Punkte, 99.50%");
    // A message without colour records no colour at all rather than some default.
    EXPECT_EQ(host.log[0].colour, std::nullopt);
    EXPECT_EQ(host.log[1].text, "100% fertig, %s %d %n bleiben stehen");
    EXPECT_EQ(host.log[2].text, "Fehler: " + longName + " nicht gefunden");
    EXPECT_EQ(host.log[2].colour, kErrorColour);
    EXPECT_EQ(host.log[3].text, "kein Argument");
    EXPECT_EQ(host.log[4].text, "Hinweis: weitergereicht (3)");
    EXPECT_EQ(host.log[4].colour, kHintColour);
}

TEST(ModuleInterface, LogTextsOfAnyLengthArriveWhole)
{
    RecordingHost host;
    // The lengths sit on both sides of 512, plus empty and very long texts, and each must come
    // back whole with its trailing bar.
    for (std::size_t length : {0u, 1u, 510u, 511u, 512u, 513u, 4096u, 100000u}) {
        SCOPED_TRACE(length);
        const std::string text(length, 'a');
        host.AddLogMessage("%s|", text.c_str());
        EXPECT_EQ(host.log.back().text, text + "|");
    }
}

// Users know error lines by their dark red and hints by their dark green.
TEST(LogColours, ErrorsAreDarkRedAndHintsDarkGreen)
{
    EXPECT_EQ(kErrorColour, RGB(0x70, 0, 0));
    EXPECT_EQ(kHintColour, RGB(0, 0x70, 0));
}
