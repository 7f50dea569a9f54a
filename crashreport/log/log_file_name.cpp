#include "crashreport/log/log_file_name.h"

#include "base/ansi_string.h"
#include "base/path_text.h"
#include "base/stream_errors.h"
#include "platform/environment.h"
#include "platform/file_operations.h"
#include "platform/file_stream.h"
#include "platform/file_system.h"
#include "platform/replacement_file.h"

namespace hv {
namespace {

// A drive alone ("D:") gets its delimiter too: "D:setup.clf" would name a file in
// that drive's current folder, wherever the process last went on it.
std::string WithDelimiter(std::string folder) {
  if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += PathDelimiter();
  return folder;
}

// Characters that no file name may hold become "_".
std::string FileNameSafe(std::string text) {
  for (char& c : text) {
    if (std::string_view("\"*/:<>?\\|").find(c) != std::string_view::npos) c = '_';
  }
  return text;
}

}  // namespace

std::string PlannedLogFileName(const TCrashModuleOptions& options,
                               const std::string& computer_name) {
  const std::string& module = options.ModuleFileName();
  const std::string own_name =
      FileNamePart(module.substr(0, ExtensionStart(module)) + kLogFileExtension);
  const std::string& location = options.LogLocation();
  std::string name;
  if (EndsWith(LowerCase(location), kLogFileExtension)) {
    name = location;
  } else {
    name = WithDelimiter(location.empty() ? FolderPart(module) : location) + own_name;
  }
  if (options.LogFlags().Has(LogFlag::kComputerNameInLogName)) {
    const std::string suffix = '_' + FileNameSafe(computer_name.substr(0, 15));
    name.insert(ExtensionStart(name), suffix);
  }
  return name;
}

bool LogFileUsable(const std::string& file_name, bool for_reading) {
  try {
    if (for_reading) {
      FileStream probe(file_name, FileStream::Mode::kOpenRead, FileStream::Share::kDenyNone);
      return true;
    }
    const bool existed = FileExists(file_name);
    {
      FileStream probe(file_name,
                       existed ? FileStream::Mode::kOpenReadWrite : FileStream::Mode::kCreate,
                       FileStream::Share::kDenyNone);
    }
    if (!existed) {
      static_cast<void>(RemoveFile(file_name));
      return true;
    }
    // A log is saved as a new file beside it that takes its place: a
    // writable log in a folder that refuses new files cannot be saved.
    static_cast<void>(RemoveFile(CreateTempFileIn(FolderOfFile(file_name), "clf")));
    return true;
  } catch (const EStreamError&) {  // opening and creation failures alike
    return false;
  } catch (const EInOutError&) {
    return false;
  }
}

std::string LogFileName(const TCrashModuleOptions& options, const std::string& computer_name,
                        bool for_reading) {
  return UsableOrProfileFileName(PlannedLogFileName(options, computer_name),
                                 options.ModuleFileName(), for_reading);
}

std::string UsableOrProfileFileName(const std::string& planned, const std::string& module,
                                    bool for_reading) {
  if (LogFileUsable(planned, for_reading)) return planned;
  const std::string program = FileNamePart(module.substr(0, ExtensionStart(module)));
  const std::string folder = EnvironmentText("UserProfile").value_or(std::string()) +
                             PathDelimiter() + "CrashLog" + PathDelimiter() + program +
                             PathDelimiter();
  static_cast<void>(ForceDirectories(folder));
  const std::string fallback = folder + FileNamePart(planned);
  return LogFileUsable(fallback, for_reading) ? fallback : planned;
}

}  // namespace hv
