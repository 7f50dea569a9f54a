#include "crashreport/intercept/win32/shared_block.h"

#include <cstring>

#include "base/exception.h"
#include "crashreport/callstack/build_time_data.h"
#include "crashreport/options/shared_block.h"

namespace hv {
namespace {

// A byte 1 and the largest stored option set the module reads.
constexpr DWORD kBlockBytes = 1 + kMaxStoredOptionsBytes;

}  // namespace

ModuleSharedBlock::ModuleSharedBlock(HMODULE module) {
  const std::string name = SharedBlockName(GetCurrentProcessId(), reinterpret_cast<std::uintptr_t>(module));
  // The pages are given on first touch: an empty block costs no memory.
  mapping_.reset(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kBlockBytes, name.c_str()));
  if (!mapping_) throw Exception("Cannot create the shared block \"" + name + "\".");
  view_ = MapViewOfFile(mapping_.get(), FILE_MAP_WRITE, 0, 0, kBlockBytes);
  if (view_ == nullptr) throw Exception("Cannot map the shared block \"" + name + "\".");
}

ModuleSharedBlock::~ModuleSharedBlock() {
  if (view_ != nullptr) UnmapViewOfFile(view_);
}

bool ModuleSharedBlock::Publish(const std::string& block) {
  if (block.size() > kBlockBytes) return false;
  std::memcpy(view_, block.data(), block.size());
  // What a longer earlier content left behind would read as damage.
  if (published_ > block.size()) std::memset(static_cast<char*>(view_) + block.size(), 0, published_ - block.size());
  published_ = block.size();
  return true;
}

}  // namespace hv
