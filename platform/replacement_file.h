#pragma once
// A new file beside a target file, written whole before it takes the
// target's place, so that a failure on the way (a full disk, a cut
// download) leaves the target as it was. Created exclusively under a name of
// its own, never through a link planted there; removed unless it took the
// target's place.
#include <string>

namespace hv {

class ReplacementFile {
 public:
  // prefix names the new file's owner. Failure to create it: EInOutError.
  ReplacementFile(std::string target, const std::string& prefix);
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  const std::string& Path() const noexcept { return path_; }
  // Renames the new file over the target; false when the target could not
  // be replaced (the new file is then removed with this object).
  [[nodiscard]] bool Replace();

 private:
  std::string target_;
  std::string path_;
};

// The folder a file's replacement is made in: the working folder for a bare
// name.
std::string FolderOfFile(const std::string& path);

}  // namespace hv
