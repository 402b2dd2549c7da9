/*
 * Text helpers for the tree panes. They strip "|" hyphenation marks from both string kinds and
 * escape tip text that Qt would read as markup. They also cut trailing characters without
 * splitting a surrogate pair, break an over-wide label after a mark, and check rename candidates.
 */
#include "ui/tree_text.h"

#include "core/plain_text.h"

#include <QStringView>
#include <QTextDocument>

#include <algorithm>

QString StripHyphenMarks(const QString& text)
{
    QString out = text;
    out.remove(QLatin1Char('|'));
    return out;
}

std::string StripHyphenMarks(const std::string& text)
{
    std::string out = text;
    strremove(&out, '|');
    return out;
}

QString PlainTipText(const QString& text)
{
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpacePre) : text;
}

QString ReplaceLastCharacters(const QString& text, int count, const QString& with)
{
    qsizetype end = text.size();
    // A surrogate pair counts as one character: "ab" plus an emoji is four units, and count 1
    // steps end from 4 to 2, leaving "ab".
    for (int i = 0; i < count && end > 0; ++i) {
        --end;
        if (end > 0 && text.at(end).isLowSurrogate() && text.at(end - 1).isHighSurrogate())
            --end;
    }
    return text.left(end) + with;
}

QString HyphenateLabel(const QString& text, int width, const std::function<int(const QString&)>& measure)
{
    QString label = StripHyphenMarks(text);
    if (measure(label) > width) {
        qsizetype chosen = -1;
        // Marks are found in the marked text, but each head is measured without its marks.
        for (qsizetype mark = text.indexOf(QLatin1Char('|')); mark >= 0; mark = text.indexOf(QLatin1Char('|'), mark + 1)) {
            if (measure(StripHyphenMarks(text.left(mark)) + QLatin1Char('-')) > width)
                break;
            chosen = mark;
        }
        if (chosen >= 0) {
            QString rest = StripHyphenMarks(text.mid(chosen + 1));
            if (measure(rest) > width)
                rest = ReplaceLastCharacters(rest, 4, QStringLiteral("..."));
            label = StripHyphenMarks(text.left(chosen)) + QStringLiteral("-\n") + rest;
        }
    }
    // This collapses a mark right after a real hyphen: "Hoch-|Pass" becomes "Hoch--\nPass", then
    // "Hoch-\nPass".
    label.replace(QStringLiteral("--"), QStringLiteral("-"));
    return label;
}

bool IsValidItemName(const std::string& name)
{
    // ":" and ";" separate path parts and selection entries in the selection text.
    if (name.find_first_of(":;") != std::string::npos)
        return false;
    return !QString::fromStdString(name).trimmed().isEmpty();
}
