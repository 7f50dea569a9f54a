/*
 * Reads and writes the detailed dialog's saved size, place, state and column widths through
 * DialogSettingsFile, one key per value, and builds the settings file's path. Reading checks each
 * value on its own, so one bad key resets only that field to its default. The window values, the
 * stack columns and the module columns are written by separate calls.
 */
#include "crashreport/dialog/dialog_settings.h"

#include <charconv>

#include "base/ansi_string.h"
#include "base/path_text.h"
#include "crashreport/log/log_file_name.h"
#include "platform/file_system.h"

namespace hv {
namespace {

constexpr int kLargestCoordinate = 100000;

std::optional<int> ReadNumber(DialogSettingsFile& file, const std::string& key, int lowest,
                              int highest) {
  const std::optional<std::string> text = file.Read(key);
  if (!text) return std::nullopt;
  const std::string trimmed = Trim(*text);
  int value = 0;
  // The whole trimmed text must be a decimal number: "12px", a leading "+" and values too large
  // for int all give nullopt.
  const auto [end, error] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), value);
  if (error != std::errc() || end != trimmed.data() + trimmed.size()) return std::nullopt;
  if (value < lowest || value > highest) return std::nullopt;
  return value;
}

template <std::size_t N>
void ReadColumns(DialogSettingsFile& file, const std::string& prefix, std::array<int, N>& widths) {
  for (std::size_t i = 0; i < N; ++i) {
    // Keys are the prefix plus an index (Col0..Col5, ColMod0..ColMod6); each width is checked on
    // its own against 0..10000.
    if (auto width = ReadNumber(file, prefix + std::to_string(i), 0, 10000)) widths[i] = *width;
  }
}

template <std::size_t N>
void WriteColumns(DialogSettingsFile& file, const std::string& prefix,
                  const std::array<int, N>& widths) {
  for (std::size_t i = 0; i < N; ++i)
    file.Write(prefix + std::to_string(i), std::to_string(widths[i]));
}

}  // namespace

DialogCoordinates ReadCoordinates(DialogSettingsFile& file) {
  DialogCoordinates coordinates;
  if (auto width = ReadNumber(file, "Width", 100, kLargestCoordinate)) coordinates.Width = *width;
  if (auto height = ReadNumber(file, "Height", 100, kLargestCoordinate))
    coordinates.Height = *height;
  // An invalid Left or Top stays absent instead of becoming 0.
  coordinates.Left = ReadNumber(file, "Left", -kLargestCoordinate, kLargestCoordinate);
  coordinates.Top = ReadNumber(file, "Top", -kLargestCoordinate, kLargestCoordinate);
  // State 2 is rejected along with anything outside 1..3, so only 1 and 3 are kept.
  if (auto state = ReadNumber(file, "WindowsState", 1, 3); state && *state != 2) {
    coordinates.WindowsState = *state;
  }
  ReadColumns(file, "Col", coordinates.StackColumns);
  ReadColumns(file, "ColMod", coordinates.ModuleColumns);
  return coordinates;
}

void WriteWindowCoordinates(DialogSettingsFile& file, const DialogCoordinates& coordinates) {
  file.Write("Width", std::to_string(coordinates.Width));
  file.Write("Height", std::to_string(coordinates.Height));
  // Left and Top are written only when known, so an absent position is still absent on the next
  // read.
  if (coordinates.Left) file.Write("Left", std::to_string(*coordinates.Left));
  if (coordinates.Top) file.Write("Top", std::to_string(*coordinates.Top));
  file.Write("WindowsState", std::to_string(coordinates.WindowsState));
}

void WriteStackColumns(DialogSettingsFile& file, const std::array<int, 6>& widths) {
  WriteColumns(file, "Col", widths);
}

void WriteModuleColumns(DialogSettingsFile& file, const std::array<int, 7>& widths) {
  WriteColumns(file, "ColMod", widths);
}

std::string DialogSettingsFileName(const std::string& windows_folder,
                                   const std::string& module_file_name, bool for_reading) {
  std::string planned = windows_folder;
  // An empty folder yields the bare file name; otherwise a separator is added only when the folder
  // lacks one.
  if (!planned.empty() && !IsPathSeparator(planned.back())) planned += PathDelimiter();
  planned += kDialogSettingsName;
  return UsableOrProfileFileName(planned, module_file_name, for_reading);
}

}  // namespace hv
