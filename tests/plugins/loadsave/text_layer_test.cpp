// The text layer the loaders share: logical lines, number prefixes with an explicit mark,
// names as UTF-8 and the group taken from a file name.
#include "text_layer.h"

#include "core/load_budget.h"
#include "core/load_stream.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <string>
#include <vector>

using namespace loadsave;

namespace {

// Reads the text through a LineReader and collects every line it yields. After each line it checks
// that Number() equals the count read so far, so numbering starts at 1 and empty lines are counted
// too.
std::vector<std::string> Lines(std::string_view text)
{
    calc::LoadStream load(nullptr, "zeilen.txt", "Zeilen");
    load.OpenText(text);
    LineReader reader(load);
    std::vector<std::string> lines;
    std::string_view line;
    while (reader.Next(line)) {
        lines.emplace_back(line);
        EXPECT_EQ(reader.Number(), static_cast<int>(lines.size()));
    }
    return lines;
}

} // namespace

// Each row gives bytes and the lines the reader must yield. CR LF, LF and a lone CR each end one
// line, but LF then CR is two ends, so "a\n\rb" yields an empty line in between. A leading byte
// order mark is dropped, a last line without an end still counts, and NUL bytes stay inside their
// line.
TEST(LineReader, EveryLineEndGivesTheSameLines)
{
    using L = std::vector<std::string>;
    const struct {
        const char* name;
        std::string text;
        L lines;
    } rows[] = {
        {"CR LF", "a\r\nbb\r\n", L{"a", "bb"}},
        {"LF", "a\nbb\n", L{"a", "bb"}},
        {"CR", "a\rbb\r", L{"a", "bb"}},
        {"mixed", "a\r\nbb\nc\rd", L{"a", "bb", "c", "d"}},
        {"last line without end", "a\r\nbb", L{"a", "bb"}},
        {"empty lines stay", "a\r\n\r\n\nb", L{"a", "", "", "b"}},
        {"LF CR is two ends", "a\n\rb", L{"a", "", "b"}},
        {"byte order mark", "\xEF\xBB\xBF" "a\nb", L{"a", "b"}},
        {"only a mark", "\xEF\xBB\xBF", L{}},
        {"empty", "", L{}},
        {"NUL bytes are text", std::string("a\0b\nc", 5), L{std::string("a\0b", 3), "c"}},
    };
    for (const auto& row : rows) {
        // SCOPED_TRACE puts the row's name into any failure message raised in this loop pass.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Lines(row.text), row.lines);
    }
}

TEST(LineReader, LinesAcrossTheBlocksOfTheLoad)
{
    // The load hands the text in blocks: a line end split between two blocks is one line end,
    // and a line longer than a block is whole.
    using L = std::vector<std::string>;
    // head fills all but the last byte of the first block, so the byte appended after it is that
    // block's last and the next one opens the second block. For example, in head + "\r\n" the CR
    // ends block one and the LF starts block two.
    const std::size_t block = calc::LoadStream::kBlockBytes;
    const std::string head(block - 1, 'x');
    // With "a\n" before it, wide runs from byte 2 to byte 2 * block + 6, so it reaches into a
    // third block.
    const std::string wide(2 * block + 5, 'y');
    const struct {
        const char* name;
        std::string text;
        L lines;
    } rows[] = {
        {"CR at a block's end, LF at the next one's start", head + "\r\nb", L{head, "b"}},
        {"CR at a block's end before a line", head + "\rb", L{head, "b"}},
        {"CR at the end of the file", head + "\r", L{head}},
        {"LF at a block's end", head + "\n\nb", L{head, "", "b"}},
        {"a line over three blocks", "a\n" + wide + "\r\nz", L{"a", wide, "z"}},
        {"a last line over two blocks without an end", "a\n" + wide, L{"a", wide}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Lines(row.text), row.lines);
    }
}

TEST(LineReader, ALongLineIsCountedWithTheLoadsBudget)
{
    const std::string text = "a\n" + std::string(3 * calc::LoadStream::kBlockBytes, 'x') + "\n";
    // At 2 MB the long second line is refused: Next returns false, the load reports Refused and
    // the view is left empty. At 8 MB the line comes whole, text.size() - 3 bytes long, the 3
    // being "a\n" and the final "\n". The 4.0 in the checks only tells the two rows apart.
    for (const double megabytes : {2.0, 8.0}) {
        SCOPED_TRACE(megabytes);
        const calc::LoadBudgetScope budget(megabytes * 1024.0 * 1024.0);
        calc::LoadStream load(nullptr, "zeilen.txt", "Zeilen");
        load.OpenText(text);
        LineReader reader(load);
        std::string_view line;
        ASSERT_TRUE(reader.Next(line));
        EXPECT_EQ(reader.Next(line), megabytes > 4.0);
        EXPECT_EQ(load.Refused(), megabytes < 4.0);
        EXPECT_EQ(line.size(), megabytes > 4.0 ? text.size() - 3 : 0u);
    }
}

TEST(LineReader, LongLinesAreNotSplitAndBlankLinesArePassedOver)
{
    // A line of 1 << 20 bytes ends in CR LF and must come back as one line.
    const std::string longLine(1 << 20, 'x');
    EXPECT_EQ(Lines(longLine + "\r\nend"), (std::vector<std::string>{longLine, "end"}));

    calc::LoadStream load(nullptr, "zeilen.txt", "Zeilen");
    load.OpenText("first\r\n \t\r\n\r\n  second\n");
    LineReader reader(load);
    std::string_view line;
    ASSERT_TRUE(reader.Next(line));
    // The call passes the line of a blank and a tab and the empty line after it. The expected
    // "second" has lost its leading blanks. At the end of the text the call returns false and
    // empties the view.
    ASSERT_TRUE(reader.NextNonBlank(line, true));
    EXPECT_EQ(line, "second");
    EXPECT_FALSE(reader.NextNonBlank(line, true));
    EXPECT_TRUE(line.empty());
}

// parseWholeDouble must take the whole text with the given mark, blanks around it allowed. It
// yields no value for the other mark, trailing text, empty text, overflow or nan.
TEST(NumberText, WholeNumbersAndIntPrefixes)
{
    EXPECT_EQ(parseWholeDouble(" 0.25 ", '.'), 0.25);
    EXPECT_EQ(parseWholeDouble("0,25", ','), 0.25);
    EXPECT_EQ(parseWholeDouble("0", '.'), 0.0);
    EXPECT_FALSE(parseWholeDouble("0,25", '.'));
    EXPECT_FALSE(parseWholeDouble("3D-Modell", '.'));
    EXPECT_FALSE(parseWholeDouble("", '.'));
    EXPECT_FALSE(parseWholeDouble("1e999", '.'));
    EXPECT_FALSE(parseWholeDouble("nan", '.'));

    const struct {
        const char* text;
        int value;
    } ints[] = {{"42", 42},        {" -7x", -7},           {"2.7", 2},           {"3Probe", 3},
                {"abc", 0},        {"", 0},                {"99999999999", INT_MAX}, {"-99999999999", INT_MIN},
                {"1e999", 1}};
    for (const auto& row : ints) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(parseIntPrefix(row.text), row.value);
    }
    // The view holds only "12", so the digits after its end in the same buffer must not be read.
    EXPECT_EQ(parseIntPrefix(std::string_view("12345", 2)), 12) << "reads only the view";
}

TEST(NumberText, DecimalMarkRule)
{
    // The expected mark is '.' when no comma appears and ',' once any comma does, even beside a
    // dot. holdsDecimalMark is false for plain integers.
    EXPECT_EQ(decimalMarkOf("380;1;2"), '.');
    EXPECT_EQ(decimalMarkOf("380.5;1,25"), ',') << "a comma wins";
    EXPECT_FALSE(holdsDecimalMark("380;1;2"));
    EXPECT_TRUE(holdsDecimalMark("380;1.5"));
}

TEST(Names, DecodedAsUtf8OrWindows1252)
{
    // Valid UTF-8 must pass unchanged, while other bytes are taken as Windows-1252 and written out
    // as UTF-8.
    EXPECT_EQ(decodeName("M\xC3\xBCller"), "M\xC3\xBCller") << "valid UTF-8 stays";
    EXPECT_EQ(decodeName("M\xFCller \x80"), "M\xC3\xBCller \xE2\x82\xAC") << "0x80 is the euro sign";
    EXPECT_EQ(decodeName("\x93" "Zitat\x94"), "\xE2\x80\x9CZitat\xE2\x80\x9D");
}

TEST(Names, GroupFromFileName)
{
    // Per the rows, the extension after the last dot is dropped, but a dot in a folder name is not
    // an extension. Only the first '!' splits, so "a!b" stays, and the first row keeps only what
    // follows the '?'. Blanks around the name are trimmed, a bare extension gives an empty group,
    // and a non-UTF-8 byte is decoded as in decodeName.
    const struct {
        const char* path;
        const char* group;
    } rows[] = {
        {"/daten/Messung!LED?rot.txt", "rot"},
        {"/daten/Messung.2024.txt", "Messung.2024"},
        {"/daten.d/Messung", "Messung"},
        {"Messung!a!b.txt", "a!b"},
        {"/daten/ Serie 1 .csv", "Serie 1"},
        {"/daten/.txt", ""},
        {"/daten/M\xFCller.txt", "M\xC3\xBCller"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(groupFromFileName(row.path), row.group);
    }
}

TEST(Names, ObjectPathsNeverAddressTheBareGroup)
{
    // Parts are joined with ':' and empty parts dropped, so stray colons vanish. A name with
    // nothing left gives "", never the group alone.
    EXPECT_EQ(objectPath("Import:Serie", "LED"), "Import:Serie:LED");
    EXPECT_EQ(objectPath("", "LED"), "LED");
    EXPECT_EQ(objectPath(":G::", "::a::b:"), "G:a:b");
    EXPECT_EQ(objectPath("G", ""), "");
    EXPECT_EQ(objectPath("G", ":::"), "");
}

TEST(Separators, CleanedAndRefused)
{
    // Blanks are removed and every other character kept as it stands, so "\\t" stays a backslash
    // and a t, not a tab.
    EXPECT_EQ(cleanSeparator(" ; "), ";");
    EXPECT_EQ(cleanSeparator("; |"), ";|");
    EXPECT_EQ(cleanSeparator("   "), "");
    EXPECT_EQ(cleanSeparator(" \\t "), "\\t") << "no escape: a backslash and a t";
    EXPECT_EQ(cleanSeparator(";\\t"), ";\\t");
    EXPECT_EQ(cleanSeparator("\\"), "\\");
    EXPECT_EQ(cleanSeparator(""), "");
    // A lone '.' or ',' is refused as a separator, but the two together are not; an empty set
    // counts as separating by whitespace.
    EXPECT_TRUE(isRefusedSeparator(cleanSeparator(" . ")));
    EXPECT_TRUE(isRefusedSeparator(","));
    EXPECT_FALSE(isRefusedSeparator(".,"));
    EXPECT_TRUE(isWhitespaceSeparator(""));

    std::vector<std::string> fields;
    const auto collect = [&](std::string_view field) {
        fields.emplace_back(field);
        return true;
    };
    // Here the empty field between ";;" stays, while the blank after the last ';' yields no field.
    forEachField("1;;2; ", SeparatorSet(";"), false, collect);
    EXPECT_EQ(fields, (std::vector<std::string>{"1", "", "2"})) << "a blank last field is no field";
    fields.clear();
    // Here a run of blanks separates once, and leading or trailing blanks make no field.
    forEachField("  0  1 ", SeparatorSet(" "), true, collect);
    EXPECT_EQ(fields, (std::vector<std::string>{"0", "1"})) << "runs of blanks separate once";
}
