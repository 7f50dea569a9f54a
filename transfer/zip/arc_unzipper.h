/*
 * The component owns the open archive object, but only points to the two meter links, and each
 * pointer is cleared when its link is destroyed. Settings can change at any time; the component
 * passes them on now, or when the next file opens. Each event is optional. Every event receives
 * the component as sender, except the overwrite confirmation.
 */
#pragma once
// The extraction component: opens a ZIP archive file, reads its directory and
// writes the members matching a mask into a base folder, reporting progress
// to meter links and events and each failed member through an event.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "transfer/zip/arc_meter_link.h"
#include "transfer/zip/arc_types.h"
#include "transfer/zip/zip_archive.h"

class TArcUnZipper {
 public:
  using TArcProgressEvent =
      std::function<void(TArcUnZipper& Sender, std::uint8_t Progress, bool& Abort)>;
  using TArcArchiveItemProgressEvent = std::function<void(TArcUnZipper& Sender, TArcZipItem& Item,
                                                          std::uint8_t Progress, bool& Abort)>;
  using TNotifyEvent = std::function<void(TArcUnZipper& Sender)>;
  using TArcConfirmOverwriteEvent = std::function<void(std::string& Name, bool& Confirm)>;
  using TArcArchiveItemConfirmEvent = std::function<void(
      TArcUnZipper& Sender, TArcZipItem& Item, TArcProcessType ProcessType, bool& Confirm)>;
  using TArcNeedPasswordEvent = std::function<void(TArcUnZipper& Sender, std::string& NewPassword)>;
  using TArcArchiveItemFailureEvent =
      std::function<void(TArcUnZipper& Sender, TArcZipItem& Item, TArcProcessType ProcessType,
                         TArcErrorClass ErrorClass, int ErrorCode)>;

  TArcUnZipper() = default;
  ~TArcUnZipper();
  TArcUnZipper(const TArcUnZipper&) = delete;
  TArcUnZipper& operator=(const TArcUnZipper&) = delete;

  TArcMeterLink* ArchiveProgressMeter() const noexcept { return archive_progress_meter_; }
  void SetArchiveProgressMeter(TArcMeterLink* link);
  TArcMeterLink* ItemProgressMeter() const noexcept { return item_progress_meter_; }
  void SetItemProgressMeter(TArcMeterLink* link);
  const std::string& BaseDirectory() const noexcept { return base_directory_; }
  void SetBaseDirectory(const std::string& folder);
  TArcExtractOptions ExtractOptions() const noexcept { return extract_options_; }
  void SetExtractOptions(TArcExtractOptions options);
  const std::string& LogFile() const noexcept { return log_file_; }
  void SetLogFile(const std::string& name);
  bool Logging() const noexcept { return logging_; }
  void SetLogging(bool logging);
  const std::string& Password() const noexcept { return password_; }
  void SetPassword(const std::string& password);
  std::uint8_t PasswordRetries() const noexcept { return password_retries_; }
  void SetPasswordRetries(std::uint8_t retries);
  // Fixed text that no other code shown here uses.
  std::string Version() const { return "3.05"; }
  const std::string& FileName() const noexcept { return file_name_; }
  // Opens the named archive, or closes the open one for an empty name.
  void SetFileName(const std::string& name);

  // The open archive, or none.
  TArcZipArchive* Archive() const noexcept { return archive_.get(); }

  void ExtractByMask(const std::string& mask);
  void ReleaseArchive();

  // Called through the archive's progress hook, after the archive meter link has moved; setting
  // Abort asks the caller to stop.
  TArcProgressEvent OnArchiveProgress;
  TArcArchiveItemProgressEvent OnArchiveItemProgress;
  // Fires after each SetFileName that opens a file or closes one.
  TNotifyEvent OnChange;
  TArcConfirmOverwriteEvent OnConfirmOverwrite;
  // Called before a member is processed, after the item meter has been reset; Confirm decides
  // whether it is processed.
  TArcArchiveItemConfirmEvent OnConfirmProcessItem;
  // Fires after the directory has been read, and also after a failed read, just before the
  // exception goes on.
  TNotifyEvent OnLoad;
  // The text left in NewPassword becomes the component's password for this and later archives.
  TArcNeedPasswordEvent OnNeedPassword;
  // Also receives a CRC mismatch, which then is reported here instead of thrown.
  TArcArchiveItemFailureEvent OnProcessItemFailure;

 private:
  void CloseArchive();
  void OpenArchive();
  void ConnectHooks(TArcZipArchive& archive);
  void HoldMeter(TArcMeterLink*& role, TArcMeterLink* link);
  void Change();

  // Not owned; set to null when the link is destroyed.
  TArcMeterLink* archive_progress_meter_ = nullptr;
  TArcMeterLink* item_progress_meter_ = nullptr;
  std::string base_directory_;
  TArcExtractOptions extract_options_ = eoCreateDirs;
  std::string log_file_;
  bool logging_ = false;
  std::string password_;
  // Three checks after the first for stored members, and three in all for the other methods.
  std::uint8_t password_retries_ = 3;
  std::string file_name_;
  std::unique_ptr<TArcZipArchive> archive_;
};
