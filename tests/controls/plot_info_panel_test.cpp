// Name shortening, info panel, read-out and tool-tip box of the spectrum plot.
#include "controls/plot_info_panel.h"
#include "core/spectrum.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// Ten pixels per character.
const TextMeasure kTenPerChar = [](const QString& s) { return static_cast<int>(s.size()) * 10; };

// ProcessSpecName keeps the first and last colon-separated level and puts "..." in place of each
// inner level. "A:B:C:D" has two inner levels, so it gets two "..."; a name with two levels or
// none stays as it is.
TEST(SpecName, TreePathShortening)
{
    EXPECT_EQ(ProcessSpecName("A:B:C:D"), "A:...:...:D");
    EXPECT_EQ(ProcessSpecName("A:B"), "A:B");
    EXPECT_EQ(ProcessSpecName("AB"), "AB");
    EXPECT_EQ(ProcessSpecName("Messung:Serie 1:LED rot"), "Messung:...:LED rot");
}

// ShrinkSpecName measures through the supplied function, here ten pixels per character, and ends
// each cut part with "~" until the text fits maxWidth. With tailOnly only the part after the colon
// is kept. For "G:abcdefghij" at 60 px the tail ends as "abcd~", five characters or 50 px.
TEST(SpecName, WidthShortening)
{
    struct Case {
        const char* name;
        int maxWidth;
        bool tailOnly;
        const char* out;
    } cases[] = {
        {"NoColonAtAll", 10, false, "NoColonAtAll"},
        {"G:abcdefghij", 60, true, "abcd~"},
        {"G:abcdefghij", 200, true, "abcdefghij"},
        {"G:abcdefghij", 5, true, "~"}, // nothing left to cut: stops
        {"Messungen:Spektrum-1", 300, false, "Messungen:Spektrum-1"},
        {"Messungen:Spektrum-1", 100, false, "Messun~:Spektru~"}, // both down to 7 or less: stops
        {"Gruppe:Unter:Spektrum-Nummer-12", 200, false, "Gruppe~:...:Spe~"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ShrinkSpecName(c.name, c.maxWidth, kTenPerChar, c.tailOnly), c.out);
    }
    // Cuts grow by one character each round; the ninth would pass the start of the
    // remaining eight: the head ends empty.
    EXPECT_EQ(ShrinkSpecName(std::string(44, 'a') + ":x", 10, kTenPerChar, false), "~:x~");
    // Characters, not bytes: umlauts are never split.
    EXPECT_EQ(ShrinkSpecName("G:äöüäöü", 50, kTenPerChar, true), "äöü~");
}

// The fixture's PanelInput has an 800 x 600 client, 14 px lines, a 168 px panel and the
// ten-pixels-per-character measure. The same measure applies to every name, so expected widths can
// be counted in characters.
class InfoPanelTest : public ::testing::Test {
protected:
    InfoPanelTest()
    {
        in.client = {0, 0, 800, 600};
        in.lineHeight = 14;
        in.panelWidth = 168;
        in.measureLight = kTenPerChar;
    }
    // x and y are read pairwise, so y must hold at least as many values as x. After each push,
    // in.spectra is assigned from shown so the input sees the new list. The unique_ptr goes to
    // owned, which keeps the spectrum alive until the fixture ends.
    void Add(std::string name, std::vector<double> x, std::vector<double> y, COLORREF colour = 0)
    {
        auto s = std::make_unique<Spectrum>();
        s->SetName(name);
        s->SetColor(colour);
        for (std::size_t i = 0; i < x.size(); ++i)
            s->AddPoint(SPoint(x[i], y[i]));
        shown.push_back(s.get());
        in.spectra = shown;
        owned.push_back(std::move(s));
    }
    // Only the shown list is emptied. The spectra stay in owned, so a case loop can rebuild the
    // input without freeing anything an earlier layout pointed at.
    void Clear()
    {
        shown.clear();
        in.spectra = shown;
    }
    static std::string Line(const InfoPanelLayout& l, int index)
    {
        for (const PanelLine& line : l.lines)
            if (line.index == index)
                return line.text;
        return "<none>";
    }
    PanelInput in;
    std::vector<::Spectrum*> shown;
    std::vector<std::unique_ptr<::Spectrum>> owned;
};

TEST_F(InfoPanelTest, OneSpectrum)
{
    // The leading blank and trailing CR LF are trimmed before tree shortening, giving
    // "A:...:Probe". The x steps of 10 and 15 nm are unequal, which turns the step line into the
    // red "nicht äquidistant".
    Add(" A:B:Probe\r\n", {400, 410, 425}, {1, 3, 2}, RGB(200, 0, 0));
    const auto panel = LayoutInfoPanel(in);
    ASSERT_TRUE(panel);
    // The panel hangs at the right with its top at 15. Its bottom is 21 plus eight lines of 14 px
    // each.
    EXPECT_EQ(panel->rect, (PlotRect{587, 15, 751, 21 + 8 * 14}));
    ASSERT_EQ(panel->lines.size(), 8u);
    EXPECT_EQ(panel->lines[0].text, "A:...:Probe");
    EXPECT_TRUE(panel->lines[0].bold);
    EXPECT_EQ(panel->lines[0].colour, RGB(200, 0, 0));
    EXPECT_EQ(Line(*panel, 1), "min X: 400 nm");
    EXPECT_EQ(Line(*panel, 4), "max Y: 3 at 410 nm");
    // The mean of 1, 3, 2 is 2. The squared deviations sum to 2, and dividing by n = 3 (not n - 1)
    // gives sqrt(2/3) = 0.816497.
    EXPECT_EQ(Line(*panel, 5), "Y \u00B5 / \u03C3: 2 / 0.816497");
    EXPECT_EQ(Line(*panel, 6), "Stützstellen: 3");
    EXPECT_EQ(panel->lines[7].text, "Schrittweite: nicht äquidistant");
    EXPECT_EQ(panel->lines[7].colour, RGB(255, 0, 0));

    // Steps of 5 nm are equal, so the step line shows the distance. Unit 1 turns 400 nm into 1e6 /
    // 400 = 2500 per mm. leftPos moves the panel to x = 54 and keeps its 164 px width.
    Clear();
    Add("Probe", {400, 405, 410}, {1, 3, 2});
    in.unit = 1;
    in.leftPos = true;
    const auto other = LayoutInfoPanel(in);
    EXPECT_EQ(Line(*other, 7), "Schrittweite: 5 nm");
    EXPECT_EQ(Line(*other, 1), "min X: 2500 1/mm");
    EXPECT_EQ(other->rect.left, 54);
    EXPECT_EQ(other->rect.Width(), 164);
}

// In density mode 100 lists as log10 = 2, and 0 lists at the floor of -15. The mean is (2 - 15) /
// 2 = -6.5, and each value lies 8.5 from it, so the deviation is 8.5.
TEST_F(InfoPanelTest, DensityListsLogarithms)
{
    in.density = true;
    Add("d", {400, 500}, {100, 0});
    const auto panel = LayoutInfoPanel(in);
    ASSERT_TRUE(panel);
    EXPECT_EQ(Line(*panel, 3), "min Y(D): -15 at 500 nm");
    EXPECT_EQ(Line(*panel, 4), "max Y(D): 2 at 400 nm");
    EXPECT_EQ(Line(*panel, 5).rfind("Y(D) \u00B5 / \u03C3: -6.5 / 8.5", 0), 0u);
}

// With two spectra the first line counts them, and the min and max lines name the spectrum by its
// last level.
TEST_F(InfoPanelTest, SeveralSpectraOfUnequalLength)
{
    Add("G:kurz", {400, 500}, {1, 1});
    Add("G:lang", {400, 450, 500, 550}, {4, 4, 4, 4});
    const auto panel = LayoutInfoPanel(in);
    ASSERT_TRUE(panel);
    EXPECT_EQ(Line(*panel, 0), "2 Spektren");
    EXPECT_EQ(Line(*panel, 4), "minY-Spec: kurz");
    EXPECT_EQ(Line(*panel, 6), "maxY-Spec: lang");
    // Divided by the 6 points summed: mean 3, deviation sqrt(2).
    EXPECT_EQ(Line(*panel, 7), "Y \u00B5 / \u03C3: 3 / 1.41421");
    // The several-spectra panel has nine lines of 14 px, so its bottom is 9 * 14 + 12.
    EXPECT_EQ(panel->rect.bottom, 9 * 14 + 12);
}

// Huge finite values give finite figures: mean and deviation are formed without overflow.
TEST_F(InfoPanelTest, HugeValuesGiveFiniteStatistics)
{
    struct Case {
        const char* name;
        std::vector<double> y;
        const char* statistics;
    } cases[] = {
        {"largest double twice", {DBL_MAX, DBL_MAX}, "Y \u00B5 / \u03C3: 1.79769e+308 / 0"},
        {"largest and lowest", {DBL_MAX, -DBL_MAX}, "Y \u00B5 / \u03C3: 0 / 1.79769e+308"},
        {"plus and minus 1e200", {1e200, -1e200, 1e200, -1e200}, "Y \u00B5 / \u03C3: 0 / 1e+200"},
        {"1e200 beside small values", {1e200, 0, 0, 0}, "Y \u00B5 / \u03C3: 2.5e+199 / 4.33013e+199"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        std::vector<double> x;
        for (std::size_t i = 0; i < c.y.size(); ++i)
            x.push_back(400 + 10.0 * static_cast<double>(i));
        // The x values step by 10 nm from 400, one per y value. In the last case the mean is 1e200
        // / 4 = 2.5e199. The deviation is sqrt(1e400 / 4 - 6.25e398) = 4.33013e199, a figure the
        // test expects to come out finite even though 1e400 is beyond double.
        Add("Probe", x, c.y, RGB(0, 0, 0));
        const auto panel = LayoutInfoPanel(in);
        ASSERT_TRUE(panel);
        EXPECT_EQ(Line(*panel, 5), c.statistics);
    }
}

// The spectrum named for an extreme is the first whose finite point reaches it; points
// with a non-finite x or y count for nothing, spectra without points neither.
TEST_F(InfoPanelTest, ExtremesNameTheFirstSpectrumReachingThem)
{
    // In the case with no finite point, min starts at 9e+99 and max at -9e+99, at x 0 and with an
    // empty name. These starting values show up when nothing replaces them.
    const double inf = INFINITY, nan = NAN;
    struct Spec {
        const char* name;
        std::vector<double> x, y;
    };
    struct Case {
        const char* what;
        bool density;
        std::vector<Spec> spectra;
        const char *minY, *minName, *maxY, *maxName;
    } cases[] = {
        {"ties go to the first",
         false,
         {{"G:a", {400, 410}, {3, 5}}, {"G:b", {400, 410}, {5, 1}}, {"G:c", {400, 410}, {1, 5}}},
         "min Y: 1 at 410 nm", "minY-Spec: b", "max Y: 5 at 410 nm", "maxY-Spec: a"},
        {"a tie inside one spectrum keeps its first point",
         false,
         {{"G:a", {400, 410, 420}, {2, 7, 7}}, {"G:b", {400}, {2}}},
         "min Y: 2 at 400 nm", "minY-Spec: a", "max Y: 7 at 410 nm", "maxY-Spec: a"},
        {"non-finite values are skipped",
         false,
         {{"G:inf", {400, 410}, {inf, -inf}}, {"G:nan", {400, 410}, {nan, 1e300}}, {"G:ok", {400, 410}, {4, 6}}},
         "min Y: 4 at 400 nm", "minY-Spec: ok", "max Y: 1e+300 at 410 nm", "maxY-Spec: nan"},
        {"a non-finite x hides its point",
         false,
         {{"G:x", {nan, inf, 400}, {100, -100, 3}}, {"G:y", {400}, {50}}},
         "min Y: 3 at 400 nm", "minY-Spec: x", "max Y: 50 at 400 nm", "maxY-Spec: y"},
        {"empty spectra count for nothing",
         false,
         {{"G:leer", {}, {}}, {"G:voll", {400}, {2}}, {"G:leer2", {}, {}}},
         "min Y: 2 at 400 nm", "minY-Spec: voll", "max Y: 2 at 400 nm", "maxY-Spec: voll"},
        {"no finite point names nobody",
         false,
         {{"G:a", {400}, {nan}}, {"G:b", {}, {}}},
         "min Y: 9e+99 at 0 nm", "minY-Spec: ", "max Y: -9e+99 at 0 nm", "maxY-Spec: "},
        {"density: values at the floor tie, the first holds",
         true,
         {{"G:null", {400}, {0}}, {"G:neg", {410}, {-3}}, {"G:hoch", {420}, {1000}}},
         "min Y(D): -15 at 400 nm", "minY(D)-Spec: null", "max Y(D): 3 at 420 nm", "maxY(D)-Spec: hoch"},
        {"density: equal logarithms tie",
         true,
         {{"G:a", {400}, {10}}, {"G:b", {410}, {10}}},
         "min Y(D): 1 at 400 nm", "minY(D)-Spec: a", "max Y(D): 1 at 400 nm", "maxY(D)-Spec: a"},
        {"names are trimmed and shortened to their last level",
         false,
         {{" Mess:Serie 1:Probe A \r\n", {400}, {1}}, {"\tOhne Doppelpunkt\r\n", {400}, {2}}},
         "min Y: 1 at 400 nm", "minY-Spec: Probe A", "max Y: 2 at 400 nm", "maxY-Spec: Ohne Doppelpunkt"},
        {"a name ending in a colon shows an empty tail",
         false,
         {{"A:B:", {400}, {1}}, {"A:B:C:D", {400}, {2}}},
         "min Y: 1 at 400 nm", "minY-Spec: ", "max Y: 2 at 400 nm", "maxY-Spec: D"},
    };
    in.panelWidth = 1000; // no name is cut
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Clear();
        in.density = c.density;
        for (const Spec& s : c.spectra)
            Add(s.name, s.x, s.y);
        // In the density cases, y 0 and y -3 both map to the -15 floor. The tie keeps the first
        // spectrum, "null".
        const auto panel = LayoutInfoPanel(in);
        ASSERT_TRUE(panel);
        EXPECT_EQ(Line(*panel, 3), c.minY);
        EXPECT_EQ(Line(*panel, 4), c.minName);
        EXPECT_EQ(Line(*panel, 5), c.maxY);
        EXPECT_EQ(Line(*panel, 6), c.maxName);
    }
}

// The sums are passed as long double: three times DBL_MAX and three times its square, over three
// values. The mean must come back exactly DBL_MAX and the deviation finite.
TEST(PanelStatistics, FiniteForAnyFiniteSums)
{
    const long double big = DBL_MAX;
    const ValueStatistics s = StatisticsOf(3 * big, 3 * big * big, 3);
    EXPECT_EQ(s.mean, DBL_MAX);
    EXPECT_TRUE(std::isfinite(s.deviation));
}

TEST_F(InfoPanelTest, LegendFitsOrEndsWithDots)
{
    in.legend = true;
    for (int i = 0; i < 10; ++i)
        Add("G:s" + std::to_string(i), {400}, {1}, RGB(0, 0, i));
    const auto roomy = LayoutInfoPanel(in);
    ASSERT_TRUE(roomy);
    EXPECT_EQ(Line(*roomy, 9), "G:s0");
    // With room enough, ten spectra make the panel 9 + 11 lines tall, and the legend starts at
    // line index 9.
    EXPECT_EQ(roomy->rect.bottom, (9 + 11) * 14 + 12);

    in.client.bottom = 250; // room 178: 12 lines, 3 of them for the legend
    const auto tight = LayoutInfoPanel(in);
    ASSERT_TRUE(tight);
    // In the tight case the legend gets three 14 px slots less 10 px. Its last shown line, index
    // 10, is the grey "..." and stands in for the remaining spectra.
    EXPECT_EQ(tight->rect.bottom, 9 * 14 + 3 * 14 - 10 + 12);
    EXPECT_EQ(Line(*tight, 9), "G:s0");
    EXPECT_EQ(Line(*tight, 10), "...");
    EXPECT_EQ(tight->lines.back().colour, RGB(20, 20, 20));
    EXPECT_EQ(Line(*tight, 11), "<none>");

    // One pixel fewer than the nine fixed lines need means no panel at all. An empty spectrum list
    // also gives no panel, even with the full 600 px.
    in.client.bottom = 72 + 9 * 14 - 1;
    EXPECT_FALSE(LayoutInfoPanel(in));
    Clear();
    in.client.bottom = 600;
    EXPECT_FALSE(LayoutInfoPanel(in));
}

TEST(PanelStatistics, VarianceNeverNegative)
{
    // The sums 0.3 and 0.03 stand for 0.1 three times. Rounding can make the mean of squares minus
    // the squared mean slightly negative, but the deviation must still be zero or more and not
    // NaN. A count of 0 yields a mean of 0.
    const ValueStatistics s = StatisticsOf(0.3, 0.03, 3); // 0.1 three times, with rounding
    EXPECT_GE(s.deviation, 0);
    EXPECT_FALSE(std::isnan(s.deviation));
    EXPECT_EQ(StatisticsOf(0, 0, 0).mean, 0);
}

TEST(Readout, TextAndPlace)
{
    // The readout is " (x unit:y) ", with "(D)" after y in density mode. For unit 1, x = 500 nm
    // reads as 1e6 / 500 = 2000 per mm.
    EXPECT_EQ(ReadoutText(500, 0.25, 0, false), " (500 nm:0.25) ");
    EXPECT_EQ(ReadoutText(500, 0.25, 1, false), " (2000 1/mm:0.25) ");
    EXPECT_EQ(ReadoutText(500, -2, 0, true), " (500 nm:-2(D)) ");
    EXPECT_LE(ReadoutText(1.2345678e-300, -1.2345678e300, 1, true).size(), 40u);
    // The box starts 2 px right of the cursor, at 100 + 2 = 102, when 80 px still fit inside the
    // 200 px client. At 150, that would end at 232, so the box goes left of the cursor instead:
    // 150 - 80 = 70.
    EXPECT_EQ(ReadoutLeft(100, 80, {0, 0, 200, 100}), 102);
    EXPECT_EQ(ReadoutLeft(150, 80, {0, 0, 200, 100}), 70);
}

TEST(ToolTipBox, Geometry)
{
    // The tooltip box spans 339..498 by 94..119. The shadow starts 1 px right of and 4 px below
    // the box's top left. The text starts 10 px right of and 5 px below it.
    const ToolTipBox t = LayoutToolTip(500, 100, 140, 14);
    EXPECT_EQ(t.box, (PlotRect{339, 94, 498, 119}));
    EXPECT_EQ(t.shadow, (PlotRect{339 + 10 - 9, 94 + 4, 498, 119}));
    EXPECT_EQ(t.textPos, QPoint(349, 99));
}

} // namespace
