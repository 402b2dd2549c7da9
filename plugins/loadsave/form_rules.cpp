/*
 * Derives what the load and save forms show from what a module reports. Both forms split the
 * module description at "Syntax" to build their text. The load form picks its label and the factor
 * field from words in the description. The save form shows its text-only fields for ASCII
 * descriptions, with extra rules for modules whose name holds "Clip". The file also builds the
 * pipe-separated dialog filter and converts it to Qt's syntax, proposes a save file name, sizes
 * the selection row, and turns CR LF into line feeds for labels.
 */
#include "form_rules.h"

#include "core/plain_text.h"

#include <QStringList>

#include <algorithm>

namespace loadsave {

namespace {

bool Contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

} // namespace

DescriptionParts SplitDescription(const std::string& description)
{
    const std::size_t at = description.find("Syntax");
    if (at == std::string::npos)
        return {};
    // The syntax part is capped at 10000 characters from "Syntax" on; the head ends just before
    // it.
    return {description.substr(0, at), description.substr(at, 10000)};
}

LoadFormView LoadFormRules(const std::string& extensions, const std::string& description, bool separatorUsed,
                           bool baseNameUsed, bool namesFromFileOffered)
{
    LoadFormView view;
    // Neither word present: data-set label and no factor. Otherwise the factor is shown unless the
    // description names "Orvanta".
    if (!Contains(description, "Spektrum") && !Contains(description, "Spektren")) {
        view.baseNameLabel = "Datensatzbezeichner:";
        view.factorShown = false;
    } else {
        view.baseNameLabel = "Spektrenbezeichner:";
        view.factorShown = !Contains(description, "Orvanta");
    }
    const DescriptionParts parts = SplitDescription(description);
    view.description = "Laden von " + parts.head + "Dateiendung(en): " + extensions + "\r\n\r\n" + parts.syntax;
    view.separatorShown = separatorUsed;
    view.baseNameShown = baseNameUsed;
    view.namesFromFileShown = namesFromFileOffered;
    return view;
}

SaveFormView SaveFormRules(const std::string& extensions, const std::string& description, bool separatorUsed,
                           const std::string& objectKind, const std::string& moduleName, bool compactTicked)
{
    SaveFormView view;
    view.dataLabel = "Zu speichernde " + objectKind + ":";
    const DescriptionParts parts = SplitDescription(description);
    view.description = "Speichern " + parts.head + "Dateiendung(en): " + extensions + "\r\n\r\n" + parts.syntax;

    // The separator, compact and name fields appear only for ASCII descriptions whose module uses
    // a separator.
    const bool text = Contains(description, "ASCII") && separatorUsed;
    view.separatorShown = text;
    view.compactShown = text;
    view.saveNamesShown = text;
    view.separatorEnabled = true;
    // For modules without "Clip", the compact box is hidden. The return leaves both noNames fields
    // and clearNoNames at their false defaults.
    if (!Contains(moduleName, "Clip")) {
        view.compactShown = false;
        return view;
    }
    view.saveNamesShown = false;
    // For "Clip" modules, "ohne Namen" follows the ASCII word alone, even when no separator is
    // used.
    view.noNamesShown = Contains(description, "ASCII");
    // The separator and "ohne Namen speichern" serve the compact form only.
    view.separatorEnabled = compactTicked;
    view.noNamesEnabled = compactTicked;
    view.clearNoNames = !compactTicked;
    return view;
}

std::string FileFilter(const std::string& description, const std::string& extensions)
{
    // Without "Syntax", find returns npos and the title is the whole description.
    const std::string title = description.substr(0, description.find("Syntax"));
    std::string patterns = extensions;
    // Only commas are swapped, so "*.txt, *.csv" becomes "*.txt; *.csv" with the blank kept.
    // QtFileFilter trims it later.
    std::replace(patterns.begin(), patterns.end(), ',', ';');
    // The title keeps the original commas. For example, "X\r\nSyntax…" with "*.txt, *.csv" gives
    // "X\r\n (*.txt, *.csv)|*.txt; *.csv||".
    return title + " (" + extensions + ")|" + patterns + "||";
}

QString QtFileFilter(const std::string& filter)
{
    QStringList entries;
    const QStringList parts = QString::fromStdString(filter).split('|');
    // The loop walks name/pattern pairs. "a|b||" splits into "a", "b", "", "". The pair "", "" has
    // no patterns and is skipped, and i + 1 < size drops any last part without a partner.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString name = parts[i];
        // Line ends become blanks, and simplified then collapses each run of blanks into one.
        name.replace(QStringLiteral("\r"), QStringLiteral(" ")).replace(QStringLiteral("\n"), QStringLiteral(" "));
        name = name.simplified();
        // The name carries the extensions in parentheses; Qt reads the patterns from there.
        if (name.endsWith(')')) {
            // The old parenthesised extension list is cut off, so only the rebuilt list below
            // stands in the name.
            const qsizetype open = name.lastIndexOf(QStringLiteral(" ("));
            if (open >= 0)
                name.truncate(open);
        }
        QStringList patterns;
        // Both SkipEmptyParts and the trimmed test are needed: a part of blanks alone survives the
        // split but is dropped here.
        for (const QString& pattern : parts[i + 1].split(';', Qt::SkipEmptyParts)) {
            if (!pattern.trimmed().isEmpty())
                patterns << pattern.trimmed();
        }
        if (patterns.isEmpty())
            continue;
        entries << name + QStringLiteral(" (") + patterns.join(' ') + QStringLiteral(")");
    }
    // ";;" is the separator Qt's file dialogs use between filter entries.
    return entries.join(QStringLiteral(";;"));
}

std::string DefaultSaveFileName(const std::string& selection)
{
    std::string name;
    const std::size_t first = selection.find(':');
    if (first == std::string::npos) {
        name = selection;
    } else {
        // Only the text before the first ":" and after the last ":" are used, so "A:B:C" gives
        // "FromFolder_A_Entry_C".
        const std::size_t last = selection.rfind(':');
        name = "FromFolder_" + CutToCharacters(selection.substr(0, first), 32) + "_Entry_"
            + CutToCharacters(selection.substr(last + 1), 32);
    }
    // Only what a file name cannot hold; the save dialog takes the rest as typed.
    std::replace(name.begin(), name.end(), '/', '_');
    return name;
}

SelectionRow SelectionRowFor(int width, int height)
{
    SelectionRow row{};
    // With width 600, the edit is 465 wide and the button sits at 485. With width 900, 765 is
    // capped to 656 and the button goes to 676. A width below 456 is raised to 456, giving an edit
    // of 321.
    row.formWidth = std::max(width, 456);
    row.formHeight = std::max(height, 180);
    row.editX = 10;
    row.editWidth = std::min(row.formWidth - 135, 656);
    row.buttonX = row.editWidth + 20;
    return row;
}

QString DisplayText(const std::string& text)
{
    QString shown = QString::fromStdString(text);
    // Only CR LF pairs are changed; a lone CR stays in the text.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return shown;
}

} // namespace loadsave
