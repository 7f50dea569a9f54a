/*
 * Creates the replacement beside its target, so the final rename stays within one folder; Replace
 * clears the path on success, which stops the destructor from removing the file.
 */
#include "platform/replacement_file.h"

#include <utility>

#include "base/path_text.h"
#include "platform/file_operations.h"

namespace hv {

ReplacementFile::ReplacementFile(std::string target, const std::string& prefix)
    : target_(std::move(target)), path_(CreateTempFileIn(FolderOfFile(target_), prefix)) {}

ReplacementFile::~ReplacementFile() {
  if (!path_.empty()) static_cast<void>(RemoveFile(path_));
}

bool ReplacementFile::Replace() {
  if (!MoveFileReplacing(path_, target_)) return false;
  path_.clear();
  return true;
}

std::string FolderOfFile(const std::string& path) {
  const std::string folder = FolderPart(path);
  // A bare name has no folder part.
  return folder.empty() ? "." : folder;
}

}  // namespace hv
