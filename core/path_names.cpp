#include "core/path_names.h"

#include "core/tree.h"
#include "platform/random.h"

#include <ctime>

void NormColons(std::string& path)
{
    path = ns_tree::NormalizePath(std::move(path));
}

// The text after the last ":", at most n + (position of that ":") characters
// of it when the whole text is longer than n. Texts without ":" stay as they are.
void SingleStringProc(std::string& text, unsigned n)
{
    const auto p = text.rfind(':');
    if (p == std::string::npos)
        return;
    if (text.size() > n)
        text = text.substr(p + 1, static_cast<std::size_t>(n) + p);
    else
        text = text.substr(p + 1);
}

void GroupedStringProc(std::string& text, unsigned n)
{
    if (text.find(';') == std::string::npos)
        return;
    std::string out;
    std::size_t start = 0;
    while (true) {
        const auto end = text.find(';', start);
        std::string piece = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const auto colon = piece.rfind(':');
        if (colon != std::string::npos)
            piece.erase(0, colon + 1);
        if (piece.size() > n)
            piece.resize(n);
        if (start > 0)
            out += '+';
        out += piece;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    text = std::move(out);
}

// "Gruppe:Sub:Spektrum": maxLen 255 -> "Gruppe", 10 -> "Gruppe+Spektrum",
// 4 -> "Gruppe:Sub:Spe+rum" (maxLen below the first level's length keeps the
// first 14 characters; a tail of maxLen or more keeps its last maxLen - 1).
void autoname(std::string* text, unsigned maxLen, int number, bool addRandom)
{
    if (!text)
        return;
    const std::string input = *text;
    const auto first = input.find(':');
    if (first != std::string::npos) {
        *text = maxLen < first ? input.substr(0, 14) : input.substr(0, first);
        if (maxLen < 255) {
            std::string tail = input.substr(input.rfind(':') + 1);
            if (tail.size() >= maxLen)
                tail = maxLen == 0 ? std::string() : tail.substr(tail.size() - (maxLen - 1));
            *text += '+';
            *text += tail;
        }
    }
    if (addRandom) {
        platform::SRand(static_cast<unsigned>(std::time(nullptr)));
        *text += '_' + std::to_string(platform::Rand());
    }
    if (number != 0)
        *text += '_' + std::to_string(number);
}
