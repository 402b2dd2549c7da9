/*
 * Round-trip and error tests for the xandril XML settings format, driving XMLWriteModul,
 * XMLReadModul, XMLEnumClass and the Windows-1252/UTF-8 text helpers through gtest. Most tests
 * fill a writer in memory, write it into a TempDir, then read it back with a reader that walks
 * groups by entering and leaving them and reads keys by kind. Other tests hand-write XML with
 * document() or WriteFile to reach input the writer never produces: foreign encodings, bad
 * numbers, reordered attributes, malformed or hostile files. The reader's contract checked
 * throughout is that a failed read returns false and leaves its outputs as they were. The file
 * tests also check errno, permissions and leftover files.
 */
#include "support/ordinary_user.h"
#include "support/temp_dir.h"

#include <xandril/xandril.h>

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

using namespace ns_xandril;
using test_support::TempDir;
namespace fs = std::filesystem;

namespace {

using test_support::ReadFile;
using test_support::WriteFile;

// Compares the raw bit patterns rather than using ==. That way -0.0 differs from 0.0, and a NaN
// matches a NaN with the same bits, which == would never report.
bool sameBits(double a, double b)
{
    // memcmp over sizeof a bytes, so a round trip counts only if all eight bytes of the double
    // come back the same.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A document that holds one group of keys in the writer's own layout.
std::string document(const std::string& body)
{
    // Wraps body in the declaration, the xandril root and one group named "G", so hand-made tests
    // enter "G" before reading keys.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xandril version=\"1\"><group name=\"G\">" + body
        + "</group></xandril>\n";
}

} // namespace

// Each row's text serves at once as group name, key name, comment and value. One file therefore
// checks the escaping of element names, attributes and text. The extra int key "n" checks comments
// on a second element kind.
TEST(XandrilStrings, RoundTripExactlyAsNamesCommentsAndValues)
{
    const struct {
        const char* name;
        std::string text;
    } rows[] = {
        {"empty", ""},
        {"plain", "Spektrum 1"},
        {"outer blanks", "  x  "},
        {"only blanks", "   "},
        {"CR LF and lone CR, LF", "a\r\nb\nc\rd\r\n"},
        {"tabs", "\ta\t\tb\t"},
        {"markup characters", "<a href=\"x\">&amp; 'q' ]]> </a>"},
        {"umlauts and 4-byte UTF-8", "Grün ÄÖÜß € \xF0\x9F\x98\x80"},
        {"colons as in tree paths", "::Gruppe:Sub:"},
        {"control bytes and NUL", std::string("a\x01" "b\x1f" "c\0d\x0b", 8)},
        // Names are looked at eight bytes at a time: a mark in every place of a word.
        {"control in the ninth place", "abcdefgh\x01"},
        {"control last of sixteen", "abcdefghijklmno\x1f"},
        {"umlaut across two words", "abcdefg\xC3\xBC"},
        {"DEL, tilde and blanks stay as they are", "\x7f~ abcdefgh~\x7f"},
        {"ampersands first, last and in a row", "&a&&b&"},
        // Long attributes are measured before they are copied.
        {"ampersands in long attributes", std::string(150, 'x') + "&&#38;&" + std::string(150, '&')},
    };

    // The writer collects everything in memory. Nothing reaches the disk until writeToFile, which
    // returns false on failure.
    TempDir dir;
    const std::string path = dir.file("strings.xml");
    XMLWriteModul writer;
    for (const auto& row : rows) {
        // Every group is left again before the next row, so all rows end up as sibling groups at
        // the top.
        ASSERT_TRUE(writer.enterGroup(row.text));
        writer.writeString(row.text, row.text, row.text);
        writer.writeInt("n", row.text, 7);
        ASSERT_TRUE(writer.leaveGroup());
    }
    ASSERT_TRUE(writer.writeToFile(path));

    XMLReadModul reader;
    reader.readFromFile(path);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(reader.enterGroup(row.text));
        // Both outputs start as "unset", so the "empty" row proves readString really wrote an
        // empty string rather than leaving the output alone.
        std::string comment = "unset";
        std::string value = "unset";
        ASSERT_TRUE(reader.readString(row.text, comment, value));
        EXPECT_EQ(value, row.text);
        EXPECT_EQ(comment, row.text);
        int n = 0;
        // The int's value is not checked here; only its comment has to survive, because the
        // comment carries the row text.
        ASSERT_TRUE(reader.readInt("n", comment, n));
        EXPECT_EQ(comment, row.text);
        EXPECT_TRUE(reader.leaveGroup());
    }
}

// Bytes that are not valid UTF-8 are taken as Windows-1252. They are converted on writing, and
// names given that way still match on reading.
TEST(XandrilStrings, Windows1252BytesAreWrittenAsUtf8)
{
    TempDir dir;
    const std::string path = dir.file("latin.xml");
    const std::string latin = "M\xFCller \x80 \x81"; // "Müller € " and an unassigned byte
    XMLWriteModul writer;
    writer.enterGroup(latin);
    writer.writeString(latin, "", latin);
    ASSERT_TRUE(writer.writeToFile(path));

    const std::string file = ReadFile(path);
    // If \xFC appears anywhere in the file, the conversion was skipped for a name, comment or
    // value.
    EXPECT_EQ(file.find('\xFC'), std::string::npos) << "a raw Windows-1252 byte reached the file";

    XMLReadModul reader;
    reader.readFromFile(path);
    // The same Windows-1252 name still finds the group and the key.
    ASSERT_TRUE(reader.enterGroup(latin));
    std::string value;
    ASSERT_TRUE(reader.readString(latin, value));
    // The value comes back in UTF-8, not in the Windows-1252 form it was written in. The
    // unassigned byte follows the C1 rule listed in Windows1252BothWays.
    EXPECT_EQ(value, "M\xC3\xBCller \xE2\x82\xAC \xC2\x81");
}

// The file declares UTF-8 but holds raw Windows-1252 bytes. The reader is expected to take them as
// Windows-1252 rather than refuse the file.
TEST(XandrilStrings, UndeclaredWindows1252FilesAreRead)
{
    TempDir dir;
    const std::string path = dir.file("windows.xml");
    WriteFile(path, document("<string key=\"Gr\xFC\xDF" "e\">M\xFC" "ller \x80</string>"));
    XMLReadModul reader;
    reader.readFromFile(path);
    ASSERT_TRUE(reader.enterGroup("G"));
    std::string value;
    // The key is looked up in its UTF-8 spelling although the file holds Windows-1252 bytes, so
    // names are compared after conversion.
    ASSERT_TRUE(reader.readString("Grüße", value));
    EXPECT_EQ(value, "Müller €");

    // A Windows-1252 byte is found wherever it stands among runs of plain bytes, which the
    // reader passes over many bytes at a time.
    for (std::size_t before = 0; before < 80; ++before) {
        // Moving the single byte through offsets 0 to 79, with the same run after it, puts it at
        // every position within and across the chunks of a fast scan.
        const std::string plain(before, 'a');
        XMLReadModul one;
        // Parses from a string instead of a file, so the 80 cases need no disk round trips.
        one.readFromMemory(document("<string key=\"S\">" + plain + "\xFC" + plain + "</string>"), "speicher");
        ASSERT_TRUE(one.enterGroup("G"));
        ASSERT_TRUE(one.readString("S", value)) << before;
        EXPECT_EQ(value, plain + "ü" + plain) << before;
    }
}

TEST(XandrilNumbers, RoundTripBitForBit)
{
    // Covers both ends of the range, the smallest normal and subnormal values, both zeros, values
    // with no short decimal form, both infinities and NaN. All must survive as text bit for bit.
    const double doubles[] = {
        1.7976931348623157e308, -1.7976931348623157e308, DBL_MIN, std::numeric_limits<double>::denorm_min(),
        -0.0, 0.0, 0.1, 1.0 / 3.0, 380.0, -2.5e-300, 123456789012345678.0,
        std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN(),
    };
    // 0xFFFFFF is 16777215, a value above the 24 bits of integer precision a float would keep
    // exactly.
    const int ints[] = {INT_MIN, INT_MAX, 0, -1, 0xFFFFFF};
    const int count = static_cast<int>(std::size(doubles));

    TempDir dir;
    const std::string path = dir.file("numbers.xml");
    XMLWriteModul writer;
    for (int i = 0; i < count; ++i)
        writer.writeDouble("d" + std::to_string(i), "", doubles[i]);
    for (std::size_t i = 0; i < std::size(ints); ++i)
        writer.writeInt("i" + std::to_string(i), "", ints[i], INT_MIN, INT_MAX);
    writer.write1DDoubleArray("arr", "Werte", doubles, count);
    // A null pointer with count 0 has to write a valid empty array, which reads back as no
    // elements.
    writer.write1DDoubleArray("empty", "", nullptr, 0);
    ASSERT_TRUE(writer.writeToFile(path));

    XMLReadModul reader;
    reader.readFromFile(path);
    std::string comment;
    for (int i = 0; i < count; ++i) {
        // 42 is a sentinel: if readDouble returned true without assigning, sameBits would fail for
        // every row.
        double d = 42;
        ASSERT_TRUE(reader.readDouble("d" + std::to_string(i), comment, d)) << i;
        EXPECT_TRUE(sameBits(d, doubles[i])) << i << ": " << d;
    }
    for (std::size_t i = 0; i < std::size(ints); ++i) {
        int v = 42, lo = 42, hi = 42;
        ASSERT_TRUE(reader.readInt("i" + std::to_string(i), comment, v, lo, hi));
        EXPECT_EQ(v, ints[i]);
        EXPECT_EQ(lo, INT_MIN);
        EXPECT_EQ(hi, INT_MAX);
    }

    // The pointer overload allocates the result with new[]. The caller owns it and frees it with
    // delete[] below.
    double* values = nullptr;
    int n = -1;
    ASSERT_TRUE(reader.read1DDoubleArray("arr", comment, values, n));
    ASSERT_EQ(n, count);
    EXPECT_EQ(comment, "Werte");
    for (int i = 0; i < count; ++i)
        EXPECT_TRUE(sameBits(values[i], doubles[i])) << i;
    delete[] values;

    // Starts with two elements so the test shows that the vector overload replaces the contents
    // instead of appending to them.
    std::vector<double> vec{1, 2};
    ASSERT_TRUE(reader.read1DDoubleArray("empty", comment, vec));
    EXPECT_TRUE(vec.empty());
}

TEST(XandrilArrays, MillionPointsRoundTripThroughBothOverloads)
{
    // 1,000,000 numbers of 17 to 19 characters: the text is far above libxml2's
    // default limit of 10 MB for one text.
    const int n = 1'000'000;
    std::vector<double> data(n);
    // The small linear term keeps consecutive values apart, and dividing by 3 gives them
    // full-length decimal expansions.
    for (int i = 0; i < n; ++i)
        data[i] = std::sin(i * 0.001) / 3.0 + i * 1e-7;

    TempDir dir;
    const std::string path = dir.file("huge.xml");
    {
        XMLWriteModul writer;
        writer.enterGroup("Spectrum");
        writer.write1DDoubleArray("YVals", "", data.data(), n);
        ASSERT_TRUE(writer.writeToFile(path));
    }
    // Guards the premise: with about 18 characters per number the text is near 18 MB. If a shorter
    // format ever fell under 10 MB, the test would no longer cover the large-text case.
    ASSERT_GT(fs::file_size(path), 10'000'000u);

    XMLReadModul reader;
    reader.readFromFile(path);
    ASSERT_TRUE(reader.enterGroup("Spectrum"));
    std::string comment;
    std::vector<double> vec;
    ASSERT_TRUE(reader.read1DDoubleArray("YVals", comment, vec));
    // Exact vector equality: every one of the million values has to round-trip with no rounding.
    EXPECT_EQ(vec, data);

    double* values = nullptr;
    int count = 0;
    ASSERT_TRUE(reader.read1DDoubleArray("YVals", comment, values, count));
    ASSERT_EQ(count, n);
    EXPECT_TRUE(std::equal(values, values + n, data.begin()));
    delete[] values;
}

TEST(XandrilGroups, NestedWalksKeepOnePositionPerLevel)
{
    // Lists of LEDs of parameters, as a module stores its LED lists; other groups
    // and keys stand between the walked ones.
    TempDir dir;
    const std::string path = dir.file("walk.xml");
    XMLWriteModul writer;
    writer.enterGroup("LEDLists");
    // The second LED of the first list has no parameters, so an inner walk that finds nothing must
    // still leave the outer walk intact.
    const std::vector<std::vector<std::vector<std::string>>> lists = {
        {{"a1", "a2"}, {}, {"c1"}},
        {{"d1", "d2", "d3"}},
    };
    for (const auto& list : lists) {
        writer.enterGroup("LEDList");
        for (const auto& led : list) {
            // An empty "Other" group before each "LED" checks that walks pass over sibling groups
            // of other names.
            writer.enterGroup("Other");
            writer.leaveGroup();
            writer.enterGroup("LED");
            for (const auto& param : led) {
                writer.enterGroup("Param");
                writer.writeString("ParamName", "", param);
                writer.leaveGroup();
                // A key after each "Param" puts non-group elements between the walked siblings.
                writer.writeString("Between", "", "x");
            }
            writer.leaveGroup();
        }
        writer.leaveGroup();
    }
    writer.writeString("After", "", "after");
    writer.leaveGroup();
    ASSERT_TRUE(writer.writeToFile(path));

    XMLReadModul reader;
    reader.readFromFile(path);
    ASSERT_TRUE(reader.enterGroup("LEDLists"));
    std::vector<std::vector<std::vector<std::string>>> read;
    // enterFirstGroup enters the first child of that name and starts a walk at this level. After
    // leaveGroup, enterNextGroup enters the next sibling with the same name. Each level keeps its
    // own position, so the inner loops do not disturb the outer ones.
    if (reader.enterFirstGroup("LEDList")) {
        do {
            read.emplace_back();
            if (reader.enterFirstGroup("LED")) {
                do {
                    read.back().emplace_back();
                    if (reader.enterFirstGroup("Param")) {
                        do {
                            std::string name;
                            EXPECT_TRUE(reader.readString("ParamName", name));
                            read.back().back().push_back(name);
                            // The group must be left before enterNextGroup, which moves on from
                            // the level the walk was started at.
                            EXPECT_TRUE(reader.leaveGroup());
                        } while (reader.enterNextGroup());
                    }
                    EXPECT_TRUE(reader.leaveGroup());
                } while (reader.enterNextGroup());
            }
            EXPECT_TRUE(reader.leaveGroup());
        } while (reader.enterNextGroup());
    }
    EXPECT_EQ(read, lists);

    // The failed enterNextGroup left the reader in "LEDLists".
    std::string after;
    EXPECT_TRUE(reader.readString("After", after));
    EXPECT_EQ(after, "after");
    // Once the walk at this level has run out, it stays ended: a further enterNextGroup still
    // fails.
    EXPECT_FALSE(reader.enterNextGroup());
    EXPECT_TRUE(reader.leaveGroup());
    EXPECT_FALSE(reader.leaveGroup()) << "the top cannot be left";
    EXPECT_FALSE(reader.enterNextGroup()) << "no walk was started at the top";
}

// Claims are counted per parent group. Each enterUnclaimedGroup enters the first child of that
// name not yet claimed and marks it as claimed.
TEST(XandrilGroups, UnclaimedGroupsAreHandedOutInOrderPerParent)
{
    TempDir dir;
    const std::string path = dir.file("claims.xml");
    XMLWriteModul writer;
    for (const char* parent : {"Modules", "Other"}) {
        writer.enterGroup(parent);
        for (int k = 0; k < 3; ++k) {
            writer.enterGroup("Save_TabbedData");
            writer.writeInt("k", "", k);
            writer.leaveGroup();
            writer.enterGroup("Save_SaveXML");
            writer.leaveGroup();
        }
        writer.leaveGroup();
    }
    ASSERT_TRUE(writer.writeToFile(path));

    XMLReadModul reader;
    reader.readFromFile(path);
    std::string comment;
    using Names = std::vector<std::string>;
    for (const char* parent : {"Modules", "Other"}) {
        SCOPED_TRACE(parent);
        ASSERT_TRUE(reader.enterGroup(parent));
        // Before any claim, unclaimedGroups lists every child group in document order, repeated
        // names included.
        EXPECT_EQ(reader.unclaimedGroups(), (Names{"Save_TabbedData", "Save_SaveXML", "Save_TabbedData",
                                                   "Save_SaveXML", "Save_TabbedData", "Save_SaveXML"}));
        for (int k = 0; k < 3; ++k) {
            // Successive claims yield k = 0, 1, 2, which shows the claimed groups are handed out
            // in document order.
            ASSERT_TRUE(reader.enterUnclaimedGroup("Save_TabbedData"));
            int v = -1;
            EXPECT_TRUE(reader.readInt("k", comment, v));
            EXPECT_EQ(v, k);
            reader.leaveGroup();
            // Plain entering does not count as a claim.
            ASSERT_TRUE(reader.enterGroup("Save_TabbedData"));
            reader.leaveGroup();
        }
        // All three "Save_TabbedData" groups are claimed by now, so a fourth claim fails even
        // though enterGroup still finds them.
        EXPECT_FALSE(reader.enterUnclaimedGroup("Save_TabbedData"));
        EXPECT_TRUE(reader.enterUnclaimedGroup("Save_SaveXML"));
        reader.leaveGroup();
        // What no claim took, in document order.
        EXPECT_EQ(reader.unclaimedGroups(), (Names{"Save_SaveXML", "Save_SaveXML"}));
        // Leaves the parent; the second parent must start with a full list, since claims made
        // under "Modules" do not carry over to "Other".
        reader.leaveGroup();
    }
}

TEST(XandrilKeys, MissingKeysWrongKindsAndBadNumbersLeaveOutputsUnchanged)
{
    TempDir dir;
    const std::string path = dir.file("keys.xml");
    // Each key fails in one way: bigint exceeds int, badint has trailing junk, badmin has a
    // non-numeric min, baddouble uses a comma, and overflow exceeds the double range. badarr has a
    // bad element, and short declares count 3 but holds two numbers.
    WriteFile(path, document("<string key=\"s\">text</string>"
                             "<int key=\"plain\">5</int>"
                             "<int key=\"bigint\">99999999999</int>"
                             "<int key=\"badint\">5x</int>"
                             "<int key=\"badmin\" min=\"a\" max=\"9\">5</int>"
                             "<double key=\"baddouble\">1,5</double>"
                             "<double key=\"overflow\">1e400</double>"
                             "<doubles key=\"badarr\">1 2 x 4</doubles>"
                             "<doubles key=\"short\" count=\"3\">1 2</doubles>"
                             "<doubles key=\"handmade\">\n 1.5\t2.5\r\n</doubles>"));

    XMLReadModul reader;
    reader.readFromFile(path);
    ASSERT_TRUE(reader.enterGroup("G"));
    EXPECT_FALSE(reader.enterGroup("Missing"));

    std::string comment = "c";
    std::string text = "t";
    int value = 1, min = 2, max = 3;
    double d = 4;
    for (const char* key : {"missing", "s", "bigint", "badint", "badmin"}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(reader.readInt(key, comment, value, min, max));
        // Only the min/max overload looks at min, so the plain read of "badmin" would succeed. It
        // would set value to 5 and break the unchanged checks below.
        if (std::string(key) != "badmin") {
            EXPECT_FALSE(reader.readInt(key, comment, value));
        }
    }
    for (const char* key : {"missing", "plain", "baddouble", "overflow"})
        EXPECT_FALSE(reader.readDouble(key, comment, d)) << key;
    // A string read of an int key fails, so reads match on the element kind as well as on the key.
    EXPECT_FALSE(reader.readString("plain", comment, text));
    EXPECT_FALSE(reader.readString("missing", text));
    // Every read above failed, so comment, text, value, min, max and d must still hold their
    // starting values.
    EXPECT_EQ(comment, "c");
    EXPECT_EQ(text, "t");
    EXPECT_EQ(value, 1);
    EXPECT_EQ(min, 2);
    EXPECT_EQ(max, 3);
    EXPECT_EQ(d, 4);

    std::vector<double> vec{9};
    for (const char* key : {"missing", "s", "badarr", "short"}) {
        SCOPED_TRACE(key);
        // values points at d and count is 7. Unlike the other outputs, the pointer overload resets
        // them to nullptr and 0 on failure, so callers never hold a stale pointer.
        double* values = &d;
        int count = 7;
        EXPECT_FALSE(reader.read1DDoubleArray(key, comment, values, count));
        EXPECT_EQ(values, nullptr);
        EXPECT_EQ(count, 0);
        EXPECT_FALSE(reader.read1DDoubleArray(key, comment, vec));
        // The vector overload, by contrast, leaves the vector untouched on failure.
        EXPECT_EQ(vec, std::vector<double>{9});
    }

    // Written without min and max: the value is read, min and max stay.
    EXPECT_TRUE(reader.readInt("plain", comment, value, min, max));
    EXPECT_EQ(value, 5);
    EXPECT_EQ(min, 2);
    EXPECT_EQ(max, 3);
    // The element has no comment attribute, so a successful read sets the comment to empty instead
    // of keeping "c".
    EXPECT_EQ(comment, "");
    // Blanks of any kind separate array elements.
    EXPECT_TRUE(reader.read1DDoubleArray("handmade", comment, vec));
    EXPECT_EQ(vec, (std::vector<double>{1.5, 2.5}));

    // A reader without a document finds nothing.
    XMLReadModul empty;
    EXPECT_FALSE(empty.enterGroup("G"));
    EXPECT_FALSE(empty.enterFirstGroup("G"));
    EXPECT_FALSE(empty.readString("s", text));
    EXPECT_FALSE(empty.leaveGroup());
}

// A whole number is read when it is one within int, with blanks around it allowed; anything
// else leaves the outputs as they were. The value, min and max follow the same rule, short, at
// the digits an int always holds and beyond them.
TEST(XandrilKeys, WholeNumbersAreReadExactlyWithinInt)
{
    // read says whether the text must be accepted; value is what it must yield then.
    struct Row {
        const char* text;
        bool read;
        int value;
    };
    // 2147483648 is INT_MAX + 1 and is refused, while -2147483648 is accepted. Leading zeros and
    // surrounding blanks are fine; a sign of +, inner blanks, trailing letters and an empty text
    // are not.
    const Row rows[] = {
        {"0", true, 0},
        {"000000007", true, 7},
        {"999999999", true, 999999999},
        {"1000000000", true, 1000000000},
        {"2147483647", true, INT_MAX},
        {"2147483648", false, 0},
        {"-2147483648", true, INT_MIN},
        {"-5", true, -5},
        {"0000000000042", true, 42},
        {" 12\t", true, 12},
        {"12 ", true, 12},
        {"+5", false, 0},
        {"1 2", false, 0},
        {"12a", false, 0},
        {"12345678x", false, 0},
        {"", false, 0},
    };
    std::string body;
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const std::string text = rows[i].text;
        body += "<int key=\"v" + std::to_string(i) + "\">" + text + "</int>";
        // The same text goes into min and max, with a valid value of 3, so a bad min or max alone
        // must fail the whole read.
        body += "<int key=\"m" + std::to_string(i) + "\" min=\"" + text + "\" max=\"" + text + "\">3</int>";
    }
    TempDir dir;
    const std::string path = dir.file("numbers.xml");
    WriteFile(path, document(body));
    XMLReadModul reader;
    reader.readFromFile(path);
    ASSERT_TRUE(reader.enterGroup("G"));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(std::string("'") + row.text + "'");
        std::string comment = "c";
        // Distinct sentinels for value, min and max show which output, if any, a failed read
        // touched.
        int value = -7, min = -8, max = -9;
        EXPECT_EQ(reader.readInt("v" + std::to_string(i), comment, value), row.read);
        EXPECT_EQ(value, row.read ? row.value : -7);
        // Reset because the first read may have stored row.value, which would mask a write by the
        // second read.
        value = -7;
        // Blanks in an attribute value are normalised to spaces by the parser.
        EXPECT_EQ(reader.readInt("m" + std::to_string(i), comment, value, min, max), row.read);
        // A read either sets all three outputs or none: on failure even the valid value 3 is not
        // stored.
        EXPECT_EQ(std::tie(value, min, max), row.read ? std::make_tuple(3, row.value, row.value) : std::make_tuple(-7, -8, -9));
    }
}

// Attributes are told by name in any order; the first of each name counts, one of a namespace
// or of another name is passed over, and escaped ampersands read as themselves.
TEST(XandrilKeys, AttributesAreReadByNameWhereverTheyStand)
{
    TempDir dir;
    const std::string path = dir.file("attributes.xml");
    // The root declares the prefix x, so x:name, x:key, x:min and x:max are namespaced attributes
    // that must not stand in for the plain ones.
    WriteFile(path, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xandril version=\"1\" xmlns:x=\"urn:x\">"
                    "<group x:name=\"N\" other=\"o\" name=\"a &amp; b\">"
                    "<string comment=\"c1\" x:key=\"ns\" other=\"o\" key=\"k1\">v1</string>"
                    "<string x:key=\"only\">v2</string>"
                    "<string comment=\"none\">v3</string>"
                    "<int max=\"9\" key=\"n\" x:min=\"1\" min=\"-2\" comment=\"a &amp; b\">4</int>"
                    "<int key=\"m\" x:min=\"1\" x:max=\"2\">5</int>"
                    "<doubles count=\"2\" key=\"d &amp; e\">1 2</doubles>"
                    "</group></xandril>\n");
    XMLReadModul reader;
    reader.readFromFile(path);
    // The group's plain name is "a & b"; "N" sits only in the namespaced attribute and must not
    // match.
    EXPECT_FALSE(reader.enterGroup("N"));
    ASSERT_TRUE(reader.enterGroup("a & b"));

    std::string comment, text;
    EXPECT_TRUE(reader.readString("k1", comment, text));
    EXPECT_EQ(comment, "c1");
    EXPECT_EQ(text, "v1");
    // "ns" and "only" exist only as x:key, "none" has no key at all, and an empty key must not
    // match the element that lacks one.
    for (const char* key : {"ns", "only", "none", ""})
        EXPECT_FALSE(reader.readString(key, text)) << key;

    int value = 0, min = 100, max = 100;
    // min is taken from the plain attribute (-2), not from x:min (1), even though x:min comes
    // first.
    EXPECT_TRUE(reader.readInt("n", comment, value, min, max));
    EXPECT_EQ(std::tie(value, min, max, comment), std::make_tuple(4, -2, 9, std::string("a & b")));
    min = max = 100;
    EXPECT_TRUE(reader.readInt("m", comment, value, min, max));
    // With only namespaced bounds, min and max keep 100, as for an int written without bounds.
    EXPECT_EQ(std::tie(value, min, max, comment), std::make_tuple(5, 100, 100, std::string()));

    std::vector<double> values;
    EXPECT_TRUE(reader.read1DDoubleArray("d & e", comment, values));
    EXPECT_EQ(values, (std::vector<double>{1, 2}));
}

TEST(XandrilFiles, BadFilesThrowNamingTheFileAndTheReason)
{
    TempDir dir;
    // Each file fails at a different stage: opening, an empty input, a cut document, non-XML text,
    // binary bytes, a document type declaration, or an undeclared entity.
    WriteFile(dir.file("empty.xml"), "");
    WriteFile(dir.file("truncated.xml"), "<?xml version=\"1.0\"?>\n<xandril><group name=\"A\"><int key=\"k\">1</in");
    WriteFile(dir.file("text.xml"), "SpecName;SpecColor\n1;2\n");
    WriteFile(dir.file("binary.xml"), std::string("\x89PNG\r\n\x1a\n\0\0\0", 11));
    // Nested entities grow tenfold per level: a is 10 characters, b is 100 and c is 1000. The file
    // must be refused for its document type instead of being expanded.
    WriteFile(dir.file("laughs.xml"), "<?xml version=\"1.0\"?>\n<!DOCTYPE x [<!ENTITY a \"aaaaaaaaaa\">"
                                      "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                                      "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]>\n"
                                      "<xandril><string key=\"s\">&c;</string></xandril>");
    // An external entity naming a system file; it too must be refused for its document type.
    WriteFile(dir.file("external.xml"), "<?xml version=\"1.0\"?>\n<!DOCTYPE x [<!ENTITY e SYSTEM "
                                        "\"file:///etc/passwd\">]>\n<xandril><string key=\"s\">&e;</string></xandril>");
    WriteFile(dir.file("undeclared.xml"), "<xandril><string key=\"s\">&e;</string></xandril>");
    // A directory named like a file, so opening succeeds but reading does not.
    fs::create_directory(dir.file("folder.xml"));

    const struct {
        const char* file;
        const char* reason;
    } rows[] = {
        {"missing.xml", "No such file"},   {"folder.xml", "folder"},
        {"empty.xml", "empty"},            {"truncated.xml", "line"},
        {"text.xml", "line 1"},            {"binary.xml", ""},
        {"laughs.xml", "document type"},   {"external.xml", "document type"},
        {"undeclared.xml", "line 1"},
    };

    // A failed read keeps the document read before.
    const std::string good = dir.file("good.xml");
    // The good document is loaded and entered first, so each failed readFromFile below can be
    // checked against what it must not disturb.
    WriteFile(good, document("<string key=\"s\">kept</string>"));
    XMLReadModul reader;
    reader.readFromFile(good);
    ASSERT_TRUE(reader.enterGroup("G"));

    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        const std::string path = dir.file(row.file);
        try {
            reader.readFromFile(path);
            ADD_FAILURE() << "no exception";
        } catch (const XMLException& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find(path), std::string::npos) << what;
            EXPECT_NE(what.find(row.reason), std::string::npos) << what;
        }
        std::string value;
        // "s" is found straight away, so both the earlier document and the current position inside
        // "G" survived the failed read.
        EXPECT_TRUE(reader.readString("s", value));
        EXPECT_EQ(value, "kept");
    }
}

// Malformed files, the kind a fuzzer finds: each is refused, and nothing of its parse stays in
// memory (a parse that stops inside a document type declaration leaves libxml2's own
// document of its entities behind unless the reader frees it). Checked by the leak sanitizer
// after every file.
TEST(XandrilFiles, MalformedFilesAreRefusedAndLeaveNothingBehind)
{
#if !defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "needs the leak sanitizer";
#else
    TempDir dir;
    const std::string path = dir.file("kaputt.xml");
    const struct {
        const char* name;
        std::string bytes;
    } rows[] = {
        {"nameless doctype, entity cut", "<!DOCTYPE[<!ENTITYe\""},
        {"doctype after a bad comment", "<!-- -- --><!DOCTYPE a[<!ENTITY e \"\"`]><a>&e;</a"},
        {"entity declared, subset not closed", "<!-- -- --><!DOCTYPE a[<!ENTITY e \"v\"><!ENTITY"},
        {"doctype with an entity", "<!DOCTYPE a[<!ENTITY e \"v\">]><a>&e;</a>"},
        {"declaration, start tag cut", "<?xml version=\"1.0\"?><a"},
        {"wrong end tag", "<a><b></a>"},
        {"unknown encoding", "<?xml version=\"1.0\" encoding=\"bogus\"?><a/>"},
        {"undeclared entity", "<a>&x;</a>"},
        {"group cut", "<xandril version=\"1\"><group name=\"A\"><int key=\"k\">1</int>"},
        {"wide byte order mark, cut", std::string("\xFF\xFE<\0a\0", 6)},
        {"no markup", "xx"},
    };
    // The reader lives in its own block, so its destructor runs before the leak check. Anything
    // still allocated then counts as left behind by the failed parse.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        WriteFile(path, row.bytes);
        {
            XMLReadModul reader;
            EXPECT_THROW(reader.readFromFile(path), XMLException);
        }
        // A recoverable check reports leaks without ending the process, so every later row is
        // still checked.
        EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
    }
#endif
}

TEST(XandrilFiles, FailedWritesReturnFalseAndKeepTheOldFileWhole)
{
    TempDir dir;
    const std::string target = dir.file("project.xml");
    // A known mode of 0640 lets the end of the test check that a replacing write keeps it.
    WriteFile(target, "old content");
    ::chmod(target.c_str(), 0640);
    WriteFile(dir.file("plain"), "a regular file");
    fs::create_directory(dir.file("folder"));

    XMLWriteModul writer;
    writer.enterGroup("Spectrums");
    // Around 5000 numbers of about 18 characters make roughly 90 KB, well above the 4096-byte
    // limit set below, so that write must fail partway through.
    std::vector<double> values(5000, 1.0 / 3.0);
    writer.write1DDoubleArray("XVals", "", values.data(), static_cast<int>(values.size()));

    // An empty path, a missing folder, a path under a regular file and an existing directory: each
    // must fail without leaving anything behind.
    EXPECT_FALSE(writer.writeToFile(""));
    EXPECT_FALSE(writer.writeToFile(dir.file("missing/x.xml")));
    // Tests may run as root, who may write into read-only folders; a path under a
    // regular file cannot be written by anyone.
    EXPECT_FALSE(writer.writeToFile(dir.file("plain/x.xml")));
    EXPECT_FALSE(writer.writeToFile(dir.file("folder")));
    EXPECT_TRUE(fs::is_directory(dir.file("folder")));

    // A write that fails half-way (file size limit, as on a full disk).
    {
        struct rlimit old {};
        ::getrlimit(RLIMIT_FSIZE, &old);
        // With SIGXFSZ ignored, exceeding the size limit makes the write fail with an error
        // instead of killing the process.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = old;
        small.rlim_cur = 4096;
        ::setrlimit(RLIMIT_FSIZE, &small);
        const bool ok = writer.writeToFile(target);
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
        EXPECT_FALSE(ok);
    }
    // The failed write left the target as it was, so the data went to a separate file that was
    // never renamed over it.
    EXPECT_EQ(ReadFile(target), "old content");

    // A file the user may not write is refused as opening it for writing would refuse it: the
    // rename over it, which only the folder's permission governs, is never made.
    ::chmod(target.c_str(), 0440);
    {
        const test_support::OrdinaryUser user(dir.path());
        // ASSERT stops here if the ordinary user could not be set up, since as root the write
        // would be allowed and the checks meaningless.
        ASSERT_TRUE(user.Ok());
        EXPECT_FALSE(writer.writeToFile(target));
        // lastError reports the errno of the failure. EACCES is what opening the read-only file
        // for writing would give.
        EXPECT_EQ(writer.lastError(), EACCES);
        XMLWriteModul streamed;
        // A fresh writer using streamToFile must refuse the same way before streaming anything.
        EXPECT_FALSE(streamed.streamToFile(target));
        EXPECT_EQ(streamed.lastError(), EACCES);
    }
    ::chmod(target.c_str(), 0640);
    EXPECT_EQ(ReadFile(target), "old content");

    // Every failure cleaned up its temporary file.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"folder", "plain", "project.xml"}));

    // A successful write replaces the file and keeps its permissions; groups still
    // open are closed in the file and the writer can go on.
    ASSERT_TRUE(writer.writeToFile(target));
    // The file was replaced, yet its mode is still 0640 from the start of the test.
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // "Spectrums" is still open in the writer, so "Later" lands inside it, as the reader below
    // confirms.
    writer.writeString("Later", "", "x");
    ASSERT_TRUE(writer.writeToFile(target));
    XMLReadModul reader;
    reader.readFromFile(target);
    ASSERT_TRUE(reader.enterGroup("Spectrums"));
    std::string later;
    EXPECT_TRUE(reader.readString("Later", later));
    EXPECT_TRUE(writer.leaveGroup());
    // writeToFile closed "Spectrums" only in the file, not in the writer, so one leaveGroup
    // succeeds and the next fails.
    EXPECT_FALSE(writer.leaveGroup()) << "only one group was open";
}

TEST(XandrilEnum, EntriesAndIndex)
{
    XMLEnumClass e;
    // With no entries the index is 0, yet setIndex(0) fails, because only indexes of existing
    // entries are accepted.
    EXPECT_EQ(e.getIndex(), 0);
    EXPECT_FALSE(e.setIndex(0)) << "no entries yet";
    e.addEntry("Linear");
    e.addEntry("Kubisch");
    e.addEntry("");
    EXPECT_EQ(e.getEntryCount(), 3);
    EXPECT_TRUE(e.setIndex(2));
    // Out-of-range indexes are refused and leave the index at 2.
    EXPECT_FALSE(e.setIndex(3));
    EXPECT_FALSE(e.setIndex(-1));
    EXPECT_EQ(e.getIndex(), 2);
    EXPECT_EQ(e.getEntry(1), "Kubisch");
    // An index past the end yields an empty string, the same as the empty entry at index 2.
    EXPECT_EQ(e.getEntry(3), "");

    // The copy has its own entries and index: changing it leaves e at index 2 with three entries.
    XMLEnumClass copy(e);
    copy.setIndex(0);
    copy.addEntry("Spline");
    EXPECT_EQ(e.getIndex(), 2);
    EXPECT_EQ(e.getEntryCount(), 3);
    copy.clearEntries();
    EXPECT_EQ(copy.getEntryCount(), 0);
    // clearEntries also resets the index to 0.
    EXPECT_EQ(copy.getIndex(), 0);
}

TEST(XandrilText, Windows1252BothWays)
{
    // Every byte, alone and all in a row, comes back from UTF-8 as it was.
    std::string all;
    // Each of the 256 bytes on its own, then all of them together, must survive TextToUtf8
    // followed by Utf8ToCp1252. Converting from Windows-1252 and back loses nothing.
    for (int b = 0; b < 256; ++b) {
        const std::string one(1, static_cast<char>(b));
        EXPECT_EQ(Utf8ToCp1252(TextToUtf8(one)), one) << b;
        all += one;
    }
    EXPECT_EQ(Utf8ToCp1252(TextToUtf8(all)), all);
    EXPECT_EQ(TextToUtf8("\x80\xFC\x9F"), "\xE2\x82\xAC\xC3\xBC\xC5\xB8");

    const struct {
        std::string utf8;
        std::string cp1252;
    } cases[] = {
        {"Gr\xC3\xBCn", "Gr\xFCn"},
        {"\xE2\x82\xAC \xE2\x80\x9E\xE2\x80\x9C", "\x80 \x84\x93"}, // euro, German quotes
        {"\xC2\xA0\xC3\xBF", "\xA0\xFF"},                           // first and last Latin-1 letters
        {"\xC2\x81\xC2\x9D", "\x81\x9D"},                           // unassigned bytes keep their C1 point
        {"\xC2\x80", "?"},                                          // a C1 point that has no byte
        {"\xCE\xA9\xF0\x9F\x98\x80", "??"},                         // Greek, emoji: no byte
        {"\xFF\xC3", "\xFF\xC3"},                                   // not UTF-8: already Windows-1252
        {"\xEF\xBF\xBE", "\xEF\xBF\xBE"},                           // U+FFFE is read byte by byte
    };
    // Characters with no Windows-1252 byte become "?" by default. Input that is not valid UTF-8 is
    // taken as Windows-1252 already and kept byte for byte.
    for (const auto& c : cases)
        EXPECT_EQ(Utf8ToCp1252(c.utf8), c.cp1252) << c.utf8;
    // The second argument replaces the default "?" for characters with no byte.
    EXPECT_EQ(Utf8ToCp1252("a\xCE\xA9", '_'), "a_");

    // Cp1252At returns the Windows-1252 byte for the character at the given offset, or -1 if there
    // is none, and stores in length how many UTF-8 bytes that character used.
    std::size_t length = 0;
    EXPECT_EQ(Cp1252At("\xCE\xA9", 0, length), -1);
    EXPECT_EQ(length, 2u);
    // At offset 1 the euro sign's three UTF-8 bytes give byte 0x80, and length becomes 3.
    EXPECT_EQ(Cp1252At("x\xE2\x82\xAC", 1, length), 0x80);
    EXPECT_EQ(length, 3u);
}
