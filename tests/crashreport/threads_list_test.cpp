/*
 * Tests TCrashThreadsList against FakeThreads, a ThreadSystem that hands out numbered handles and
 * records which ones are still open, so each test can detect handles that leak or are closed
 * twice. The cases cover adding entries and recording a creator's stack. They also cover lookup by
 * id, object and handle, and snapshots that hold duplicated handles of their own. Removal,
 * dropping ended threads, id reuse, lazily read priority, and readers running while a writer adds
 * and removes are covered too.
 */
#include "crashreport/callstack/threads_list.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace hv {
namespace {

// Threads as handles in a table; counts every open and close so tests can
// prove the lists own what they hold.
class FakeThreads : public ThreadSystem {
 public:
  ThreadHandle Open(bool ended = false) {
    std::lock_guard lock(lock_);
    const ThreadHandle handle = next_++;
    open_.insert(handle);
    ended_[handle] = ended;
    return handle;
  }
  void End(ThreadHandle handle) {
    std::lock_guard lock(lock_);
    ended_[handle] = true;
  }
  bool HasEnded(ThreadHandle handle) override {
    std::lock_guard lock(lock_);
    // operator[] inserts false for an unknown handle, so an unknown handle counts as still
    // running.
    return ended_[handle];
  }
  // Always answers 2 and counts each call, so a test can prove the list reads a priority only
  // once.
  std::optional<std::int32_t> ReadPriority(ThreadHandle) override {
    ++priority_reads;
    return 2;
  }
  // A duplicate is a new open handle carrying the original's ended state, so snapshot copies show
  // up in OpenCount.
  ThreadHandle Duplicate(ThreadHandle handle) override {
    const bool ended = HasEnded(handle);
    return Open(ended);
  }
  void Close(ThreadHandle handle) override {
    std::lock_guard lock(lock_);
    // Expects exactly one erase, so closing a handle twice, or one never opened, fails the test.
    EXPECT_EQ(open_.erase(handle), 1u) << "handle " << handle << " closed twice";
  }
  std::size_t OpenCount() {
    std::lock_guard lock(lock_);
    return open_.size();
  }
  // Atomic because it is incremented outside the lock.
  std::atomic<int> priority_reads = 0;

 private:
  std::mutex lock_;
  ThreadHandle next_ = 100;
  std::set<ThreadHandle> open_;
  std::map<ThreadHandle, bool> ended_;
};

// StackTop is derived from the id to keep entries distinct; for example, id 2 gives 0x130002.
TCrashThreadEntry Entry(std::uint32_t id, ThreadHandle handle) {
  TCrashThreadEntry entry;
  entry.ThreadId = id;
  entry.Handle = handle;
  entry.StackTop = 0x130000 + id;
  return entry;
}

TEST(ThreadsListTest, MainThreadThenCreatedThreadWithItsCreatorsStack) {
  FakeThreads system;
  {
    TCrashThreadsList list(system);
    TCrashThreadEntry main = Entry(1, system.Open());
    main.MainThread = true;
    list.Add(main);
    TCrashThreadEntry worker = Entry(2, system.Open());
    int object = 0;
    worker.ThreadObject = &object;
    worker.ThreadClassName = "TWorker";
    list.Add(worker);
    EXPECT_TRUE(list.RecordCreator(2, 1, "old stack"));
    // The second record replaces the first, as the snapshot check below shows.
    EXPECT_TRUE(list.RecordCreator(2, 1, "creator's stack"));
    EXPECT_FALSE(list.RecordCreator(9, 1, "x")) << "unknown thread";

    const auto found = list.FindById(2);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->CreatorId, 1u);
    EXPECT_EQ(list.FindByObject(&object)->ThreadId, 2u);
    EXPECT_EQ(list.FindByHandle(main.Handle)->ThreadId, 1u);
    EXPECT_FALSE(list.FindByObject(nullptr).has_value());

    const auto snapshot = list.Snapshot();
    ASSERT_EQ(snapshot->Entries().size(), 2u);
    EXPECT_TRUE(snapshot->FindById(1)->MainThread);
    EXPECT_EQ(snapshot->FindById(2)->CreatorStack, "creator's stack") << "the newer copy";
    EXPECT_NE(snapshot->FindById(2)->Handle, worker.Handle) << "a handle of its own";
    // Two handles are held by the list and two duplicates by the snapshot.
    EXPECT_EQ(system.OpenCount(), 4u);
  }
  EXPECT_EQ(system.OpenCount(), 0u) << "list and snapshot close their handles";
}

TEST(ThreadsListTest, RemoveAndDropEnded) {
  FakeThreads system;
  TCrashThreadsList list(system);
  list.Add(Entry(1, system.Open()));
  const ThreadHandle ending = system.Open();
  list.Add(Entry(2, ending));
  list.Add(Entry(3, system.Open()));
  // Remove closes thread 3's handle and DropEnded closes thread 2's, leaving one open.
  list.Remove(3);
  EXPECT_EQ(list.Count(), 2u);
  system.End(ending);
  list.DropEnded();
  EXPECT_EQ(list.Count(), 1u);
  EXPECT_FALSE(list.FindById(2).has_value());
  EXPECT_EQ(system.OpenCount(), 1u);
}

TEST(ThreadsListTest, ReusedIdReplacesTheEntry) {
  FakeThreads system;
  TCrashThreadsList list(system);
  list.Add(Entry(5, system.Open()));
  const ThreadHandle second = system.Open();
  // The new entry for id 5 replaces the old one, whose handle is closed.
  list.Add(Entry(5, second));
  EXPECT_EQ(list.Count(), 1u);
  EXPECT_EQ(list.FindById(5)->Handle, second);
  EXPECT_EQ(system.OpenCount(), 1u);
}

TEST(ThreadsListTest, PriorityIsReadOnceThenKept) {
  FakeThreads system;
  TCrashThreadsList list(system);
  list.Add(Entry(1, system.Open()));
  // The priority stays at kUnreadPriority until Priority is first asked for.
  EXPECT_EQ(list.FindById(1)->Priority, kUnreadPriority);
  EXPECT_EQ(list.Priority(1), 2);
  EXPECT_EQ(list.Priority(1), 2);
  EXPECT_EQ(system.priority_reads, 1);
  EXPECT_FALSE(list.Priority(42).has_value());
}

TEST(ThreadsListTest, ReadersAndWritersAtOnce) {
  FakeThreads system;
  TCrashThreadsList list(system);
  std::atomic<bool> stop = false;
  std::vector<std::thread> readers;
  for (int r = 0; r < 3; ++r) {
    readers.emplace_back([&] {
      while (!stop) {
        const auto snapshot = list.Snapshot();
        // A zero id would mean a reader saw a half-built entry.
        for (const TCrashThreadEntry& entry : snapshot->Entries()) EXPECT_NE(entry.ThreadId, 0u);
        list.FindById(7);
      }
    });
  }
  // Adds ids 1 to 1999. Each multiple of 3 removes the id just before it: 666 removals (2, 5, up
  // to 1997). That leaves 1999 - 666 = 1333 entries.
  for (std::uint32_t id = 1; id < 2000; ++id) {
    list.Add(Entry(id, system.Open()));
    list.RecordCreator(id, id - 1, std::string(64, 'x'));
    if (id % 3 == 0) list.Remove(id - 1);
  }
  stop = true;
  for (std::thread& reader : readers) reader.join();
  EXPECT_EQ(list.Count(), 2000u - 1 - 666);
}

}  // namespace
}  // namespace hv
