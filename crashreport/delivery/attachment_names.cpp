/*
 * Builds attachment and pack names from file names. Timestamps go before the extension, and the
 * oldest packs are picked for deletion by name order.
 */
#include "crashreport/delivery/attachment_names.h"

#include <algorithm>
#include <cstdio>

#include "base/ansi_string.h"
#include "base/path_text.h"

namespace hv {

std::string TimestampedName(std::string_view file_name, const DateTime& time) {
  const std::size_t extension = ExtensionStart(file_name);
  char stamp[32];
  // Every field is zero-padded, the year to 4 digits and the others to 2, so the stamp is "_"
  // followed by 14 digits.
  std::snprintf(stamp, sizeof stamp, "_%04d%02d%02d%02d%02d%02d", time.year, time.month, time.day,
                time.hour, time.minute, time.second);
  return std::string(file_name.substr(0, extension)) + stamp +
         std::string(file_name.substr(extension));
}

std::string SentNameOf(std::string_view path, bool timestamp, const DateTime& time) {
  const std::string name = FileNamePart(path);
  return timestamp ? TimestampedName(name, time) : name;
}

std::vector<std::string> SplitExtraFiles(std::string_view extra_files) {
  return SplitTrimmed(extra_files, ";");
}

std::string PackStoredName(std::string_view pack_sent_name) {
  return std::string(pack_sent_name.substr(0, ExtensionStart(pack_sent_name))) + ".tar";
}

std::vector<std::string> PacksToDelete(std::vector<std::string> names, std::size_t keep) {
  std::erase_if(names, [](const std::string& name) {
    // Only names ending in ".tgz", compared without case, are kept; a name shorter than 4
    // characters cannot end that way.
    return name.size() < 4 || !SameText(std::string_view(name).substr(name.size() - 4), ".tgz");
  });
  if (names.size() <= keep) return {};
  // Sorting by the upper-cased names keeps case from changing the order.
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return UpperCase(a) < UpperCase(b); });
  // The first size - keep names are returned: with 12 packs and keep 10, the two lowest in that
  // order.
  names.resize(names.size() - keep);
  return names;
}

}  // namespace hv
