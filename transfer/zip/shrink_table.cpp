#include "transfer/zip/shrink_table.h"

namespace hv {

ShrinkTable::ShrinkTable() {
  parent_.fill(kNoCode);
  childless_index_.fill(kNotChildless);
  for (unsigned c = 0; c < 256; ++c) {
    byte_[c] = static_cast<std::uint8_t>(c);
    used_[c] = true;
  }
}

int ShrinkTable::Add(int parent, std::uint8_t byte) {
  unsigned code = 0;
  if (!freed_.empty()) {
    code = freed_.top();
    freed_.pop();
  } else if (never_used_ < kSize) {
    code = never_used_++;
  } else {
    return kNoCode;
  }
  parent_[code] = static_cast<std::int16_t>(parent);
  byte_[code] = byte;
  used_[code] = true;
  if (parent >= static_cast<int>(kFirstString)) {
    // The parent may be this very code, when a damaged member names the
    // freed code that the new string takes: then it has a child, itself.
    const auto p = static_cast<unsigned>(parent);
    ++children_[p];
    if (childless_index_[p] != kNotChildless) RemoveChildless(p);
  }
  // A code freed earlier may still be named as parent by older codes.
  if (children_[code] == 0) AddChildless(code);
  return static_cast<int>(code);
}

void ShrinkTable::PartialClear() {
  // The list swaps with the spare one, so neither is allocated again.
  clearing_.clear();
  clearing_.swap(childless_);
  for (const std::uint16_t code : clearing_) childless_index_[code] = kNotChildless;
  for (const std::uint16_t code : clearing_) {
    used_[code] = false;
    freed_.push(code);
    const int parent = parent_[code];
    parent_[code] = kNoCode;
    if (parent < static_cast<int>(kFirstString)) continue;
    const auto p = static_cast<unsigned>(parent);
    // A parent is never freed in the same clear as its child: it had one.
    if (--children_[p] == 0 && used_[p]) AddChildless(p);
  }
}

void ShrinkTable::AddChildless(unsigned code) {
  childless_index_[code] = static_cast<std::uint16_t>(childless_.size());
  childless_.push_back(static_cast<std::uint16_t>(code));
}

void ShrinkTable::RemoveChildless(unsigned code) {
  const std::uint16_t index = childless_index_[code];
  const std::uint16_t last = childless_.back();
  childless_[index] = last;
  childless_index_[last] = index;
  childless_.pop_back();
  childless_index_[code] = kNotChildless;
}

}  // namespace hv
