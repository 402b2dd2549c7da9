// One load of a file: blocks, bar, abort, budget, the reasons of a file that cannot be read,
// and filing into a tree that an abort takes back whole.
#include "core/load_filing.h"
#include "core/load_stream.h"
#include "core/log_colours.h"
#include "core/spectrum.h"
#include "tests/support/failing_reads.h"
#include "tests/support/heap_in_use.h"
#include "tests/support/recording_host.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using test_support::HeapInUse;
using test_support::TempDir;

std::string WriteFile(const TempDir& dir, const std::string& name, const std::string& bytes)
{
    const std::string path = dir.file(name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// Next gives an empty view only once nothing more comes: at the end, after a failure or after a
// stop. The loop therefore gathers everything read.
std::string ReadAll(calc::LoadStream& load)
{
    std::string all;
    for (std::string_view block = load.Next(); !block.empty(); block = load.Next())
        all.append(block);
    return all;
}

} // namespace

TEST(LoadStream, ReadsTheFileInBlocksWithTheBarToItsEnd)
{
    TempDir dir;
    // Two full blocks and 12345 bytes more, so the third block is partial; the 23-letter pattern
    // makes a misplaced block show.
    std::string bytes(calc::LoadStream::kBlockBytes * 2 + 12345, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>('a' + i % 23);
    const std::string path = WriteFile(dir, "data.txt", bytes);

    RecordingHost host;
    // The third argument names what the file holds in the log lines, as the budget test shows.
    calc::LoadStream load(&host, path, "Spektren");
    ASSERT_TRUE(load.Open());
    EXPECT_EQ(load.Size(), bytes.size());
    std::size_t blocks = 0;
    std::string all;
    for (std::string_view block = load.Next(); !block.empty(); block = load.Next()) {
        EXPECT_LE(block.size(), calc::LoadStream::kBlockBytes);
        all.append(block);
        ++blocks;
    }
    EXPECT_EQ(all, bytes);
    EXPECT_EQ(blocks, 3u);
    EXPECT_TRUE(load.AtEnd());
    // AtEnd true with ReadFailed false marks a clean end rather than a failed read.
    EXPECT_FALSE(load.ReadFailed());
    ASSERT_FALSE(host.progressHistory.empty());
    // The bar's last value is 100, so progress is reported in percent.
    EXPECT_DOUBLE_EQ(host.progressHistory.back(), 100.0);
    EXPECT_GT(host.abortPolls, 0) << "the host is asked once the file is open";

    // The same text from memory gives the same blocks.
    calc::LoadStream text(nullptr, "text", "Spektren");
    text.OpenText(bytes);
    EXPECT_EQ(ReadAll(text), bytes);
}

TEST(LoadStream, AFileThatCannotBeReadTellsWhy)
{
    TempDir dir;
    const std::string fifo = dir.file("pipe");
    // A named pipe exists but is no regular file.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string locked = WriteFile(dir, "locked.txt", "1 2\n");
    ::chmod(locked.c_str(), 0);
    const std::string file = WriteFile(dir, "plain.txt", "1 2\n");
    struct Case {
        std::string path;
        const char* reason;
        bool notRegular;
    };
    // NotRegular is true only for the folder and the pipe; a path to nothing or through a file
    // fails for another reason.
    std::vector<Case> cases = {
        {dir.file("missing.txt"), "Grund: Die Datei gibt es nicht.", false},
        {dir.path().string(), "Grund: Unter diesem Namen steht ein Ordner.", true},
        {fifo, "Grund: Dies ist keine gewöhnliche Datei.", true},
        {file + "/inner.txt", "Grund: Ein Teil des Pfades ist kein Ordner.", false},
    };
    // Root reads every file whatever its permissions.
    if (::geteuid() != 0)
        cases.push_back({locked, "Grund: Die Leseberechtigung fehlt.", false});
    for (const Case& c : cases) {
        calc::LoadStream load(nullptr, c.path, "Spektren");
        EXPECT_FALSE(load.Open()) << c.path;
        // Each reason is the German text for its case.
        EXPECT_EQ(load.FailureReason(), c.reason) << c.path;
        EXPECT_EQ(load.NotRegular(), c.notRegular) << c.path;
        EXPECT_TRUE(load.Next().empty());
    }

    // A read that fails in the middle is no end of the file.
    const std::string large = WriteFile(dir, "large.txt", std::string(calc::LoadStream::kBlockBytes + 10, 'x'));
    const test_support::FailingReads failing(calc::LoadStream::kBlockBytes);
    calc::LoadStream load(nullptr, large, "Spektren");
    ASSERT_TRUE(load.Open());
    EXPECT_EQ(ReadAll(load).size(), calc::LoadStream::kBlockBytes);
    EXPECT_TRUE(load.ReadFailed());
    EXPECT_EQ(load.FailureReason(), "Grund: Lesefehler des Datenträgers.");
}

TEST(LoadStream, AnAbortStopsTheLoadOnceWithItsLine)
{
    TempDir dir;
    const std::string path = WriteFile(dir, "data.txt", std::string(3 * calc::LoadStream::kBlockBytes, '1'));

    // Pressed before the load (an earlier file of the same run): nothing is read.
    {
        RecordingHost host;
        // The host already wants a stop, so Open asks it and fails before any block is read; the
        // hint line names the path.
        host.wantsAbort = true;
        calc::LoadStream load(&host, path, "Spektren");
        EXPECT_FALSE(load.Open());
        EXPECT_TRUE(load.Aborted());
        EXPECT_TRUE(load.Next().empty());
        EXPECT_EQ(host.LogTexts(),
                  std::vector<std::string>{"Hinweis: Laden der Datei '" + path +
                                           "' durch den Benutzer abgebrochen - nichts geladen."});
    }
    // Pressed while the reader works between blocks: the next question after kAskEvery ends it.
    {
        RecordingHost host;
        calc::LoadStream load(&host, path, "Spektren");
        ASSERT_TRUE(load.Open());
        // One block is read before the press, so the stop comes in the middle of the file.
        ASSERT_FALSE(load.Next().empty());
        host.wantsAbort = true;
        const auto start = std::chrono::steady_clock::now();
        bool going = true;
        // Poll reaches the host only now and then; the five-second cap turns a Poll that never
        // stops into a failed check instead of a hang.
        while (going && std::chrono::steady_clock::now() - start < std::chrono::seconds(5))
            going = load.Poll();
        EXPECT_FALSE(going);
        EXPECT_TRUE(load.Aborted());
        EXPECT_TRUE(load.Next().empty());
        // Once stopped, the load refuses memory too.
        EXPECT_FALSE(load.Take(1.0));
        EXPECT_EQ(host.LogTexts().size(), 1u) << "one line, also when the reader asks again";
        ASSERT_EQ(host.log.size(), 1u);
        EXPECT_EQ(host.log[0].colour, kHintColour);
    }
}

TEST(LoadStream, TheBudgetRefusesOnceNamingTheFileAndWhatItHolds)
{
    const calc::LoadBudgetScope budget(10.0 * 1024 * 1024);
    struct Case {
        bool one;
        const char* line;
    };
    // The one flag picks the singular "braucht" for a single object such as a script, and the
    // plural "brauchen" otherwise; both name the file.
    for (const Case& c : {Case{false, "Fehler: Spektren in Datei 'f.txt' brauchen mehr als 10 MB Speicher - nichts geladen."},
                          Case{true, "Fehler: Skript in Datei 'f.txt' braucht mehr als 10 MB Speicher - nichts geladen."}}) {
        RecordingHost host;
        calc::LoadStream load(&host, "f.txt", c.one ? "Skript" : "Spektren", c.one);
        load.OpenText("1 2 3");
        // 6 MB are taken and 4 MB more fits, so reaching the budget exactly is allowed. 5 MB more
        // would make 11 MB and is refused whole.
        EXPECT_TRUE(load.Take(6.0 * 1024 * 1024));
        EXPECT_TRUE(load.Fits(4.0 * 1024 * 1024));
        EXPECT_FALSE(load.Take(5.0 * 1024 * 1024));
        EXPECT_TRUE(load.Refused());
        // A refusal ends the load as a stop does: Poll, Take and Next all say no, and only the
        // refusal's line is logged.
        EXPECT_FALSE(load.Poll());
        EXPECT_FALSE(load.Take(1.0));
        EXPECT_TRUE(load.Next().empty());
        EXPECT_EQ(host.LogTexts(), std::vector<std::string>{c.line});
    }
}

TEST(LoadStream, ThePollAsksTheHostWhileWorkGoesOnAndNotForEveryCall)
{
    RecordingHost host;
    calc::LoadStream load(&host, "f.txt", "Spektren");
    load.OpenText("x");
    const int before = host.abortPolls;
    // Polls without delay run far faster than kAskEvery, so nearly all of them return without
    // asking the host.
    for (int i = 0; i < 100000; ++i)
        ASSERT_TRUE(load.Poll());
    EXPECT_LT(host.abortPolls - before, 100) << "a cheap poll does not reach the host each time";
    const auto start = std::chrono::steady_clock::now();
    // Five periods of kAskEvery with pauses between the polls must reach the host at least twice.
    while (std::chrono::steady_clock::now() - start < 5 * calc::LoadStream::kAskEvery) {
        ASSERT_TRUE(load.Poll());
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    EXPECT_GE(host.abortPolls - before, 2) << "work that takes time asks the host";
}

TEST(LoadStream, APumpLetsEventsThroughAlsoAfterTheLoadStopped)
{
    RecordingHost host;
    calc::LoadStream load(&host, "f.txt", "Spektren");
    load.OpenText("x");
    // Abort returns false, the same answer Poll gives once the load is stopped.
    EXPECT_FALSE(load.Abort());
    const int before = host.abortPolls;
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < 5 * calc::LoadStream::kAskEvery) {
        // Pump keeps asking the host after the stop, so events still pass, while no second abort
        // line is written.
        load.Pump();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    EXPECT_GE(host.abortPolls - before, 2) << "the freeing after a stop lets events through";
    EXPECT_EQ(host.LogTexts().size(), 1u) << "the abort's line only";
    EXPECT_TRUE(load.Aborted());
}

// What a stopped reader made is freed with events between, newest first, when the reader's
// scope ends, however it returns.
TEST(LoadStream, AStoppedReadersObjectsAreFreedWithEventsBetween)
{
    struct SlowToFree {
        // Each destructor records its id and sleeps 400 µs, so 500 of them take at least 200 ms.
        SlowToFree(int i, std::vector<int>* list) : id(i), freed(list) {}
        int id;
        std::vector<int>* freed;
        ~SlowToFree()
        {
            freed->push_back(id);
            std::this_thread::sleep_for(std::chrono::microseconds(400));
        }
    };
    constexpr int kObjects = 500; // at least 200 ms of freeing
    RecordingHost host;
    std::vector<int> freed;
    int polls = 0;
    {
        calc::LoadStream load(&host, "f.txt", "Spektren");
        load.OpenText("x");
        std::vector<std::unique_ptr<SlowToFree>> objects;
        // Declared after the vector, so it is destroyed first and frees the objects while the
        // vector still exists.
        const calc::FreedWithEvents freeObjects(load, objects);
        for (int i = 0; i < kObjects; ++i)
            objects.push_back(std::make_unique<SlowToFree>(i, &freed));
        EXPECT_FALSE(load.Abort());
        polls = host.abortPolls;
    }
    EXPECT_GE(host.abortPolls - polls, 2) << "events pass while the objects are freed";
    ASSERT_EQ(freed.size(), static_cast<std::size_t>(kObjects));
    // Newest first: the last object made, 499, is freed first, and object 0 last.
    EXPECT_EQ(freed.front(), kObjects - 1);
    EXPECT_EQ(freed.back(), 0);
}

TEST(LoadStream, HeapBytesCountAtLeastWhatTheAllocatorHolds)
{
    // Many small objects of the shapes the readers make: names, two-point and longer arrays.
    struct Made {
        std::string name;
        std::vector<double> values;
    };
    // Allocator bytes in use before, so the difference is what these objects cost.
    const std::size_t before = HeapInUse();
    std::vector<std::unique_ptr<Made>> made;
    // Reserved before counting, so the vector's one buffer is counted once and never regrows.
    made.reserve(20000);
    std::size_t counted = calc::HeapBytesOf(made);
    for (int i = 0; i < 20000; ++i) {
        auto m = std::make_unique<Made>();
        m->name = "Gruppe:Unterordner:Spektrum " + std::to_string(i);
        m->values.resize(static_cast<std::size_t>(2 + i % 40));
        // Each object counts its own allocation, its name's text and its array. A name such as
        // "Gruppe:Unterordner:Spektrum 7" is too long to live inside the string.
        counted += calc::HeapBytes(sizeof(Made)) + calc::HeapBytesOf(m->name) + calc::HeapBytesOf(m->values);
        made.push_back(std::move(m));
    }
    const std::size_t measured = HeapInUse() - before;
    // The count may exceed the measure by up to 60 percent but fall short by at most 5, so an
    // estimate that counts too little fails.
    EXPECT_GE(static_cast<double>(counted), 0.95 * static_cast<double>(measured));
    EXPECT_LE(static_cast<double>(counted), 1.6 * static_cast<double>(measured));
    EXPECT_EQ(calc::HeapBytesOf(std::string("short")), 0u) << "a short text lives inside its string";
    // Even a request of 1 GiB is counted at no less than its size.
    EXPECT_GE(calc::HeapBytes(std::size_t(1) << 30), std::size_t(1) << 30);
}

namespace {

// One point at x = 500, whose y marks which version of a name is in the tree.
std::unique_ptr<Spectrum> Named(const std::string& name, double y)
{
    auto spectrum = std::make_unique<Spectrum>();
    spectrum->SetName(name);
    spectrum->AddPoint(SPoint(500.0, y));
    return spectrum;
}

} // namespace

TEST(LoadFiling, AnAbortTakesBackWhatItFiledAndPutsBackWhatThatReplaced)
{
    for (const bool abort : {false, true}) {
        SCOPED_TRACE(abort ? "aborted" : "whole");
        RecordingHost host;
        SpectrumTree& tree = host.spectra;
        ASSERT_TRUE(tree.AddInserter(Named("A:x", 1.0).release()));
        ASSERT_TRUE(tree.AddInserter(Named("B", 2.0).release()));
        Spectrum* old = tree.GetInserterByName("A:x");
        {
            calc::LoadStream load(&host, "f.xml", "Spektren");
            load.OpenText("x");
            calc::LoadFiling<SpectrumTree, Spectrum> filing(load, &tree);
            EXPECT_TRUE(filing.File(Named("A:x", 10.0)));
            EXPECT_TRUE(filing.File(Named("A:y", 11.0)));
            // B is a spectrum, yet B:z needs a group B, so filing B:z removes spectrum B from the
            // tree.
            EXPECT_TRUE(filing.File(Named("B:z", 12.0))) << "replaces the spectrum B above it";
            EXPECT_EQ(tree.GetInserterByName("B"), nullptr);
            if (abort)
                load.Abort();
            // After a stop, filing fails and Finish reports the load as not complete.
            const bool filedLast = filing.File(Named("C", 13.0));
            EXPECT_EQ(filedLast, !abort);
            EXPECT_EQ(filing.Finish(), !abort);
        }
        if (abort) {
            EXPECT_EQ(tree.GetInserterByName("A:x"), old) << "the object the user had, not a copy";
            EXPECT_EQ(tree.GetInserterByName("A:y"), nullptr);
            EXPECT_EQ(tree.GetInserterByName("B:z"), nullptr);
            ASSERT_NE(tree.GetInserterByName("B"), nullptr);
            EXPECT_EQ((*tree.GetInserterByName("B"))[0].y, 2.0);
            EXPECT_EQ(tree.GetInserters().size(), 2u);
        } else {
            ASSERT_NE(tree.GetInserterByName("A:x"), nullptr);
            EXPECT_EQ((*tree.GetInserterByName("A:x"))[0].y, 10.0);
            EXPECT_NE(tree.GetInserterByName("B:z"), nullptr);
            EXPECT_NE(tree.GetInserterByName("C"), nullptr);
            // The whole load leaves four objects: A:x with the new y, A:y, B:z and C.
            EXPECT_EQ(tree.GetInserters().size(), 4u);
        }
    }
}

// A file may name one object twice: the second filing replaces the first. Taken back, neither
// stays, the first is freed once and what the user had at that name comes back.
TEST(LoadFiling, AnObjectTheLoadReplacedItselfIsTakenBackOnce)
{
    RecordingHost host;
    SpectrumTree& tree = host.spectra;
    ASSERT_TRUE(tree.AddInserter(Named("A:x", 1.0).release()));
    Spectrum* old = tree.GetInserterByName("A:x");
    {
        calc::LoadStream load(&host, "f.txt", "Spektren");
        load.OpenText("x");
        calc::LoadFiling<SpectrumTree, Spectrum> filing(load, &tree);
        EXPECT_TRUE(filing.File(Named("A:x", 10.0)));
        EXPECT_TRUE(filing.File(Named("A:y", 11.0)));
        EXPECT_TRUE(filing.File(Named("A:x", 12.0)));
        load.Abort();
        EXPECT_FALSE(filing.Finish());
    }
    EXPECT_EQ(tree.GetInserterByName("A:x"), old);
    EXPECT_EQ(tree.GetInserterByName("A:y"), nullptr);
    EXPECT_EQ(tree.GetInserters().size(), 1u);
}

// A load into an empty tree leaves it empty when aborted, whether it replaced nothing (the
// tree is emptied at once) or replaced what it had filed itself; the tree takes a load again.
TEST(LoadFiling, AnAbortIntoAnEmptyTreeLeavesItEmpty)
{
    const struct {
        const char* what;
        std::vector<std::string> names;
    } cases[] = {
        {"distinct names", {"A:x", "A:B:y", "C"}},
        {"a name twice", {"A:x", "C", "A:x"}},
        {"a group over an object", {"B", "C", "B:z"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingHost host;
        SpectrumTree& tree = host.spectra;
        // The abort comes first, so the whole load that follows runs on the tree the abort left.
        for (const bool abort : {true, false}) {
            calc::LoadStream load(&host, "f.txt", "Spektren");
            load.OpenText("x");
            calc::LoadFiling<SpectrumTree, Spectrum> filing(load, &tree);
            for (const std::string& name : c.names)
                EXPECT_TRUE(filing.File(Named(name, 1.0)));
            if (abort)
                load.Abort();
            EXPECT_EQ(filing.Finish(), !abort);
            if (abort) {
                EXPECT_TRUE(tree.IsEmpty());
                // The lookup of group A finds nothing, so the group nodes the load made go with
                // its objects.
                EXPECT_EQ(tree.GetNodeByName("A", false, false), nullptr);
            }
        }
        EXPECT_NE(tree.GetInserterByName(c.names.back()), nullptr) << "filed after the abort";
        // Lets any freeing the aborts left for later finish before the host and its tree go away.
        calc::WaitForDisposals();
    }
}

// A load that replaces every object of a large group (the same file loaded again) and one
// that is taken back cost a constant per object: the tree finds an object's node and its
// place in the object list without a walk (a walk per object takes hours here).
TEST(LoadFiling, ReplacingAndTakingBackALargeGroupIsLinear)
{
    constexpr int kCount = 200'000;
    for (const bool abort : {false, true}) {
        SCOPED_TRACE(abort ? "aborted" : "whole");
        RecordingHost host;
        SpectrumTree& tree = host.spectra;
        for (int i = 0; i < kCount; ++i)
            ASSERT_TRUE(tree.AddInserter(Named("G:s" + std::to_string(i), 1.0).release()));
        {
            calc::LoadStream load(&host, "f.txt", "Spektren");
            load.OpenText("x");
            calc::LoadFiling<SpectrumTree, Spectrum> filing(load, &tree);
            for (int i = 0; i < kCount; ++i)
                ASSERT_TRUE(filing.File(Named("G:s" + std::to_string(i), 2.0)));
            if (abort)
                load.Abort();
            EXPECT_EQ(filing.Finish(), !abort);
        }
        ASSERT_EQ(tree.GetInserters().size(), static_cast<std::size_t>(kCount));
        // First, middle and last objects: each must show 1.0 after the abort and 2.0 after the
        // whole load.
        for (int i : {0, kCount / 2, kCount - 1})
            EXPECT_EQ((*tree.GetInserterByName("G:s" + std::to_string(i)))[0].y, abort ? 1.0 : 2.0);
    }
}
