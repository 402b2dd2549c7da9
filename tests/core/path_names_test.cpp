/*
 * Checks the path-name helpers against tables of inputs and expected texts: NormColons collapses
 * colon runs, SingleStringProc and GroupedStringProc cut texts after their colons to a length, and
 * autoname builds a name from a path under a length limit, with an optional random part and
 * number. Each table row is run through the helper and compared whole.
 */
#include "core/path_names.h"

#include "core/number_text.h"
#include "platform/random.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

TEST(NormColons, PathRule)
{
    // Inner colon runs become one colon and trailing colons go; a single leading colon goes too,
    // while a leading run of two or more leaves one, so "::A" and ":::A:::" both give ":A".
    const std::pair<const char*, const char*> rows[] = {
        {":A::B:", "A:B"}, {"::A", ":A"},  {"", ""},        {":", ""},      {"::", ""},
        {"A:B", "A:B"},    {"A:::B", "A:B"}, {"A::", "A"}, {":::A:::", ":A"}, {"A", "A"},
    };
    for (const auto& [in, out] : rows) {
        std::string path = in;
        NormColons(path);
        EXPECT_EQ(path, out) << "input " << in;
    }
}

TEST(PathProcs, SingleAndGrouped)
{
    struct Row {
        const char* text;
        unsigned n;
        const char* single;
        const char* grouped;
    };
    // Grouped output joins, with "+", the part after the last colon of each ";"-separated entry,
    // cut to n characters; text with no ";" comes back unchanged, as in "Gr:Spektrum".
    const Row rows[] = {
        {"A:rot;A:gruen;B:blau", 3, "blau", "rot+gru+bla"},
        {"Gruppe:Spektrum", 20, "Spektrum", "Gruppe:Spektrum"},
        // Longer than n: the tail limited to n + (position of the last ":").
        {"Gr:Spektrum", 2, "Spek", "Gr:Spektrum"},
        {"ohne", 2, "ohne", "ohne"},
        {"a;b:c", 5, "c", "a+c"},
        {"a:;b", 5, ";b", "+b"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        std::string single = r.text;
        SingleStringProc(single, r.n);
        EXPECT_EQ(single, r.single);
        std::string grouped = r.text;
        GroupedStringProc(grouped, r.n);
        EXPECT_EQ(grouped, r.grouped);
    }
}

TEST(Autoname, LengthRules)
{
    struct Row {
        const char* text;
        unsigned maxLen;
        int number;
        const char* name;
    };
    // A zero number adds no suffix, any other is appended after "_", negative ones included; a
    // text with no colon keeps its whole text.
    const Row rows[] = {
        {"Gruppe:Sub:Spektrum", 255, 0, "Gruppe"},
        {"Gruppe:Sub:Spektrum", 10, 0, "Gruppe+Spektrum"},
        {"Gruppe:Sub:Spektrum", 4, 0, "Gruppe:Sub:Spe+rum"},
        {"Gruppe:Sub:Spektrum", 8, 0, "Gruppe+pektrum"},
        {"Gruppe:Sub:Spektrum", 1, 0, "Gruppe:Sub:Spe+"},
        // maxLen 0 takes nothing of the tail (its "last -1 characters" would wrap).
        {"Gruppe:Sub:Spektrum", 0, 0, "Gruppe:Sub:Spe+"},
        {"Gruppe:Sub:Spektrum", 255, 7, "Gruppe_7"},
        {"Gruppe:Sub:Spektrum", 10, -3, "Gruppe+Spektrum_-3"},
        {"ohne", 0, 0, "ohne"},
        {"ohne", 10, 12, "ohne_12"},
        {"A:", 10, 0, "A+"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.text << " maxLen " << r.maxLen);
        std::string name = r.text;
        autoname(&name, r.maxLen, r.number, false);
        EXPECT_EQ(name, r.name);
    }
    // Only returning matters here: a null target must be accepted.
    autoname(nullptr, 10, 1, false);
}

TEST(Autoname, RandomPartComesBeforeTheNumber)
{
    std::string name = "Gruppe:Spektrum";
    autoname(&name, 255, 5, true);
    ASSERT_TRUE(name.starts_with("Gruppe_") && name.ends_with("_5")) << name;
    // The random part sits between "Gruppe_" (7 characters) and "_5" (2 characters), so its length
    // is the size minus 9.
    const std::string random = name.substr(7, name.size() - 9);
    ASSERT_TRUE(isNumber_isdigit(random)) << name;
    EXPECT_LE(std::stoi(random), platform::kRandMax);
}

} // namespace
