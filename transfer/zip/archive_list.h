#pragma once
// The members of an archive in central directory order, also found by name
// (ASCII case-insensitive) through 1,021 hash buckets.
#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "transfer/zip/zip_item.h"

class TArcArchiveList {
 public:
  void Add(std::unique_ptr<TArcZipItem> item);
  std::size_t Count() const noexcept { return items_.size(); }
  TArcZipItem& operator[](std::size_t index) { return *items_[index]; }
  // The first member of that name, or none.
  TArcZipItem* Find(const std::string& name) const;

 private:
  static constexpr std::size_t kBuckets = 1021;
  static std::size_t Bucket(const std::string& name);
  std::vector<std::unique_ptr<TArcZipItem>> items_;
  std::array<std::vector<TArcZipItem*>, kBuckets> buckets_;
};
