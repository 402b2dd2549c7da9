/*
 * Tests for LogModel and the CLogWindowView that shows it. The model tests use tables of rows to
 * check where a long message is split and which line of a split message takes its colour. They
 * also check how many lines are kept, the 1023-byte formatting limit and the scroll rule of
 * MaxLogTopLine. The view tests show a 500 x 200 view and check that it follows the newest line,
 * that it measures its page again after a font change, that Ctrl+C copies the format text, that
 * lines are painted in their colours and that the lines of a run share few paints.
 */
#include "ui/log_window_view.h"
#include "core/log_colours.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdarg>
#include <string>
#include <thread>

namespace {

// The format attribute lets the compiler check each call's arguments against its format string, as
// it does for printf.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...)
{
    // Gathers the arguments into a va_list for FormatMessage; va_start and va_end must pair inside
    // this function.
    va_list args;
    va_start(args, format);
    std::string text = LogModel::FormatMessage(format, args);
    va_end(args);
    return text;
}

// A text of n characters: 'x' everywhere, with blanks and colons at the given positions.
std::string Text(std::size_t n, std::initializer_list<std::size_t> blanks, std::initializer_list<std::size_t> colons = {})
{
    // Every position must be below n, because operator[] does not check its index.
    std::string text(n, 'x');
    for (std::size_t b : blanks)
        text[b] = ' ';
    for (std::size_t c : colons)
        text[c] = ':';
    return text;
}

TEST(LogModel, SplitsLongMessagesOnceAtTheBlankBeforeTheColon)
{
    struct Row {
        const char* name;
        std::string text;
        std::size_t splitAt; // npos: one line
    };
    // The rows expect no split up to 400 characters. Beyond that, a colon past position 400 puts
    // the split at the last blank before that colon; without such a colon the split is at the last
    // blank anywhere. With no blank to use, nothing is split. In row three the colon at 410 makes
    // 405 win over 395, and 420 is ignored.
    const Row rows[] = {
        {"400 characters stay one line", Text(400, {10, 399}), std::string::npos},
        {"401 characters split at the last blank", Text(401, {10, 200}), 200},
        {"colon at 410: the blank at 405, not 395", Text(500, {395, 405, 420}, {410}), 405},
        {"colon before 400 does not count", Text(500, {100, 450}, {300}), 450},
        {"no blank at all stays one line", Text(401, {}), std::string::npos},
        {"only blanks after the colon stay one line", Text(600, {500}, {420}), std::string::npos},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        LogModel model;
        model.AddMessage("%s", r.text);
        if (r.splitAt == std::string::npos) {
            ASSERT_EQ(model.LineCount(), 1u);
            EXPECT_EQ(model.Lines()[0], r.text);
        } else {
            ASSERT_EQ(model.LineCount(), 2u);
            // The split blank goes to the second line: the first line ends with "..." just before
            // the blank, and the second starts with "..." followed by that blank, hence "... ".
            EXPECT_EQ(model.Lines()[0], r.text.substr(0, r.splitAt) + "...");
            EXPECT_EQ(model.Lines()[1], "..." + r.text.substr(r.splitAt));
            EXPECT_EQ(model.Lines()[1].substr(0, 4), "... ");
        }
    }
}

TEST(LogModel, OnlyTheSecondLineOfASplitMessageTakesTheColour)
{
    LogModel model;
    // Text(450, {300}) splits at 300 into two lines; the first keeps the default colour and only
    // the second takes the error colour.
    model.AddColorMessage(kErrorColour, "%s", Text(450, {300}));
    model.AddColorMessage(kHintColour, "%s", "kurz");
    ASSERT_EQ(model.LineCount(), 3u);
    EXPECT_EQ(model.Colours()[0], LogModel::kDefaultColour);
    EXPECT_EQ(model.Colours()[1], kErrorColour);
    EXPECT_EQ(model.Colours()[2], kHintColour);
    model.AddMessage("%s", "ohne Farbe");
    EXPECT_EQ(model.Colours()[3], LogModel::kDefaultColour);
}

TEST(LogModel, KeepsTheNewestLinesDroppingAtMostOnePerMessage)
{
    LogModel model;
    // Each message is one line, so 600 of them leave the newest 512: 0 to 87 are gone and "88"
    // comes first.
    for (int i = 0; i < 600; ++i)
        model.AddMessage("%d", std::to_string(i));
    ASSERT_EQ(model.LineCount(), 512u);
    EXPECT_EQ(model.Lines().front(), "88");
    EXPECT_EQ(model.Lines().back(), "599");

    // This split message adds two lines while only one old line goes, so the count rises to 513
    // and stays there for later messages, with the colours kept alongside.
    model.AddColorMessage(0x0000FF, "%s", Text(450, {300}));
    EXPECT_EQ(model.LineCount(), 513u);
    EXPECT_EQ(model.Colours().size(), 513u);
    EXPECT_EQ(model.Colours().back(), 0x0000FFu);
    model.AddMessage("%s", "weiter");
    EXPECT_EQ(model.LineCount(), 513u);

    // A run of split messages does not grow the list past 513.
    for (int i = 0; i < 50; ++i)
        model.AddMessage("%s", Text(450, {300}));
    EXPECT_EQ(model.LineCount(), 513u);
    EXPECT_EQ(model.Colours().size(), 513u);
    EXPECT_EQ(model.Lines().back().substr(0, 4), "... ");
    model.AddMessage("%s", "kurz");
    EXPECT_EQ(model.LineCount(), 513u);
}

TEST(LogModel, FormatsIntoAtMost1023BytesWithoutBreakingACharacter)
{
    const std::string ascii(2000, 'a');
    // Plain ASCII input is simply cut at 1023 bytes.
    EXPECT_EQ(Format("%s", ascii.c_str()), std::string(1023, 'a'));

    // "ä" is two bytes; the limit falls inside the 512th one.
    std::string umlauts;
    for (int i = 0; i < 600; ++i)
        umlauts += "\xC3\xA4";
    // With the leading "x", 1 byte plus 511 whole two-byte "ä" make exactly 1023 bytes. Without
    // it, 1023 bytes would end inside the 512th "ä", so only 1022 come back.
    const std::string cut = Format("x%s", umlauts.c_str());
    EXPECT_EQ(cut.size(), 1023u);
    EXPECT_TRUE(cut == "x" + umlauts.substr(0, 1022));
    EXPECT_TRUE(Format("%s", umlauts.c_str()) == umlauts.substr(0, 1022));

    // "€" is three bytes.
    std::string euros;
    for (int i = 0; i < 400; ++i)
        euros += "\xE2\x82\xAC";
    // 341 three-byte euro signs fill 1023 bytes exactly. After "a" only 340 fit (1 + 1020 = 1021
    // bytes), since the 341st would need bytes 1022 to 1024.
    EXPECT_TRUE(Format("%s", euros.c_str()) == euros.substr(0, 1023));
    EXPECT_TRUE(Format("a%s", euros.c_str()) == "a" + euros.substr(0, 1020));

    // "%%" comes out as one "%", while the "%" inside the argument string is copied as it stands.
    EXPECT_EQ(Format("%d%% von %s", 50, "Spektrum 100%"), "50% von Spektrum 100%");
}

TEST(LogModel, TopLineStopsOneEmptyRowBelowTheLastLine)
{
    struct Row {
        int lines, perPage, maxTop;
    };
    // The rows match lines + 1 - perPage, never below zero. For example, 25 lines at 10 per page
    // give 16, 10 lines give 1, 9 give 0, and 5 lines with a page of 0 give 6.
    const Row rows[] = {{0, 10, 0}, {9, 10, 0}, {10, 10, 1}, {25, 10, 16}, {5, 0, 6}};
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.lines << " lines, " << r.perPage << " per page");
        EXPECT_EQ(MaxLogTopLine(r.lines, r.perPage), r.maxTop);
    }
}

class LogViewTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The view must be shown and exposed before LinesPerPage has a viewport height to work
        // from.
        view.resize(500, 200);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    CLogWindowView view;
};

TEST_F(LogViewTest, FollowsTheNewestLineAndScrollsWithinTheRule)
{
    // Three lines must fit on one page for the top line to stay at 0.
    ASSERT_GT(view.LinesPerPage(), 2);
    for (int i = 0; i < 3; ++i)
        view.AddMessage("Zeile %d", i);
    EXPECT_EQ(view.TopLine(), 0);

    for (int i = 0; i < 100; ++i)
        view.AddColorMessage(kHintColour, "Hinweis: %s %d", "Zeile", i);
    const int maxTop = MaxLogTopLine(103, view.LinesPerPage());
    EXPECT_EQ(view.TopLine(), maxTop);
    EXPECT_EQ(view.Model().Lines().back(), "Hinweis: Zeile 99");

    // The page step is one page of lines. Stepping past the maximum stays at MaxLogTopLine, so the
    // scroll bar's range ends there.
    view.verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(view.TopLine(), 0);
    view.verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(view.TopLine(), view.LinesPerPage());
    view.verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    view.verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(view.TopLine(), maxTop);
}

TEST_F(LogViewTest, AFontChangeMeasuresThePageAnew)
{
    // The test text is measured once per font, not per message: a new font must still give
    // its own lines per page, and the newest line stays at the bottom.
    for (int i = 0; i < 100; ++i)
        view.AddMessage("Zeile %d", i);
    const int before = view.LinesPerPage();
    ASSERT_GT(before, 3);
    QFont larger = view.font();
    // Three times the pixel size is expected to leave fewer than half as many lines per page.
    larger.setPixelSize(larger.pixelSize() * 3);
    view.setFont(larger);
    const int after = view.LinesPerPage();
    EXPECT_LT(after, before / 2);
    EXPECT_GT(after, 0);
    // Lines per page are the viewport height divided by the new font's line height, in whole
    // lines.
    EXPECT_EQ(after, view.viewport()->height() / QFontMetrics(larger).height());
    view.AddMessage("%s", "neu");
    // A message added after the font change puts the top line at the maximum for the new page
    // size.
    EXPECT_EQ(view.TopLine(), MaxLogTopLine(static_cast<int>(view.Model().LineCount()), after));
}

TEST_F(LogViewTest, CtrlCCopiesTheFormatTextOfTheNewestMessage)
{
    view.AddColorMessage(kErrorColour, "Fehler: Datei '%s' fehlt (%d)", "a.txt", 3);
    view.setFocus();
    // The key event goes straight to the view with sendEvent. The clipboard is expected to hold
    // the format string with %s and %d unexpanded, not the formatted line.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, QStringLiteral("c"));
    QApplication::sendEvent(&view, &press);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Fehler: Datei '%s' fehlt (%d)"));
}

TEST_F(LogViewTest, PaintsLinesInTheirColours)
{
    // Colour values hold red in the lowest byte, so 0x0000FF is expected as pure red (255, 0, 0).
    // The block characters give solid pixels to find in the top-left 100 x 10 area.
    view.AddColorMessage(0x0000FF, "%s", "████████████████████████");
    const QImage image = view.viewport()->grab().toImage();
    bool red = false;
    for (int x = 0; x < 100 && !red; ++x)
        for (int y = 0; y < 10 && !red; ++y)
            red = image.pixelColor(x, y) == QColor(255, 0, 0);
    EXPECT_TRUE(red);
}

// Counts the paints of a widget.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Adds one for each paint event; returning false lets every event still reach the widget.
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

TEST_F(LogViewTest, LinesOfARunShareAPaint)
{
    // A load logs a line per spectrum: a paint per line made it several times slower in a
    // real window. The lines of one pass of events share one paint; a run that lets no
    // events through still shows its newest line after a pause.
    QCoreApplication::processEvents();
    PaintCounter counter(view.viewport());
    const int lines = 2000;
    for (int i = 0; i < lines; ++i)
        view.AddMessage("Lade...Spektrum %d", i);
    // The 2000 lines must take fewer than 100 paints. One more pass of events may add at most one
    // paint, and must leave the newest line at the bottom.
    EXPECT_LT(counter.paints, lines / 20);
    const int duringRun = counter.paints;
    QCoreApplication::processEvents();
    EXPECT_GE(counter.paints, 1);
    EXPECT_LE(counter.paints, duringRun + 1);
    EXPECT_EQ(view.TopLine(), MaxLogTopLine(static_cast<int>(view.Model().LineCount()), view.LinesPerPage()));

    // Without events: a line after a pause of the interval is painted at once.
    const int before = counter.paints;
    // After a wait longer than kPaintIntervalMs, the next line is painted within the call itself,
    // because no events are processed before the count is checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(CLogWindowView::kPaintIntervalMs + 10));
    view.AddColorMessage(kHintColour, "%s", "Hinweis: fertig");
    EXPECT_EQ(counter.paints, before + 1);
}

} // namespace
