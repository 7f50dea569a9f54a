#pragma once
// An open ZIP archive: its file, its central directory's members and the
// settings and hooks that the extraction component hands it.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/stream.h"
#include "transfer/zip/arc_types.h"
#include "transfer/zip/archive_list.h"
#include "transfer/zip/zip_item.h"

// The end of central directory record as found and read.
struct TArcZipDirectoryFileFooter {
  static constexpr std::uint32_t kSignature = 0x06054b50;
  static constexpr std::size_t kFixedSize = 22;
  std::uint16_t disk_number = 0;
  std::uint16_t start_disk_number = 0;
  std::uint16_t entries_on_disk = 0;
  std::uint16_t total_entries = 0;
  std::uint32_t directory_size = 0;
  std::uint32_t directory_offset = 0;
  std::string zip_file_comment;
};

// What the extraction component connects; an empty hook is an unassigned
// event with its default answer.
struct TArcArchiveHooks {
  std::function<void(std::uint8_t progress, bool& abort)> archive_progress;
  std::function<void(TArcZipItem& item, std::uint8_t progress, bool& abort)> item_progress;
  std::function<void(TArcZipItem& item, TArcProcessType process_type, bool& confirm)>
      confirm_process_item;
  std::function<void(TArcZipItem& item, TArcProcessType process_type, TArcErrorClass error_class,
                     int error_code)>
      process_item_failure;
  std::function<void(std::string& name, bool& confirm)> confirm_overwrite;
  std::function<void(std::string& new_password)> need_password;
};

class TArcZipArchive {
 public:
  // Opens path for reading; others may read and write the file meanwhile.
  explicit TArcZipArchive(const std::string& path);
  // Works on a stream already open (tests, fuzzing); path is only reported.
  TArcZipArchive(std::unique_ptr<hv::Stream> stream, std::string path);
  ~TArcZipArchive();
  TArcZipArchive(const TArcZipArchive&) = delete;
  TArcZipArchive& operator=(const TArcZipArchive&) = delete;

  // Reads the central directory, firing the archive progress. Damage:
  // EArcZipInvalid; abort: EArcUserAbort (the archive becomes invalid).
  void Load();
  // Extracts one member to the base directory; failures go to the
  // member-failure hook. An invalid archive: EArcNoArchive.
  void ExtractItem(TArcZipItem& item);
  // Fires the archive progress; returns whether an abort was requested.
  bool ReportArchiveProgress(std::uint8_t progress);

  hv::Stream& Stream() noexcept { return *stream_; }
  const std::string& ArchiveName() const noexcept { return archive_name_; }
  TArcArchiveList& ItemList() noexcept { return items_; }
  const TArcZipDirectoryFileFooter& Footer() const noexcept { return footer_; }
  bool IsExecutable() const noexcept { return is_executable_; }
  std::int64_t StubSize() const noexcept { return stub_size_; }
  TArcArchiveStatus Status() const noexcept { return status_; }
  void SetStatus(TArcArchiveStatus status) noexcept { status_ = status; }
  std::recursive_mutex& Lock() noexcept { return lock_; }

  const std::string& BaseDirectory() const noexcept { return base_directory_; }
  // Drops one trailing separator (not a drive root's); a folder that does not
  // exist: EArcNoSuchDirectory.
  void SetBaseDirectory(const std::string& folder);
  TArcExtractOptions ExtractOptions() const noexcept { return extract_options_; }
  void SetExtractOptions(TArcExtractOptions options) noexcept { extract_options_ = options; }
  const std::string& Password() const noexcept { return password_; }
  void SetPassword(const std::string& password) { password_ = password; }
  std::uint8_t PasswordRetries() const noexcept { return password_retries_; }
  void SetPasswordRetries(std::uint8_t retries) noexcept { password_retries_ = retries; }
  // Creates the log file anew and writes its first line when logging is on
  // and a name is set; failure: EArcException "Error creating Log File".
  void SetLogging(const std::string& log_file, bool logging);

  TArcArchiveHooks hooks;

 private:
  void ExtractItemTo(TArcZipItem& item);
  std::string DestinationOf(const TArcZipItem& item) const;
  void MakeDestinationFolder(const std::string& destination) const;
  void ReportFailure(TArcZipItem& item, const std::exception& error);
  void WriteLogLine(const std::string& text);

  std::unique_ptr<hv::Stream> stream_;
  std::string archive_name_;
  TArcArchiveStatus status_ = asIdle;
  TArcArchiveList items_;
  TArcZipDirectoryFileFooter footer_;
  bool is_executable_ = false;
  std::int64_t stub_size_ = 0;
  std::recursive_mutex lock_;
  std::string base_directory_;
  TArcExtractOptions extract_options_ = eoCreateDirs;
  std::string password_;
  std::uint8_t password_retries_ = 3;
  std::unique_ptr<hv::Stream> log_;
};
