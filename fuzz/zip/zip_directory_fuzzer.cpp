// Fuzzes the end-record search and the directory reading on whole archive
// files, then decodes the first members the directory names.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/exception.h"
#include "base/memory_stream.h"
#include "fuzz/zip/fuzz_output_stream.h"
#include "transfer/zip/decode_member.h"
#include "transfer/zip/zip_archive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto stream = std::make_unique<hv::MemoryStream>();
  stream->WriteBuffer(data, size);
  stream->SetPosition(0);
  TArcZipArchive archive(std::move(stream), "fuzz.zip");
  archive.SetPassword("pw");
  archive.hooks.process_item_failure = [](TArcZipItem&, TArcProcessType, TArcErrorClass, int) {};
  try {
    archive.Load();
  } catch (const hv::Exception&) {
    // A damaged directory keeps the members read before it.
  }
  constexpr std::size_t kMembersDecoded = 4;
  for (std::size_t i = 0; i < archive.ItemList().Count() && i < kMembersDecoded; ++i) {
    hv::FuzzOutputStream output;
    try {
      DecodeMember(archive, archive.ItemList()[i], &output);
    } catch (const hv::Exception&) {
      // Every refusal is an exception of ours; anything else escapes.
    }
  }
  return 0;
}
