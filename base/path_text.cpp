/*
 * Splits paths at the last '\', '/' or ':', found by NameStart. The file name follows that
 * separator, the folder part keeps it, and an extension's dot counts only inside the name.
 */
#include "base/path_text.h"

namespace hv {
namespace {

constexpr std::string_view kSeparators = "\\/:";

std::size_t NameStart(std::string_view path) noexcept {
  const auto separator = path.find_last_of(kSeparators);
  return separator == std::string_view::npos ? 0 : separator + 1;
}

}  // namespace

bool IsPathSeparator(char c) noexcept {
  return kSeparators.find(c) != std::string_view::npos;
}

std::string FileNamePart(std::string_view path) {
  return std::string(path.substr(NameStart(path)));
}

std::string FolderPart(std::string_view path) {
  return std::string(path.substr(0, NameStart(path)));
}

std::size_t ExtensionStart(std::string_view path) noexcept {
  const auto dot = path.rfind('.');
  // For "a.b/c", the dot at 1 lies before the name start at 4, so the result is 5, the path's
  // size. A name starting with a dot gives that dot's position.
  return dot == std::string_view::npos || dot < NameStart(path) ? path.size() : dot;
}

}  // namespace hv
