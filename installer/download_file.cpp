/*
 * Writes a complete in-memory download to disk in one call, replacing any existing file.
 */
#include "installer/download_file.h"

#include "platform/file_stream.h"

namespace hv {

void SaveDownload(const MemoryStream& body, const std::string& path) {
  FileStream file(path, FileStream::Mode::kCreate);
  file.WriteBuffer(body.Data(), static_cast<std::size_t>(body.Size()));
}

}  // namespace hv
