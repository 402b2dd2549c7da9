/*
 * Works out the main panel's picture for a panel w pixels wide and h high without painting
 * anything: each text comes back with its rectangle and each icon with its position. The measure
 * callback supplies every text size, so the result depends only on the arguments. The four corners
 * and the centre each get fixed pictures. Titles appear only in a large panel, and the last module
 * with its group's contents only from 551 pixels wide. Texts added through elided carry a bounded
 * rectangle and the true flag; plain texts get exactly their measured size.
 */
#include "ui/main_panel_layout.h"

#include <QStringList>

#include <algorithm>

MainPanelPicture MainPanelLayout(int w, int h, int listHeight, const QString& lastModule,
                                 const QString& groupContents, const PanelMeasure& measure)
{
    MainPanelPicture picture;
    const int left = 0;
    const int top = 0;
    const int right = w;
    const int bottom = h;
    // Titles need at least 481 by 201 pixels; a panel 480 wide or 200 high shows the pictures
    // only.
    const bool large = w > 480 && h > 200;
    // A list taller than the panel changes the clipboard corner's first picture from 160 to 166.
    const bool tallList = listHeight > h;
    const auto text = [&](const QString& s, int x, int y, bool bold = false) {
        picture.texts.push_back({s, bold, QRect(QPoint(x, y), measure(s, bold)), false});
    };
    const auto elided = [&](const QString& s, const QRect& rect, bool bold) {
        picture.texts.push_back({s, bold, rect, true});
    };
    const auto icon = [&](int id, int x, int y) {
        picture.icons.push_back({id, QPoint(x, y)});
    };

    // Top right: spectrum data.
    int tw = 0;
    // Without the title tw stays 0, so the two pictures beside it stand 62 and 74 pixels from the
    // right edge.
    if (large) {
        const QString title = QStringLiteral("SPEKTREN-DATEN");
        tw = measure(title, false).width();
        text(title, right - tw - 34, top + 14);
    }
    icon(160, right - 29, top + 17);
    icon(165, right - tw - 62, top + 22);
    icon(157, right - tw - 74, top + 10);

    // Bottom left: the diagram.
    const QString diagram = QStringLiteral("SPEKTRENANZEIGE");
    // n is the height of the diagram corner. For a 16-pixel text line it is 48, so the title
    // stands 33 pixels above the bottom and its pictures 36 pixels above.
    const int n = measure(diagram, false).height() + 32;
    if (large)
        text(diagram, left + 63, bottom - n + 15);
    icon(164, 5, bottom - n + 12);
    icon(165, 34, bottom - n + 12);

    // Bottom right: clipboard data.
    const QString clipboard = QStringLiteral("CLIPBOARD-DATEN");
    const QSize clipboardSize = measure(clipboard, false);
    const int m = clipboardSize.height() + 32;
    tw = 0;
    // For integers this is the same test as large, so the clipboard title shows exactly when the
    // other titles do.
    if (w >= 481 && h >= 201) {
        tw = clipboardSize.width();
        text(clipboard, right - tw - 34, bottom - clipboardSize.height() - 17);
    }
    icon(tallList ? 166 : 160, right - 29, bottom - m + 12);
    icon(150, right - tw - 62, bottom - m + 17);
    icon(146, right - tw - 74, bottom - m + 5);
    // Picture 161 marks the list's lower edge only when more than 48 pixels lie both above and
    // below it.
    if (listHeight > 48 && h - listHeight > 48)
        icon(161, right - 29, listHeight - 8);

    // Top left: modules, the last entry and its group's modules. The lines stand 14 pixels
    // apart, or a line's height apart where the font's lines are taller, so that no line
    // touches the one above.
    if (large) {
        const QString modules = QStringLiteral("FUNKTIONSMODULE ") + QLatin1String(kEditionLabel);
        text(modules, left + 74, top + 14);
        if (w >= 551 && h >= 201 && !lastModule.isEmpty()) {
            const int lastTop = top + 14 + std::max(14, measure(modules, false).height());
            const int height = measure(lastModule, true).height();
            elided(lastModule, QRect(left + 74, lastTop, w / 3, height), true);
            // The group's modules stand under its name only: without it they name no group.
            if (!groupContents.isEmpty()) {
                const int listTop = lastTop + std::max(14, height);
                const QString plus = QStringLiteral("+ ");
                const QSize plusSize = measure(plus, false);
                const int step = std::max(14, plusSize.height());
                picture.texts.push_back({plus, false, QRect(left + 74, listTop, w / 4, plusSize.height()), false});
                int k = 0;
                // Empty entries between semicolons are skipped and k counts only names, so "a;;b"
                // puts b one step below a.
                for (const QString& name : groupContents.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
                    const int x = left + 74 + plusSize.width();
                    elided(name, QRect(x, listTop + step * k, w / 4, measure(name, false).height()), false);
                    ++k;
                }
            }
        }
    }
    icon(159, 5, top + 13);
    icon(141, left + 46, top + 18);
    icon(156, left + 34, top + 6);

    // Centre: module parameters. Without the title, P is what the clipboard title left.
    int p = tw;
    // The clipboard title shares this condition, so whenever the centre title is missing p is 0
    // and the two centre pictures sit 12 and 0 pixels right of the middle.
    if (large) {
        const QString title = QStringLiteral("MODUL-PARAMETER");
        p = measure(title, false).width() + 28;
        text(title, left + w / 2 - p / 2 + 40, top + h / 2);
        if (w > 550 && h > 200 && !lastModule.isEmpty()) {
            const int height = measure(lastModule, true).height();
            elided(lastModule, QRect(left + w / 2 - p / 2 + 40, top + h / 2 + 14, w / 3, height), true);
        }
    }
    icon(145, left + w / 2 - p / 2 + 12, top + h / 2 + 6);
    icon(144, left + w / 2 - p / 2, top + h / 2 - 6);
    return picture;
}
