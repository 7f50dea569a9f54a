/*
 * Writes a screenshot as a PNG file: its pixels are reduced to 256 colours, encoded, and then
 * written in one buffer.
 */
#include "crashreport/delivery/indexed_image.h"
#include "crashreport/delivery/png_writer.h"
#include "crashreport/delivery/screenshot.h"
#include "platform/file_operations.h"
#include "platform/file_stream.h"

namespace hv {

bool WriteScreenshotPng(const ScreenPicture& picture, const std::string& path) {
  try {
    const std::string png =
        EncodePng(ReduceTo256Colours(picture.Pixels.data(), picture.Width, picture.Height));
    FileStream file(path, FileStream::Mode::kCreate);
    file.WriteBuffer(png.data(), png.size());
    return true;
  } catch (const std::exception&) {
    // If encoding or writing fails, any file at path is removed, and the result of that removal is
    // ignored.
    static_cast<void>(RemoveFile(path));
    return false;
  }
}

}  // namespace hv
