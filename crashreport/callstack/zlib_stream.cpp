/*
 * Compresses a whole buffer in one call and inflates a whole zlib stream in 16 KiB chunks with a
 * cap on output. Any failure is turned into ECrashBuildTimeData.
 */
#include "crashreport/callstack/zlib_stream.h"

#include <zlib.h>

#include "crashreport/callstack/symbol_table.h"

namespace hv {

std::string CompressWhole(std::string_view data) {
  // compressBound gives the worst case, so one call suffices; compress2 then lowers size to the
  // bytes it actually wrote.
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()),
                Z_BEST_COMPRESSION) != Z_OK) {
    throw ECrashBuildTimeData("Build-time data: cannot compress.");
  }
  out.resize(size);
  return out;
}

std::string InflateWhole(std::string_view data, std::size_t limit, const char* what) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) throw ECrashBuildTimeData("Build-time data: cannot inflate.");
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  std::string out;
  char chunk[16384];
  int result = Z_OK;
  while (result == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(chunk);
    stream.avail_out = sizeof chunk;
    result = inflate(&stream, Z_NO_FLUSH);
    const std::size_t produced = sizeof chunk - stream.avail_out;
    // Output past limit is turned into Z_MEM_ERROR, which ends the loop and fails the stream.
    if (out.size() + produced > limit)
      result = Z_MEM_ERROR;
    else
      out.append(chunk, produced);
    // Input used up before the stream's end, as in a truncated stream, also ends the loop.
    if (result == Z_BUF_ERROR && stream.avail_in == 0) break;
  }
  // The stream counts as complete only when it ended and no bytes follow it.
  const bool complete = result == Z_STREAM_END && stream.avail_in == 0;
  // The state is freed before throwing, so no inflate state is leaked.
  inflateEnd(&stream);
  if (!complete) throw ECrashBuildTimeData(std::string("Build-time data: ") + what);
  return out;
}

}  // namespace hv
