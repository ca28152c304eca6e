#pragma once
// 8-bit texts inside the system (data files, plug-in records) are Windows-1252; they become
// UTF-8 only where they leave it: window titles, message boxes, the clipboard, names on disk.
#include <string>
#include <string_view>

std::string PlCp1252ToUtf8(std::string_view text);
// Characters with no Windows-1252 form become '?'.
std::string PlUtf8ToCp1252(std::string_view text);
// Case-insensitive comparison of two 8-bit texts (ASCII letters only, as file names compare).
bool PlEqualsNoCase(std::string_view a, std::string_view b);
// The fold that comparison uses: ASCII letters lowered, every other byte kept, whatever the
// locale. Two texts compare equal exactly when their folds are the same.
char PlLowerAscii(char c);
std::string PlLowerAscii(std::string_view text);
// Wildcard match with '*' and '?', case-insensitive, as directory searches match patterns.
bool PlMatchPattern(std::string_view pattern, std::string_view name);
