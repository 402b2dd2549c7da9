/*
 * Checks that EngineLog and EngineLogColor reach a host only while CurrentHost points at it: lines
 * before it is set and after it is cleared are dropped, and only the coloured call records a
 * colour.
 */
#include "engine/engine_log.h"

#include "support/recording_host.h"
#include "core/log_colours.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(EngineLog, LinesGoToTheCurrentHostOnly)
{
    ASSERT_EQ(CurrentHost.load(), nullptr) << "no host at load";
    EngineLog("dropped %d", 1);
    EngineLogColor(kErrorColour, "dropped too");

    RecordingHost host;
    CurrentHost = &host;
    // The percent signs sit in an argument rather than the format, so they must come out
    // unchanged.
    const std::string userText = "Datei 100% fertig %s";
    EngineLog("Lade...%s", userText.c_str());
    EngineLogColor(kErrorColour, "Fehler: %d von %d", 2, 3);
    CurrentHost = nullptr;
    EngineLog("dropped again");

    EXPECT_EQ(host.LogTexts(), (std::vector<std::string>{"Lade...Datei 100% fertig %s", "Fehler: 2 von 3"}));
    ASSERT_EQ(host.log.size(), 2u);
    EXPECT_FALSE(host.log[0].colour.has_value());
    EXPECT_EQ(host.log[1].colour, COLORREF{kErrorColour});
}
