// The reader parses a document as its blocks come: blocks cut anywhere read as the whole
// document, groups go to their takers as soon as they are read and then leave the document,
// and what the reader holds is counted as the allocator holds it and grows only as far as its
// source lets it.
#include <xandril/xandril.h>

#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// Declared here: not every compiler installs the sanitizer headers.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

using namespace ns_xandril;

namespace {

// A document in blocks of the given sizes (repeated), with a budget for what the reader holds.
class Blocks : public ReadSource {
public:
    Blocks(std::string text, std::vector<std::size_t> sizes, std::uint64_t budget = UINT64_MAX)
        : m_text(std::move(text))
        , m_sizes(std::move(sizes))
        , m_budget(budget)
    {
    }
    std::string_view Next() override
    {
        const std::size_t n = std::min(m_sizes[m_block++ % m_sizes.size()], m_text.size() - m_at);
        const std::string_view block(m_text.data() + m_at, n);
        m_at += n;
        return block;
    }
    std::uint64_t Size() const override { return m_text.size(); }
    bool Step(std::uint64_t, std::uint64_t held) override
    {
        told.push_back(held);
        return held <= m_budget;
    }
    bool Fits(std::uint64_t held) override
    {
        largestAsked = std::max(largestAsked, held);
        return held <= m_budget;
    }

    std::vector<std::uint64_t> told;
    std::uint64_t largestAsked = 0;

private:
    std::string m_text;
    std::vector<std::size_t> m_sizes;
    std::uint64_t m_budget;
    std::size_t m_at = 0;
    std::size_t m_block = 0;
};

// Everything the readers of a group see, as one text.
std::string Dump(XMLReadModul& reader, const std::vector<std::string>& groups)
{
    std::string out;
    for (const std::string& group : groups) {
        if (!reader.enterGroup(group)) {
            out += "[" + group + " missing]";
            continue;
        }
        for (const char* key : {"Name", "Text", "Grüße"}) {
            std::string comment, value;
            if (reader.readString(key, comment, value))
                out += std::string(key) + "=" + value + "/" + comment + ";";
        }
        std::vector<double> values;
        if (reader.read1DDoubleArrayFields("V", values))
            for (double v : values)
                out += std::isnan(v) ? "nan " : std::to_string(v) + " ";
        std::string comment;
        std::vector<double> strict;
        out += reader.read1DDoubleArray("V", comment, strict) ? "|strict" : "|lenient";
        reader.leaveGroup();
        out += "\n";
    }
    return out;
}

} // namespace

TEST(XandrilStream, BlocksCutAnywhereReadAsTheWholeDocument)
{
    const struct {
        const char* what;
        std::string head;
        std::string text; // a string value in group T
    } rows[] = {
        {"UTF-8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", "Grün € \xF0\x9F\x98\x80 &amp; <![CDATA[<x>]]>"},
        {"undeclared Windows-1252", "", "Gr\xFC\xDF" "e \x80 \xC3"},
        {"declared Latin-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n", "Gr\xFC\xDF" "e"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        std::string text = row.head + "<xandril version=\"1\">";
        text += "<group name=\"T\"><string key=\"Text\" comment=\"a &amp; b\">" + row.text + "</string></group>";
        text += "<group name=\"Gr\xC3\xBC\xC3\x9F" "e\"><string key=\"Name\">n</string></group>";
        text += "<group name=\"A\"><doubles key=\"V\" count=\"5\">1.5 -2e3 1e-400 12345.678 0.25</doubles></group>";
        text += "<group name=\"B\"><doubles key=\"V\">1.5 1.#QNAN 1e999 x7 3</doubles></group>";
        text += "</xandril>\n";
        if (row.head.find("ISO") != std::string::npos) {
            // Latin-1 cannot hold the UTF-8 group name: the bytes mean what the declaration says.
            text = ns_xandril::Utf8ToCp1252(text);
        }
        const std::vector<std::string> groups = {"T", "Grüße", "A", "B"};

        XMLReadModul whole;
        whole.readFromMemory(text, "ganz");
        const std::string expected = Dump(whole, groups);
        EXPECT_EQ(expected.find("missing"), std::string::npos) << expected;

        for (const std::vector<std::size_t>& sizes : std::vector<std::vector<std::size_t>>{{1}, {2, 3}, {5, 7, 1}}) {
            Blocks blocks(text, sizes);
            XMLReadModul reader;
            reader.readFromSource(blocks, "stueckweise");
            EXPECT_EQ(Dump(reader, groups), expected) << sizes.size();
        }
    }
}

TEST(XandrilStream, TakersGetEachGroupOnceItIsReadAndTheDocumentLetsItGo)
{
    std::string text = "<xandril><group name=\"Liste\">";
    for (int i = 0; i < 3; ++i)
        text += "<group name=\"Eintrag\"><string key=\"Name\">E" + std::to_string(i) +
                "</string><doubles key=\"V\">1 2 3</doubles><group name=\"Eintrag\"/></group>";
    text += "<group name=\"Anderes\"/></group>";
    // Only the first group of a name on the way leads to the taken groups.
    text += "<group name=\"Liste\"><group name=\"Eintrag\"><string key=\"Name\">zweite Liste</string></group></group>";
    text += "</xandril>";

    std::vector<std::string> taken;
    std::vector<std::vector<double>> arrays;
    XMLReadModul reader;
    reader.takeGroups({"Liste", "Eintrag"}, [&](XMLReadModul& group) {
        std::string name;
        EXPECT_TRUE(group.readString("Name", name));
        EXPECT_FALSE(group.leaveGroup()) << "a taker stands in its group";
        std::span<const double> values;
        EXPECT_TRUE(group.viewArrayFields("V", values));
        arrays.emplace_back(values.begin(), values.end());
        taken.push_back(name);
        return true;
    });
    Blocks blocks(text, {16});
    reader.readFromSource(blocks, "liste");

    EXPECT_EQ(taken, (std::vector<std::string>{"E0", "E1", "E2"}));
    EXPECT_EQ(arrays, std::vector<std::vector<double>>(3, {1, 2, 3}));
    // Taken groups left the document; the others stay.
    ASSERT_TRUE(reader.enterGroup("Liste"));
    EXPECT_FALSE(reader.enterGroup("Eintrag"));
    EXPECT_TRUE(reader.enterGroup("Anderes"));
    // What a group held is given back once it was taken.
    ASSERT_GE(blocks.told.size(), 3u);
    EXPECT_LT(blocks.told.back(), *std::max_element(blocks.told.begin(), blocks.told.end()));

    // A taker that says stop stops the parse; one that throws makes the read throw. Either way
    // the document read before stays.
    for (const bool throws : {false, true}) {
        SCOPED_TRACE(throws ? "throws" : "stops");
        XMLReadModul stopping;
        stopping.readFromMemory("<xandril><group name=\"Vorher\"/></xandril>", "vorher");
        int calls = 0;
        stopping.takeGroups({"Liste", "Eintrag"}, [&](XMLReadModul&) {
            if (++calls == 2 && throws)
                throw XMLException("cannot read XML file 'liste': kaputt");
            return calls < 2;
        });
        if (throws) {
            EXPECT_THROW(stopping.readFromMemory(text, "liste"), XMLException);
        } else {
            EXPECT_THROW(stopping.readFromMemory(text, "liste"), XMLReadStopped);
        }
        EXPECT_EQ(calls, 2);
        EXPECT_TRUE(stopping.enterGroup("Vorher"));
    }
}

// Groups taken one after the other each read as their own text alone: nothing of a group
// before (a key, its comment, its min and max, an array and its count) shows in the next, and
// a group that stays in the document after taken ones keeps what it holds.
TEST(XandrilStream, EachTakenGroupReadsAsItsOwnTextAlone)
{
    struct Case {
        const char* group;
        bool hasName;
        std::string name, comment;
        bool hasN;
        int n, min, max; // -1: left unchanged
        bool hasV;
        std::vector<double> v;
    };
    const std::vector<Case> cases = {
        {"<string key=\"Name\" comment=\"erster\">A</string><int key=\"N\" min=\"2\" max=\"9\">5</int>"
         "<doubles key=\"V\" count=\"2\">1 2</doubles>",
         true, "A", "erster", true, 5, 2, 9, true, {1, 2}},
        {"<string key=\"Name\">B</string><int key=\"N\">6</int><doubles key=\"V\">3</doubles>",
         true, "B", "", true, 6, -1, -1, true, {3}},
        {"", false, "", "", false, 0, -1, -1, false, {}},
        {"<doubles key=\"V\" count=\"1\">4</doubles><string key=\"Name\" comment=\"c\">C</string>",
         true, "C", "c", false, 0, -1, -1, true, {4}},
        {"<int key=\"N\" max=\"7\">1</int>", false, "", "", true, 1, -1, 7, false, {}},
        // More keys with min or max than the group before had, and a longer array.
        {"<int key=\"N\" min=\"0\" max=\"3\">2</int><int key=\"M\" min=\"1\">1</int>"
         "<doubles key=\"V\" count=\"5\">1 2 3 4 5</doubles>",
         false, "", "", true, 2, 0, 3, true, {1, 2, 3, 4, 5}},
    };
    std::string text = "<xandril><group name=\"Liste\">";
    for (int round = 0; round < 2; ++round)
        for (const Case& c : cases)
            text += std::string("<group name=\"Eintrag\">") + c.group + "</group>";
    text += "<group name=\"Bleibt\"><string key=\"Name\">D</string></group></group></xandril>";

    std::size_t at = 0;
    XMLReadModul reader;
    reader.takeGroups({"Liste", "Eintrag"}, [&](XMLReadModul& group) {
        const Case& c = cases[at++ % cases.size()];
        SCOPED_TRACE(at);
        std::string name, comment;
        EXPECT_EQ(group.readString("Name", comment, name), c.hasName);
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(comment, c.comment);
        int n = 0, min = -1, max = -1;
        EXPECT_EQ(group.readInt("N", comment, n, min, max), c.hasN);
        EXPECT_EQ(n, c.n);
        EXPECT_EQ(min, c.min);
        EXPECT_EQ(max, c.max);
        std::span<const double> v;
        EXPECT_EQ(group.viewArrayFields("V", v), c.hasV);
        EXPECT_EQ(std::vector<double>(v.begin(), v.end()), c.v);
        EXPECT_FALSE(group.enterGroup("Eintrag"));
        return true;
    });
    Blocks blocks(text, {7});
    reader.readFromSource(blocks, "liste");
    EXPECT_EQ(at, 2 * cases.size());

    ASSERT_TRUE(reader.enterGroup("Liste"));
    ASSERT_TRUE(reader.enterGroup("Bleibt"));
    std::string name;
    EXPECT_TRUE(reader.readString("Name", name));
    EXPECT_EQ(name, "D");
    std::size_t count = 0;
    EXPECT_FALSE(reader.countArrayFields("V", count));
    std::string comment;
    int n = 0;
    EXPECT_FALSE(reader.readInt("N", comment, n));
}

// What the reader tells its source it holds is at least what the allocator holds for its
// document (and not far above), for many small groups and keys and for a long array.
TEST(XandrilStream, WhatTheReaderHoldsIsCountedAsTheAllocatorHoldsIt)
{
    const auto heapInUse = [] {
#if defined(__SANITIZE_ADDRESS__)
        return __sanitizer_get_current_allocated_bytes();
#else
        // Large blocks are mapped apart from the heap's chunks.
        const struct mallinfo2 info = mallinfo2();
        return info.uordblks + info.hblkhd;
#endif
    };
    // libxml2's own set-up is made once per process, before the count.
    XMLReadModul warm;
    warm.readFromMemory("<xandril/>", "warm");
    std::string many = "<xandril>";
    for (int i = 0; i < 5000; ++i)
        many += "<group name=\"Gruppe mit einem langen Namen " + std::to_string(i) +
                "\"><string key=\"Name\" comment=\"ein Kommentar\">Spektrum " + std::to_string(i) +
                "</string><int key=\"N\" min=\"0\" max=\"9\">3</int><doubles key=\"V\" count=\"3\">1 2 " +
                std::to_string(i) + "</doubles></group>";
    many += "</xandril>";
    std::string one = "<xandril><doubles key=\"V\">";
    for (int i = 0; i < 300000; ++i)
        one += "0.5 ";
    one += "</doubles></xandril>";

    for (const std::string* text : {&many, &one}) {
        Blocks blocks(*text, {1 << 20});
        auto reader = std::make_unique<XMLReadModul>();
        const std::size_t before = heapInUse();
        reader->readFromSource(blocks, "gezaehlt");
        const std::size_t measured = heapInUse() - before;
        ASSERT_FALSE(blocks.told.empty());
        const double counted = static_cast<double>(blocks.told.back());
        EXPECT_GE(counted, 0.95 * static_cast<double>(measured));
        EXPECT_LE(counted, 1.6 * static_cast<double>(measured));
        EXPECT_EQ(reader->groupBytes(), blocks.told.back());
    }
}

// A load of many taken groups holds the same from group to group: the storage kept between
// groups (keys' room, small arrays' room) is counted once, neither lost from the count nor
// counted again when the next group takes it, also when a large array's room is not kept.
TEST(XandrilStream, WhatTakenGroupsKeepBetweenThemDoesNotDriftTheCount)
{
    std::string large;
    for (int i = 0; i < 700; ++i)
        large += "1 ";
    std::string text = "<xandril><group name=\"Liste\">";
    for (int i = 0; i < 300; ++i)
        text += "<group name=\"Eintrag\"><int key=\"N\" min=\"0\" max=\"9\">3</int>"
                "<doubles key=\"V\" count=\"3\">1 2 " + std::to_string(i) + "</doubles>" +
                (i % 2 == 0 ? "<doubles key=\"W\" count=\"700\">" + large + "</doubles>" : std::string()) +
                "<doubles key=\"U\">4 5</doubles></group>";
    text += "</group></xandril>";

    Blocks blocks(text, {1 << 20});
    std::vector<std::uint64_t> held; // the last count told before each take
    XMLReadModul reader;
    reader.takeGroups({"Liste", "Eintrag"}, [&](XMLReadModul& group) {
        held.push_back(blocks.told.empty() ? 0 : blocks.told.back());
        std::span<const double> v;
        EXPECT_TRUE(group.viewArrayFields("V", v));
        EXPECT_EQ(v.size(), 3u);
        return true;
    });
    reader.readFromSource(blocks, "liste");

    ASSERT_EQ(held.size(), 300u);
    const auto most = [&](std::size_t from, std::size_t to) {
        return *std::max_element(held.begin() + static_cast<std::ptrdiff_t>(from),
                                 held.begin() + static_cast<std::ptrdiff_t>(to));
    };
    EXPECT_EQ(most(150, 300), most(10, 150));
    EXPECT_GT(most(10, 150), 700 * sizeof(double)) << "the large array is counted while it is held";
}

// The room kept between taken groups is counted while it waits, and goes only to the groups a
// taker takes: groups that stay in the document hold what they would hold without the takers.
TEST(XandrilStream, RoomKeptForTakenGroupsIsCountedAndStaysWithThem)
{
    std::string fields;
    for (int i = 0; i < 400; ++i)
        fields += "1 ";
    const std::string taken = "<group name=\"Eintrag\"><doubles key=\"X\" count=\"400\">" + fields +
                              "</doubles><doubles key=\"Y\" count=\"400\">" + fields +
                              "</doubles><doubles key=\"Z\" count=\"400\">" + fields + "</doubles></group>";
    const std::string stays = "<group name=\"Andere\"><doubles key=\"V\" count=\"1\">5</doubles>"
                              "<int key=\"N\" min=\"0\">1</int></group>";
    std::string mixed = "<xandril><group name=\"Liste\">";
    std::string alone = mixed;
    for (int i = 0; i < 100; ++i) {
        mixed += taken + stays;
        alone += stays;
    }
    mixed += "</group></xandril>";
    alone += "</group></xandril>";

    Blocks withTakers(mixed, {1 << 20});
    XMLReadModul reader;
    std::size_t takes = 0;
    std::uint64_t least = UINT64_MAX; // the least count told between the takes, once room is kept
    reader.takeGroups({"Liste", "Eintrag"}, [&](XMLReadModul&) {
        if (++takes > 2)
            least = std::min(least, *std::min_element(withTakers.told.end() - 2, withTakers.told.end()));
        return true;
    });
    reader.readFromSource(withTakers, "gemischt");
    ASSERT_EQ(takes, 100u);
    EXPECT_GE(least, 3 * 400 * sizeof(double)) << "the room of three arrays waits for the next group";

    Blocks without(alone, {1 << 20});
    XMLReadModul plain;
    plain.readFromSource(without, "allein");
    EXPECT_EQ(withTakers.told.back(), without.told.back());
}

// An array grows only as far as its source lets the reader grow: a declared count reserves
// no more than the bytes left can hold (the file's blocks are larger than the parser's pieces)
// and only when it fits, and growth past the budget, counted while the values move, stops the
// parse before it is made.
TEST(XandrilStream, AnArrayGrowsOnlyAsFarAsItsSourceLetsIt)
{
    std::string values;
    for (int i = 0; i < 1'000'000; ++i)
        values += "1 ";
    const struct {
        const char* what;
        std::string text;
        std::uint64_t budget;
        bool read;
        std::uint64_t largestAsked; // at most
    } rows[] = {
        {"a count far beyond the text", "<xandril><doubles key=\"V\" count=\"2147483647\">1 2</doubles></xandril>",
         UINT64_MAX, true, 1 << 20},
        {"a million fields within the budget", "<xandril><doubles key=\"V\" count=\"1000000\">" + values +
         "</doubles></xandril>", 9'000'000, true, 9'000'000},
        {"a million fields beyond the budget", "<xandril><doubles key=\"V\" count=\"1000000\">" + values +
         "</doubles></xandril>", 4'000'000, false, UINT64_MAX},
        {"no count beyond the budget", "<xandril><doubles key=\"V\">" + values + "</doubles></xandril>", 4'000'000,
         false, UINT64_MAX},
        // 8 MB of values fit, but the move that makes their room holds the old room beside it.
        {"no count, the last move beyond the budget", "<xandril><doubles key=\"V\">" + values +
         "</doubles></xandril>", 9'000'000, false, UINT64_MAX},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Blocks blocks(row.text, {1 << 20}, row.budget);
        XMLReadModul reader;
        if (row.read) {
            reader.readFromSource(blocks, "feld");
            EXPECT_LE(blocks.largestAsked, row.largestAsked);
        } else {
            EXPECT_THROW(reader.readFromSource(blocks, "feld"), XMLReadStopped);
        }
        // Nothing was made beyond the budget before the source was told.
        std::uint64_t lastGood = 0;
        for (const std::uint64_t held : blocks.told)
            if (held <= row.budget)
                lastGood = std::max(lastGood, held);
        EXPECT_LE(lastGood, row.budget);
        EXPECT_LE(std::count_if(blocks.told.begin(), blocks.told.end(),
                                [&](std::uint64_t held) { return held > row.budget; }),
                  1);
    }
}

// A long attribute value is asked for before the reader copies it: a value beyond the budget
// stops the parse before it is held, in a group's name as in a key's attributes. Values within
// it read as written, escaped ampersands anywhere in them decoded, and take the room of what
// they read as (a value of escaped ampersands fits where its escaped text would not).
TEST(XandrilStream, LongAttributesAreAskedForBeforeTheyAreCopied)
{
    const std::string longText(3'000'000, 'a');
    const std::uint64_t budget = 2'000'000;
    const struct {
        const char* what;
        std::string element;
    } rows[] = {
        {"a group's name", "<group name=\"" + longText + "\"/>"},
        {"a key's comment", "<string key=\"Name\" comment=\"" + longText + "\">x</string>"},
        {"a key's min", "<int key=\"N\" min=\"" + longText + "\">1</int>"},
        {"a key's key", "<string key=\"" + longText + "\">x</string>"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Blocks blocks("<xandril>" + row.element + "</xandril>", {1 << 20}, budget);
        XMLReadModul reader;
        EXPECT_THROW(reader.readFromSource(blocks, "lang"), XMLReadStopped);
        EXPECT_GT(blocks.largestAsked, longText.size()) << "asked for before the copy was made";
    }

    std::string ampersands;
    for (int i = 0; i < 1'000'000; ++i)
        ampersands += "&amp;";
    Blocks fits("<xandril><group name=\"&amp;a&amp;&amp;b&amp;\"><string key=\"K&amp;\" comment=\"" + ampersands +
                    "x\">x</string></group></xandril>",
                {1 << 20}, budget);
    XMLReadModul reader;
    reader.readFromSource(fits, "passt");
    ASSERT_TRUE(reader.enterGroup("&a&&b&"));
    std::string comment, value;
    ASSERT_TRUE(reader.readString("K&", comment, value));
    EXPECT_EQ(value, "x");
    EXPECT_EQ(comment, std::string(1'000'000, '&') + "x");
}
