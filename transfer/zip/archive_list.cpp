/*
 * Owns the members in insertion order and keeps a second, non-owning index in buckets. Each bucket
 * is chosen from a hash of the upper-cased name, so names differing only in case land in one
 * bucket, where SameText tells them apart. Among duplicates, Find returns the one added first.
 */
#include "transfer/zip/archive_list.h"

#include "base/ansi_string.h"

std::size_t TArcArchiveList::Bucket(const std::string& name) {
  std::size_t hash = 0;
  for (const char c : hv::UpperCase(name)) hash = hash * 31 + static_cast<unsigned char>(c);
  return hash % kBuckets;
}

void TArcArchiveList::Add(std::unique_ptr<TArcZipItem> item) {
  buckets_[Bucket(item->FileName())].push_back(item.get());
  items_.push_back(std::move(item));
}

TArcZipItem* TArcArchiveList::Find(const std::string& name) const {
  for (TArcZipItem* item : buckets_[Bucket(name)])
    if (hv::SameText(item->FileName(), name)) return item;
  return nullptr;
}
