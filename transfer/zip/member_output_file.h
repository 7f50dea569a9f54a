#pragma once
// The file one member is decoded into before it takes its destination's
// place.
#include <memory>
#include <string>

#include "platform/file_stream.h"

namespace hv {

// Made beside the destination, so that placing it is a rename of finished
// content (no second write, the folder's own permissions); in the system's
// temporary folder and placed by a copy when the destination's folder
// refuses a new file. The file is removed on every way out unless placed.
class MemberOutputFile {
 public:
  explicit MemberOutputFile(const std::string& destination);
  ~MemberOutputFile();
  MemberOutputFile(const MemberOutputFile&) = delete;
  MemberOutputFile& operator=(const MemberOutputFile&) = delete;

  FileStream& Stream() noexcept { return *stream_; }
  // Puts the decoded content at the destination. A file already there is
  // replaced only by content that is on the disk, so that nothing can leave
  // the destination without either its old or its new content. No file at
  // the destination afterwards: EArcException "Error Moving File".
  void Place();

 private:
  // The temporary file's name, and its removal unless it was placed.
  struct OwnedName {
    std::string path;
    OwnedName() = default;
    OwnedName(const OwnedName&) = delete;
    OwnedName& operator=(const OwnedName&) = delete;
    ~OwnedName();
  };

  bool PlaceByRename();
  void PlaceByCopy();

  std::string destination_;
  OwnedName temp_;
  bool beside_destination_ = false;
  std::unique_ptr<FileStream> stream_;  // closed before temp_ is removed
};

}  // namespace hv
