#pragma once
// Texts of ":"-paths: the tree's path rule applied in place, and the short
// result names made from paths.

#include <string>

// The tree's path rule (ns_tree::NormalizePath in core/tree.h) applied in place.
void NormColons(std::string& path);

// Shortens a ":"-path to its last level, see the .cpp for the length rule.
void SingleStringProc(std::string& text, unsigned n);
// "A:rot;A:gruen;B:blau", n 3 -> "rot+gru+bla".
void GroupedStringProc(std::string& text, unsigned n);
// A short name from a ":"-path, in place: its first level, "+" and (up to
// maxLen - 1 characters of) its last level, optionally "_<random>" and "_<number>".
void autoname(std::string* text, unsigned maxLen, int number, bool addRandom);
