#pragma once
// Texts of the program are single-byte strings in the ANSI code page
// (Windows-1252): std::string holds them byte for byte. These helpers follow
// the rules the installer's texts are defined with.
#include <string>
#include <string_view>
#include <vector>

namespace hv {

// Trimming removes blanks and control characters (every byte up to 0x20) at
// the ends; bytes above 0x7F are text, never trimmed.
std::string Trim(std::string_view text);
std::string TrimLeft(std::string_view text);
std::string TrimRight(std::string_view text);
// The pieces between any of the separators, each trimmed, empty ones left out.
std::vector<std::string> SplitTrimmed(std::string_view text, std::string_view separators);

// Case mapping of the ASCII letters only, as registry names and host names
// need; accented letters stay as they are.
std::string UpperCase(std::string_view text);
std::string LowerCase(std::string_view text);
bool SameText(std::string_view a, std::string_view b);

bool StartsWith(std::string_view text, std::string_view prefix);
bool EndsWith(std::string_view text, std::string_view suffix);

}  // namespace hv
