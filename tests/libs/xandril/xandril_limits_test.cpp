// Hostile and very large documents: nesting at and beyond the limit, array counts that cannot
// be right, huge files that are no XML, and the streaming writer against the one in memory.
#include "support/temp_dir.h"

#include <xandril/xandril.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace ns_xandril;
using test_support::TempDir;
namespace fs = std::filesystem;

namespace {

using test_support::ReadFile;
using test_support::WriteFile;

// Lists the plain file names directly inside the folder and sorts them, so a test can compare
// against a fixed list no matter what order the directory iterator yields.
std::vector<std::string> folderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// levels nested elements `tag` below the root (groups named "G"), the key "k" in the deepest
// when key is set.
std::string nestedDocument(int levels, const std::string& tag, bool key)
{
    // Only groups carry the name "G", so enterGroup("G") finds each level; any other tag opens
    // bare. For example, nestedDocument(2, "group", true) gives <group name="G"><group
    // name="G"><string key="k">tief</string></group></group> inside the root.
    const std::string open = tag == "group" ? "<group name=\"G\">" : "<" + tag + ">";
    const std::string close = "</" + tag + ">";
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xandril version=\"1\">";
    for (int i = 0; i < levels; ++i)
        text += open;
    if (key)
        text += "<string key=\"k\">tief</string>";
    for (int i = 0; i < levels; ++i)
        text += close;
    return text + "</xandril>\n";
}

// Reads the text with both entry points; the exception text of the first that throws.
std::string readBothWays(XMLReadModul& reader, const std::string& text, const std::string& path)
{
    // The file is written first, so both entry points see the same bytes. The memory read is given
    // the same path as its name, so both messages name the same file.
    WriteFile(path, text);
    std::string messages;
    // Each way is tried in its own try block, so a throw from the memory read does not skip the
    // file read. An empty result means both ways accepted the text; otherwise each refusal adds
    // one line, prefixed "memory: " or "file: ".
    for (int way = 0; way < 2; ++way) {
        try {
            if (way == 0)
                reader.readFromMemory(text, path);
            else
                reader.readFromFile(path);
        } catch (const XMLException& e) {
            messages += std::string(way == 0 ? "memory: " : "file: ") + e.what() + "\n";
        }
    }
    return messages;
}

} // namespace

TEST(XandrilLimits, NestingUpToTheLimitIsReadDeeperIsRefused)
{
    TempDir dir;
    // One row per depth and tag, with accepted telling whether both entry points must read the
    // document. A row of "x" elements is accepted one level deeper than a row of groups, so the
    // key inside the deepest group counts as a level too.
    const struct {
        int levels;
        const char* tag;
        bool key;
        bool accepted;
    } rows[] = {
        {1, "group", true, true},
        {kMaxNesting - 1, "group", true, true},
        {kMaxNesting, "group", true, true},
        {kMaxNesting + 1, "group", false, false},
        {kMaxNesting + 1, "group", true, false},
        // Deep enough to overflow the stack of any recursive reader above.
        {14000, "group", true, false},
        // Elements that are no groups nest no deeper than groups with their keys.
        {kMaxNesting + 1, "x", false, true},
        {kMaxNesting + 2, "x", false, false},
    };
    const std::string path = dir.file("deep.xml");
    // kept.xml holds one group G with key k. Each reader reads it first, so a refused row can show
    // that this earlier document is still held.
    const std::string kept = dir.file("kept.xml");
    WriteFile(kept, nestedDocument(1, "group", true));

    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.levels) + " x " + row.tag);
        // A fresh reader per row keeps an accepted deep document from standing in for the kept one
        // in a later row.
        XMLReadModul reader;
        reader.readFromFile(kept);
        const std::string messages = readBothWays(reader, nestedDocument(row.levels, row.tag, row.key), path);
        if (!row.accepted) {
            // Both the memory read and the file read must refuse, and each message names the path
            // and the limit, not just any failure.
            EXPECT_NE(messages.find("memory: cannot read XML file '" + path + "': groups nest deeper than " + std::to_string(kMaxNesting)),
                      std::string::npos)
                << messages;
            EXPECT_NE(messages.find("file: cannot read XML file '" + path + "': groups nest deeper than " + std::to_string(kMaxNesting)),
                      std::string::npos)
                << messages;
            // A refused file leaves the document read before.
            ASSERT_TRUE(reader.enterGroup("G"));
            std::string value;
            EXPECT_TRUE(reader.readString("k", value));
            EXPECT_FALSE(reader.enterGroup("G"));
            continue;
        }
        EXPECT_EQ(messages, "");
        // Rows without a key, including every "x" row, only check that the read was accepted;
        // there is nothing to look up.
        if (!row.key)
            continue;
        // enterGroup descends one level per call, so levels calls reach the group that holds k.
        for (int i = 0; i < row.levels; ++i)
            ASSERT_TRUE(reader.enterGroup("G")) << "level " << i;
        std::string value;
        EXPECT_TRUE(reader.readString("k", value));
        EXPECT_EQ(value, "tief");
    }
}

TEST(XandrilLimits, ArrayCountsThatCannotBeRightAreRefusedBeforeAllocating)
{
    const struct {
        const char* element;
        // The success rows and the refused rows differ in expected: success lists the values, and
        // a refusal leaves it empty.
        std::vector<double> expected; // empty with ok false: refused
        bool ok;
    } rows[] = {
        {"<doubles key=\"a\" count=\"2\">1 2</doubles>", {1, 2}, true},
        {"<doubles key=\"a\">1 2 3</doubles>", {1, 2, 3}, true},
        {"<doubles key=\"a\" count=\"0\"></doubles>", {}, true},
        {"<doubles key=\"a\" count=\"2147483647\">1 2</doubles>", {}, false},
        {"<doubles key=\"a\" count=\"2147483648\">1 2</doubles>", {}, false},
        {"<doubles key=\"a\" count=\"99999999999999999999\">1</doubles>", {}, false},
        {"<doubles key=\"a\" count=\"-1\"></doubles>", {}, false},
        {"<doubles key=\"a\" count=\"3\">1 2</doubles>", {}, false},
        {"<doubles key=\"a\" count=\"1\">1 2</doubles>", {}, false},
        {"<doubles key=\"a\" count=\"2\">1e999 2</doubles>", {}, false},
        {"<doubles key=\"a\" count=\"2\">1,2</doubles>", {}, false},
        {"<doubles key=\"a\" count=\"2\">1  2 </doubles>", {1, 2}, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.element);
        XMLReadModul reader;
        // The second argument only names the source in messages.
        reader.readFromMemory(std::string("<xandril><group name=\"G\">") + row.element + "</group></xandril>", "a");
        ASSERT_TRUE(reader.enterGroup("G"));

        // The sentinel shows that a refused read leaves the comment alone. A successful read sets
        // it to "" because these elements have no comment attribute.
        std::string comment = "unverändert";
        // The {42} sentinel checks that a refused read leaves the caller's vector as it was, and
        // that a successful one replaces it rather than appending.
        std::vector<double> values{42};
        EXPECT_EQ(reader.read1DDoubleArray("a", comment, values), row.ok);
        EXPECT_EQ(comment, row.ok ? "" : "unverändert");
        // The sentinel is reset because a successful read above emptied it, and the pointer form
        // below is checked against it again.
        comment = "unverändert";
        EXPECT_EQ(values, row.ok ? row.expected : std::vector<double>{42});

        // In the pointer form the caller owns the buffer the reader returns. A refusal must set
        // raw to null and count to 0, which is why count starts at -5 as a sentinel.
        double* raw = nullptr;
        int count = -5;
        EXPECT_EQ(reader.read1DDoubleArray("a", comment, raw, count), row.ok);
        if (row.ok) {
            ASSERT_EQ(count, static_cast<int>(row.expected.size()));
            EXPECT_EQ(std::vector<double>(raw, raw + count), row.expected);
        } else {
            EXPECT_EQ(raw, nullptr);
            EXPECT_EQ(count, 0);
        }
        // delete[] on a null pointer does nothing, so the refused rows need no branch here.
        delete[] raw;
        EXPECT_EQ(comment, row.ok ? "" : "unverändert");
    }
}

TEST(XandrilLimits, HugeFilesThatAreNoDocumentAreRefusedAtTheirFirstBytes)
{
    // Sparse files of 2 GiB - 1 bytes: reading them whole would take seconds and gigabytes.
    TempDir dir;
    const struct {
        const char* file;
        std::string head;
        const char* reason;
    } rows[] = {
        {"zeros.pxml", "", "line 1"},
        {"head_then_zeros.pxml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xandril version=\"1\">\n", "line 3"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        const std::string path = dir.file(row.file);
        WriteFile(path, row.head);
        // truncate extends the file with zero bytes up to INT_MAX without writing them, so the
        // file is large but cheap to make.
        ASSERT_EQ(::truncate(path.c_str(), INT_MAX), 0);
        XMLReadModul reader;
        try {
            reader.readFromFile(path);
            // ADD_FAILURE records the failure without leaving the loop, so the other row still
            // runs.
            ADD_FAILURE() << "no exception";
        } catch (const XMLException& e) {
            EXPECT_NE(std::string(e.what()).find("cannot read XML file '" + path + "': " + row.reason),
                      std::string::npos)
                << e.what();
        }
    }
}

TEST(XandrilWriter, DeepDocumentsStopIndentingAndReadBack)
{
    TempDir dir;
    const std::string path = dir.file("deep.xml");
    XMLWriteModul writer;
    // The groups are never left; writeToFile must close all of them itself.
    for (int i = 0; i < kMaxNesting; ++i)
        writer.enterGroup("G");
    writer.writeString("k", "", "tief");
    ASSERT_TRUE(writer.writeToFile(path));

    const std::string text = ReadFile(path);
    std::istringstream lines(text);
    std::string line;
    std::vector<std::size_t> indents;
    while (std::getline(lines, line))
        indents.push_back(line.find_first_not_of(' '));
    // There is the head, the root opening, one line per opened group, the key, one line per closed
    // group, and the root closing: 1 + 1 + kMaxNesting + 1 + kMaxNesting + 1 = 2 * kMaxNesting + 4
    // lines.
    ASSERT_EQ(indents.size(), 2u * kMaxNesting + 4);
    // Head, root, then one more level per group up to the last indented level.
    EXPECT_EQ(indents[2], 2u);
    EXPECT_EQ(indents[3], 4u);
    EXPECT_EQ(indents[2 + kMaxIndentLevel], 2u * (kMaxIndentLevel + 1));
    EXPECT_EQ(*std::max_element(indents.begin(), indents.end()), 2u * (kMaxIndentLevel + 1));
    // The line before last is the outermost group's closing tag, just above the root's closing
    // tag.
    EXPECT_EQ(indents[indents.size() - 2], 2u) << "the outermost group closes where it opened";

    XMLReadModul reader;
    // Reading the written file back shows that a document at the full nesting limit, as the writer
    // produces it, is within what the reader accepts.
    reader.readFromFile(path);
    for (int i = 0; i < kMaxNesting; ++i)
        ASSERT_TRUE(reader.enterGroup("G"));
    std::string value;
    EXPECT_TRUE(reader.readString("k", value));
    EXPECT_EQ(value, "tief");
}

namespace {

// A document of several blocks: many groups with arrays, one array longer than a block, and
// two groups left open.
void buildLargeDocument(XMLWriteModul& writer)
{
    // The values 1 / (3 + i) have long decimal forms, so any difference in how the two writers
    // format doubles would show in the byte comparison.
    std::vector<double> values(401);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = 1.0 / (3.0 + static_cast<double>(i));
    writer.enterGroup("Spectrums");
    for (int s = 0; s < 300; ++s) {
        writer.enterGroup("Spectrum");
        // The comment contains <, & and >, so it has to be escaped the same way by both writers.
        writer.writeString("SpecName", "Name <&>", "Messung:" + std::to_string(s));
        writer.writeInt("SpecColor", "", s, 0, 0xFFFFFF);
        writer.writeDouble("Gain", "", s / 7.0);
        writer.write1DDoubleArray("YVals", "", values.data(), static_cast<int>(values.size()));
        writer.leaveGroup();
    }
    // 200000 values make one array longer than a block of the streamed output.
    std::vector<double> big(200000);
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<double>(i) / 9.0;
    // Gross and Spectrums are left open, so the writer must close both when the file is written.
    writer.enterGroup("Gross");
    writer.write1DDoubleArray("Werte", "", big.data(), static_cast<int>(big.size()));
}

} // namespace

TEST(XandrilWriter, StreamedFileEqualsTheDocumentBuiltInMemory)
{
    TempDir dir;
    const std::string inMemory = dir.file("memory.xml");
    const std::string streamed = dir.file("streamed.xml");
    {
        // The in-memory writer lives in its own scope and is gone before the streamed one begins.
        XMLWriteModul writer;
        buildLargeDocument(writer);
        ASSERT_TRUE(writer.writeToFile(inMemory));
    }
    // The old content "alt" must stay in the target until the streamed document is written.
    WriteFile(streamed, "alt");
    {
        XMLWriteModul writer;
        ASSERT_TRUE(writer.streamToFile(streamed));
        EXPECT_FALSE(writer.streamToFile(streamed)) << "one stream per writer";
        buildLargeDocument(writer);
        // The three entries are memory.xml, streamed.xml and the stream's temporary file in the
        // same folder.
        EXPECT_EQ(folderEntries(dir.path()).size(), 3u) << "the temporary file stands beside the target";
        EXPECT_EQ(ReadFile(streamed), "alt");
        EXPECT_FALSE(writer.writeToFile(inMemory)) << "a streamed document goes to its own target only";
        ASSERT_TRUE(writer.writeToFile(streamed));
        EXPECT_FALSE(writer.writeToFile(streamed)) << "and only once";
    }
    // 3u << 20 is 3 MiB, so the document spans many blocks and not just one.
    EXPECT_GT(fs::file_size(inMemory), 3u << 20);
    EXPECT_TRUE(ReadFile(streamed) == ReadFile(inMemory));
    // After the write, the temporary file has become streamed.xml; no third entry is left.
    EXPECT_EQ(folderEntries(dir.path()), (std::vector<std::string>{"memory.xml", "streamed.xml"}));
}

TEST(XandrilWriter, AbandonedOrFailedStreamsLeaveNoTraceAndTheOldFileWhole)
{
    TempDir dir;
    const std::string target = dir.file("project.xml");
    WriteFile(target, "old content");

    // A writer dropped before it was written.
    {
        // This writer is destroyed without writeToFile, and its temporary file must go with it.
        XMLWriteModul writer;
        ASSERT_TRUE(writer.streamToFile(target));
        buildLargeDocument(writer);
    }
    EXPECT_EQ(folderEntries(dir.path()), (std::vector<std::string>{"project.xml"}));

    // A folder that does not exist: the document stays in memory and can go elsewhere.
    {
        XMLWriteModul writer;
        // The stream cannot open in a missing folder, but the writer still accepts groups in
        // memory, and a later writeToFile to an existing folder succeeds.
        EXPECT_FALSE(writer.streamToFile(dir.file("missing/x.xml")));
        writer.enterGroup("G");
        EXPECT_FALSE(writer.writeToFile(dir.file("missing/x.xml")));
        EXPECT_TRUE(writer.writeToFile(dir.file("other.xml")));
        // other.xml is removed so the final listing holds only project.xml.
        fs::remove(dir.file("other.xml"));
    }

    // Blocks that fail half-way (file size limit, as on a full disk).
    {
        struct rlimit old {};
        ::getrlimit(RLIMIT_FSIZE, &old);
        // With SIGXFSZ ignored, a write past the size limit fails with an error instead of ending
        // the process.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = old;
        // The limit is 1 MiB, below the more than 3 MiB that buildLargeDocument writes, so the
        // stream fails part way through.
        small.rlim_cur = 1 << 20;
        ::setrlimit(RLIMIT_FSIZE, &small);
        bool ok = true;
        {
            XMLWriteModul writer;
            ASSERT_TRUE(writer.streamToFile(target));
            buildLargeDocument(writer);
            ok = writer.writeToFile(target);
        }
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
        EXPECT_FALSE(ok);
    }
    // The failed stream left the target's old content untouched and removed its temporary file.
    EXPECT_EQ(ReadFile(target), "old content");
    EXPECT_EQ(folderEntries(dir.path()), (std::vector<std::string>{"project.xml"}));
}

// Numbers beyond the doubles: too small reads as 0 of its sign, too large as the infinity of
// its sign with result_out_of_range; ptr is behind the number either way.
TEST(XandrilNumbers, ValuesBeyondTheDoublesFollowOneRule)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* text;
        double value;
        bool overflow;
    } rows[] = {
        {"1e309", inf, true},
        {"-1.5e999", -inf, true},
        {"1797693134862315900000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000",
         inf, true},
        {"0.0001e313", inf, true},
        {"0.0001e312", 1e308, false},
        {"1e-400", 0.0, false},
        {"-1e-400", -0.0, false},
        {"12345e-330", 0.0, false},
        {"0.0001e-321", 0.0, false},
        {"1000e-327", 0.0, false},
        {"1e-310", 1e-310, false},
        {"380.5", 380.5, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        // The appended " rest" gives ptr something to stop in front of, so the check on the next
        // lines sees where the number ends.
        const std::string text = std::string(row.text) + " rest";
        double value = 42;
        const auto res = ReadDecimal(text.data(), text.data() + text.size(), value);
        EXPECT_EQ(res.ec == std::errc::result_out_of_range, row.overflow);
        EXPECT_EQ(res.ptr, text.data() + std::strlen(row.text));
        EXPECT_EQ(value, row.value);
        // EXPECT_EQ treats -0.0 and 0.0 as equal, so signbit is needed to check that -1e-400 keeps
        // its sign.
        EXPECT_EQ(std::signbit(value), std::signbit(row.value));
    }

    // The array fields of a spectrum and a single double follow it.
    XMLReadModul reader;
    // The fields reader takes out-of-range values as the rule above gives them, where the strict
    // array read refused a count="2" array holding 1e999.
    reader.readFromMemory("<xandril><doubles key=\"V\">1e-400 1e309 -1e999 2</doubles>"
                          "<double key=\"D\">1e-999</double></xandril>",
                          "numbers");
    std::vector<double> values;
    ASSERT_TRUE(reader.read1DDoubleArrayFields("V", values));
    EXPECT_EQ(values, (std::vector<double>{0.0, inf, -inf, 2.0}));
    std::string comment;
    double single = 42;
    ASSERT_TRUE(reader.readDouble("D", comment, single));
    EXPECT_EQ(single, 0.0);
}

// A watched parse is told the bytes read and what its document holds, and stops when told
// to; a watched array read stops between its pieces. Fields are counted without reading them.
TEST(XandrilWatch, ParsesAndArrayReadsStopWhenTheirWatchSaysSo)
{
    TempDir dir;
    const std::string path = dir.file("gross.xml");
    std::string values;
    // 400000 fields of "1.5 " make about 1.6 MB, enough for the parse to report progress many
    // times.
    for (int i = 0; i < 400000; ++i)
        values += "1.5 ";
    const std::string file = "<xandril><group name=\"G\"><doubles key=\"V\">" + values + "</doubles></group></xandril>";
    WriteFile(path, file);

    std::uint64_t lastRead = 0, lastHeld = 0;
    int calls = 0;
    XMLReadModul reader;
    reader.readFromFile(path, [&](std::uint64_t read, std::uint64_t held) {
        EXPECT_GE(read, lastRead);
        lastRead = read;
        lastHeld = held;
        // ++calls > 0 is always true, so this watch never stops the parse; it only records what it
        // is told.
        return ++calls > 0;
    });
    EXPECT_GT(calls, 10);
    EXPECT_EQ(lastRead, file.size());
    // The text is held, with room to grow.
    EXPECT_GE(lastHeld, values.size());

    XMLReadModul stopped;
    int stopCalls = 0;
    // The watch returns false on its third call, and the parse throws XMLReadStopped at that
    // point.
    EXPECT_THROW(stopped.readFromFile(path, [&](std::uint64_t, std::uint64_t) { return ++stopCalls < 3; }),
                 XMLReadStopped);
    EXPECT_EQ(stopCalls, 3);

    ASSERT_TRUE(reader.enterGroup("G"));
    std::size_t count = 0;
    EXPECT_TRUE(reader.countArrayFields("V", count));
    EXPECT_EQ(count, 400000u);
    // A missing key returns false and also resets count to 0, not leaving the earlier 400000.
    EXPECT_FALSE(reader.countArrayFields("W", count));
    EXPECT_EQ(count, 0u);

    std::vector<double> read;
    std::size_t lastDone = 0;
    // done counts up to total, and total is the byte length of the text, not the number of fields,
    // so lastDone ends at values.size().
    EXPECT_TRUE(reader.read1DDoubleArrayFields("V", read, [&](std::size_t done, std::size_t total) {
        EXPECT_GT(done, lastDone);
        EXPECT_EQ(total, values.size());
        lastDone = done;
        return true;
    }));
    EXPECT_EQ(read.size(), 400000u);
    EXPECT_EQ(lastDone, values.size());
    // A watch that says no ends the read with false and leaves the vector empty, even though it
    // held 400000 values before.
    EXPECT_FALSE(reader.read1DDoubleArrayFields("V", read, [](std::size_t, std::size_t) { return false; }));
    EXPECT_TRUE(read.empty());
}

// A document held in memory is watched as a file is: read block by block, its document
// growing, stopped when the watch says so.
TEST(XandrilWatch, ADocumentInMemoryIsWatchedAsAFile)
{
    std::string text = "<xandril><group name=\"Spectrums\">";
    for (int i = 0; i < 2000; ++i)
        text += "<group name=\"Spectrum\"><int key=\"SpecID\" comment=\"\">" + std::to_string(i) + "</int></group>";
    text += "</group></xandril>";

    // Watched to the end, the document reads as without a watch.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> seen;
    XMLReadModul reader;
    reader.readFromMemory(text, "ganz", [&](std::uint64_t read, std::uint64_t held) {
        seen.emplace_back(read, held);
        return true;
    });
    ASSERT_GE(seen.size(), 2u);
    // Pairs sort by bytes read first, so both counts must be non-decreasing from call to call.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_GT(seen.front().first, 0u);
    EXPECT_EQ(seen.back().first, text.size());
    // The bound is two pointers per group for the 2000 groups, a floor for what the document
    // holds.
    EXPECT_GT(seen.back().second, 2000u * 2u * sizeof(void*));
    ASSERT_TRUE(reader.enterGroup("Spectrums"));

    // A watch that says no stops the parse: the reader throws and holds no document.
    int calls = 0;
    XMLReadModul stopped;
    // This watch says no on its second call.
    EXPECT_THROW(stopped.readFromMemory(text, "halb", [&](std::uint64_t, std::uint64_t) { return ++calls < 2; }),
                 XMLReadStopped);
    EXPECT_EQ(calls, 2);
    // After the stop, stopped holds no document, so even the outermost group is not found.
    EXPECT_FALSE(stopped.enterGroup("Spectrums"));
}
