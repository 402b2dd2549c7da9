// The digitiser's calibration, form checks and picture layout, without a window.
#include "digitiser_calibration.h"
#include "digitiser_checks.h"
#include "picture_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// A calibration with origin O, the x axis of length lx at angle degrees, the y axis of
// length ly perpendicular to it.
DigitiserCalibration Calibrated(const DigitiserAxes& axes, DigitiserPoint o, double lx, double ly, double degrees)
{
    // The three clicks are the origin, then the x end at lx along angle a, then the y end at ly
    // along the perpendicular direction (-sin a, cos a), which lies at larger y.
    const double a = degrees * std::numbers::pi / 180;
    DigitiserCalibration cal(axes);
    // Clicks are taken in the order origin, x end, y end. After three Taken clicks the calibration
    // must be waiting for points.
    EXPECT_EQ(cal.SetPosition(o), DigitiserCalibration::Click::Taken);
    EXPECT_EQ(cal.SetPosition({o.x + lx * std::cos(a), o.y + lx * std::sin(a)}), DigitiserCalibration::Click::Taken);
    EXPECT_EQ(cal.SetPosition({o.x - ly * std::sin(a), o.y + ly * std::cos(a)}), DigitiserCalibration::Click::Taken);
    EXPECT_EQ(cal.GetStage(), DigitiserCalibration::kWantPoints);
    return cal;
}

} // namespace

TEST(DigitiserCalibration, PointsOfKnownDiagrams)
{
    // The same pixel fractions are read on linear axes, on a logarithmic x axis (100 to 1000) and
    // on a logarithmic y axis (1 to 1000).
    const DigitiserAxes linear{380, 780, 0, 1, false, false, 0};
    const DigitiserAxes logX{100, 1000, 0, 1, true, false, 0};
    const DigitiserAxes logY{380, 780, 1, 1000, false, true, 0};
    struct Row {
        const char* name;
        DigitiserAxes axes;
        double degrees;
        double u, v; // the click in axis pixels of a 400 x 200 diagram
        DigitiserPoint raw;
        DigitiserPoint calibrated;
        const char* line;
    };
    // Worked values for the 400 x 200 diagram. Linear: 380 + 100/400 * 400 = 480, and 50/200 =
    // 0.25. Log x: 10^(2 + 0.5) = 316.23. Log y: 10^(1.5) = 31.623. Clicks outside the axes give
    // calibrated values held to the ranges (380 and 0, 780 and 0). A raw x left of the origin
    // comes back as 0, and raw values are in hundredths (-1.234 becomes -1.23).
    const Row rows[] = {
        {"linear", linear, 0, 100, 50, {100, 50}, {480, 0.25}, "480.00     0.2\r\n"},
        {"tilted by 10 degrees", linear, 10, 100, 50, {100, 50}, {480, 0.25}, "480.00     0.2\r\n"},
        {"log x, middle", logX, 0, 200, 60, {200, 60}, {316.2, 0.3}, "316.23     0.3\r\n"},
        {"log y", logY, 0, 300, 100, {300, 100}, {680, 31.623}, "680.00     31.6\r\n"},
        {"left of the origin", linear, 0, -30.004, 20, {0, 20}, {380, 0.1}, "380.00     0.1\r\n"},
        {"below and beyond", linear, 10, 420, -10, {420, -10}, {780, 0}, "780.00     0.0\r\n"},
        {"negative hundredths round up", linear, 0, 10, -1.234, {10, -1.23}, {390, 0}, "390.00     0.0\r\n"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Every row uses origin (37, 21) with a 400 px x axis and a 200 px y axis. The tilted row
        // therefore checks that FromAxisPixels undoes the 10 degree rotation and gives the same
        // numbers as the level one.
        const DigitiserCalibration cal = Calibrated(r.axes, {37, 21}, 400, 200, r.degrees);
        const DigitisedPoint p = cal.Digitise(cal.FromAxisPixels({r.u, r.v}));
        EXPECT_NEAR(p.raw.x, r.raw.x, 1e-9);
        EXPECT_NEAR(p.raw.y, r.raw.y, 1e-9);
        EXPECT_NEAR(p.calibrated.x, r.calibrated.x, 1e-9);
        EXPECT_NEAR(p.calibrated.y, r.calibrated.y, 1e-9);
        // The line has x with two decimals and y with one decimal, one more than the axes' last
        // field, which is 0 in every row. The fields are separated by five spaces and the line
        // ends in CRLF.
        EXPECT_EQ(p.line, r.line);
    }
}

TEST(DigitiserCalibration, AxisPixelsRoundTripAndCorner)
{
    // Axes given by range only. The x axis is 300 px long and the y axis 150 px, tilted by 10
    // degrees.
    const DigitiserCalibration cal = Calibrated({380, 780, 0, 1}, {50, 40}, 300, 150, 10);
    EXPECT_NEAR(cal.GetXAxisLength(), 300, 1e-9);
    EXPECT_NEAR(cal.GetYAxisLength(), 150, 1e-9);
    const DigitiserPoint p{123.5, 77.25};
    // ToAxisPixels and FromAxisPixels must invert each other to within 1e-9 for a point off the
    // axes.
    const DigitiserPoint back = cal.FromAxisPixels(cal.ToAxisPixels(p));
    EXPECT_NEAR(back.x, p.x, 1e-9);
    EXPECT_NEAR(back.y, p.y, 1e-9);
    // The corner opposite the origin lies at the far end of both axes, (300, 150), in axis pixels.
    const DigitiserPoint corner = cal.ToAxisPixels(cal.GetCorner());
    EXPECT_NEAR(corner.x, 300, 1e-9);
    EXPECT_NEAR(corner.y, 150, 1e-9);
    // The x span is the axis range, 780 - 380 = 400, and does not depend on the pixel length.
    EXPECT_NEAR(cal.GetXSpan(), 400, 1e-12);
}

TEST(DigitiserCalibration, EndClicksMirroredOrOnTheOriginKeepTheStage)
{
    using Click = DigitiserCalibration::Click;
    DigitiserCalibration cal({380, 780, 0, 1});
    // With the origin at (100, 100): an x end at a smaller x than the origin is Mirrored, and
    // clicks on the origin or at (101, 101) are TooClose. None of these moves the stage.
    ASSERT_EQ(cal.SetPosition({100, 100}), Click::Taken);
    EXPECT_EQ(cal.SetPosition({99, 150}), Click::Mirrored);
    EXPECT_EQ(cal.SetPosition({100, 100}), Click::TooClose);
    EXPECT_EQ(cal.SetPosition({101, 101}), Click::TooClose);
    EXPECT_EQ(cal.GetStage(), DigitiserCalibration::kWantXEnd);
    ASSERT_EQ(cal.SetPosition({300, 100}), Click::Taken);
    // For the y end, a click at a smaller y than the origin is Mirrored, and (100.5, 101) is still
    // TooClose.
    EXPECT_EQ(cal.SetPosition({100, 99}), Click::Mirrored);
    EXPECT_EQ(cal.SetPosition({100.5, 101}), Click::TooClose);
    EXPECT_EQ(cal.GetStage(), DigitiserCalibration::kWantYEnd);
    ASSERT_EQ(cal.SetPosition({100, 200}), Click::Taken);
    EXPECT_EQ(cal.GetStage(), DigitiserCalibration::kWantPoints);
    // Restart returns to waiting for the origin after a complete calibration.
    cal.Restart();
    EXPECT_EQ(cal.GetStage(), DigitiserCalibration::kWantOrigin);
}

TEST(DigitiserCalibration, PointLineUsesOneMoreDecimalThanYStart)
{
    // The x value always gets two decimals. The y value gets one more decimal than the third
    // argument: 2 gives 0.123, and 0 gives 7.0. Negative x rounds away from zero here (-1.006
    // gives -1.01).
    EXPECT_EQ(DigitiserPointLine(512.3456, 0.12345, 2), "512.35     0.123\r\n");
    EXPECT_EQ(DigitiserPointLine(-1.006, 7, 0), "-1.01     7.0\r\n");
    // Rounding is symmetric about zero (±1.234 gives ±1.23). -0.0004 at thousandths compares equal
    // to 0 whatever the sign of the zero.
    EXPECT_DOUBLE_EQ(RoundToScale(-1.234, 100), -1.23);
    EXPECT_DOUBLE_EQ(RoundToScale(1.234, 100), 1.23);
    EXPECT_DOUBLE_EQ(RoundToScale(-0.0004, 1000), 0);
}

TEST(DigitiserChecks, EveryMessageInItsOrder)
{
    // The fields in order are x start, x end, y start, y end, border, picture file, log x and log
    // y. This form passes every check.
    const DigitiserForm good{"380", "780", "0.00", "1", "5", "/bilder/scan.png", false, false};
    struct Row {
        const char* name;
        DigitiserForm form;
        const char* message;
    };
    // Copies the good form and applies one change, so each row differs from it only in the fields
    // its lambda sets.
    auto with = [&](auto change) {
        DigitiserForm f = good;
        change(f);
        return f;
    };
    // A field that is not a plain decimal (comma, two points, a lone, trailing or doubled sign, an
    // exponent, text, or 400 digits that overflow) gets the "gültige Zahl" message. Log axes
    // refuse values not above 0, and the border refuses a negative value. Zero or empty ends give
    // "korrekte Gleitkommazahl", and reversed ranges are named next. The "order" row shows that a
    // bad x start is reported before swapped y values and a missing picture.
    const Row rows[] = {
        {"all good", good, ""},
        {"comma in XStart", with([](auto& f) { f.xStart = "380,5"; }),
         "Bitte für Startwellenlänge in nm eine gültige Zahl (Dezimalpunkt, max. 1 Vorzeichen) eingeben!"},
        {"XStart 0 on a log axis", with([](auto& f) { f.xStart = "0"; f.xLog = true; }),
         "Bitte für Startwellenlänge in nm eine Zahl > 0 eingeben!"},
        {"XStart below float range on a log axis", with([](auto& f) { f.xStart = "0." + std::string(50, '0') + "1"; f.xLog = true; }),
         "Bitte für Startwellenlänge in nm eine Zahl > 0 eingeben!"},
        // Only isNumber's characters, yet no number: refused, never read as its start.
        {"XStart with two points", with([](auto& f) { f.xStart = "380.5.1"; }),
         "Bitte für Startwellenlänge in nm eine gültige Zahl (Dezimalpunkt, max. 1 Vorzeichen) eingeben!"},
        {"YStart a sign alone", with([](auto& f) { f.yStart = "-"; }),
         "Bitte für untere Wertebereichsgrenze eine gültige Zahl (Dezimalpunkt, max. 1 Vorzeichen) eingeben!"},
        {"XEnd with a sign behind it", with([](auto& f) { f.xEnd = "780-"; }),
         "Bitte für Endwellenlänge eine gültige Zahl (Dezimalpunkt, max. 1 Vorzeichen) eingeben!"},
        {"YStart two signs", with([](auto& f) { f.yStart = "+-1"; }),
         "Bitte für untere Wertebereichsgrenze eine gültige Zahl (Dezimalpunkt, max. 1 Vorzeichen) eingeben!"},
        {"YStart negative on a log axis", with([](auto& f) { f.yStart = "-1"; f.yLog = true; }),
         "Bitte für untere Wertebereichsgrenze eine Zahl > 0 eingeben!"},
        {"XEnd with exponent", with([](auto& f) { f.xEnd = "7.8e2"; }),
         "Bitte für Endwellenlänge eine gültige Zahl (Dezimalpunkt, max. 1 Vorzeichen) eingeben!"},
        {"YEnd text", with([](auto& f) { f.yEnd = "eins"; }),
         "Bitte für obere Wertebereichsgrenze eine gültige Zahl (Dezimalpunkt, max. 1 Vorzeichen) eingeben!"},
        {"border text", with([](auto& f) { f.picOff = "5px"; }),
         "Bitte für Bildrand eine gültige Zahl (Dezimalpunkt, max. 1 Vorzeichen) eingeben!"},
        {"border too long to be finite", with([](auto& f) { f.picOff = std::string(400, '9'); }),
         "Bitte für Bildrand eine gültige Zahl (Dezimalpunkt, max. 1 Vorzeichen) eingeben!"},
        {"border negative", with([](auto& f) { f.picOff = "-1"; }),
         "Bitte eine positive Zahl zur Festlegung des Bildrandes eingeben!"},
        {"XStart 0", with([](auto& f) { f.xStart = " 0\t"; }),
         "Bitte für Startwellenlänge in nm eine korrekte Gleitkommazahl eingeben!"},
        {"XEnd empty", with([](auto& f) { f.xEnd = ""; }),
         "Bitte für Endwellenlänge in nm eine korrekte Gleitkommazahl eingeben!"},
        {"YEnd 0", with([](auto& f) { f.yEnd = "0.0"; f.yStart = "-1"; }),
         "Bitte für Maximaler Diagrammwert eine korrekte Gleitkommazahl eingeben!"},
        {"x swapped", with([](auto& f) { f.xStart = "780"; f.xEnd = "380"; }),
         "Die Eingaben für Startwellenlänge und Endwellenlänge sind vertauscht!"},
        {"y swapped", with([](auto& f) { f.yStart = "2"; }),
         "Die Eingaben für Minimaler Diagrammwert und Maximaler Diagrammwert sind vertauscht!"},
        {"no picture", with([](auto& f) { f.file = " "; }), "Bitte Bild auswählen"},
        // Earlier checks win: a comma in XStart and swapped y values.
        {"order", with([](auto& f) { f.xStart = "1,5"; f.yStart = "9"; f.file = ""; }),
         "Bitte für Startwellenlänge in nm eine gültige Zahl (Dezimalpunkt, max. 1 Vorzeichen) eingeben!"},
        {"log x allows no 0 check", with([](auto& f) { f.xLog = true; f.xStart = "100"; f.xEnd = "1000"; }), ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(CheckDigitiserForm(r.form).message, r.message);
    }
    // The good form's parsed numbers come back in the axes and the border.
    const DigitiserInput in = CheckDigitiserForm(good);
    EXPECT_EQ(in.axes.xStart, 380);
    EXPECT_EQ(in.axes.yEnd, 1);
    EXPECT_EQ(in.border, 5);
    // valueDecimals follows the value, not the typed digits: "0.00" gives 0, while "0.05" needs 2.
    EXPECT_EQ(in.axes.valueDecimals, 0);
    EXPECT_EQ(CheckDigitiserForm(with([](auto& f) { f.yStart = "0.05"; })).axes.valueDecimals, 2);
}

TEST(PictureLayout, ScaleBorderAndRectangles)
{
    // Each row gives the picture size, the area, the requested border, and the expected scale,
    // crop pixels per side, crop rectangle and target.
    struct Row {
        const char* name;
        QSize picture, area;
        double border;
        double scale;
        int c;
        QRect source, target;
    };
    // The scale fits the whole picture into the area: min(600/300, 600/200) = 2, and min(800/4000,
    // 500/3000) = 500/3000. The target is the picture size times the scale (4000/6 is cut to 666).
    // The crop takes c pixels off each side, and a 3.9 border at scale 1 becomes 3. An empty
    // picture gives scale 0 and empty rectangles.
    const Row rows[] = {
        {"border 50 on 300 x 200", {300, 200}, {600, 600}, 50, 2.0, 20, {20, 20, 260, 160}, {0, 0, 600, 400}},
        {"reduced to fit the height", {4000, 3000}, {800, 500}, 0, 500.0 / 3000, 0, {0, 0, 4000, 3000}, {0, 0, 666, 500}},
        {"fractional border", {100, 100}, {100, 100}, 3.9, 1.0, 3, {3, 3, 94, 94}, {0, 0, 100, 100}},
        {"empty picture", {0, 0}, {100, 100}, 3, 0, 0, {}, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const PictureLayout l = LayoutPicture(r.picture, r.area, r.border);
        EXPECT_DOUBLE_EQ(l.scale, r.scale);
        EXPECT_EQ(l.border, r.c);
        EXPECT_EQ(l.source, r.source);
        EXPECT_EQ(l.target, r.target);
    }
}

TEST(PictureLayout, PicturePointsMapThroughTheEnlargedCrop)
{
    // The crop 20..280 x 20..180 is stretched over the 600 x 400 target. x becomes (x - 20) *
    // 600/260, so 280 gives 600, and y becomes (y - 20) * 400/160, so 180 gives 400.
    const PictureLayout l = LayoutPicture({300, 200}, {600, 600}, 50);
    // The crop's corner lands on the area's corner; the crop (260 px) fills 600 px.
    EXPECT_EQ(PictureToArea(l, {20, 20}), QPointF(0, 0));
    EXPECT_EQ(PictureToArea(l, {280, 180}), QPointF(600, 400));
    const QPointF p = PictureToArea(l, {150.5, 99.5});
    EXPECT_NEAR(p.x(), 130.5 * 600 / 260, 1e-9);
    // AreaToPicture must undo PictureToArea for a fractional point.
    const QPointF back = AreaToPicture(l, p);
    EXPECT_NEAR(back.x(), 150.5, 1e-9);
    EXPECT_NEAR(back.y(), 99.5, 1e-9);
}

TEST(PictureLayout, TextsAreClampedIntoTheArea)
{
    // The text box (position, size) is pushed back inside the area. Inside a 400 x 250 area, (500,
    // 300) with size 200 x 20 becomes (400 - 200, 250 - 20) = (200, 230). A text wider than the
    // area is pinned to x 0.
    EXPECT_EQ(ClampIntoArea({500, 300}, {200, 20}, {1000, 800}), QPoint(500, 300));
    EXPECT_EQ(ClampIntoArea({500, 300}, {200, 20}, {400, 250}), QPoint(200, 230));
    EXPECT_EQ(ClampIntoArea({500, 30}, {500, 20}, {400, 250}), QPoint(0, 30));
}
