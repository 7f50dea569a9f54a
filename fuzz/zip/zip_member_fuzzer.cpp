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
#include "tests/zip/zip_builder.h"
#include "transfer/zip/decode_member.h"
#include "transfer/zip/zip_archive.h"

namespace {

constexpr std::array<std::uint16_t, 9> kMethods = {0, 1, 2, 3, 4, 5, 6, 8, 9};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const std::uint16_t method = kMethods[data[0] % kMethods.size()];
  const auto flags = static_cast<std::uint16_t>(data[1] & 0x0F);
  const std::uint32_t declared = data[2] | (data[3] << 8);
  zt::MemberRecipe member;
  member.name = "m";
  member.flags = member.local_flags = flags;
  member.method = member.local_method = method;
  member.uncompressed_size = declared;
  member.data.assign(reinterpret_cast<const char*>(data + 4), size - 4);
  const std::string archive_bytes = zt::BuildZip({member});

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
