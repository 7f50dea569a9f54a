/*
 * Reads a file's version resource into its dotted fixed version and the FileDescription string of
 * its first translation. Either value stays empty when the file has no resource or the entry is
 * missing.
 */
#include "crashreport/callstack/win32/version_resource.h"

#include <windows.h>

#include <vector>

namespace hv {
namespace {

std::string VersionText(const VS_FIXEDFILEINFO& fixed) {
  const std::string text = std::to_string(HIWORD(fixed.dwFileVersionMS)) + "." +
                           std::to_string(LOWORD(fixed.dwFileVersionMS)) + "." +
                           std::to_string(HIWORD(fixed.dwFileVersionLS)) + "." +
                           std::to_string(LOWORD(fixed.dwFileVersionLS));
  return text == "0.0.0.0" ? std::string() : text;
}

}  // namespace

VersionFacts ReadVersionResource(const std::string& file_name) {
  VersionFacts facts;
  DWORD ignored = 0;
  // A size of 0 means the file has no version resource or could not be read, and facts stay empty.
  const DWORD size = GetFileVersionInfoSizeA(file_name.c_str(), &ignored);
  if (size == 0) return facts;
  std::vector<unsigned char> data(size);
  if (!GetFileVersionInfoA(file_name.c_str(), 0, size, data.data())) return facts;
  void* value = nullptr;
  UINT length = 0;
  // The root block holds VS_FIXEDFILEINFO; a value shorter than that structure is ignored.
  if (VerQueryValueA(data.data(), "\\", &value, &length) && length >= sizeof(VS_FIXEDFILEINFO)) {
    facts.Version = VersionText(*static_cast<const VS_FIXEDFILEINFO*>(value));
  }
  // The first pair of WORDs is the language and code page that name the string table searched.
  if (VerQueryValueA(data.data(), "\\VarFileInfo\\Translation", &value, &length) && length >= 4) {
    const auto* translation = static_cast<const WORD*>(value);
    char key[64];
    wsprintfA(key, "\\StringFileInfo\\%04x%04x\\FileDescription", translation[0], translation[1]);
    if (VerQueryValueA(data.data(), key, &value, &length) && length > 0) {
      facts.Description = static_cast<const char*>(value);
    }
  }
  return facts;
}

}  // namespace hv
