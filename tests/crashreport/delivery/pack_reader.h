#pragma once
// Reads back what the delivery's writers make, with zlib as the oracle:
// the members of a tar+gzip pack and the chunks of a PNG file.
#include <cstdint>
#include <string>
#include <vector>

namespace hv::testing {

// The data of a gzip file's single member; fails the test on a bad CRC or
// length.
std::string GunzipBytes(const std::string& gzip);

struct TarMember {
  std::string Name;
  std::string Data;
};
// The members of a tar archive (ordinary files only).
std::vector<TarMember> TarMembers(const std::string& tar);

struct PngChunk {
  std::string Type;
  std::string Data;
  bool CrcMatches = false;
};
// The chunks after the signature; empty when the signature is wrong.
std::vector<PngChunk> PngChunks(const std::string& png);

// The zlib stream inflated (zlib's own CRC and Adler checks included).
std::string Inflate(const std::string& zlib_stream);

}  // namespace hv::testing
