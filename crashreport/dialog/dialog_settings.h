#pragma once
// The dialog's settings file "CrashLog.ini", section "Coordinates": the
// detailed window's size, place and state, and the column widths of the
// Call Stack and Modules lists.
#include <array>
#include <optional>
#include <string>

namespace hv {

inline constexpr const char* kDialogSettingsName = "CrashLog.ini";
inline constexpr const char* kCoordinatesSection = "Coordinates";

inline constexpr std::array<int, 6> kDefaultStackColumns = {89, 92, 126, 126, 200, 61};
// In the order of the keys ColMod0..ColMod6: Handle, Name, Description,
// Version, Size, Path, Modified.
inline constexpr std::array<int, 7> kDefaultModuleColumns = {80, 96, 175, 50, 54, 712, 80};

struct DialogCoordinates {
  int Width = 745;          // the detailed window, pixels
  int Height = 468;         // without the check-box area
  std::optional<int> Left;  // centred when absent
  std::optional<int> Top;
  int WindowsState = 1;  // 1 normal, 3 maximized
  std::array<int, 6> StackColumns = kDefaultStackColumns;
  std::array<int, 7> ModuleColumns = kDefaultModuleColumns;
};

// The file's values, read and written one key at a time.
class DialogSettingsFile {
 public:
  virtual ~DialogSettingsFile() = default;
  virtual std::optional<std::string> Read(const std::string& key) = 0;
  virtual void Write(const std::string& key, const std::string& value) = 0;
};

// Values that are missing, not numbers or out of any sensible range keep
// their defaults: the file is the user's and may hold anything.
DialogCoordinates ReadCoordinates(DialogSettingsFile& file);
void WriteWindowCoordinates(DialogSettingsFile& file, const DialogCoordinates& coordinates);
void WriteStackColumns(DialogSettingsFile& file, const std::array<int, 6>& widths);
void WriteModuleColumns(DialogSettingsFile& file, const std::array<int, 7>& widths);

// The Modules list shows Modified before Path; the file keeps Path first.
inline constexpr std::array<int, 7> kModuleColumnKeyOfList = {0, 1, 2, 3, 4, 6, 5};

// "CrashLog.ini" in the Windows folder, or in the user profile's CrashLog
// folder of the program when the Windows folder cannot hold it.
std::string DialogSettingsFileName(const std::string& windows_folder,
                                   const std::string& module_file_name, bool for_reading);

}  // namespace hv
