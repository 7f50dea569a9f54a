#pragma once
// Runs the extraction component the way the installer and the tool do, and
// records what it reports.
#include <string>
#include <vector>

#include "transfer/zip/arc_unzipper.h"

namespace zt {

struct Failure {
  std::string name;
  TArcErrorClass error_class;
  int code;
  bool operator==(const Failure&) const = default;
};

struct ExtractRun {
  std::vector<Failure> failures;
  std::vector<int> archive_progress;  // during ExtractByMask only
};

// Opens archive, extracts mask into base_directory and releases the archive.
ExtractRun Extract(const std::string& archive, const std::string& base_directory,
                   TArcExtractOptions options = 0, const std::string& password = "",
                   const std::string& mask = "*.*");

// Every file below folder, as relative paths with "/" and their contents.
std::vector<std::pair<std::string, std::string>> FilesBelow(const std::string& folder);

}  // namespace zt
