// Settings, shown list and range rules of the spectrum plot, without a window.
#include "controls/plot_axis.h"
#include "controls/plot_model.h"
#include "core/spectrum.h"
#include "core/tree.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <xandril/xandril.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <initializer_list>
#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// The points are added in the order given. The returned owner must outlive any model list that
// holds its raw pointer.
std::unique_ptr<Spectrum> Make(const std::string& name, std::initializer_list<std::pair<double, double>> points)
{
    auto s = std::make_unique<Spectrum>();
    s->SetName(name);
    for (const auto& [x, y] : points)
        s->AddPoint(SPoint(x, y));
    return s;
}

class PlotModelTest : public ::testing::Test {
protected:
    // The 595 x 562 client gives the same 500 x 500 plot area as the geometry tests. low covers
    // 400..600 nm with y 0..10, and high covers 450..700 nm with y 5..20.
    PlotModelTest() { model.SetClient({0, 0, 595, 562}); }

    // SetFromSpectrumList takes a std::list, so the initializer list is copied into one. Each call
    // rescans the automatic limits.
    void Show(std::initializer_list<Spectrum*> spectra) { model.SetFromSpectrumList(std::list<Spectrum*>(spectra)); }
    PlotSettings& s() { return model.settings; }

    PlotModel model;
    std::unique_ptr<Spectrum> low = Make("A:low", {{400, 0}, {500, 10}, {600, 3}});
    std::unique_ptr<Spectrum> high = Make("A:high", {{450, 5}, {550, 20}, {700, 6}});
};

// A new model shows the visible band from 380 to 780 nm over 0..1. This gives the 20 x grid lines
// found on a 500 px area.
TEST_F(PlotModelTest, NewPlotShowsVisibleBand)
{
    const PlotRange r = model.ShownRange();
    EXPECT_EQ(r.minX, 380);
    EXPECT_EQ(r.maxX, 780);
    EXPECT_EQ(r.minY, 0);
    EXPECT_EQ(r.maxY, 1);
    EXPECT_TRUE(*s().UseOptSpecDisplay);
    EXPECT_FALSE(*s().ShowDensity);
    EXPECT_EQ(*s().SampleDist, 5);
    EXPECT_EQ(*s().BgBitmapPath, "spec_bg.bmp");
    EXPECT_EQ(s().GetBorderColor(), RGB(215, 215, 225));
    EXPECT_EQ(model.Grid().x.count, 20);
}

// The container holds 34 parameters. A change made by name through setBoolParameter is read back
// through the settings' own field. So the fields and the container hold one value, not two copies.
TEST_F(PlotModelTest, ContainerRoundTripAndNamedChanges)
{
    ns_param::Paramora& container = s().MainSpectrumView;
    EXPECT_EQ(container.getName(), "MainSpectrumView");
    EXPECT_EQ(std::distance(container.getFirstParameter(), container.getLastParameter()), 34);
    EXPECT_EQ(container.getParameter("ShowDensity")->getComment(),
              "Sollen Wellenlängenstützwerte als optische Dichte angezeigt werden?");
    // A change by name is seen through the kept pointer.
    container.setBoolParameter("ShowDensity", true);
    EXPECT_TRUE(*s().ShowDensity);

    // The settings are written to a temporary XML file and read into a second model. The changed
    // values come back, and the untouched SampleDist keeps its default of 5.
    test_support::TempDir dir;
    *s().MinX = 412.5;
    *s().YAxisName = "rel. Intensität";
    s().SetBorderColor(RGB(1, 2, 3));
    ns_xandril::XMLWriteModul writer;
    container.addToXML(writer);
    ASSERT_TRUE(writer.writeToFile(dir.file("plot.xml")));

    PlotModel other;
    ns_xandril::XMLReadModul reader;
    reader.readFromFile(dir.file("plot.xml"));
    other.settings.MainSpectrumView.updateFromXML(reader);
    EXPECT_TRUE(*other.settings.ShowDensity);
    EXPECT_EQ(*other.settings.MinX, 412.5);
    EXPECT_EQ(*other.settings.YAxisName, "rel. Intensität");
    EXPECT_EQ(other.settings.GetBorderColor(), RGB(1, 2, 3));
    EXPECT_EQ(*other.settings.SampleDist, 5);
}

// The stored limits are the raw data extremes, while the shown range adds y margins. The top gets
// 5 % of the 20 span, giving 21. The bottom gets 5 % of the new span of 21, giving -1.05. The x
// range gets no margin.
TEST_F(PlotModelTest, AutomaticRangesWithMargins)
{
    Show({low.get(), high.get()});
    EXPECT_EQ(*s().MinY, 0);
    EXPECT_EQ(*s().MaxY, 20);
    EXPECT_EQ(*s().MinX, 400);
    EXPECT_EQ(*s().MaxX, 700);
    const PlotRange r = model.ShownRange();
    EXPECT_DOUBLE_EQ(r.maxY, 21);
    EXPECT_DOUBLE_EQ(r.minY, -1.05); // 5 % of the span widened by the upper margin
    EXPECT_EQ(r.minX, 400);
    EXPECT_EQ(r.maxX, 700);

    *s().AutoZeroYMin = true;
    Show({high.get()});
    EXPECT_EQ(model.ShownRange().minY, 0);
    EXPECT_EQ(*s().MinY, 0);
}

// Spectra holding the largest finite values: the shown range stays finite and mappable, with
// its margins, so the plot draws them with the others.
TEST_F(PlotModelTest, HugeFiniteValuesKeepAFiniteRange)
{
    struct Case {
        const char* name;
        double lowest, highest;
    } cases[] = {
        {"largest double", 0, DBL_MAX},
        {"lowest double", -DBL_MAX, 20},
        {"both", -DBL_MAX, DBL_MAX},
        {"plus and minus 1e200", -1e200, 1e200},
        {"plus and minus 1e308", -1e308, 1e308},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto huge = Make("huge", {{420, c.lowest}, {480, c.highest}});
        Show({low.get(), huge.get(), high.get()});
        EXPECT_EQ(*s().MinY, c.lowest);
        EXPECT_EQ(*s().MaxY, c.highest);
        const PlotRange r = model.ShownRange();
        EXPECT_TRUE(std::isfinite(r.minY) && std::isfinite(r.maxY));
        // A margin beyond DBL_MAX cannot be represented. So for the extreme cases the test only
        // asks that the range end lies past half of DBL_MAX, while other cases must lie strictly
        // beyond the data.
        EXPECT_LT(r.minY, c.lowest == -DBL_MAX ? -DBL_MAX / 2 : c.lowest);
        EXPECT_GT(r.maxY, c.highest == DBL_MAX ? DBL_MAX / 2 : c.highest);
        const PlotTransform t = model.Transform();
        ASSERT_TRUE(t.valid);
        // Every point within the range's pixels (its top lies two pixels above the area).
        const PlotRect area = model.PlotArea();
        // Every point of every listed spectrum must land between two pixels above the area's top
        // and the area's bottom. None may be pushed outside, nor end up as a clamped or overflowed
        // pixel.
        for (const Spectrum* sp : {low.get(), high.get(), huge.get()})
            for (int i = 0; i < sp->GetPointCount(); ++i) {
                const QPoint p = t.ToScreen((*sp)[i].x, (*sp)[i].y);
                EXPECT_GE(p.y(), area.top - 2);
                EXPECT_LE(p.y(), area.bottom);
            }
    }
}

// In density mode y 0 becomes the -15 floor and 100 becomes 2. The margins are 5 % of the 17 span,
// giving 2.85, and then 5 % of 17.85, giving -15.8925.
TEST_F(PlotModelTest, DensityLimitsAreLogarithms)
{
    *s().ShowDensity = true;
    auto s100 = Make("d", {{400, 0}, {500, 100}});
    Show({s100.get()});
    EXPECT_DOUBLE_EQ(*s().MinY, -15);
    EXPECT_DOUBLE_EQ(*s().MaxY, 2);
    EXPECT_NEAR(model.ShownRange().minY, -15.8925, 1e-12);
    EXPECT_NEAR(model.ShownRange().maxY, 2.85, 1e-12);
}

// An empty list (a new project, nothing selected) puts each automatic axis back to the range
// of a new plot, limits and shown range; a manual axis keeps its range.
TEST_F(PlotModelTest, EmptyListShowsTheRangeOfANewPlotOnItsAutomaticAxes)
{
    // A freshly made model supplies the reference range, so the test follows its defaults rather
    // than repeating the numbers.
    const PlotRange fresh = PlotModel().ShownRange();
    auto point = Make("point", {{1, 1}});
    Show({point.get()});
    Show({});
    EXPECT_TRUE(model.Shown().empty());
    EXPECT_EQ(*s().MinY, 0);
    EXPECT_EQ(*s().MaxY, 1);
    EXPECT_EQ(*s().MinX, fresh.minX);
    EXPECT_EQ(*s().MaxX, fresh.maxX);
    EXPECT_EQ(model.ShownRange(), fresh);
    const PlotGrid grid = ::CalculateGrid(model.PlotArea(), fresh, false);
    EXPECT_EQ(model.Grid().x, grid.x);
    EXPECT_EQ(model.Grid().y, grid.y);

    *s().AutoXMinMax = false;
    *s().MinX = 500;
    *s().MaxX = 600;
    Show({low.get()});
    Show({});
    EXPECT_EQ(model.ShownRange(), (PlotRange{500, 600, 0, 1}));
}

// A list of spectra without points shows nothing but keeps low's limits. maxY 10.5 is 10 plus the
// 5 % margin.
TEST_F(PlotModelTest, OnlyEmptySpectraKeepPreviousLimits)
{
    Show({low.get()});
    auto empty1 = Make("e1", {});
    auto empty2 = Make("e2", {});
    Show({empty1.get(), empty2.get()});
    EXPECT_TRUE(model.Shown().empty());
    EXPECT_EQ(*s().MaxY, 10);
    EXPECT_EQ(*s().MaxX, 600);
    EXPECT_DOUBLE_EQ(model.ShownRange().maxY, 10.5);
    // Spectra without points are left out of a mixed list.
    Show({empty1.get(), high.get(), empty2.get()});
    ASSERT_EQ(model.Shown().size(), 1u);
    EXPECT_EQ(model.Shown()[0], high.get());
}

// With both axes manual, showing spectra neither rescans the stored limits (MinX stays at the
// default 380) nor moves the range set by hand.
TEST_F(PlotModelTest, ManualRangesStayAsTheyAre)
{
    *s().AutoMinMax = false;
    *s().AutoXMinMax = false;
    model.SetShownRange({500, 600, -2, 2});
    Show({low.get(), high.get()});
    EXPECT_EQ(model.Shown().size(), 2u);
    EXPECT_EQ(*s().MinX, 380);
    EXPECT_EQ(*s().MaxY, 1);
    EXPECT_EQ(model.ShownRange().minX, 500);
    EXPECT_EQ(model.Grid().x.first, 500); // the grid follows the shown range
}

// Equal y limits are widened by 10 % of the value each way: 5 gives 4.5..5.5 and -5 gives
// -5.5..-4.5. Zero, which has no size, gets 1 each way. A single x value is widened in the same
// way.
TEST_F(PlotModelTest, EqualLimitsAreWidened)
{
    struct Case {
        double y;
        double lo, hi;
    } cases[] = {{5, 4.5, 5.5}, {0, -1, 1}, {-5, -5.5, -4.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        auto flat = Make("flat", {{500, c.y}, {600, c.y}});
        Show({flat.get()});
        EXPECT_NEAR(*s().MinY, c.lo, 1e-12);
        EXPECT_NEAR(*s().MaxY, c.hi, 1e-12);
        model.ResetToMinMax(); // rescans the same zero span
        EXPECT_NEAR(*s().MinY, c.lo, 1e-12);
        EXPECT_LT(model.ShownRange().minY, model.ShownRange().maxY);
        EXPECT_TRUE(model.Transform().valid);
    }
    auto point = Make("point", {{550, 1}});
    Show({point.get()});
    EXPECT_LT(*s().MinX, 550);
    EXPECT_GT(*s().MaxX, 550);
}

// A spectrum of one point spans no range: the axes over the widened range show several
// labels on each axis, each a different number (a ten-thousandth of the value read
// "1.000" on every line, and wavelengths around 1 nm "0" on most).
TEST_F(PlotModelTest, ASpectrumOfOnePointGetsAxesWithDistinctLabels)
{
    const struct {
        double x, y;
    } points[] = {{1, 1}, {550, 0}, {2, 1e6}, {380, 1e-6}, {780, -3}, {1e5, 0.5}};
    // Each point is shown alone, and the axes are laid out from the model's own transform and
    // grid, as the plot would draw them.
    for (const auto& p : points) {
        SCOPED_TRACE(std::to_string(p.x) + ", " + std::to_string(p.y));
        auto point = Make("point", {{p.x, p.y}});
        Show({point.get()});
        AxisInput in;
        in.client = {0, 0, 595, 562};
        in.transform = model.Transform();
        in.grid = model.Grid();
        in.labelHeight = LabelHeight(12, 0);
        in.titleFontHeight = 22;
        const AxisLayout layout = LayoutAxis(in);
        for (const AxisFont font : {AxisFont::Value, AxisFont::XLabel}) {
            std::vector<std::string> labels;
            for (const AxisText& t : layout.texts)
                if (t.font == font)
                    labels.push_back(t.text);
            // Each axis must carry at least three labels, and sorting with duplicates removed must
            // keep them all. In other words, no two labels may read the same.
            EXPECT_GE(labels.size(), 3u) << (font == AxisFont::Value ? "y " : "x ") << ::testing::PrintToString(labels);
            std::vector<std::string> distinct = labels;
            std::sort(distinct.begin(), distinct.end());
            distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
            EXPECT_EQ(distinct.size(), labels.size()) << ::testing::PrintToString(labels);
        }
    }
}

TEST_F(PlotModelTest, FullRangeOnEmptyDensityPlotDoesNotDrift)
{
    *s().ShowDensity = true;
    Show({low.get()});
    Show({});
    for (int i = 0; i < 3; ++i)
        model.ApplyButton(PlotButton::FullSize);
    EXPECT_EQ(*s().MinY, 0);
    EXPECT_EQ(*s().MaxY, 1);
}

// While a BusyGuard lives, ResetToMinMax keeps the old maximum of 10 and ignores the new point at
// 50. After the guard's scope ends, the rescan picks up 50.
TEST_F(PlotModelTest, BusyTreeKeepsLimits)
{
    Show({low.get()});
    low->AddPoint(SPoint(650, 50));
    {
        ns_tree::BusyGuard busy;
        model.ResetToMinMax();
        EXPECT_EQ(*s().MaxY, 10);
    }
    model.ResetToMinMax();
    EXPECT_EQ(*s().MaxY, 50);
}

// A selection of overlapping paths lists a spectrum twice: once removed (before it is
// deleted), no copy of it stays in the list.
TEST_F(PlotModelTest, RemoveFromShownList)
{
    // low appears twice in the list, and one removal takes out both copies. A second removal finds
    // nothing and returns false.
    Show({low.get(), high.get(), low.get()});
    EXPECT_TRUE(model.RemoveFromShownList(low.get()));
    EXPECT_FALSE(model.IsInShownList(low.get()));
    EXPECT_FALSE(model.RemoveFromShownList(low.get()));
    // The signature holds the count and the names of the first and last listed spectrum. With only
    // high left, both names are "A:high".
    EXPECT_EQ(model.Signature(), (ListSignature{1, "A:high", "A:high"}));
    ASSERT_EQ(model.Shown().size(), 1u);

    // Many removals between two reads: the rest keeps its order.
    std::vector<std::unique_ptr<Spectrum>> many;
    std::list<Spectrum*> list;
    for (int i = 0; i < 6; ++i) {
        many.push_back(Make("B:" + std::to_string(i), {{400, double(i)}}));
        list.push_back(many.back().get());
    }
    model.SetFromSpectrumList(list);
    // Removing indices 1, 4 and 5 leaves 0, 2, 3 in their old order. The signature then reads
    // count 3, first "B:0" and last "B:3".
    for (int i : {1, 4, 5})
        EXPECT_TRUE(model.RemoveFromShownList(many[i].get()));
    EXPECT_EQ(model.Shown(), (std::vector<Spectrum*>{many[0].get(), many[2].get(), many[3].get()}));
    EXPECT_EQ(model.Signature(), (ListSignature{3, "B:0", "B:3"}));
}

TEST_F(PlotModelTest, ColoursAndSampleDistance)
{
    // The background colour is stored as separate channel values, with red at index 0 and blue at
    // index 2. It reads back as the same colour.
    s().SetBackgroundColor(RGB(10, 20, 30));
    EXPECT_EQ(s().BgColor[0], 10);
    EXPECT_EQ(s().BgColor[2], 30);
    EXPECT_EQ(s().GetBackgroundColor(), RGB(10, 20, 30));
    *s().SampleDist = 40;
    // SampleDistance does not pass the stored value through: 40 comes back as 16, and -3 as 1.
    EXPECT_EQ(s().SampleDistance(), 16);
    *s().SampleDist = -3;
    EXPECT_EQ(s().SampleDistance(), 1);
}

TEST_F(PlotModelTest, ButtonsToggleOrResetRanges)
{
    Show({low.get()});
    *s().AutoMinMax = false;
    *s().AutoXMinMax = false;
    model.SetShownRange({500, 520, 1, 2});
    // XSize takes x back to low's limits starting at 400 but leaves AutoXMinMax off. YSize then
    // adds the margin, 10 + 0.5 = 10.5.
    model.ApplyButton(PlotButton::XSize);
    EXPECT_EQ(model.ShownRange().minX, 400);
    EXPECT_EQ(model.ShownRange().maxY, 10); // y from its stored limits, without margins
    EXPECT_FALSE(*s().AutoXMinMax);
    model.ApplyButton(PlotButton::YSize);
    EXPECT_DOUBLE_EQ(model.ShownRange().maxY, 10.5);
    EXPECT_FALSE(*s().AutoMinMax);

    struct Toggle {
        PlotButton button;
        bool* flag;
    } toggles[] = {{PlotButton::SpekGraph, s().ShowSpekGraph}, {PlotButton::Dots, s().ShowGraphDots},
                   {PlotButton::Info, s().ShowInfoWin},       {PlotButton::DotsOnly, s().ShowGraphDotsOnly},
                   {PlotButton::Legend, s().InfoLegende},     {PlotButton::Density, s().ShowDensity}};
    // Each toggle button must flip its flag through the settings' pointer, whatever its starting
    // value.
    for (const Toggle& t : toggles) {
        const bool before = *t.flag;
        model.ApplyButton(t.button);
        EXPECT_NE(*t.flag, before);
    }
    EXPECT_NEAR(*s().MaxY, 1, 1e-12); // the density button rescanned: log10(10)
}

} // namespace
