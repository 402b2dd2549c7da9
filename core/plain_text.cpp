#include "core/plain_text.h"

#include <cstring>

std::string trim(std::string text, const std::string& chars)
{
    return ltrim(rtrim(std::move(text), chars), chars);
}

std::string ltrim(std::string text, const std::string& chars)
{
    const auto first = text.find_first_not_of(chars);
    if (first == std::string::npos)
        return {};
    text.erase(0, first);
    return text;
}

std::string rtrim(std::string text, const std::string& chars)
{
    const auto last = text.find_last_not_of(chars);
    if (last == std::string::npos)
        return {};
    text.erase(last + 1);
    return text;
}

void strremove(char* text, char c)
{
    if (!text)
        return;
    char* dst = text;
    for (const char* src = text; *src; ++src)
        if (*src != c)
            *dst++ = *src;
    *dst = '\0';
}

void strremove(std::string* text, char c)
{
    if (!text)
        return;
    // Works in place, so no copy is needed and the text cannot be left half done.
    text->resize(std::strlen(text->c_str()));
    std::erase(*text, c);
}

std::string CutToCharacters(const std::string& utf8, std::size_t maxCharacters)
{
    std::size_t characters = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        // Every byte that is not a continuation byte (10xxxxxx) starts a character.
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80 && characters++ == maxCharacters)
            return utf8.substr(0, i);
    }
    return utf8;
}
