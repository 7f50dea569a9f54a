/*
 * Setting a file name checks the file, opens it as a ZIP archive object and loads its directory;
 * ExtractByMask then extracts the matching members. The component keeps its own copy of every
 * setting. It copies each setting onto the archive object when that object opens, and again on
 * every change while one is open. The archive's hooks are lambdas bound to this component: each
 * moves a meter link first, then calls the user's event.
 */
#include "transfer/zip/arc_unzipper.h"

#include <array>

#include "base/ansi_string.h"
#include "base/path_text.h"
#include "platform/file_stream.h"
#include "platform/file_system.h"
#include "transfer/zip/arc_exceptions.h"
#include "transfer/zip/arc_percent.h"
#include "transfer/zip/mask_match.h"
#include "transfer/zip/zip_footer.h"

namespace {

// The ZIP examination on a separate opening of the file: an end record must
// be found. A file that starts with a spanning marker passes when it holds its
// own end record (a set that fitted on one disk); the other disks of a real
// spanned set have none, and its last disk is refused when the directory is
// read.
bool LooksLikeZip(hv::FileStream& file) {
  return LocateZipFooter(file) >= 0;
}

bool IsZipArchive(const std::string& path) {
  const std::string extension = hv::UpperCase(path.substr(hv::ExtensionStart(path)));
  if (extension != ".ZIP" && extension != ".JAR" && extension != ".EXE") return false;
  hv::FileStream file(path, hv::FileStream::Mode::kOpenRead, hv::FileStream::Share::kDenyNone);
  // A self-extracting .EXE must begin with "MZ"; a file shorter than two bytes is refused as well.
  if (extension == ".EXE") {
    std::array<char, 2> start{};
    if (file.Read(start.data(), start.size()) != start.size() || start[0] != 'M' || start[1] != 'Z')
      return false;
    file.SetPosition(0);
  }
  return LooksLikeZip(file);
}

}  // namespace

// Unsubscribes from both links, so a link destroyed later cannot write into this freed component.
TArcUnZipper::~TArcUnZipper() {
  HoldMeter(archive_progress_meter_, nullptr);
  HoldMeter(item_progress_meter_, nullptr);
}

void TArcUnZipper::HoldMeter(TArcMeterLink*& role, TArcMeterLink* link) {
  // Each role subscribes under its own key, so a link held in both roles is
  // forgotten in both when it goes.
  if (role != nullptr) role->DestroyNotice().Unsubscribe(&role);
  role = link;
  // The lambda captures the role by reference, so the link's destruction clears this component's
  // own member.
  if (role != nullptr) role->DestroyNotice().Subscribe(&role, [&role] { role = nullptr; });
}

void TArcUnZipper::SetArchiveProgressMeter(TArcMeterLink* link) {
  HoldMeter(archive_progress_meter_, link);
}

void TArcUnZipper::SetItemProgressMeter(TArcMeterLink* link) {
  HoldMeter(item_progress_meter_, link);
}

void TArcUnZipper::SetBaseDirectory(const std::string& folder) {
  if (!archive_) {
    base_directory_ = folder;
    return;
  }
  archive_->SetBaseDirectory(folder);
  // Reads the value back from the archive, so BaseDirectory() reports what the archive keeps.
  base_directory_ = archive_->BaseDirectory();
}

void TArcUnZipper::SetExtractOptions(TArcExtractOptions options) {
  extract_options_ = options;
  if (archive_) archive_->SetExtractOptions(options);
}

void TArcUnZipper::SetLogFile(const std::string& name) {
  log_file_ = name;
  // A non-empty log name turns logging on and an empty one turns it off; SetLogging can override
  // this afterwards.
  logging_ = !name.empty();
  if (archive_) archive_->SetLogging(log_file_, logging_);
}

void TArcUnZipper::SetLogging(bool logging) {
  logging_ = logging;
  if (archive_) archive_->SetLogging(log_file_, logging_);
}

void TArcUnZipper::SetPassword(const std::string& password) {
  password_ = password;
  if (archive_) archive_->SetPassword(password);
}

void TArcUnZipper::SetPasswordRetries(std::uint8_t retries) {
  password_retries_ = retries;
  if (archive_) archive_->SetPasswordRetries(retries);
}

void TArcUnZipper::Change() {
  if (OnChange) OnChange(*this);
}

void TArcUnZipper::CloseArchive() {
  // Members read from a file carry no pending changes, so closing saves
  // nothing: the archive object only goes, and with it its file.
  archive_.reset();
}

void TArcUnZipper::SetFileName(const std::string& name) {
  if (name.empty()) {
    file_name_.clear();
    CloseArchive();
    Change();
    return;
  }
  // The checks run in order: missing file, then empty file, then wrong type, then relative path.
  if (!hv::FileExists(name)) throw EArcFileNotFound();
  {
    // The probe is scoped so that its handle closes before the archive opens the file.
    hv::FileStream probe(name, hv::FileStream::Mode::kOpenRead, hv::FileStream::Share::kDenyNone);
    if (probe.Size() == 0) throw EArcBadStream();
  }
  // From here the name is kept and the old archive is closed, even if a check below throws.
  file_name_ = name;
  CloseArchive();
  if (!IsZipArchive(name)) throw EArcUnhandledType();
  if (!hv::IsFullPath(name)) throw EArcException("Full Path Required");
  archive_ = std::make_unique<TArcZipArchive>(name);
  OpenArchive();
  Change();
}

void TArcUnZipper::OpenArchive() {
  if (archive_progress_meter_ != nullptr) archive_progress_meter_->Reset();
  if (item_progress_meter_ != nullptr) item_progress_meter_->Reset();
  archive_->SetLogging(log_file_, logging_);
  archive_->SetBaseDirectory(base_directory_);
  base_directory_ = archive_->BaseDirectory();
  // Hooks are connected before Load, so events raised while the directory is read already reach
  // this component.
  ConnectHooks(*archive_);
  archive_->SetPassword(password_);
  archive_->SetExtractOptions(extract_options_);
  archive_->SetPasswordRetries(password_retries_);

  // The archive's lock is held across the whole load and its status changes.
  const std::lock_guard<std::recursive_mutex> guard(archive_->Lock());
  archive_->SetStatus(asBusy);
  try {
    archive_->Load();
  } catch (...) {  // OnLoad fires after a failed reading too; the failure goes on
    // A status that Load changed is kept; only asBusy is put back to idle.
    if (archive_->Status() == asBusy) archive_->SetStatus(asIdle);
    if (OnLoad) OnLoad(*this);
    throw;
  }
  archive_->SetStatus(asIdle);
  if (OnLoad) OnLoad(*this);
}

void TArcUnZipper::ConnectHooks(TArcZipArchive& archive) {
  TArcArchiveHooks& hooks = archive.hooks;
  hooks.archive_progress = [this](std::uint8_t progress, bool& abort) {
    if (archive_progress_meter_ != nullptr) archive_progress_meter_->DoProgress(progress);
    if (OnArchiveProgress) OnArchiveProgress(*this, progress, abort);
  };
  hooks.item_progress = [this](TArcZipItem& item, std::uint8_t progress, bool& abort) {
    if (item_progress_meter_ != nullptr) item_progress_meter_->DoProgress(progress);
    if (OnArchiveItemProgress) OnArchiveItemProgress(*this, item, progress, abort);
  };
  hooks.confirm_process_item = [this](TArcZipItem& item, TArcProcessType process_type,
                                      bool& confirm) {
    // The item meter restarts before each member is confirmed.
    if (item_progress_meter_ != nullptr) item_progress_meter_->Reset();
    if (OnConfirmProcessItem) OnConfirmProcessItem(*this, item, process_type, confirm);
  };
  hooks.process_item_failure = [this](TArcZipItem& item, TArcProcessType process_type,
                                      TArcErrorClass error_class, int error_code) {
    if (OnProcessItemFailure)
      OnProcessItemFailure(*this, item, process_type, error_class, error_code);
  };
  hooks.confirm_overwrite = [this](std::string& name, bool& confirm) {
    if (OnConfirmOverwrite) OnConfirmOverwrite(name, confirm);
  };
  hooks.need_password = [this](std::string& new_password) {
    if (!OnNeedPassword) return;
    OnNeedPassword(*this, new_password);
    // The handler's answer is stored, so the next archive opened starts with it; with no handler
    // the password stays as it was.
    password_ = new_password;
  };
}

void TArcUnZipper::ExtractByMask(const std::string& mask) {
  // Throws when no archive is open or the loaded one was marked invalid.
  if (!archive_ || archive_->Status() == asInvalid) throw EArcNoArchive();
  TArcArchiveList& items = archive_->ItemList();
  const std::size_t count = items.Count();
  if (count == 0) return;
  for (std::size_t i = 0; i < count; ++i) {
    if (hv::MatchesMask(items[i].FileName(), mask)) archive_->ExtractItem(items[i]);
    // Progress counts members passed, matched or not: with 4 members it reports 25, 50, 75, 100,
    // then a final 100. A true result stops the loop with EArcUserAbort.
    if (archive_->ReportArchiveProgress(
            hv::ArcPercent(static_cast<std::int64_t>(i + 1), static_cast<std::int64_t>(count))))
      throw EArcUserAbort();
  }
  archive_->ReportArchiveProgress(100);
}

void TArcUnZipper::ReleaseArchive() {
  // Goes through SetFileName(""), so OnChange fires; it does nothing when no file is set.
  if (!file_name_.empty()) SetFileName("");
}
