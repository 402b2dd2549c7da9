/*
 * Checks the text helpers of the tree panes against a fixed character width: breaking a name at
 * its '|' marks into two lines, trimming its end by characters, and judging and stripping item
 * names. With 7 pixels per character, a width of 100 holds 14 characters.
 */
#include "ui/tree_text.h"

#include <gtest/gtest.h>

namespace {

// Each UTF-16 unit counts 7 pixels, so 'Farbwerte be' is 84 pixels and 'Farbwerte berech' is 112,
// which is why width 100 breaks after 'be'.
int SevenPixelsPerCharacter(const QString& text)
{
    return 7 * static_cast<int>(text.size());
}

TEST(TreeText, HyphenateLabelBreaksAfterTheLastFittingMark)
{
    const struct {
        const char* text;
        int width;
        const char* label;
    } cases[] = {
        {"Farb|werte be|rech|nen", 200, "Farbwerte berechnen"},
        {"Farb|werte be|rech|nen", 100, "Farbwerte be-\nrechnen"},
        {"Farb|werte be|rech|nen", 60, "Farb-\nwerte berec..."}, // the last 4 characters go, once
        {"Farb|werte be|rech|nen", 20, "Farbwerte berechnen"}, // no mark fits
        {"ASCII-|Text-|Da|tei", 50, "ASCII-\nText-D..."},    // "--" becomes "-"
        {"Ab|cdefghijklm", 70, "Ab-\ncdefghi..."},            // the last 4 characters are enough
        {"Ab|cdefghijklmnop", 70, "Ab-\ncdefghijkl..."},     // still too wide: no more go
        {"Ohne Marken und zu lang", 30, "Ohne Marken und zu lang"},
        {"", 10, ""},
    };
    for (const auto& c : cases) {
        // Names the text and width of the failing row, since the loop shares one test.
        SCOPED_TRACE(std::string(c.text) + " @ " + std::to_string(c.width));
        EXPECT_EQ(HyphenateLabel(QString::fromUtf8(c.text), c.width, SevenPixelsPerCharacter), QString::fromUtf8(c.label));
    }
}

TEST(TreeText, CutsCountCharactersNotBytes)
{
    // Four characters outside the basic plane are eight UTF-16 units.
    EXPECT_EQ(ReplaceLastCharacters(QString::fromUtf8("x😀😀😀😀😀"), 4, "..."), QString::fromUtf8("x😀..."));
    EXPECT_EQ(ReplaceLastCharacters("abc", 4, "..."), "...");
}

TEST(TreeText, ValidItemNames)
{
    for (const char* good : {"Messung 1", "ä", " x "})
        EXPECT_TRUE(IsValidItemName(good)) << good;
    for (const char* bad : {"", "   ", "\t", "a:b", "a;b", ":"})
        EXPECT_FALSE(IsValidItemName(bad)) << bad;
    EXPECT_EQ(StripHyphenMarks(std::string("Da|ten|im|port")), "Datenimport");
}

} // namespace
