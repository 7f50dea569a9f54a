#pragma once
// Where a downloaded file reaches the disk: the whole body, received in
// memory, written in one piece once the transfer is complete and, in a build
// that carries the vendor's key, once the body has passed its check against
// the signed digest list (installer/download_check.h).
#include <string>

#include "base/memory_stream.h"

namespace hv {

// Writes body from its start to path, replacing a file there; EFCreateError
// or EWriteError when it cannot be written.
void SaveDownload(const MemoryStream& body, const std::string& path);

}  // namespace hv
