/*
 * Exercises the parameter set's block file format, its save and load paths, its memory budget and
 * its condition filter. Helpers build ParamContainer records from key/value lists and flatten a
 * set back into nested pair lists, so every check compares plain vectors. Most tests run a table
 * of cases in a loop under SCOPED_TRACE: they write a file in a TempFolder, call SaveToFile or
 * LoadFromFile, and check the return value and the log lines captured by LogScope. Refusing cases
 * also check that the set, its key list and any old file stay as they were. The ParamSetLoad
 * fixture adds two entries before it attaches an EventLog observer, so those tests can also prove
 * that a failed load sends no events.
 */
#include "file_test_support.h"

#include "core/number_text.h"
#include "engine/param_container_set.h"

#include "core/load_budget.h"
#include "core/log_colours.h"
#include "support/failing_reads.h"
#include "support/file_size_limit.h"
#include "support/heap_in_use.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>


namespace {

using PairList = std::vector<ParamPair>;

// Adds the pairs in list order through AddValue; an empty list gives an empty record, which saves
// as an empty block.
ParamContainer MakeRecord(const PairList& pairs)
{
    ParamContainer r;
    for (const auto& p : pairs)
        r.AddValue(p);
    return r;
}

// Reads the record by index from 0 to Count()-1, so the list keeps the record's stored pair order.
PairList PairsOf(const ParamContainer& r)
{
    PairList out;
    for (int i = 0; i < r.Count(); ++i)
        out.emplace_back(r.KeyAt(i), r.ValueAt(i));
    return out;
}

// Gives one pair list per entry in entry order, so a whole set can be compared with a literal
// nested vector by EXPECT_EQ.
std::vector<PairList> EntriesOf(const ParamContainerSet& set)
{
    std::vector<PairList> out;
    for (int i = 0; i < set.EntryCount(); ++i)
        out.push_back(PairsOf(set.EntryAt(i)));
    return out;
}

// Records every event with what the set held at that moment.
struct EventLog : Observer {
    // Every event code is kept in arrival order. Only kEventEntryAdded has its data cast to a
    // record, and only the pointer is stored, so tests can compare it with the address of the
    // set's own entry.
    void Notify(int event, const void* sender, const void* data) override
    {
        events.push_back(event);
        if (event == kEventEntryAdded)
            added.push_back(static_cast<const ParamContainer*>(data));
    }
    std::vector<int> events;
    std::vector<const ParamContainer*> added;
};

// Derives "Double" as twice "Value".
struct Doubler : ParamContainerEventHandler {
    // Any key but Double returns false, so the record's stored values are used. For Double it
    // reads Value as a number and formats twice that value: Value 0.465 gives 0.93.
    bool DeriveValue(const ParamContainer& record, const std::string& key, std::string& value) override
    {
        if (key != "Double")
            return false;
        value = number_text::FormatG(2 * record.GetDouble("Value"));
        return true;
    }
};

// ---------------------------------------------------------------------------------------------
// Writing

TEST(ParamSetFile, WritesBlocksWithCrLf)
{
    TempFolder dir;
    Doubler doubler;
    ParamContainerSet set;
    set.SetEventHandler(&doubler);
    // The handler is set before the entry is added, so the set's copy of the entry can derive
    // Double.
    set.AddEntry(MakeRecord({{"Name", "LED1"}, {"Value", "0.465"}}));
    set.AddEntry(MakeRecord({}));
    std::string derived = set.EntryAt(0).FindValue("Double").second; // cached, but not written
    EXPECT_EQ(derived, "0.93");
    ASSERT_TRUE(set.SaveToFile(dir.file("set.txt")));
    // Each entry becomes a [BeginEntry] block with one 'key = value' line per pair and a blank
    // line after [EndEntry], all ended by CR LF. An empty record still gives its two marker lines.
    EXPECT_EQ(ReadFile(dir.file("set.txt")),
              "[BeginEntry]\r\nName = LED1\r\nValue = 0.465\r\n[EndEntry]\r\n\r\n"
              "[BeginEntry]\r\n[EndEntry]\r\n\r\n");

    // A set with no entries writes a file of zero bytes rather than leaving no file.
    ParamContainerSet empty;
    ASSERT_TRUE(empty.SaveToFile(dir.file("empty.txt")));
    EXPECT_EQ(ReadFile(dir.file("empty.txt")), "");
}

TEST(ParamSetFile, RefusesWhatCouldNotBeReadBack)
{
    TempFolder dir;
    // Each case holds one pair that the format could not carry unchanged: a key with whitespace,
    // an empty key, a key equal to the end marker, or a value with a line break.
    const struct {
        const char* name;
        PairList pairs;
    } cases[] = {
        {"key with a blank", {{"Peak Wavelength", "1"}}},
        {"key with a tab", {{"Peak\tWavelength", "1"}}},
        {"empty key", {{"", "1"}}},
        {"end marker as key", {{"[EndEntry]", "1"}}},
        {"value with LF", {{"Name", "a\nb"}}},
        {"value with CR", {{"Name", "a\rb"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The old content is rewritten each round, so each refused save is shown on its own to
        // leave the file untouched.
        WriteFile(dir.file("old.txt"), "old content");
        ParamContainerSet set;
        // The valid first entry shows that the refusal stops the whole save, because even the good
        // block must not reach the file.
        set.AddEntry(MakeRecord({{"Name", "fine"}}));
        set.AddEntry(MakeRecord(c.pairs));
        EXPECT_FALSE(set.SaveToFile(dir.file("old.txt")));
        EXPECT_EQ(ReadFile(dir.file("old.txt")), "old content");
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1); // no temporary left
}

TEST(ParamSetFile, RefusedSaveLogsTheEntryAsTyped)
{
    TempFolder dir;
    const struct {
        const char* name;
        PairList pairs;
        const char* entry; // as the line names it
    } cases[] = {
        {"key with a blank and per cent signs", {{"Anteil 100% %s", "1"}}, "Anteil 100% %s"},
        {"value with a line end", {{"Notiz%d", "50%\n%n"}}, "Notiz%d"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ParamContainerSet set;
        set.AddEntry(MakeRecord({{"Name", "fine"}}));
        set.AddEntry(MakeRecord(c.pairs));
        LogScope log;
        EXPECT_FALSE(set.SaveToFile(dir.file("set.txt")));
        // The refusal follows the two progress lines and names the key of the bad pair, also when
        // only its value is at fault.
        EXPECT_EQ(log.Take(), (Lines{"Speichere Daten...", "Schreibe Datei...",
                                     std::string("Fehler: Ungültiger Eintrag '") + c.entry +
                                         "' - Datei nicht gespeichert."}));
    }
}

// A save that fails says why: the designed line where the file cannot be made, a line of its
// own where writing it failed (a full medium); an old file stays whole and no temporary file
// is left.
TEST(ParamSetFile, FailedSaveNamesItsReason)
{
    TempFolder dir;
    // A folder under this name means no file can be created at that path.
    std::filesystem::create_directory(dir.file("ordner.txt"));
    // This content must survive the size-limited save below.
    WriteFile(dir.file("alt.txt"), "alter Inhalt");
    const struct {
        const char* name;
        std::string path;
        bool limited; // files may not grow beyond 100 bytes
        std::string line;
    } cases[] = {
        {"no such folder", "/nonexistent-folder/100%s.txt", false,
         "Datei konnte nicht zum Schreiben geöffnet werden: '/nonexistent-folder/100%s.txt' Grund: Den Ordner gibt es "
         "nicht."},
        {"a folder of that name", dir.file("ordner.txt"), false,
         "Fehler: Die Datei '" + dir.file("ordner.txt") +
             "' konnte nicht gespeichert werden! Grund: Unter diesem Namen gibt es schon einen Ordner."},
        {"the medium full for the file", dir.file("alt.txt"), true,
         "Fehler: Die Datei '" + dir.file("alt.txt") +
             "' konnte nicht gespeichert werden! Die bisherige Datei bleibt unverändert. Grund: Die Datei überschreitet "
             "die erlaubte Dateigröße."},
    };
    ParamContainerSet set;
    // Each block is 42 bytes ("[BeginEntry]", "Name = LED 0", "[EndEntry]" and a blank line, each
    // with CR LF), so twenty blocks pass the 100-byte limit partway through writing.
    for (int i = 0; i < 20; ++i)
        set.AddEntry(MakeRecord({{"Name", "LED " + std::to_string(i)}}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogScope log;
        {
            // The limit exists only inside this inner scope, so it is lifted before the log is
            // checked and before the next case runs.
            std::optional<test_support::FileSizeLimit> limit;
            if (c.limited)
                limit.emplace(100);
            EXPECT_FALSE(set.SaveToFile(c.path));
        }
        EXPECT_EQ(log.Take(), (Lines{"Speichere Daten...", "Schreibe Datei...", c.line}));
    }
    // The full-medium case targeted alt.txt, yet its old content is intact.
    EXPECT_EQ(ReadFile(dir.file("alt.txt")), "alter Inhalt");
    // Only ordner.txt and alt.txt remain in the folder, so no failed save left a temporary file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
    // An empty path is refused as well.
    EXPECT_FALSE(set.SaveToFile(""));
}

// ---------------------------------------------------------------------------------------------
// Reading

TEST(ParamSetFile, ReadsTheFormatAndItsOddities)
{
    // A 1 MiB value and a 5000-byte key show that long words load whole; both stay well below the
    // word limit tested further on.
    const std::string longValue(1 << 20, 'v');
    const std::string longKey(5000, 'k');
    const struct {
        const char* name;
        std::string text;
        bool ok;
        std::vector<PairList> entries;
    } cases[] = {
        {"empty file", "", true, {}},
        {"empty block", "[BeginEntry]\n[EndEntry]\n", true, {{}}},
        {"stray words between blocks", "hello\n[BeginEntry]\nA = 1\n[EndEntry]\nworld [beginentry]\n", true,
         {{{"A", "1"}}}},
        {"value blanks: leading dropped, inner and trailing kept", "[BeginEntry]\nName =   LED  1  \n[EndEntry]", true,
         {{{"Name", "LED  1  "}}}},
        {"empty value before the next line", "[BeginEntry]\nCompany =\nName = X\n[EndEntry]\n", true,
         {{{"Company", ""}, {"Name", "X"}}}},
        {"repeated key keeps its first value", "[BeginEntry]\nA = 1\nA = 2\n[EndEntry]\n", true, {{{"A", "1"}}}},
        {"CR LF", "[BeginEntry]\r\nA = 1\r\nB = 2\r\n[EndEntry]\r\n\r\n", true, {{{"A", "1"}, {"B", "2"}}}},
        {"CR only", "[BeginEntry]\rA = 1\rB = 2\r[EndEntry]\r", true, {{{"A", "1"}, {"B", "2"}}}},
        {"mixed line ends", "[BeginEntry]\r\nA = 1\nB = 2\r[EndEntry]\n\r\n[BeginEntry]\r[EndEntry]", true,
         {{{"A", "1"}, {"B", "2"}}, {}}},
        {"no blanks around =", "[BeginEntry]\nName=LED1\n[EndEntry]\n", false, {}},
        {"end of file inside a block", "[BeginEntry]\nA = 1\nB = 2\n", false, {}},
        {"end of file after a key", "[BeginEntry]\nA", false, {}},
        {"failure in a later block", "[BeginEntry]\nA = 1\n[EndEntry]\n[BeginEntry]\nB 2\n[EndEntry]\n", false, {}},
        {"binary", std::string("\x7f" "ELF\0\0\x01\x02[BeginEntry]", 16), false, {}},
        {"zero byte in a value", std::string("[BeginEntry]\nA = 1\0 2\n[EndEntry]\n", 32), false, {}},
        {"1 MB value and 5000-byte key",
         "[BeginEntry]\n" + longKey + " = " + longValue + "\n[EndEntry]\n", true, {{{longKey, longValue}}}},
    };
    TempFolder dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(dir.file("in.txt"), c.text);
        ParamContainerSet set;
        // The return value must match the case, and a fresh set that fails to load must still be
        // empty: blocks read before a later fault are not kept.
        EXPECT_EQ(set.LoadFromFile(dir.file("in.txt")), c.ok);
        EXPECT_EQ(EntriesOf(set), c.entries);
    }
}

// A word or value beyond the limit is no parameter set, however it goes on: the file is
// refused with a log line, without holding the whole word in memory.
TEST(ParamSetFile, RefusesWordsBeyondTheLimit)
{
    // By the expected log line this limit is 16 MB, so atLimit is a 16 MB word and the zero-byte
    // case is 64 MB.
    const std::size_t limit = ParamContainerSet::kMaxWordBytes;
    const std::string atLimit(limit, 'v');
    const struct {
        const char* name;
        std::string text;  // written as it stands
        std::size_t zeros; // or a sparse file of so many zero bytes
        bool ok;
        int line; // where a refused load stopped
    } cases[] = {
        {"value at the limit", "[BeginEntry]\nA = " + atLimit + "\n[EndEntry]\n", 0, true, 0},
        {"value beyond the limit", "[BeginEntry]\nA = " + atLimit + "v\n[EndEntry]\n", 0, false, 2},
        {"key beyond the limit", "[BeginEntry]\n" + atLimit + "k = 1\n[EndEntry]\n", 0, false, 2},
        {"word between blocks beyond the limit", atLimit + "x\n[BeginEntry]\nA = 1\n[EndEntry]\n", 0, false, 1},
        {"word at the end of the file beyond the limit", "[BeginEntry]\nA = 1\n[EndEntry]\n" + atLimit + "x", 0, false, 4},
        {"64 MB of zero bytes", "", 4 * limit, false, 1},
    };
    TempFolder dir;
    const std::string file = dir.file("in.txt");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(file, c.text);
        // resize_file pads the empty file with zero bytes up to c.zeros, so this case needs no 64
        // MB string in memory.
        if (c.zeros)
            std::filesystem::resize_file(file, c.zeros);
        ParamContainerSet set;
        // The old entry shows that a refused load leaves the set as it was.
        set.AddEntry(MakeRecord({{"Name", "Alt"}}));
        LogScope log;
        EXPECT_EQ(set.LoadFromFile(file), c.ok);
        const Lines lines = log.Take();
        if (c.ok) {
            EXPECT_EQ(set.EntryCount(), 1);
            // A value of exactly kMaxWordBytes loads in full.
            EXPECT_EQ(set.EntryAt(0).FindValue("A").second.size(), limit);
        } else {
            EXPECT_EQ(EntriesOf(set), (std::vector<PairList>{{{"Name", "Alt"}}}));
            EXPECT_EQ(lines, (Lines{"Lade Daten...", "Lese Datei ein...",
                                    "Fehler: Die Datei '" + file + "' ist keine Parameterdatei (in Zeile " +
                                        std::to_string(c.line) + " ist ein Wort länger als 16 MB) - nichts geladen."}));
        }
    }
}

TEST(ParamSetFile, RoundTrip)
{
    TempFolder dir;
    ParamContainerSet set;
    // Blanks inside values, an empty value, non-ASCII bytes, "=" signs and trailing blanks must
    // all come back byte for byte.
    set.AddEntry(MakeRecord({{"Name", "LED 1 (rot)"}, {"PeakWavelength", "0.63"}, {"Company", ""}}));
    set.AddEntry(MakeRecord({{"Name", "Ünïcödé"}, {"Note", "a = b; c == \"d\"  "}}));
    ASSERT_TRUE(set.SaveToFile(dir.file("set.txt")));
    ParamContainerSet back;
    ASSERT_TRUE(back.LoadFromFile(dir.file("set.txt")));
    EXPECT_EQ(EntriesOf(back), EntriesOf(set));
    // The reloaded set rebuilds the same key list, in the same first-seen order, as the set built
    // by AddEntry.
    EXPECT_EQ(back.GetKeys(), set.GetKeys());
}

// Entries with many keys, repeated keys among them, and keys spread over many entries: the
// first value of a repeated key wins, and the key list keeps the order of first appearance.
TEST(ParamSetFile, LargeEntriesKeepOrderAndFirstValues)
{
    TempFolder dir;
    std::string text;
    PairList wide;
    text += "[BeginEntry]\n";
    for (int i = 0; i < 300; ++i) {
        const std::string key = "W" + std::to_string(i % 200); // keys 0..99 come twice
        text += key + " = " + std::to_string(i) + "\n";
        if (i < 200)
            wide.emplace_back(key, std::to_string(i));
    }
    text += "[EndEntry]\n";
    std::vector<std::string> keys;
    for (const auto& p : wide)
        keys.push_back(p.first);
    for (int e = 0; e < 50; ++e) {
        // Each later entry repeats W0, which adds no key, and brings one new key E<e>, listed
        // after the 200 W keys.
        text += "[BeginEntry]\nW0 = x\nE" + std::to_string(e) + " = " + std::to_string(e) + "\n[EndEntry]\n";
        keys.push_back("E" + std::to_string(e));
    }
    WriteFile(dir.file("wide.txt"), text);

    ParamContainerSet set;
    ASSERT_TRUE(set.LoadFromFile(dir.file("wide.txt")));
    // One wide entry plus fifty small ones.
    ASSERT_EQ(set.EntryCount(), 51);
    EXPECT_EQ(PairsOf(set.EntryAt(0)), wide);
    // W150 appears once in the file, so it keeps the value 150.
    EXPECT_EQ(set.EntryAt(0).FindValue("W150").second, "150");
    EXPECT_EQ(set.EntryAt(50).FindValue("E49").second, "49");
    EXPECT_EQ(set.GetKeys(), keys);

    // The saved file holds no repeated keys, so a second round trip must change nothing.
    ASSERT_TRUE(set.SaveToFile(dir.file("back.txt")));
    ParamContainerSet back;
    ASSERT_TRUE(back.LoadFromFile(dir.file("back.txt")));
    EXPECT_EQ(EntriesOf(back), EntriesOf(set));
    EXPECT_EQ(back.GetKeys(), keys);
}

// Each test starts with entries Old1 and Old2 and the keys Name and OldKey. The observer is
// attached after these are added, so its log starts empty.
class ParamSetLoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        set.AddEntry(MakeRecord({{"Name", "Old1"}, {"OldKey", "x"}}));
        set.AddEntry(MakeRecord({{"Name", "Old2"}}));
        set.AddObserver(&log);
    }
    TempFolder dir;
    ParamContainerSet set;
    EventLog log;
};

// A file that cannot be loaded keeps the set as it was and sends no event; its line names the
// file, why it cannot be opened, or the line of a damaged file where the load stopped.
TEST_F(ParamSetLoad, FailedLoadKeepsTheSetAndNamesWhy)
{
    const std::vector<PairList> before = EntriesOf(set);
    // The per cent signs in the file name check that the name is logged as typed.
    const std::string file = dir.file("leds 100%s.txt");
    const std::string missing = dir.file("fehlt.txt");
    // Builds the expected line for a damaged file from the line number where the load stopped and
    // the reason.
    const auto damaged = [&](int line, const std::string& what) {
        return "Fehler: Die Datei '" + file + "' ist in Zeile " + std::to_string(line) + " beschädigt: " + what +
               " - nichts geladen.";
    };
    const struct {
        const char* name;
        std::string text; // written to file unless path is set
        std::string path;
        std::string line;
    } cases[] = {
        {"no such file", "", missing, "Datei konnte nicht geöffnet werden: '" + missing + "' Grund: Die Datei gibt es nicht."},
        {"a folder", "", dir.path(),
         "Datei konnte nicht geöffnet werden: '" + dir.path() + "' Grund: Unter diesem Namen steht ein Ordner."},
        {"pair without blanks around =", "[BeginEntry]\nName=LED1\n[EndEntry]\n", "",
         damaged(2, "Nach 'Name=LED1' fehlt \"=\"")},
        {"key alone on its line", "[BeginEntry]\nName = New\nBroken\n[EndEntry]\n", "", damaged(3, "Nach 'Broken' fehlt \"=\"")},
        {"failure in a later block, CR LF", "[BeginEntry]\r\nA = 1\r\n[EndEntry]\r\n\r\n[BeginEntry]\r\nB 2\r\n", "",
         damaged(6, "Nach 'B' fehlt \"=\"")},
        {"CR line ends", "\r\r[BeginEntry]\rA = 1\rB : 2\r[EndEntry]\r", "", damaged(5, "Nach 'B' fehlt \"=\"")},
        {"a long key shown cut", "[BeginEntry]\n" + std::string(100, 'k') + " x\n", "",
         damaged(2, "Nach '" + std::string(40, 'k') + "...' fehlt \"=\"")},
        {"end of the file inside a block", "[BeginEntry]\nA = 1\nB = 2\n\n", "", damaged(3, "Sie endet vor \"[EndEntry]\"")},
        {"end of the file after a key", "[BeginEntry]\n\nA", "", damaged(3, "Sie endet vor \"[EndEntry]\"")},
        {"zero byte in a value", std::string("[BeginEntry]\nA = 1\n\nB = 1") + '\0' + " 2\n[EndEntry]\n", "",
         "Fehler: Die Datei '" + file + "' ist keine Parameterdatei (Zeile 4 enthält ein Nullzeichen) - nichts geladen."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases that name a path use it as it stands; the others load the file just written.
        const std::string path = c.path.empty() ? file : c.path;
        if (c.path.empty())
            WriteFile(file, c.text);
        LogScope lines;
        // failure starts with text, to prove that LoadFromFile overwrites it with the logged line.
        std::string failure = "vorher";
        EXPECT_FALSE(set.LoadFromFile(path, &failure));
        EXPECT_EQ(lines.Take(), (Lines{"Lade Daten...", "Lese Datei ein...", c.line}));
        EXPECT_EQ(failure, c.line) << "the caller learns the line";
        EXPECT_EQ(EntriesOf(set), before);
        // No event across all cases means the set was never cleared before the fault was found.
        EXPECT_TRUE(log.events.empty());
        EXPECT_EQ(set.GetKeys(), (std::vector<std::string>{"Name", "OldKey"}));
    }
    // A good load empties failure instead of leaving the earlier text.
    std::string failure = "vorher";
    WriteFile(file, "[BeginEntry]\nA = 1\n[EndEntry]\n");
    EXPECT_TRUE(set.LoadFromFile(file, &failure));
    EXPECT_EQ(failure, "");
}

// n entries of one key each, "Name = L<i>".
std::string OneKeyEntries(int n)
{
    // Each block is 38 bytes plus the digits of i, so 100 entries come to 3,990 bytes and a read
    // error after 1000 bytes strikes mid-file.
    std::string text;
    for (int i = 0; i < n; ++i)
        text += "[BeginEntry]\r\nName = L" + std::to_string(i) + "\r\n[EndEntry]\r\n\r\n";
    return text;
}

// A load that would hold more than the budget, whose file cannot be read to its end, or that
// the user aborts is refused with a line naming the file, before the old entries go: the set
// stays as it was and hears of nothing (a budget of 1 MB stands for the run budget).
TEST_F(ParamSetLoad, RefusedOrAbortedLoadsKeepTheSet)
{
    // The scope sets the budget a load may use to 1 MiB for the rest of this test.
    const calc::LoadBudgetScope budget(1024.0 * 1024.0);
    std::string widePairs = "[BeginEntry]\n";
    std::string ownKeys;
    // widePairs puts 20,000 pairs in one entry and ownKeys gives 20,000 entries each with its own
    // key, so the budget is reached through pairs, through entries, or through the key list.
    for (int i = 0; i < 20000; ++i) {
        widePairs += "K" + std::to_string(i) + " = " + std::to_string(i) + "\n";
        ownKeys += "[BeginEntry]\nEigenerSchluessel" + std::to_string(i) + " = 1\n[EndEntry]\n";
    }
    widePairs += "[EndEntry]\n";
    const std::string refused = "Fehler: Einträge in Datei '%s' brauchen mehr als 1 MB Speicher - nichts geladen.";
    const std::string unread =
        "Fehler: Datei '%s' konnte nicht zu Ende gelesen werden - nichts geladen. Grund: Lesefehler des Datenträgers.";
    const std::string aborted = "Hinweis: Laden der Datei '%s' durch den Benutzer abgebrochen - nichts geladen.";
    // With kNoAbort the host never aborts; any other count makes an AbortingHost that answers that
    // many questions before it aborts.
    constexpr int kNoAbort = 1000000;
    const struct {
        const char* name;
        std::string text;
        std::size_t failAfter; // bytes read before reads fail; 0: none fail
        int answers;           // questions the host answers before the user aborts
        std::string line;      // the line after "Lese Datei ein...", %s the file
        std::optional<COLORREF> colour;
    } cases[] = {
        {"20,000 entries", OneKeyEntries(20000), 0, kNoAbort, refused, kErrorColour},
        {"one entry of 20,000 pairs", widePairs, 0, kNoAbort, refused, kErrorColour},
        {"20,000 keys of their own", ownKeys, 0, kNoAbort, refused, kErrorColour},
        {"a read error after 1000 bytes", OneKeyEntries(100), 1000, kNoAbort, unread, std::nullopt},
        {"a read error at once", OneKeyEntries(100), 1, kNoAbort, unread, std::nullopt},
        {"aborted before", OneKeyEntries(1000), 0, 0, aborted, kHintColour},
        {"aborted while reading", OneKeyEntries(1000), 0, 2, aborted, kHintColour},
    };
    const std::vector<PairList> before = EntriesOf(set);
    const std::vector<std::string> keys = set.GetKeys();
    const std::string file = dir.file("viele 100%s.txt");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(file, c.text);
        std::unique_ptr<RecordingHost> host = c.answers == kNoAbort ? std::make_unique<RecordingHost>()
                                                                     : std::make_unique<AbortingHost>(c.answers);
        LogScope lines(*host);
        {
            // FailingReads exists only around the load call, so later reads of the log and the
            // next case's file are not affected.
            std::optional<test_support::FailingReads> failing;
            if (c.failAfter > 0)
                failing.emplace(c.failAfter);
            EXPECT_FALSE(set.LoadFromFile(file));
        }
        std::string line = c.line;
        // The file name goes in by plain text replacement, not by formatting, so the "%s" in the
        // name itself stays as typed.
        line.replace(line.find("%s"), 2, file);
        const std::vector<RecordingHost::LogLine> logged = lines.TakeLines();
        // Exactly three lines are logged. The clearing line that a good load writes is absent, so
        // the old entries were never removed.
        ASSERT_EQ(logged.size(), 3u);
        EXPECT_EQ(logged[1].text, "Lese Datei ein...");
        EXPECT_EQ(logged[2].text, line);
        // Budget refusals carry the error colour, aborts the hint colour, and read errors no
        // colour.
        EXPECT_EQ(logged[2].colour, c.colour);
        EXPECT_EQ(EntriesOf(set), before);
        EXPECT_EQ(set.GetKeys(), keys);
        EXPECT_TRUE(log.events.empty());
    }

    // Under the same budget a file of 1,000 entries loads (one entry holds a few hundred bytes).
    WriteFile(file, OneKeyEntries(1000));
    // The same 1 MiB budget fits 1,000 small entries (about 40 KB of text), so the refusals above
    // come from the size of those files.
    ASSERT_TRUE(set.LoadFromFile(file));
    ASSERT_EQ(set.EntryCount(), 1000);
    EXPECT_EQ(PairsOf(set.EntryAt(999)), (PairList{{"Name", "L999"}}));
}

// What a load counts against its budget is at least what its entries hold when it ends, as
// the allocator counts it, and not much more: a budget a little below what a file holds
// refuses it, one half as large again loads it.
TEST(ParamSetBudget, CountsWhatTheEntriesHold)
{
    // The three shapes load the budget through many small entries, through one entry with many
    // long pairs, and through many mid-size entries that each add a key of their own.
    std::string wide = "[BeginEntry]\n";
    for (int i = 0; i < 3000; ++i)
        wide += "Schluessel_mit_langem_Namen_" + std::to_string(i) + " = Wert " + std::to_string(i) + " mit Text\n";
    wide += "[EndEntry]\n";
    std::string entries;
    for (int i = 0; i < 2000; ++i) {
        entries += "[BeginEntry]\nName = LED " + std::to_string(i) + "\nKommentar = ein Text von mehr als 15 Zeichen\n";
        for (int k = 0; k < 20; ++k)
            entries += "K" + std::to_string(k) + " = " + std::to_string(i * k) + "\n";
        entries += "Eigen" + std::to_string(i) + " = 1\n[EndEntry]\n";
    }
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"3,000 entries of one short pair", OneKeyEntries(3000)},
        {"one entry of 3,000 long pairs", wide},
        {"2,000 entries of 23 pairs with a key index and a key of their own", entries},
    };
    TempFolder dir;
    const std::string file = dir.file("satz.txt");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(file, c.text);
        // The helper receives a factory and a load step rather than a loaded set, so it can create
        // and load sets itself for the check described above the test.
        test_support::ExpectTheCountCoversWhatTheAllocatorHolds(
            [] { return std::make_unique<ParamContainerSet>(); },
            [&](ParamContainerSet& set) { return set.LoadFromFile(file); });
    }
}

TEST_F(ParamSetLoad, GoodLoadReplacesEntriesAndExtendsKeys)
{
    // The handler is on the set before the load, so the entries that the load creates receive it.
    Doubler doubler;
    set.SetEventHandler(&doubler);
    WriteFile(dir.file("good.txt"), "[BeginEntry]\nValue = 2\nNew = 1\n[EndEntry]\n[BeginEntry]\nName = B\n[EndEntry]\n");
    LogScope lines;
    ASSERT_TRUE(set.LoadFromFile(dir.file("good.txt")));
    // After a good load, the clearing line is the last one logged.
    EXPECT_EQ(lines.Take(), (Lines{"Lade Daten...", "Lese Datei ein...", "Lösche alte Einträge..."}));
    // One clear event comes first, then one added event per entry in file order, then one loaded
    // event.
    EXPECT_EQ(log.events, (std::vector<int>{kEventSetCleared, kEventEntryAdded, kEventEntryAdded, kEventSetLoaded}));
    ASSERT_EQ(log.added.size(), 2u);
    // The pointer sent with the event is the address of the entry the set holds.
    EXPECT_EQ(log.added[0], &set.EntryAt(0)); // the set's own copy
    EXPECT_EQ(log.added[1], &set.EntryAt(1));
    EXPECT_EQ(EntriesOf(set), (std::vector<PairList>{{{"Value", "2"}, {"New", "1"}}, {{"Name", "B"}}}));
    // Old keys survive the clear. New keys from the file follow in first-seen order, and Name,
    // which is already present, is not added again.
    EXPECT_EQ(set.GetKeys(), (std::vector<std::string>{"Name", "OldKey", "Value", "New"}));
    EXPECT_EQ(set.EntryAt(0).FindValue("Double").second, "4"); // entries got the set's handler
}

TEST(ParamSet, EntriesAndKeys)
{
    Doubler doubler;
    ParamContainerSet set;
    // An index out of range on an empty set yields an empty entry instead of failing.
    EXPECT_EQ(set.EntryAt(0).Count(), 0);
    set.EntryAt(-1).AddKeyValue("scribble", "1"); // what a caller writes into the empty entry does not stay
    EXPECT_EQ(set.EntryAt(5).Count(), 0);

    set.SetEventHandler(&doubler);
    ParamContainer r = MakeRecord({{"Value", "1.5"}, {"B", ""}});
    set.AddEntry(r);
    EXPECT_EQ(r.GetEventHandler(), nullptr); // the set's copy gets the handler, not the original
    EXPECT_EQ(set.EntryAt(0).GetEventHandler(), &doubler);
    // AddKey appends A but ignores B, which the added entry already brought.
    set.AddKey("A");
    set.AddKey("B");
    EXPECT_EQ(set.GetKeys(), (std::vector<std::string>{"Value", "B", "A"}));

    EventLog log;
    set.AddObserver(&log);
    // Clearing keeps the key list and sends only kEventSetCleared, with no event per entry.
    set.DeleteAllEntries();
    EXPECT_EQ(log.events, std::vector<int>{kEventSetCleared});
    EXPECT_EQ(set.EntryCount(), 0);
    EXPECT_EQ(set.GetKeys().size(), 3u);
}

TEST(ParamSet, DataTablesAreNotSupported)
{
    // Both data-table calls fail with the same log line and leave the one entry in place.
    ParamContainerSet set;
    set.AddEntry(MakeRecord({{"Name", "x"}}));
    const Lines refused = {"Fehler: ODBC-Datentabellen werden nicht unterstützt."};
    LogScope log;
    EXPECT_FALSE(set.SaveToDataTable("Quelle", "Tabelle"));
    EXPECT_EQ(log.Take(), refused);
    EXPECT_FALSE(set.LoadFromDataTable("Quelle", "Tabelle"));
    EXPECT_EQ(log.Take(), refused);
    EXPECT_EQ(set.EntryCount(), 1);
}

// ---------------------------------------------------------------------------------------------
// Conditions

TEST(ParamSetCondition, Table)
{
    Doubler doubler;
    // led1 gets the Doubler, so Double reads 0.94 from Value 0.47; unnamed has no handler, and its
    // Double reads 0.
    const ParamContainer led1 = [&] {
        ParamContainer r = MakeRecord({{"Name", "LED1"}, {"Company", "Acme Lights"}, {"Value", "0.47"}, {"Empty", ""}});
        r.SetEventHandler(&doubler);
        return r;
    }();
    const ParamContainer unnamed = MakeRecord({{"Name", ""}, {"Value", "12"}});
    // Conditions are ";"-separated tests of key, operator and value, and all must hold; blank
    // segments and a lone key hold. Unquoted values compare as numbers, so text reads 0. A quoted
    // == tests containment, and the other quoted operators compare whole texts byte by byte.
    const struct {
        const char* condition;
        bool led1, unnamed;
    } cases[] = {
        {"", true, true},
        {"  ;; \t;\n", true, true},
        {"Value >= 0.45; Value < 0.5", true, false},
        {"Value > 0.5", false, true},
        {"Missing > 0.5", false, false},                  // a missing key reads 0
        {"Missing == 0", true, true},
        {"Double == 0.94", true, false},                  // derived through the handler
        {"Name == LED1", true, true},                     // unquoted: numbers, both sides 0
        {"Name == \"LED\"", true, false},                 // quoted ==: containment
        {"Name != \"LED\"", true, true},                  // quoted !=: whole text
        {"Name == \"\"", true, true},                     // the empty text is contained in all
        {"Name != \"\"", true, false},
        {"Company == \"Acme Lights\"", true, false},      // blanks inside quotes
        {"Company == \"Acme Lights", true, false},        // unclosed quote runs to the segment end
        {"Company == \"Acme; Lights\"", true, false},     // the ";" in quotes splits: "Acme" contained
        {"Name > \"LED\"", true, false},                  // a prefix is smaller
        {"Name <= \"LED1\"", true, true},
        {"Name < \"\xC3\x84\"", true, true},              // bytes compare unsigned
        {"Value = 5", true, true},                        // unknown operator: no test
        {"Name==LED1", true, true},                       // one key, no operator
        {"Value > 0.5 trailing words", false, true},
        {"Name == \"LED1\";\r\nValue > 100", true, false},// a CR after ';' is a key of its own
        {"Value\t>=\n0.47", true, true},
        {"Value != 0.47", false, true},
        {"Empty != \"\"", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.condition);
        ParamContainerSet set;
        // A fresh set per case, so only this case's condition applies.
        set.SetCondition(c.condition);
        EXPECT_EQ(set.MatchesCondition(led1), c.led1);
        EXPECT_EQ(set.MatchesCondition(unnamed), c.unnamed);
    }
}

TEST(ParamSetCondition, LongConditionReadWhole)
{
    // The 5000-byte quoted value is contained in "<value>" but not in the value without its first
    // byte, so a truncated condition would fail one of the two checks.
    const std::string value(5000, 'x');
    ParamContainerSet set;
    set.SetCondition("Name == \"" + value + "\"");
    EXPECT_TRUE(set.MatchesCondition(MakeRecord({{"Name", "<" + value + ">"}})));
    EXPECT_FALSE(set.MatchesCondition(MakeRecord({{"Name", value.substr(1)}})));
}

} // namespace
