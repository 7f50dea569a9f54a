/*
 * Keeps one named shared memory block per process and module handle, sized for a marker byte plus
 * the largest stored option set. The constructor creates the block and keeps a writable view of it
 * for the object's lifetime. Publish writes a new content over it. ReadPublishedOptions opens a
 * block of the same name read-only, from any module, and returns what follows the leading byte 1.
 */
#include "crashreport/module/win32/shared_block.h"

#include <cstring>

#include "base/exception.h"
#include "crashreport/callstack/build_time_data.h"
#include "crashreport/module/shared_block_name.h"

namespace hv {
namespace {

// A byte 1 and the largest stored option set the module reads.
constexpr DWORD kBlockBytes = 1 + kMaxStoredOptionsBytes;

}  // namespace

ModuleSharedBlock::ModuleSharedBlock(HMODULE module) {
  const std::string name =
      SharedBlockName(GetCurrentProcessId(), reinterpret_cast<std::uintptr_t>(module));
  // The pages are given on first touch: an empty block costs no memory.
  mapping_.reset(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kBlockBytes,
                                    name.c_str()));
  if (!mapping_) throw Exception("Cannot create the shared block \"" + name + "\".");
  view_.reset(MapViewOfFile(mapping_.get(), FILE_MAP_WRITE, 0, 0, kBlockBytes));
  if (!view_) throw Exception("Cannot map the shared block \"" + name + "\".");
}

bool ModuleSharedBlock::Publish(const std::string& block) {
  // A block of exactly kBlockBytes still fits. A longer one returns false and leaves the published
  // content as it was.
  if (block.size() > kBlockBytes) return false;
  std::memcpy(view_.get(), block.data(), block.size());
  // What a longer earlier content left behind would read as damage.
  if (published_ > block.size()) {
    std::memset(static_cast<char*>(view_.get()) + block.size(), 0, published_ - block.size());
  }
  published_ = block.size();
  return true;
}

std::optional<std::string> ReadPublishedOptions(HMODULE module) {
  const std::string name =
      SharedBlockName(GetCurrentProcessId(), reinterpret_cast<std::uintptr_t>(module));
  win32::ScopedKernelHandle mapping(OpenFileMappingA(FILE_MAP_READ, FALSE, name.c_str()));
  if (!mapping) return std::nullopt;
  // A size of 0 maps the whole mapping.
  const win32::ScopedMappedView view(MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, 0));
  if (!view) return std::nullopt;
  MEMORY_BASIC_INFORMATION info{};
  // RegionSize counts whole pages, so the returned string also carries the zero bytes after the
  // published content. An absent, one-byte or unmarked block gives nothing.
  if (VirtualQuery(view.get(), &info, sizeof info) == 0 || info.RegionSize <= 1 ||
      *static_cast<const unsigned char*>(view.get()) != 1) {
    return std::nullopt;
  }
  return std::string(static_cast<const char*>(view.get()) + 1, info.RegionSize - 1);
}

}  // namespace hv
