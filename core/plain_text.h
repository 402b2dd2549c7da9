#pragma once
// Plain text helpers for texts read from files and forms: trimming a set of
// characters, removing one character and cutting a UTF-8 text to a number of characters.

#include <string>

// Text without its leading and trailing characters that occur in chars.
std::string trim(std::string text, const std::string& chars);
std::string ltrim(std::string text, const std::string& chars);
std::string rtrim(std::string text, const std::string& chars);

// Removes every c from a zero-terminated text, in place.
void strremove(char* text, char c);
// The same for a standard text, which ends at its first zero byte.
void strremove(std::string* text, char c);

// The first maxCharacters characters of a UTF-8 text.
std::string CutToCharacters(const std::string& utf8, std::size_t maxCharacters);
