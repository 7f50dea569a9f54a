#include "transfer/zip/member_output_file.h"

#include "base/ansi_string.h"
#include "base/stream_errors.h"
#include "platform/file_operations.h"
#include "platform/file_system.h"
#include "transfer/zip/arc_exceptions.h"

namespace hv {

namespace {

constexpr char kTempPrefix[] = "VMS";

// A new file beside destination under a name of its own (the working folder
// holds it for a bare name). Only a destination that does not exist yet can
// draw its own name, the file being created as a new one; that name then stays
// taken while another is drawn, since placing the file on itself and removing
// it would lose the member.
std::string CreateTempBeside(const std::string& destination) {
  const std::size_t cut = destination.rfind(PathDelimiter());
  const std::size_t name_start = cut == std::string::npos ? 0 : cut + 1;
  const std::string folder = cut == std::string::npos ? std::string(".") + PathDelimiter()
                                                      : destination.substr(0, name_start);
  const std::string drawn = CreateTempFileIn(folder, kTempPrefix);
  if (!SameText(drawn, folder + destination.substr(name_start))) return drawn;
  try {
    std::string other = CreateTempFileIn(folder, kTempPrefix);
    static_cast<void>(RemoveFile(drawn));
    return other;
  } catch (const EInOutError&) {
    static_cast<void>(RemoveFile(drawn));
    throw;
  }
}

}  // namespace

MemberOutputFile::OwnedName::~OwnedName() {
  if (!path.empty()) static_cast<void>(RemoveFile(path));
}

MemberOutputFile::MemberOutputFile(const std::string& destination) : destination_(destination) {
  try {
    temp_.path = CreateTempBeside(destination);
    beside_destination_ = true;
  } catch (const EInOutError&) {
    // The folder refuses a new file (its rights, a name too long for the
    // temporary names), while the destination may still take a copy.
    temp_.path = CreateTempFile(kTempPrefix);
  }
  stream_ = std::make_unique<FileStream>(temp_.path, FileStream::Mode::kOpenReadWrite,
                                         FileStream::Share::kDenyWrite);
}

MemberOutputFile::~MemberOutputFile() = default;

void MemberOutputFile::Place() {
  if (beside_destination_ && PlaceByRename()) {
    temp_.path.clear();
    return;
  }
  PlaceByCopy();
}

bool MemberOutputFile::PlaceByRename() {
  stream_.reset();
  // Where nothing stands yet there is nothing to lose: the new name needs no
  // flush first. The rename refuses a file that is there, also one that
  // appeared since the question about overwriting.
  if (RenameFile(temp_.path, destination_)) return true;
  FileStream(temp_.path, FileStream::Mode::kOpenReadWrite, FileStream::Share::kDenyWrite).Flush();
  return MoveFileReplacing(temp_.path, destination_);
}

void MemberOutputFile::PlaceByCopy() {
  if (stream_) {
    stream_->Flush();
    stream_.reset();
  }
  if (!CopyFileReplacing(temp_.path, destination_) || !FileExists(destination_))
    throw EArcException("Error Moving File " + temp_.path + " to " + destination_);
}

}  // namespace hv
