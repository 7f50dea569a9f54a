#include "installer/archive_extraction.h"

#include "transfer/zip/arc_unzipper.h"

namespace hv {
namespace {

// Counts the members that fail while it is in scope, through the
// component's failure event, and then gives the event back its handler.
class MemberFailureCount {
 public:
  explicit MemberFailureCount(TArcUnZipper& unzipper)
      : unzipper_(unzipper), previous_(unzipper.OnProcessItemFailure) {
    unzipper_.OnProcessItemFailure = [this](TArcUnZipper&, TArcZipItem&, TArcProcessType,
                                            TArcErrorClass, int) { ++failures_; };
  }
  ~MemberFailureCount() { unzipper_.OnProcessItemFailure = previous_; }
  MemberFailureCount(const MemberFailureCount&) = delete;
  MemberFailureCount& operator=(const MemberFailureCount&) = delete;

  int Count() const noexcept { return failures_; }

 private:
  TArcUnZipper& unzipper_;
  TArcUnZipper::TArcArchiveItemFailureEvent previous_;
  int failures_ = 0;
};

// The component keeps its archive file open until it is released: the run
// deletes the archives it has extracted, and those that fail.
class ArchiveRelease {
 public:
  explicit ArchiveRelease(TArcUnZipper& unzipper) : unzipper_(unzipper) {}
  ~ArchiveRelease() { unzipper_.ReleaseArchive(); }
  ArchiveRelease(const ArchiveRelease&) = delete;
  ArchiveRelease& operator=(const ArchiveRelease&) = delete;

 private:
  TArcUnZipper& unzipper_;
};

}  // namespace

int ExtractCountingFailures(TArcUnZipper& unzipper, const std::string& archive,
                            const std::string& folder) {
  const ArchiveRelease release(unzipper);
  unzipper.SetFileName(archive);
  unzipper.SetBaseDirectory(folder);
  unzipper.SetExtractOptions(0);
  const MemberFailureCount failures(unzipper);
  unzipper.ExtractByMask("*.*");
  return failures.Count();
}

}  // namespace hv
