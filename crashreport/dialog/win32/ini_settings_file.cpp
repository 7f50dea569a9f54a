/*
 * Reads and writes the dialog's coordinate keys in a settings file through the system's
 * profile-string functions. It also builds that file's name from the Windows directory and the
 * path of the module the dialog lives in.
 */
#include "crashreport/dialog/win32/ini_settings_file.h"

#include <windows.h>

#include "crashreport/dialog/win32/dialog_gdi.h"

namespace hv {

std::optional<std::string> IniSettingsFile::Read(const std::string& key) {
  char value[64] = {};
  // The sentinel comes back as the value when the key is absent, so a missing key (nullopt) is
  // told apart from one stored empty. Longer values are cut to 63 characters.
  constexpr char kMissing[] = "\x01";
  ::GetPrivateProfileStringA(kCoordinatesSection, key.c_str(), kMissing, value, sizeof value,
                             file_name_.c_str());
  if (std::string(value) == kMissing) return std::nullopt;
  return std::string(value);
}

void IniSettingsFile::Write(const std::string& key, const std::string& value) {
  ::WritePrivateProfileStringA(kCoordinatesSection, key.c_str(), value.c_str(), file_name_.c_str());
}

std::string DialogSettingsFileName(bool for_reading) {
  char windows[MAX_PATH] = {};
  const UINT length = ::GetWindowsDirectoryA(windows, MAX_PATH);
  char module[MAX_PATH] = {};
  ::GetModuleFileNameA(DialogModule(), module, MAX_PATH);
  // A length of 0 (failure) or of MAX_PATH and above (buffer too small) gives no usable directory,
  // so an empty one is passed instead.
  return DialogSettingsFileName(length > 0 && length < MAX_PATH ? windows : "", module,
                                for_reading);
}

}  // namespace hv
