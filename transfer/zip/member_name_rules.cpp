#include "transfer/zip/member_name_rules.h"

#include <array>
#include <cstring>

namespace {

constexpr char kRefusedCharacters[] = "<>:\"|?*";

std::string UpperAscii(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// Windows takes the part before the first dot, trailing blanks dropped, as
// the device's name: "nul.txt" and "NUL .tar.gz" are the null device too.
bool IsDeviceName(const std::string& level) {
  std::string base = level.substr(0, level.find('.'));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  base = UpperAscii(base);
  static constexpr std::array<const char*, 6> kDevices = {"CON", "PRN",    "AUX",
                                                          "NUL", "CONIN$", "CONOUT$"};
  for (const char* device : kDevices)
    if (base == device) return true;
  if (base.size() != 4 || (base.compare(0, 3, "COM") != 0 && base.compare(0, 3, "LPT") != 0))
    return false;
  // COM1 to COM9 and LPT1 to LPT9; current Windows also reserves the
  // superscript digits 1, 2 and 3 (0xB9, 0xB2, 0xB3 in Windows-1252).
  const auto digit = static_cast<unsigned char>(base[3]);
  return (digit >= '1' && digit <= '9') || digit == 0xB9 || digit == 0xB2 || digit == 0xB3;
}

}  // namespace

bool ClimbsOut(const std::string& name) {
  if (name.empty() || name.front() == '/' || name.front() == '\\' ||
      name.find(':') != std::string::npos)
    return true;
  bool parent_step = false;
  ForEachNameLevel(name, [&parent_step](const std::string& level) {
    if (level == "..") parent_step = true;
  });
  return parent_step;
}

bool IsUnsafeOnWindows(const std::string& level) {
  for (const char c : level) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || std::strchr(kRefusedCharacters, c) != nullptr) return true;
  }
  if (!level.empty() && (level.back() == '.' || level.back() == ' ')) return true;
  return IsDeviceName(level);
}
