/*
 * Tests a member name against a semicolon-separated list of wildcard masks, ignoring case and
 * treating '/' and '\' alike. MatchesMask trims each piece and returns true on the first piece
 * that matches. PieceMatches strips a drive or share root from the piece, compares any folder part
 * with the member's folder, and then compares the last part with the member's bare name.
 */
#include "transfer/zip/mask_match.h"

#include <algorithm>

#include "base/ansi_string.h"

namespace hv {
namespace {

std::string Normalised(std::string text) {
  std::replace(text.begin(), text.end(), '/', '\\');
  // Upper-casing both sides makes the comparison case-insensitive.
  return UpperCase(text);
}

// "*" any run (also none), "?" one character, anything else itself.
bool Wildcard(const std::string& text, const std::string& pattern) {
  std::size_t t = 0;
  std::size_t p = 0;
  std::size_t star = std::string::npos;
  std::size_t star_text = 0;
  // On a mismatch after a star, the star absorbs one more text character and matching restarts
  // just after it: "A*C" against "ABBC" retries until the star covers "BB".
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
      ++t;
      ++p;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_text = t;
    } else if (star != std::string::npos) {
      p = star + 1;
      t = ++star_text;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool NameMatches(const std::string& name, const std::string& pattern) {
  if (name.empty()) return pattern.empty();
  // "*.*" also matches names without a dot.
  if (pattern == "*" || pattern == "*.*") return true;
  return Wildcard(name, pattern);
}

// Drops a leading drive ("C:\") or network share ("\\server\share\").
std::string WithoutRoot(const std::string& piece) {
  if (piece.size() >= 3 && piece[1] == ':' && piece[2] == '\\') return piece.substr(3);
  if (piece.rfind("\\\\", 0) == 0) {
    const std::size_t server_end = piece.find('\\', 2);
    const std::size_t share_end =
        server_end == std::string::npos ? server_end : piece.find('\\', server_end + 1);
    // A share path with no folder after the share, such as "\\server\share", leaves nothing.
    return share_end == std::string::npos ? std::string() : piece.substr(share_end + 1);
  }
  return piece;
}

bool PieceMatches(const std::string& name, const std::string& raw_piece) {
  const std::string piece = WithoutRoot(Normalised(raw_piece));
  const std::string member = Normalised(name);
  const std::size_t piece_cut = piece.rfind('\\');
  if (piece_cut != std::string::npos) {
    const std::size_t member_cut = member.rfind('\\');
    const std::string member_folder =
        member_cut == std::string::npos ? std::string() : member.substr(0, member_cut + 1);
    // Folders are compared with their trailing separator, so "DOCS\*.TXT" needs a member folder
    // matching "DOCS\"; a member with no folder compares as an empty string.
    if (!Wildcard(member_folder, piece.substr(0, piece_cut + 1))) return false;
  }
  // A ':' also ends the folder part of the member.
  const std::size_t name_cut = member.find_last_of("\\:");
  const std::string member_name =
      name_cut == std::string::npos ? member : member.substr(name_cut + 1);
  return NameMatches(member_name,
                     piece_cut == std::string::npos ? piece : piece.substr(piece_cut + 1));
}

}  // namespace

bool MatchesMask(const std::string& name, const std::string& mask) {
  std::size_t start = 0;
  // The <= lets the text after the last ';' be tested; empty pieces such as those in "A;;B" are
  // skipped.
  while (start <= mask.size()) {
    std::size_t end = mask.find(';', start);
    if (end == std::string::npos) end = mask.size();
    const std::string piece = Trim(std::string_view(mask).substr(start, end - start));
    if (!piece.empty() && PieceMatches(name, piece)) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace hv
