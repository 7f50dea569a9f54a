/*
 * Helpers for single-byte text that treat only ASCII letters as letters and only bytes up to the
 * blank as trimmable. Trim runs TrimLeft, then TrimRight on its result, and SplitTrimmed cuts at
 * separator bytes and passes each piece through Trim. The case functions and SameText share one
 * ASCII-only mapping, so bytes above 0x7F pass through unchanged.
 */
#include "base/ansi_string.h"

#include <algorithm>

namespace hv {
namespace {

bool IsTrimmed(char c) {
  // The cast makes bytes above 0x7F compare as 128..255, so they are never trimmed; as a signed
  // char they would be negative and pass the test.
  return static_cast<unsigned char>(c) <= ' ';
}
char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

std::string TrimLeft(std::string_view text) {
  const auto first = std::find_if_not(text.begin(), text.end(), IsTrimmed);
  return std::string(first, text.end());
}

std::string TrimRight(std::string_view text) {
  const auto last = std::find_if_not(text.rbegin(), text.rend(), IsTrimmed);
  // last.base() points one past the last kept byte; on an all-blank text it equals begin, which
  // gives an empty string.
  return std::string(text.begin(), last.base());
}

std::string Trim(std::string_view text) {
  return TrimRight(TrimLeft(text));
}

std::vector<std::string> SplitTrimmed(std::string_view text, std::string_view separators) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  // The "<=" allows one more pass after a trailing separator, and start = size + 1 ends the loop.
  // For example, "a,,b," split on "," yields "a", "", "b" and "", and only "a" and "b" are kept.
  while (start <= text.size()) {
    std::size_t end = text.find_first_of(separators, start);
    if (end == std::string_view::npos) end = text.size();
    std::string piece = Trim(text.substr(start, end - start));
    if (!piece.empty()) pieces.push_back(std::move(piece));
    start = end + 1;
  }
  return pieces;
}

std::string UpperCase(std::string_view text) {
  std::string result(text);
  std::transform(result.begin(), result.end(), result.begin(), AsciiUpper);
  return result;
}

std::string LowerCase(std::string_view text) {
  std::string result(text);
  std::transform(result.begin(), result.end(), result.begin(), AsciiLower);
  return result;
}

bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return AsciiUpper(x) == AsciiUpper(y);
         });
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  // substr clamps to the text's length, so a prefix longer than the text compares unequal instead
  // of throwing.
  return text.substr(0, prefix.size()) == prefix;
}

bool EndsWith(std::string_view text, std::string_view suffix) {
  // The size test comes first because substr at a position beyond the size would throw.
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace hv
