// The loaders' bounds: a load that would pass the load budget is refused, one the user aborts
// is dropped, and the bar shows how far the text is read; neither refusal leaves anything of
// the file in the trees nor touches what they held before.
#include "load_ascii_module.h"
#include "load_clip_ascii_module.h"
#include "load_ovclp_module.h"
#include "load_xml_module.h"
#include "loadsave_test_support.h"

#include "core/load_budget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>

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
};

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
        {"XmlManySpectra", true, Adder<LoadXMLModule>(kLoadXmlPath), [] { return XmlText(3000); }, 3000},
        {"AsciiWideLine", true, Adder<LoadASCIIModule>(kLoadAsciiPath),
         [] {
             std::string line = "380";
             for (int i = 0; i < 3000; ++i)
                 line += ";0.5";
             return line + "\n390" + line.substr(3) + "\n";
         },
         3000},
        {"AsciiLongColumns", true, Adder<LoadASCIIModule>(kLoadAsciiPath),
         [] { return Lines(20000, [](int i) { return std::to_string(380 + i) + ";0.5;0.25;1"; }); }, 3},
        {"ClipSeparated", false, Adder<LoadClipASCIIModule>(kLoadClipAsciiPath),
         [] { return Lines(2000, [](int i) { return "R" + std::to_string(i) + ";1.5;2.5"; }); }, 2000},
        {"ClipBlankSeparated", false, Adder<LoadClipASCIIModule>(kLoadClipAsciiPath),
         [] { return "Werte \"G\"\n" + Lines(2000, [](int i) { return "R" + std::to_string(i) + " 1.5 2.5"; }); },
         2000, " "},
        {"ClipMeta", false, Adder<LoadClipASCIIModule>(kLoadClipAsciiPath),
         [] { return "Meta \"G\"\n" + Lines(2000, [](int i) { return "R" + std::to_string(i) + ": a=1 b=Text"; }); },
         2000},
        {"OwnClip", false, Adder<LoadOVClpModule>(kLoadOwnClipPath),
         [] { return "Kopf\n" + Lines(2000, [](int i) { return "R" + std::to_string(i) + ":1.5 2.5"; }); }, 2000},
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

    // A load into host, whose tree already holds an object named as the file's first one.
    bool LoadOverPrior(RecordingHost& host)
    {
        const BoundsCase& c = GetParam();
        if (c.spectra)
            AddSpectrum(host, first, {{1.0, 2.0}});
        else
            AddRecord(host, first, {7.0});
        prior = Contents(host, c.spectra);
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

TEST_P(LoadBounds, TheBarFollowsTheBytesReadToItsEndAndStaysThereWhileFiling)
{
    RecordingHost host;
    LoadModuleBase& loader = GetParam().add(host);
    loader.getParameters().setStringParameter("Trennzeichen", GetParam().separator);
    ASSERT_TRUE(loader.LoadFile(path, ""));
    const std::vector<double>& shown = host.progressHistory;
    ASSERT_FALSE(shown.empty());
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](double p) { return p > 0.0 && p < 100.0; }));
    EXPECT_EQ(shown.back(), 100.0);
    EXPECT_GT(host.abortPolls, 0);
    // Filing many objects lets events through on the way: the bar is set to its end again.
    EXPECT_GE(static_cast<std::size_t>(std::count(shown.begin(), shown.end(), 100.0)), GetParam().objects / 256);
}

INSTANTIATE_TEST_SUITE_P(Loaders, LoadBounds, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<BoundsCase>& info) { return std::string(info.param.name); });

} // namespace
