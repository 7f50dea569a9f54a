/*
 * Keeps the process's thread entries in one vector guarded by a read/write lock. Thread hooks add,
 * replace, update and remove entries under the exclusive side. Lookups take the shared side and
 * return copies stripped of the creator's stack. The list owns each entry's nonzero handle and
 * closes it when the entry is replaced, removed or dropped as ended, or when the list is
 * destroyed. Snapshot copies all entries, with duplicated handles, into a separate object that
 * owns and closes those duplicates and needs no lock, so a report can read it while the list keeps
 * changing.
 */
#include "crashreport/callstack/threads_list.h"

#include <algorithm>
#include <mutex>
#include <shared_mutex>

namespace hv {

// Closes only the duplicates Snapshot made; a handle of 0 means Duplicate failed or the entry
// never had one, and nothing is closed for it.
TCrashThreadsSnapshot::~TCrashThreadsSnapshot() {
  for (const TCrashThreadEntry& entry : entries_) {
    if (entry.Handle != 0) system_.Close(entry.Handle);
  }
}

// A linear search that returns a pointer into this snapshot's own vector, valid as long as the
// snapshot lives.
const TCrashThreadEntry* TCrashThreadsSnapshot::FindById(std::uint32_t thread_id) const {
  const auto found =
      std::find_if(entries_.begin(), entries_.end(),
                   [&](const TCrashThreadEntry& e) { return e.ThreadId == thread_id; });
  return found == entries_.end() ? nullptr : &*found;
}

TCrashThreadsList::~TCrashThreadsList() {
  for (const TCrashThreadEntry& entry : entries_) {
    if (entry.Handle != 0) system_.Close(entry.Handle);
  }
}

// Replacing in place keeps ids unique in the list; the old entry's handle is closed first, since
// the list owns it and the new entry brings its own.
void TCrashThreadsList::Add(TCrashThreadEntry entry) {
  std::unique_lock lock(lock_);
  const auto same = std::find_if(entries_.begin(), entries_.end(), [&](const TCrashThreadEntry& e) {
    return e.ThreadId == entry.ThreadId;
  });
  if (same != entries_.end()) {
    if (same->Handle != 0) system_.Close(same->Handle);
    *same = std::move(entry);
    return;
  }
  entries_.push_back(std::move(entry));
}

bool TCrashThreadsList::RecordCreator(std::uint32_t thread_id, std::uint32_t creator_id,
                                      std::string creator_stack) {
  std::unique_lock lock(lock_);
  const auto found =
      std::find_if(entries_.begin(), entries_.end(),
                   [&](const TCrashThreadEntry& e) { return e.ThreadId == thread_id; });
  if (found == entries_.end()) return false;
  found->CreatorId = creator_id;
  found->CreatorStack = std::move(creator_stack);
  return true;
}

void TCrashThreadsList::Remove(std::uint32_t thread_id) {
  std::unique_lock lock(lock_);
  // The predicate closes the handle of each matching entry before it is erased, so no owned handle
  // outlives its entry; an unknown id erases nothing.
  std::erase_if(entries_, [&](const TCrashThreadEntry& entry) {
    if (entry.ThreadId != thread_id) return false;
    if (entry.Handle != 0) system_.Close(entry.Handle);
    return true;
  });
}

void TCrashThreadsList::DropEnded() {
  std::unique_lock lock(lock_);
  std::erase_if(entries_, [&](const TCrashThreadEntry& entry) {
    // An entry without a handle cannot be asked whether it ended, so it stays until Remove.
    if (entry.Handle == 0 || !system_.HasEnded(entry.Handle)) return false;
    system_.Close(entry.Handle);
    return true;
  });
}

// The copy keeps the handle value but not its ownership: the list still closes it, so a caller
// must not close it or use it after the entry leaves the list.
TCrashThreadEntry TCrashThreadsList::Facts(const TCrashThreadEntry& entry) {
  TCrashThreadEntry facts = entry;
  facts.CreatorStack.clear();
  return facts;
}

template <typename Match>
std::optional<TCrashThreadEntry> TCrashThreadsList::FindCopy(Match match) const {
  // Several readers may search at once; the copy is made before the lock is released.
  std::shared_lock lock(lock_);
  const auto found = std::find_if(entries_.begin(), entries_.end(), match);
  if (found == entries_.end()) return std::nullopt;
  return Facts(*found);
}

std::optional<TCrashThreadEntry> TCrashThreadsList::FindById(std::uint32_t thread_id) const {
  return FindCopy([&](const TCrashThreadEntry& e) { return e.ThreadId == thread_id; });
}

std::optional<TCrashThreadEntry> TCrashThreadsList::FindByHandle(ThreadHandle handle) const {
  return FindCopy([&](const TCrashThreadEntry& e) { return e.Handle == handle; });
}

std::optional<TCrashThreadEntry> TCrashThreadsList::FindByObject(const void* thread_object) const {
  return FindCopy([&](const TCrashThreadEntry& e) {
    // Without the null check, a null object would match every entry made without a runtime thread
    // object.
    return thread_object != nullptr && e.ThreadObject == thread_object;
  });
}

// Takes the exclusive lock although it is a lookup, because the first call writes the priority it
// read back into the entry.
std::optional<std::int32_t> TCrashThreadsList::Priority(std::uint32_t thread_id) {
  std::unique_lock lock(lock_);
  const auto found =
      std::find_if(entries_.begin(), entries_.end(),
                   [&](const TCrashThreadEntry& e) { return e.ThreadId == thread_id; });
  if (found == entries_.end()) return std::nullopt;
  // A failed read returns none and leaves the entry unread, so a later call tries again.
  if (found->Priority == kUnreadPriority) {
    const std::optional<std::int32_t> priority = system_.ReadPriority(found->Handle);
    if (!priority) return std::nullopt;
    found->Priority = *priority;
  }
  return found->Priority;
}

std::size_t TCrashThreadsList::Count() const {
  std::shared_lock lock(lock_);
  return entries_.size();
}

std::unique_ptr<TCrashThreadsSnapshot> TCrashThreadsList::Snapshot() const {
  std::shared_lock lock(lock_);
  // Copies are taken under the lock, so Remove or DropEnded cannot close a handle while it is
  // being duplicated; each copy gets its own handle, 0 when duplication fails.
  std::vector<TCrashThreadEntry> copies = entries_;
  for (TCrashThreadEntry& copy : copies) {
    if (copy.Handle != 0) copy.Handle = system_.Duplicate(copy.Handle);
  }
  return std::make_unique<TCrashThreadsSnapshot>(system_, std::move(copies));
}

}  // namespace hv
