#pragma once
// A fresh empty folder of one test's own under the system's temporary folder,
// removed with everything in it afterwards (read-only files included).
#include <string>

namespace hv::testing {

class ScratchFolder {
 public:
  // label starts the folder's name, so a folder left by a killed test tells
  // where it came from.
  explicit ScratchFolder(const std::string& label = "hvtest");
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  // The folder, and a path inside it, in the system's own notation.
  const std::string& Path() const noexcept { return path_; }
  std::string File(const std::string& name) const;

 private:
  std::string path_;
};

}  // namespace hv::testing
