#pragma once
// Plain text helpers for texts read from files and forms: trimming a set of
// characters and removing one character.

#include <string>

// Text without its leading and trailing characters that occur in chars.
std::string trim(std::string text, const std::string& chars);
std::string ltrim(std::string text, const std::string& chars);
std::string rtrim(std::string text, const std::string& chars);

// Removes every c from a zero-terminated text, in place.
void strremove(char* text, char c);
// The same for a standard text, which ends at its first zero byte.
void strremove(std::string* text, char c);
