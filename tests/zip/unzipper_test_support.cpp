/*
 * Drives TArcUnZipper over an archive file with the given options, password and mask, collecting
 * each failure report and each archive progress value into an ExtractRun. It also lists every
 * regular file a run left below a folder, paired with its bytes, so tests can compare both results
 * against expectations.
 */
#include "tests/zip/unzipper_test_support.h"

#include <algorithm>
#include <filesystem>

#include "tests/zip/zip_test_support.h"

namespace zt {

ExtractRun Extract(const std::string& archive, const std::string& base_directory,
                   TArcExtractOptions options, const std::string& password,
                   const std::string& mask) {
  ExtractRun run;
  TArcUnZipper unzipper;
  unzipper.SetPassword(password);
  unzipper.SetExtractOptions(options);
  unzipper.OnProcessItemFailure = [&run](TArcUnZipper&, TArcZipItem& item, TArcProcessType,
                                         TArcErrorClass error_class, int code) {
    run.failures.push_back({item.FileName(), error_class, code});
  };
  unzipper.SetFileName(archive);
  unzipper.SetBaseDirectory(base_directory);
  // The progress handler is connected only after SetFileName and SetBaseDirectory, so only steps
  // reported by ExtractByMask are recorded.
  unzipper.OnArchiveProgress = [&run](TArcUnZipper&, std::uint8_t progress, bool&) {
    run.archive_progress.push_back(progress);
  };
  unzipper.ExtractByMask(mask);
  unzipper.ReleaseArchive();
  return run;
}

std::vector<std::pair<std::string, std::string>> FilesBelow(const std::string& folder) {
  namespace fs = std::filesystem;
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    // Folders are skipped; only regular files count.
    if (!entry.is_regular_file()) continue;
    files.emplace_back(fs::relative(entry.path(), folder).generic_string(),
                       ReadFileBytes(entry.path().string()));
  }
  // Sorting by relative path (then content) makes the list independent of the iteration order.
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace zt
