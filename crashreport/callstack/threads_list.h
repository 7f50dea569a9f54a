#pragma once
// The threads of the process a report may scan: who created each, where its
// stack ends, and a copy of the creator's stack taken when it was started.
// Thread hooks change the list while any thread may raise: it is read under
// a shared lock and changed under an exclusive one; a report works on a
// snapshot.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "crashreport/callstack/multi_read_lock.h"

namespace hv {

// Thread handles as the system gives them.
using ThreadHandle = std::uintptr_t;

// What the list asks the system about threads.
class ThreadSystem {
 public:
  virtual ~ThreadSystem() = default;
  virtual bool HasEnded(ThreadHandle handle) = 0;
  virtual std::optional<std::int32_t> ReadPriority(ThreadHandle handle) = 0;
  // A second handle to the same thread; 0 when it cannot be made.
  virtual ThreadHandle Duplicate(ThreadHandle handle) = 0;
  virtual void Close(ThreadHandle handle) = 0;
  // The name the program gave the thread (the class of its thread object);
  // empty when it has none.
  virtual std::string Name(ThreadHandle /*handle*/) { return {}; }
};

// The class of the threads the C++ runtime's thread class makes, when the
// program gave them no name of their own.
inline constexpr const char* kRuntimeThreadClass = "std::thread";

// A priority not read yet.
inline constexpr std::int32_t kUnreadPriority = static_cast<std::int32_t>(0x80000000u);

struct TCrashThreadEntry {
  std::uint32_t ThreadId = 0;
  ThreadHandle Handle = 0;      // owned by the list (or by the snapshot for its copy)
  std::uint32_t CreatorId = 0;  // the thread that resumed it; 0 when unknown
  std::int32_t Priority = kUnreadPriority;
  bool MainThread = false;
  // The runtime thread object, when the thread was made through one, and the
  // name of its class.
  const void* ThreadObject = nullptr;
  std::string ThreadClassName;
  std::uintptr_t StackTop = 0;  // 0 when not known yet
  std::uintptr_t StartRoutine = 0;
  std::uintptr_t Parameter = 0;
  // The creator's stack memory from its caller's frame up to its stack top,
  // as it was when this thread was resumed.
  std::string CreatorStack;
};

// Copies of the entries, with handles of their own; no lock.
class TCrashThreadsSnapshot {
 public:
  TCrashThreadsSnapshot(ThreadSystem& system, std::vector<TCrashThreadEntry> entries)
      : system_(system), entries_(std::move(entries)) {}
  TCrashThreadsSnapshot(const TCrashThreadsSnapshot&) = delete;
  TCrashThreadsSnapshot& operator=(const TCrashThreadsSnapshot&) = delete;
  ~TCrashThreadsSnapshot();

  const std::vector<TCrashThreadEntry>& Entries() const { return entries_; }
  const TCrashThreadEntry* FindById(std::uint32_t thread_id) const;

 private:
  ThreadSystem& system_;
  std::vector<TCrashThreadEntry> entries_;
};

class TCrashThreadsList {
 public:
  explicit TCrashThreadsList(ThreadSystem& system) : system_(system) {}
  TCrashThreadsList(const TCrashThreadsList&) = delete;
  TCrashThreadsList& operator=(const TCrashThreadsList&) = delete;
  ~TCrashThreadsList();

  // Takes over the entry's handle. An entry with the same id (a reused id of
  // an ended thread) is replaced.
  void Add(TCrashThreadEntry entry);
  // At resume: the resuming thread becomes the creator and its stack copy
  // replaces an older one. False when the thread is not in the list.
  bool RecordCreator(std::uint32_t thread_id, std::uint32_t creator_id, std::string creator_stack);
  void Remove(std::uint32_t thread_id);
  // Drops the entries of threads that are no longer running.
  void DropEnded();

  std::optional<TCrashThreadEntry> FindById(std::uint32_t thread_id) const;
  std::optional<TCrashThreadEntry> FindByHandle(ThreadHandle handle) const;
  std::optional<TCrashThreadEntry> FindByObject(const void* thread_object) const;
  // Read from the thread when the entry has none yet, then kept. None when
  // the thread is unknown or its priority cannot be read.
  std::optional<std::int32_t> Priority(std::uint32_t thread_id);

  std::size_t Count() const;
  std::unique_ptr<TCrashThreadsSnapshot> Snapshot() const;

 private:
  template <typename Match>
  std::optional<TCrashThreadEntry> FindCopy(Match match) const;
  // Without the creator's stack: lookups need the facts, not the copy.
  static TCrashThreadEntry Facts(const TCrashThreadEntry& entry);

  ThreadSystem& system_;
  mutable MultiReadExclusiveWriteLock lock_;
  std::vector<TCrashThreadEntry> entries_;
};

}  // namespace hv

using hv::TCrashThreadsList;
