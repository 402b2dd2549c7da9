#include "ui/module_view.h"

#include "ui/tree_label_delegate.h"
#include "ui/tree_text.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>

namespace {

// Module-tree labels in the pane's font, laid out for item cells of many widths (the room of a
// module at 1600 x 1000 is 119 pixels with no vertical scroll bar). Checked against the layout
// the drawing does: the head of a hyphenated label stands on one line of its room and breaks
// after the last mark whose head fits, and a second line too wide ends in "..." in place of
// its last 4 characters.
TEST(ModuleLabel, EachLineStandsInTheRoomTheLabelIsDrawnIn)
{
    const char* names[] = {
        "In|te|gral|wer|te aus|wer|ten",
        "Spek|tra|le Punkt|ver|knuep|fung an|wen|den",
        "Al|ge|brai|sche Spek|tren|aus|wahl durch|fu|ehren",
        "Spek|tra|le Ka|li|brie|rung durch|fueh|ren",
        "Spek|tren-|Arith|me|tik",
        "Mul|ti|spek|tra|le Sen|so|ren",
        "Spek|trenbild digi|ta|li|sie|ren",
        "Farb|werte be|rech|nen und aus|wer|ten",
        "Spektrenbild digitalisieren und berechnen",
    };
    const QFont font = TreePaneFont();
    const QFontMetrics metrics(font);
    const QFontMetricsF exact(font);
    constexpr int kFar = 1 << 20;
    const int oneLine = metrics.boundingRect(QRect(0, 0, kFar, kFar), kModuleLabelFlags, QStringLiteral("A")).height();
    // Whether text stands on one line of a room width pixels wide, as the drawing lays it out.
    const auto standsOnOneLine = [&](const QString& text, int width) {
        return exact.horizontalAdvance(text) <= width &&
               metrics.boundingRect(QRect(0, 0, width, kFar), kModuleLabelFlags, text).height() <= oneLine;
    };
    for (const char* name : names) {
        const QString text = QString::fromUtf8(name);
        const QString whole = StripHyphenMarks(text);
        for (int cellWidth = 80; cellWidth <= 240; cellWidth += 2) {
            SCOPED_TRACE(std::string(name) + " in a cell " + std::to_string(cellWidth) + " wide");
            const QRect cell(40, 0, cellWidth, CModuleView::kItemHeight);
            const ModuleLabel label = LayOutModuleLabel(text, cell, metrics);
            const int width = ModuleLabelRoom(cell).width();
            EXPECT_EQ(label.rect.width(), width);
            const QStringList lines = label.text.split(QLatin1Char('\n'));
            if (lines.size() == 1) {
                EXPECT_EQ(label.text, whole);
                continue;
            }
            ASSERT_EQ(lines.size(), 2);
            // The head stands on one line; the label is drawn in two lines at most, and its
            // second line never breaks again (a third line would be lost without a mark).
            EXPECT_TRUE(standsOnOneLine(lines[0], width)) << lines[0].toStdString();
            EXPECT_TRUE(standsOnOneLine(lines[1], width)) << lines[1].toStdString();
            EXPECT_LE(label.rect.height(), 2 * metrics.boundingRect(QStringLiteral("ABC")).height());
            EXPECT_FALSE(standsOnOneLine(whole, width));
            if (!lines[0].endsWith(QLatin1Char('-'))) {
                // No mark fits: the words that fit, then the rest cut with "...".
                EXPECT_TRUE(whole.startsWith(lines[0] + QLatin1Char(' '))) << lines[0].toStdString();
                EXPECT_TRUE(lines[1].endsWith(QStringLiteral("..."))) << lines[1].toStdString();
                continue;
            }

            // The head ends at the last mark that fits: the head up to the next mark does not.
            qsizetype chosen = -1;
            for (qsizetype mark = text.indexOf(QLatin1Char('|')); mark >= 0 && chosen < 0;
                 mark = text.indexOf(QLatin1Char('|'), mark + 1)) {
                QString head = StripHyphenMarks(text.left(mark)) + QLatin1Char('-');
                if (head.replace(QStringLiteral("--"), QStringLiteral("-")) == lines[0])
                    chosen = mark;
            }
            ASSERT_GE(chosen, 0) << lines[0].toStdString();
            const qsizetype next = text.indexOf(QLatin1Char('|'), chosen + 1);
            if (next >= 0) {
                EXPECT_FALSE(standsOnOneLine(StripHyphenMarks(text.left(next)) + QLatin1Char('-'), width));
            }

            // A rest that fits stands whole; one too wide loses its last 4 characters to "...",
            // and more where that still does not stand on one line.
            const QString rest = StripHyphenMarks(text.mid(chosen + 1));
            const QString cut = ReplaceLastCharacters(rest, 4, QStringLiteral("..."));
            if (standsOnOneLine(rest, width)) {
                EXPECT_EQ(lines[1], rest);
            } else if (standsOnOneLine(cut, width)) {
                EXPECT_EQ(lines[1], cut);
            } else {
                ASSERT_TRUE(lines[1].endsWith(QStringLiteral("..."))) << lines[1].toStdString();
                EXPECT_TRUE(rest.startsWith(lines[1].chopped(3))) << lines[1].toStdString();
            }
        }
    }
}

} // namespace
