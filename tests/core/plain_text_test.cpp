/*
 * Checks the text helpers: trim, ltrim and rtrim against a set of characters, strremove on a char
 * buffer and on a std::string, and CutToCharacters counting characters instead of bytes.
 */
#include "core/plain_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Trim, RemovesOnlyCharactersOfTheSet)
{
    struct Row {
        const char* text;
        const char* chars;
        const char* trimmed;
        const char* left;
        const char* right;
    };
    // An empty set removes nothing, and a text made only of set characters trims to empty from
    // either side.
    const Row rows[] = {
        {"  ab  ", " ", "ab", "ab  ", "  ab"},
        {"    ", " ", "", "", ""},
        {"", " ", "", "", ""},
        {"\t a b\r\n", " \t\r\n", "a b", "a b\r\n", "\t a b"},
        {"xxabxx", "x", "ab", "abxx", "xxab"},
        {" ab ", "", " ab ", " ab ", " ab "},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(trim(r.text, r.chars), r.trimmed);
        EXPECT_EQ(ltrim(r.text, r.chars), r.left);
        EXPECT_EQ(rtrim(r.text, r.chars), r.right);
    }
}

TEST(StrRemove, CharPointerAndStringAgree)
{
    char text[] = "a:b::c:";
    strremove(text, ':');
    EXPECT_STREQ(text, "abc");

    std::string s = "a:b::c:";
    strremove(&s, ':');
    EXPECT_EQ(s, "abc");

    // A standard text ends at its first zero byte.
    std::string withZero("x-y\0-z", 6);
    strremove(&withZero, '-');
    EXPECT_EQ(withZero, "xy");

    // Both overloads must accept a null pointer and return.
    strremove(static_cast<char*>(nullptr), 'a');
    strremove(static_cast<std::string*>(nullptr), 'a');
}

TEST(CutToCharacters, CountsCharactersNotBytes)
{
    // Each "ä" takes two bytes in UTF-8 and the emoji four, so a cut after 2 bytes would split
    // them.
    EXPECT_EQ(CutToCharacters("ääää", 2), "ää");
    EXPECT_EQ(CutToCharacters("a😀b", 2), "a😀");
    EXPECT_EQ(CutToCharacters("abc", 10), "abc");
    EXPECT_EQ(CutToCharacters("abc", 0), "");
}

} // namespace
