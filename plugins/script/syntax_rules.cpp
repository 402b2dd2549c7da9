/*
 * Splits script text into styled spans for the editor's highlighter, gives each style its colour,
 * weight and slant, counts line lengths in UTF-8 pieces against kLongestLine, and builds the
 * script text inserted for dropped modules, functions, parameters and spectra. SyntaxSpans walks a
 * range left to right, taking words, strings, comments and numbers; its start state continues a
 * comment or string left open by the previous line, and the end state it returns carries one
 * forward. LongLineFinder keeps its line and length across Feed calls, so a text is fed piece by
 * piece in order. ArgumentSpan finds the argument around the caret for a CTRL drop.
 */
#include "script/syntax_rules.h"

#include <QStringList>

#include <algorithm>
#include <array>

namespace script {

namespace {

// Matched as whole words and case-sensitively.
constexpr std::array<const char*, 14> kKeywords = {
    "if", "for", "else", "while", "func", "return", "setSpectrum", "setSpectrumAutoName", "getSpectrum",
    "setParameter", "getParameter", "run", "setSpectrumColor", "msgOut"};
constexpr std::array<const char*, 5> kTypes = {"byte", "int", "short", "float", "double"};

template <std::size_t N>
bool IsOneOf(const QString& word, const std::array<const char*, N>& words)
{
    return std::any_of(words.begin(), words.end(), [&](const char* w) { return word == QLatin1String(w); });
}

// Digits cannot start a word, so numbers take their own branch; letters are any Unicode letters.
bool StartsWord(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

bool ContinuesWord(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Only ASCII digits count, unlike QChar::isDigit.
bool IsDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The end of a piece that closes with `close` searched from `from`: just after the closing
// text when it lies wholly before `to`, else `to` (and open is set).
int PieceEnd(const QString& text, const QString& close, int from, int to, bool& open)
{
    const int found = text.indexOf(close, from);
    if (found >= 0 && found + close.size() <= to) {
        open = false;
        return found + static_cast<int>(close.size());
    }
    open = true;
    return to;
}

// Range bounds of the type codes that carry a range.
bool IsRanged(int code)
{
    // These codes name byte, int, float and double in kTypeWords.
    return code == 3 || code == 5 || code == 7 || code == 8;
}

constexpr std::array<const char*, 9> kTypeWords = {"none", "group", "enum",  "byte",  "bool",
                                                   "int",  "string", "float", "double"};

} // namespace

SyntaxResult SyntaxSpans(const QString& text, int from, int to, SyntaxState start)
{
    SyntaxResult out;
    // The range is clamped to the text, and a negative from to zero.
    to = std::min(to, static_cast<int>(text.size()));
    int i = std::max(from, 0);
    bool open = false;
    if (start == SyntaxState::InComment && i < to) {
        const int end = PieceEnd(text, QStringLiteral("*/"), i, to, open);
        out.spans.push_back({i, end - i, SyntaxStyle::Comment});
        out.end = open ? SyntaxState::InComment : SyntaxState::Normal;
        i = end;
    } else if (start == SyntaxState::InString && i < to) {
        const int end = PieceEnd(text, QStringLiteral("\""), i, to, open);
        out.spans.push_back({i, end - i, SyntaxStyle::String});
        out.end = open ? SyntaxState::InString : SyntaxState::Normal;
        i = end;
    } else {
        // An empty range, such as an empty line inside a block comment, passes the start state on
        // unchanged.
        out.end = start;
    }
    while (i < to) {
        const QChar c = text[i];
        const QChar next = i + 1 < to ? text[i + 1] : QChar();
        if (StartsWord(c)) {
            int j = i + 1;
            while (j < to && ContinuesWord(text[j]))
                ++j;
            const QString word = text.mid(i, j - i);
            // Other words still get a Plain span, so digits inside a word such as x1 are not read
            // as a number.
            const SyntaxStyle style = IsOneOf(word, kKeywords) ? SyntaxStyle::Keyword
                : IsOneOf(word, kTypes)                      ? SyntaxStyle::Type
                                                             : SyntaxStyle::Plain;
            out.spans.push_back({i, j - i, style});
            i = j;
        } else if (c == QLatin1Char('"')) {
            // The search starts after the opening quote; the string ends at the next quote.
            const int end = PieceEnd(text, QStringLiteral("\""), i + 1, to, open);
            out.spans.push_back({i, end - i, SyntaxStyle::String});
            // A closed string leaves the end state alone.
            if (open)
                out.end = SyntaxState::InString;
            i = end;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('/')) {
            // A line comment never carries over: its open flag is not used for the end state.
            const int end = PieceEnd(text, QStringLiteral("\n"), i + 2, to, open);
            out.spans.push_back({i, end - i, SyntaxStyle::Comment});
            i = end;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            const int end = PieceEnd(text, QStringLiteral("*/"), i + 2, to, open);
            out.spans.push_back({i, end - i, SyntaxStyle::Comment});
            if (open)
                out.end = SyntaxState::InComment;
            i = end;
        } else if (IsDigit(c)) {
            int j = i + 1;
            bool hex = false;
            bool point = false;
            if (c == QLatin1Char('0') && next == QLatin1Char('x')) {
                hex = true;
                ++j;
            }
            while (j < to && (IsDigit(text[j]) || text[j] == QLatin1Char('.'))) {
                point = point || text[j] == QLatin1Char('.');
                ++j;
            }
            // Example: "0x" alone is 2 long and BadHex; "017" is Octal; "0.5" has a point and
            // stays Number; a single "0" is Number.
            const int length = j - i;
            SyntaxStyle style = SyntaxStyle::Number;
            if (hex && length == 2)
                style = SyntaxStyle::BadHex;
            else if (!hex && !point && length >= 2 && c == QLatin1Char('0'))
                style = SyntaxStyle::Octal;
            out.spans.push_back({i, length, style});
            i = j;
        } else {
            // Operators, spaces and other characters get no span and keep the plain format.
            ++i;
        }
    }
    return out;
}

COLORREF StyleColour(SyntaxStyle style)
{
    switch (style) {
    case SyntaxStyle::Keyword: return RGB(0, 50, 200);
    case SyntaxStyle::Type: return RGB(0, 200, 50);
    case SyntaxStyle::String: return RGB(120, 0, 0);
    case SyntaxStyle::Comment: return RGB(0, 160, 0);
    case SyntaxStyle::Number: return RGB(0, 0, 255);
    case SyntaxStyle::Octal: return RGB(128, 0, 0);
    case SyntaxStyle::BadHex: return RGB(255, 0, 0);
    case SyntaxStyle::Plain: break;
    }
    // Plain takes the editor's base colour.
    return kBaseColour;
}

bool StyleBold(SyntaxStyle style)
{
    return style == SyntaxStyle::Keyword || style == SyntaxStyle::Type;
}

bool StyleItalic(SyntaxStyle style)
{
    return style == SyntaxStyle::Comment;
}

std::size_t LongLineFinder::Feed(std::string_view piece)
{
    // Once a long line is found, later pieces are ignored and the same line is returned.
    if (m_found)
        return m_found;
    for (const char ch : piece) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\n') {
            ++m_line;
            m_length = 0;
            continue;
        }
        // A lead byte or an ASCII byte starts a character; one of four bytes takes two UTF-16
        // code units.
        if ((c & 0xC0) != 0x80)
            m_length += c >= 0xF0 ? 2 : 1;
        // Example: a line of exactly kLongestLine ASCII characters passes; one more character sets
        // m_found to that line.
        if (m_length > kLongestLine) {
            m_found = m_line;
            break;
        }
    }
    return m_found;
}

QString CaretText(int line, int column)
{
    return QStringLiteral("Pos.:%1, %2").arg(line).arg(column);
}

QString ModuleDropText(const QString& path)
{
    // An empty text makes InsertDrop insert nothing.
    if (path.isEmpty())
        return {};
    // Line feeds around the quoted path put it on a line of its own.
    return QStringLiteral("\n\"") + path + QStringLiteral("\"\n");
}

QString FunctionDropText(const QString& text)
{
    // The last colon splits, so the path may hold colons: "a:b:f" gives path "a:b" and name "f". A
    // colon first or last gives an empty text.
    const int colon = static_cast<int>(text.lastIndexOf(QLatin1Char(':')));
    if (colon <= 0 || colon + 1 >= text.size())
        return {};
    const QString path = text.left(colon);
    const QString name = text.mid(colon + 1).left(1000);
    return QStringLiteral("\nrun(\"") + path + QStringLiteral("\",\"") + name + QStringLiteral("\");\n");
}

QString ParameterDropText(const QString& text)
{
    // "path:name|meaning|type|min|max". Module paths carry "|" marks and a meaning may hold
    // ":": the four fields are counted from the end, and the path ends at the last ":" before
    // them. A shorter text ends its name at its first "|".
    int bar = static_cast<int>(text.size());
    int bars = 0;
    // Counts up to four bars from the end. Example: "m|x:p|gain|5|0|10" finds four and stops at
    // the bar before "gain", so the head is "m|x:p", the path "m|x" and the name "p".
    while (bars < 4 && bar > 0) {
        bar = static_cast<int>(text.lastIndexOf(QLatin1Char('|'), bar - 1));
        if (bar < 0)
            break;
        ++bars;
    }
    // With fewer than four bars, as in "a:p|m", the head ends at the first bar.
    if (bars < 4)
        bar = static_cast<int>(text.indexOf(QLatin1Char('|')));
    const QString head = bar < 0 ? text : text.left(bar);
    const int colon = static_cast<int>(head.lastIndexOf(QLatin1Char(':')));
    if (colon <= 0 || colon + 1 >= head.size())
        return {};
    // The colon lies within the head, so this equals the head's part before it.
    const QString path = text.left(colon);
    const QString name = head.mid(colon + 1);
    const QStringList fields = bar < 0 ? QStringList() : text.mid(bar + 1).split(QLatin1Char('|'));
    const QString meaning = fields.value(0);
    const QString type = fields.value(1);
    QString out = QStringLiteral("\n");
    if (!meaning.isEmpty() || !type.isEmpty()) {
        out += QStringLiteral("//Parameter:") + name;
        bool known = false;
        const int code = type.toInt(&known);
        // A type that is no number or lies outside kTypeWords adds no type part. In the example
        // above, 5 gives "Typ:int [0, 10]".
        if (known && code >= 0 && code < static_cast<int>(kTypeWords.size())) {
            out += QStringLiteral(" Typ:") + QLatin1String(kTypeWords[static_cast<std::size_t>(code)]);
            // A range is written only for the ranged codes, and only when both bounds are given.
            if (IsRanged(code) && !fields.value(2).isEmpty() && !fields.value(3).isEmpty())
                out += QStringLiteral(" [") + fields.value(2) + QStringLiteral(", ") + fields.value(3) +
                       QStringLiteral("]");
            out += QLatin1Char(' ');
        }
        if (!meaning.isEmpty())
            out += QStringLiteral(" Bedeutung:") + meaning + QLatin1Char(' ');
        out += QLatin1Char('\n');
    }
    out += QStringLiteral("get|setParameter(\"") + path + QStringLiteral("\",\"") + name +
           QStringLiteral("\", ...);\n");
    return out;
}

QString SpectrumDropText(const QString& text, bool ctrl)
{
    // The path is what stands before the first bar; anything after it is the dimension.
    const int bar = static_cast<int>(text.indexOf(QLatin1Char('|')));
    const QString path = bar < 0 ? text : text.left(bar);
    if (path.isEmpty())
        return {};
    const QString quoted = QLatin1Char('"') + path + QLatin1Char('"');
    if (ctrl)
        return quoted;
    QString out;
    const QString dimension = bar < 0 ? QString() : text.mid(bar + 1);
    // The dimension comment is added only when the text carries one.
    if (!dimension.isEmpty())
        out = QStringLiteral("\n//Spektrum double-Datenfeld Dimension:[2, ") + dimension + QStringLiteral("]\n");
    return out + QStringLiteral("getSpectrum(") + quoted + QStringLiteral(");\n");
}

std::optional<ArgumentRange> ArgumentSpan(const QString& text, int caret)
{
    // Carets before position 10 or beyond the text give no range.
    if (caret < 10 || caret > text.size())
        return std::nullopt;
    const int close = static_cast<int>(text.indexOf(QLatin1Char(')'), caret));
    if (close < 0)
        return std::nullopt;
    // The nearer of the last "(" and the last "," before the caret starts the range. Example: in
    // "setSpectrum(a,b)" with the caret at 14, the ")" is at 15, the "(" at 11 and the "," at 13,
    // so the range is 14..15 with blank true.
    const int open = static_cast<int>(text.lastIndexOf(QLatin1Char('('), caret - 1));
    const int comma = static_cast<int>(text.lastIndexOf(QLatin1Char(','), caret - 1));
    const int nearer = std::max(open, comma);
    if (nearer < 0)
        return std::nullopt;
    return ArgumentRange{nearer + 1, close, nearer == comma};
}

} // namespace script
