// The loaders' bounds: a load that would pass the load budget is refused, one the user aborts
// (also while it files) or whose file cannot be read is dropped, and the bar shows how far the
// text is read; none of them leaves anything of the file in the trees nor touches what they
// held before. What a load counts is what its objects really hold.
#include "load_ascii_module.h"
#include "load_clip_ascii_module.h"
#include "load_ovclp_module.h"
#include "load_xml_module.h"
#include "loadsave_test_support.h"

#include "core/load_budget.h"
#include "support/failing_reads.h"
#include "support/heap_in_use.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <ostream>
#include <thread>

using namespace loadsave_test;

namespace {

constexpr char kFileName[] = "Messung.txt";

// One loader with a generated file of many small objects (well within a second under ASan).
struct BoundsCase {
    const char* name;
    bool spectra; // the loader fills the spectrum tree (else the clipboard tree)
    std::function<LoadModuleBase&(RecordingHost&)> add;
    std::function<std::string()> text;
    std::size_t objects; // what the file gives with room enough
    const char* separator = ";";
    // The line of a file whose read fails in the middle.
    const char* readErrorLine = nullptr;
};

constexpr char kReadErrorAscii[] =
    "[000070] Fehler: Laden fehlgeschlagen! Die Datei ist möglicherweise noch geöffnet. Grund: Lesefehler des "
    "Datenträgers.";
constexpr char kReadError[] = "[000070] Fehler: Laden fehlgeschlagen! Grund: Lesefehler des Datenträgers.";

void PrintTo(const BoundsCase& c, std::ostream* out) { *out << c.name; }

// Each spectrum with a long comment, so that the file is read in more than one block.
std::string XmlText(int spectra)
{
    const std::string comment(400, 'k');
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xandril version=\"1\">\n<group name=\"Spectrums\">\n";
    for (int i = 0; i < spectra; ++i) {
        text += "<group name=\"Spectrum\"><string key=\"SpecName\" comment=\"\">S" + std::to_string(i) +
                "</string><string key=\"SpecComment\" comment=\"\">" + comment +
                "</string><doubles key=\"XVals\" comment=\"\" count=\"2\">380 390</doubles>"
                "<doubles key=\"YVals\" comment=\"\" count=\"2\">0.5 0.25</doubles></group>\n";
    }
    return text + "</group>\n</xandril>\n";
}

std::string Lines(int count, const std::function<std::string(int)>& line)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += line(i) + "\n";
    return text;
}

template <class M>
std::function<LoadModuleBase&(RecordingHost&)> Adder(const char* menuPath)
{
    return [menuPath](RecordingHost& host) -> LoadModuleBase& { return AddModule<M>(host, menuPath); };
}

const std::vector<BoundsCase>& Cases()
{
    static const std::vector<BoundsCase> cases = {
        {"XmlManySpectra", true, Adder<LoadXMLModule>(kLoadXmlPath), [] { return XmlText(3000); }, 3000, ";",
         kReadError},
        {"AsciiWideLine", true, Adder<LoadASCIIModule>(kLoadAsciiPath),
         [] {
             std::string line = "380";
             for (int i = 0; i < 3000; ++i)
                 line += ";0.5";
             return line + "\n390" + line.substr(3) + "\n";
         },
         3000, ";", kReadErrorAscii},
        {"AsciiLongColumns", true, Adder<LoadASCIIModule>(kLoadAsciiPath),
         [] { return Lines(20000, [](int i) { return std::to_string(380 + i) + ";0.5;0.25;1"; }); }, 3, ";",
         kReadErrorAscii},
        {"ClipSeparated", false, Adder<LoadClipASCIIModule>(kLoadClipAsciiPath),
         [] { return Lines(2000, [](int i) { return "R" + std::to_string(i) + ";1.5;2.5"; }); }, 2000, ";", kReadError},
        // Records of many values: their arrays are the large part of what the load holds.
        {"ClipWideRecords", false, Adder<LoadClipASCIIModule>(kLoadClipAsciiPath),
         [] {
             std::string values;
             for (int v = 0; v < 1000; ++v)
                 values += ";1.5";
             return Lines(300, [&](int i) { return "R" + std::to_string(i) + values; });
         },
         300, ";", kReadError},
        {"ClipBlankSeparated", false, Adder<LoadClipASCIIModule>(kLoadClipAsciiPath),
         [] { return "Werte \"G\"\n" + Lines(2000, [](int i) { return "R" + std::to_string(i) + " 1.5 2.5"; }); },
         2000, " ", kReadError},
        {"ClipMeta", false, Adder<LoadClipASCIIModule>(kLoadClipAsciiPath),
         [] { return "Meta \"G\"\n" + Lines(2000, [](int i) { return "R" + std::to_string(i) + ": a=1 b=Text"; }); },
         2000, ";", kReadError},
        {"OwnClip", false, Adder<LoadOVClpModule>(kLoadOwnClipPath),
         [] { return "Kopf\n" + Lines(2000, [](int i) { return "R" + std::to_string(i) + ":1.5 2.5"; }); }, 2000, ";",
         kReadError},
    };
    return cases;
}

// What a tree holds, as texts.
std::vector<std::string> Contents(RecordingHost& host, bool spectra)
{
    if (!spectra)
        return ClipboardObjects(host);
    std::vector<std::string> out;
    for (const SpectrumView& view : Spectra(host))
        out.push_back(view.name + " " + std::to_string(view.points.size()));
    return out;
}

class LoadBounds : public testing::TestWithParam<BoundsCase> {
protected:
    void SetUp() override
    {
        path = dir.file(kFileName);
        WriteBytes(path, GetParam().text());
        first = FirstName();
    }

    // A load into host, whose tree already holds an object named as the file's first one;
    // before is called just before the load.
    bool LoadOverPrior(RecordingHost& host, const std::function<void()>& before = {})
    {
        const BoundsCase& c = GetParam();
        if (c.spectra)
            AddSpectrum(host, first, {{1.0, 2.0}});
        else
            AddRecord(host, first, {7.0});
        prior = Contents(host, c.spectra);
        if (before)
            before();
        LoadModuleBase& loader = c.add(host);
        loader.getParameters().setStringParameter("Trennzeichen", GetParam().separator);
        return loader.LoadFile(path, "");
    }

    // The name of the first object the file gives.
    std::string FirstName()
    {
        RecordingHost host;
        LoadModuleBase& loader = GetParam().add(host);
        loader.getParameters().setStringParameter("Trennzeichen", GetParam().separator);
        EXPECT_TRUE(loader.LoadFile(path, ""));
        const std::vector<std::string> loaded = Contents(host, GetParam().spectra);
        EXPECT_EQ(loaded.size(), GetParam().objects);
        return loaded.empty() ? std::string() : loaded.front().substr(0, loaded.front().find(' '));
    }

    test_support::TempDir dir;
    std::string path;
    std::string first;
    std::vector<std::string> prior;
};

TEST_P(LoadBounds, BeyondTheBudgetNothingIsLoadedAndTheTreeIsKept)
{
    RecordingHost host;
    bool ok = true;
    {
        const calc::LoadBudgetScope budget(1024.0 * 1024.0);
        ok = LoadOverPrior(host);
    }
    EXPECT_FALSE(ok);
    EXPECT_EQ(Contents(host, GetParam().spectra), prior);
    const std::string what = GetParam().spectra ? "Spektren" : "Clipboard-Daten";
    EXPECT_EQ(Log(host), std::vector<std::string>{"[000070] Fehler: " + what + " in Datei '" + path +
                                                  "' brauchen mehr als 1 MB Speicher - nichts geladen."});
}

TEST_P(LoadBounds, AnAbortedLoadKeepsNothingOfTheFile)
{
    RecordingHost host;
    host.wantsAbort = true;
    EXPECT_FALSE(LoadOverPrior(host));
    EXPECT_GT(host.abortPolls, 0);
    EXPECT_EQ(Contents(host, GetParam().spectra), prior);
    EXPECT_EQ(Log(host), std::vector<std::string>{"[007000] Hinweis: Laden der Datei '" + path +
                                                  "' durch den Benutzer abgebrochen - nichts geladen."});
}

// The bytes read move the bar over its first share, the objects filed over the rest: the bar
// and the remaining time move while a load files (they stood still, the bar full, for all of a
// filing of millions of objects).
TEST_P(LoadBounds, TheBarFollowsTheBytesReadAndThenTheObjectsFiled)
{
    RecordingHost host;
    LoadModuleBase& loader = GetParam().add(host);
    loader.getParameters().setStringParameter("Trennzeichen", GetParam().separator);
    ASSERT_TRUE(loader.LoadFile(path, ""));
    const std::vector<double>& shown = host.progressHistory;
    ASSERT_FALSE(shown.empty());
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    const double readEnd = 100.0 * calc::LoadStream::kReadShare;
    EXPECT_NE(std::find(shown.begin(), shown.end(), readEnd), shown.end()) << "the reading ends at its share";
    EXPECT_GT(std::count_if(shown.begin(), shown.end(), [&](double p) { return p > readEnd && p < 100.0; }), 1)
        << "the filing moves the bar";
    EXPECT_EQ(shown.back(), 100.0);
    EXPECT_GT(host.abortPolls, 0);
}

// A tree whose first new node takes longer than the load waits between two questions to the
// host, so that the host is asked while the objects are filed; the abort is pressed then when
// abortAt is set.
template <class TreeT>
struct SlowTree : TreeT::EventHandler {
    RecordingHost* host = nullptr;
    bool abortAt = false;
    int polls = -1; // the host's abort polls when the first node came
    void OnInsertNode(typename TreeT::TreeNode*, typename TreeT::TreeNode*) override
    {
        if (polls >= 0)
            return;
        polls = host->abortPolls;
        host->wantsAbort = abortAt;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
};

TEST_P(LoadBounds, FilingLetsEventsThroughAndAnAbortThereTakesBackWhatItFiled)
{
    const BoundsCase& c = GetParam();
    if (c.objects < 100)
        GTEST_SKIP() << "files too few objects";
    for (const bool abort : {false, true}) {
        SCOPED_TRACE(abort ? "aborted" : "whole");
        RecordingHost host;
        SlowTree<SpectrumTree> spectra;
        SlowTree<ClipboardTree> clipboard;
        spectra.host = clipboard.host = &host;
        spectra.abortAt = clipboard.abortAt = abort;
        const bool loaded = LoadOverPrior(host, [&] {
            host.spectra.SetEventHandler(&spectra);
            host.clipboard.SetEventHandler(&clipboard);
        });
        host.spectra.SetEventHandler(nullptr);
        host.clipboard.SetEventHandler(nullptr);
        const int pollsAtFirst = c.spectra ? spectra.polls : clipboard.polls;
        EXPECT_GT(pollsAtFirst, 0);
        EXPECT_GT(host.abortPolls, pollsAtFirst) << "the host is asked while the objects are filed";
        EXPECT_EQ(loaded, !abort);
        if (abort) {
            EXPECT_EQ(Contents(host, c.spectra), prior) << "what the file replaced is back";
            EXPECT_EQ(Log(host), std::vector<std::string>{"[007000] Hinweis: Laden der Datei '" + path +
                                                          "' durch den Benutzer abgebrochen - nichts geladen."});
        } else {
            EXPECT_EQ(Contents(host, c.spectra).size(), c.objects);
            EXPECT_TRUE(Log(host).empty());
        }
    }
}

TEST_P(LoadBounds, AReadErrorInTheMiddleKeepsNothingAndSaysWhy)
{
    const BoundsCase& c = GetParam();
    RecordingHost host;
    bool loaded = true;
    {
        const test_support::FailingReads reads(ReadBytes(path).size() / 2);
        loaded = LoadOverPrior(host);
    }
    EXPECT_FALSE(loaded);
    EXPECT_EQ(Contents(host, c.spectra), prior);
    EXPECT_EQ(Log(host), std::vector<std::string>{c.readErrorLine});
}

// What a load counts covers what its objects really hold once they are filed: with a budget
// of what a whole load left allocated it is refused, and the count is not so generous that
// half as much again would not do.
TEST_P(LoadBounds, TheCountCoversWhatTheAllocatorHolds)
{
    const BoundsCase& c = GetParam();
    struct Target {
        RecordingHost host;
        LoadModuleBase* loader = nullptr;
    };
    test_support::ExpectTheCountCoversWhatTheAllocatorHolds(
        [&] {
            auto target = std::make_unique<Target>();
            target->loader = &c.add(target->host);
            target->loader->getParameters().setStringParameter("Trennzeichen", c.separator);
            return target;
        },
        [&](Target& target) { return target.loader->LoadFile(path, ""); }, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Loaders, LoadBounds, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<BoundsCase>& info) { return std::string(info.param.name); });

} // namespace
