// Fuzzes DecodeMember on every method: the first bytes choose the method,
// the flags and the declared size of a one-member archive; the rest is the
// member's data.
//
//   byte 0     index into the methods below
//   byte 1     bit 0 encrypted, bit 1 8 KiB dictionary, bit 2 three trees,
//              bit 3 data descriptor (check byte from the time)
//   bytes 2-3  uncompressed size (little-endian)
//   rest       the member's stored bytes
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "base/exception.h"
#include "base/memory_stream.h"
#include "fuzz/zip/fuzz_output_stream.h"
#include "transfer/zip/decode_member.h"
#include "transfer/zip/zip_archive.h"

namespace {

constexpr std::array<std::uint16_t, 9> kMethods = {0, 1, 2, 3, 4, 5, 6, 8, 9};

void Put16(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

std::string OneMemberArchive(std::uint16_t method, std::uint16_t flags, std::uint32_t size, const std::string& data) {
  std::string file;
  Put32(file, 0x04034b50);
  Put16(file, 20);
  Put16(file, flags);
  Put16(file, method);
  Put32(file, 0x5A216C00);  // time, date
  Put32(file, 0);           // CRC-32
  Put32(file, static_cast<std::uint32_t>(data.size()));
  Put32(file, size);
  Put16(file, 1);
  Put16(file, 0);
  file += 'm';
  file += data;
  const auto directory = static_cast<std::uint32_t>(file.size());
  Put32(file, 0x02014b50);
  Put16(file, 20);
  Put16(file, 20);
  Put16(file, flags);
  Put16(file, method);
  Put32(file, 0x5A216C00);
  Put32(file, 0);
  Put32(file, static_cast<std::uint32_t>(data.size()));
  Put32(file, size);
  Put16(file, 1);
  for (int i = 0; i < 4; ++i) Put16(file, 0);
  Put32(file, 0);
  Put32(file, 0);
  file += 'm';
  const auto directory_size = static_cast<std::uint32_t>(file.size()) - directory;
  Put32(file, 0x06054b50);
  Put32(file, 0);
  Put16(file, 1);
  Put16(file, 1);
  Put32(file, directory_size);
  Put32(file, directory);
  Put16(file, 0);
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const std::uint16_t method = kMethods[data[0] % kMethods.size()];
  const auto flags = static_cast<std::uint16_t>(data[1] & 0x0F);
  const std::uint32_t declared = data[2] | (data[3] << 8);
  const std::string archive_bytes =
      OneMemberArchive(method, flags, declared, std::string(reinterpret_cast<const char*>(data + 4), size - 4));

  auto stream = std::make_unique<hv::MemoryStream>();
  stream->WriteBuffer(archive_bytes.data(), archive_bytes.size());
  stream->SetPosition(0);
  TArcZipArchive archive(std::move(stream), "fuzz.zip");
  archive.SetPassword("pw");
  archive.hooks.need_password = [](std::string& password) { password = "other"; };
  archive.hooks.process_item_failure = [](TArcZipItem&, TArcProcessType, TArcErrorClass, int) {};
  try {
    archive.Load();
    hv::FuzzOutputStream output;
    DecodeMember(archive, archive.ItemList()[0], &output);
  } catch (const hv::Exception&) {
    // Every refusal is an exception of ours; anything else escapes.
  }
  return 0;
}
