#pragma once
// The dialog's settings file through the system's INI functions.
#include <string>

#include "crashreport/dialog/dialog_settings.h"

namespace hv {

class IniSettingsFile : public DialogSettingsFile {
 public:
  explicit IniSettingsFile(std::string file_name) : file_name_(std::move(file_name)) {}
  std::optional<std::string> Read(const std::string& key) override;
  void Write(const std::string& key, const std::string& value) override;

 private:
  std::string file_name_;
};

// Where CrashLog.ini is for the module this code is linked into.
std::string DialogSettingsFileName(bool for_reading);

}  // namespace hv
