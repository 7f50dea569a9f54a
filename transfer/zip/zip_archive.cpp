/*
 * Takes one ZIP archive from opening to extraction. Load reads the end record and the central
 * directory into items_, refuses overlapping members and measures any executable stub. ExtractItem
 * turns a member's stored name into a path under the base directory and refuses names that climb
 * out or that Windows would not create. It then makes missing folders, asks before overwriting,
 * decodes into a temporary output file and places it. Failures raised while one member is
 * extracted go to the failure hook instead of the caller.
 */
#include "transfer/zip/zip_archive.h"

#include <algorithm>
#include <array>
#include <limits>

#include "base/date_time.h"
#include "base/path_text.h"
#include "base/stream_errors.h"
#include "platform/file_operations.h"
#include "platform/file_stream.h"
#include "platform/file_system.h"
#include "platform/local_time.h"
#include "transfer/zip/arc_exceptions.h"
#include "transfer/zip/arc_percent.h"
#include "transfer/zip/decode_member.h"
#include "transfer/zip/member_name_rules.h"
#include "transfer/zip/member_output_file.h"
#include "transfer/zip/member_overlap.h"
#include "transfer/zip/read_buffered_stream.h"
#include "transfer/zip/zip_footer.h"

namespace {

// Longer member names are refused: no Windows path of the ANSI functions
// holds more than MAX_PATH (260) characters with its terminator.
constexpr std::size_t kMaxMemberName = 259;

// Where the folder levels of a path begin: after a drive ("C:\") or a
// network share ("\\server\share\"), which are never created.
std::size_t FirstCreatableLevel(const std::string& folder) {
  // A drive path such as "C:\data\x" has its creatable levels start at 3, after "C:\".
  if (folder.size() >= 2 && folder[1] == ':') return 3;
  // For "\\srv\share\a\b" the server part ends at 5 and the share at 11, so the levels start at
  // 12, after "\\srv\share\".
  if (folder.rfind("\\\\", 0) == 0) {
    const std::size_t server_end = folder.find('\\', 2);
    if (server_end == std::string::npos) return folder.size();
    const std::size_t share_end = folder.find('\\', server_end + 1);
    return share_end == std::string::npos ? folder.size() : share_end + 1;
  }
  // The search starts at 1, so the leading separator of a rooted path is not taken as the end of
  // an empty first level.
  return 1;
}

}  // namespace

TArcZipArchive::TArcZipArchive(const std::string& path)
    : TArcZipArchive(std::make_unique<hv::FileStream>(path, hv::FileStream::Mode::kOpenRead,
                                                      hv::FileStream::Share::kDenyNone),
                     path) {}

TArcZipArchive::TArcZipArchive(std::unique_ptr<hv::Stream> stream, std::string path)
    : stream_(std::make_unique<hv::ReadBufferedStream>(std::move(stream))),
      archive_name_(std::move(path)) {}

TArcZipArchive::~TArcZipArchive() = default;

void TArcZipArchive::Load() {
  std::array<std::uint8_t, 4> start{};
  stream_->SetPosition(0);
  const std::size_t got = stream_->Read(start.data(), start.size());
  // An "MZ" start marks an executable with the archive appended. The stub's size is only known
  // once the directory has been read.
  is_executable_ = got >= 2 && start[0] == 'M' && start[1] == 'Z';
  const std::int64_t footer_position = LocateZipFooter(*stream_);
  if (footer_position < 0) throw EArcZipInvalid();
  footer_ = ReadZipFooter(*stream_, footer_position);
  if (footer_.disk_number != 0) throw EArcUnhandledType();  // spanned sets are not supported
  // A record that leads nowhere would read as an empty archive, and its
  // extraction would "succeed" with nothing written.
  if (!LeadsToItsDirectory(footer_, footer_position)) throw EArcZipInvalid();

  stream_->SetPosition(footer_.directory_offset);
  std::int64_t smallest_offset = std::numeric_limits<std::int64_t>::max();
  // Records are read up to the footer's own position rather than counted by total_entries, so
  // records beyond the declared count still load.
  while (stream_->Position() < footer_position) {
    auto item = std::make_unique<TArcZipItem>(ReadDirectoryFileHeader(*stream_, footer_position));
    // The lowest local header offset is where the archive proper begins, and in an executable it
    // becomes stub_size_.
    smallest_offset = std::min<std::int64_t>(smallest_offset, item->Header().relative_offset);
    items_.Add(std::move(item));
    // Progress is the number of records read over the declared total. An abort marks the archive
    // invalid before throwing, so ExtractItem refuses it afterwards.
    if (ReportArchiveProgress(
            hv::ArcPercent(static_cast<std::int64_t>(items_.Count()), footer_.total_entries))) {
      status_ = asInvalid;
      throw EArcUserAbort();
    }
  }
  // Fewer records than the footer declares means the directory ended early.
  if (items_.Count() < footer_.total_entries) throw EArcZipInvalid();
  RefuseOverlappingMembers(*stream_, items_);
  ReportArchiveProgress(100);
  if (is_executable_ && items_.Count() > 0) stub_size_ = smallest_offset;
}

bool TArcZipArchive::ReportArchiveProgress(std::uint8_t progress) {
  bool abort = false;
  if (hooks.archive_progress) hooks.archive_progress(progress, abort);
  return abort;
}

void TArcZipArchive::SetBaseDirectory(const std::string& folder) {
  std::string normalised = folder;
  const char delimiter = hv::PathDelimiter();
  // A trailing delimiter is dropped unless it follows a drive colon: with "\" as the delimiter,
  // "C:\dir\" becomes "C:\dir", but "C:\" stays a root. A lone "\" is kept.
  if (normalised.size() > 1 && normalised.back() == delimiter &&
      normalised[normalised.size() - 2] != ':')
    normalised.pop_back();
  // An empty folder is accepted, and destinations are then the relative names themselves.
  // Wildcards are refused outright.
  if (!normalised.empty() &&
      (normalised.find_first_of("*?") != std::string::npos || !hv::DirectoryExists(normalised)))
    throw EArcNoSuchDirectory();
  base_directory_ = normalised;
}

void TArcZipArchive::SetLogging(const std::string& log_file, bool logging) {
  // Any earlier log is closed first. With logging off or no name, log_ stays empty and
  // WriteLogLine writes nothing.
  log_.reset();
  if (!logging || log_file.empty()) return;
  try {
    log_ = std::make_unique<hv::FileStream>(log_file, hv::FileStream::Mode::kCreate);
  } catch (const hv::EStreamError&) {
    throw EArcException("Error creating Log File");
  }
  WriteLogLine(archive_name_ + " logging " + hv::DateTimeToText(hv::LocalNow()));
}

void TArcZipArchive::WriteLogLine(const std::string& text) {
  if (!log_) return;
  const std::string line = text + "\r\n";
  log_->WriteBuffer(line.data(), line.size());
}

std::string TArcZipArchive::DestinationOf(const TArcZipItem& item) const {
  const std::string& name = item.DiskFileName();
  std::string relative;
  if ((extract_options_ & eoRestorePath) != 0) {
    if (ClimbsOut(name)) throw EArcUnsafeName(item.FileName());
    relative = name;
  } else {
    relative = hv::FileNamePart(name);
  }
  // Checked everywhere, not only on Windows: an archive means the same on
  // every system it is extracted on.
  bool unsafe = relative.size() > kMaxMemberName;
  // Every level is checked, folders included: "logs/con.txt" is refused at its last level,
  // "con.txt", a device name.
  ForEachNameLevel(relative, [&unsafe](const std::string& level) {
    unsafe = unsafe || IsUnsafeOnWindows(level);
  });
  if (unsafe) throw EArcUnsafeName(item.FileName());
  const char delimiter = hv::PathDelimiter();
  std::string destination = base_directory_;
  // A base that already ends in a delimiter, such as a drive root, gets no second one.
  if (!destination.empty() && destination.back() != delimiter) destination += delimiter;
  return destination + relative;
}

void TArcZipArchive::MakeDestinationFolder(const std::string& destination) const {
  const char delimiter = hv::PathDelimiter();
  const std::size_t cut = destination.rfind(delimiter);
  // No delimiter, or only a leading one, means the working folder or the root, and neither is
  // created.
  if (cut == std::string::npos || cut == 0) return;
  const std::string folder = destination.substr(0, cut);
  if (hv::DirectoryExists(folder)) return;
  // Missing folders are an error unless eoCreateDirs is set, which is the default.
  if ((extract_options_ & eoCreateDirs) == 0) throw EArcNoSuchDirectory();
  // Each prefix that ends before a delimiter is created in turn, and then the whole folder at
  // npos. "C:\a\b" tries "C:\a" and then "C:\a\b".
  for (std::size_t level = folder.find(delimiter, FirstCreatableLevel(folder));;
       level = folder.find(delimiter, level + 1)) {
    const std::string part = folder.substr(0, level);
    if (!part.empty() && !hv::DirectoryExists(part)) hv::CreateFolder(part);
    if (level == std::string::npos) break;
  }
}

void TArcZipArchive::ExtractItemTo(TArcZipItem& item) {
  std::string destination = DestinationOf(item);
  MakeDestinationFolder(destination);
  // Only an existing file raises the overwrite question. Declining skips the member, and no
  // failure is reported.
  if (hv::FileExists(destination)) {
    bool confirm = true;
    if (hooks.confirm_overwrite) hooks.confirm_overwrite(destination, confirm);
    if (!confirm) return;
  }
  // Decoding goes into a temporary file, so a failure leaves any existing destination untouched,
  // and the temporary file is removed as output is destroyed.
  hv::MemberOutputFile output(destination);
  DecodeMember(*this, item, &output.Stream());
  output.Place();
  const TArcZipDirectoryFileHeader& header = item.Header();
  // The date and the attributes are set after placing. Their results are discarded because the
  // content is already in place.
  static_cast<void>(
      hv::SetFileDosDateTime(destination, header.last_mod_file_date, header.last_mod_file_time));
  static_cast<void>(hv::SetFileDosAttributes(destination, item.DosAttributes()));
}

void TArcZipArchive::ExtractItem(TArcZipItem& item) {
  // Checked before the lock is taken: once an abort has made the archive invalid, every later
  // member is refused.
  if (status_ == asInvalid) throw EArcNoArchive();
  // A recursive lock lets code running under it take Lock() again on the same thread without
  // blocking.
  const std::lock_guard<std::recursive_mutex> guard(lock_);
  status_ = asBusy;
  bool confirm = true;
  if (hooks.confirm_process_item) hooks.confirm_process_item(item, ptExtract, confirm);
  if (confirm) {
    WriteLogLine(item.FileName() + " extracted " + hv::DateTimeToText(hv::LocalNow()));
    try {
      ExtractItemTo(item);
    } catch (const EArcUserAbort& error) {
      status_ = asInvalid;
      ReportFailure(item, error);
    } catch (const std::exception& error) {  // every member failure becomes an event
      ReportFailure(item, error);
    }
  }
  // Idle is restored only from busy, so the asInvalid set by an abort survives.
  if (status_ == asBusy) status_ = asIdle;
}

void TArcZipArchive::ReportFailure(TArcZipItem& item, const std::exception& error) {
  TArcErrorClass error_class = ecOther;
  int code = 0;
  // The classes are tried in this order and the first match wins. Only archive and in/out errors
  // carry a code; every other failure reports 0.
  if (const auto* archive_error = dynamic_cast<const EArcException*>(&error)) {
    error_class = ecArchive;
    code = archive_error->ErrorCode();
  } else if (const auto* io_error = dynamic_cast<const hv::EInOutError*>(&error)) {
    error_class = ecInOutError;
    code = static_cast<int>(io_error->ErrorCode());
  } else if (dynamic_cast<const hv::EFOpenError*>(&error) != nullptr) {
    error_class = ecFileOpenError;
  } else if (dynamic_cast<const hv::EFCreateError*>(&error) != nullptr) {
    error_class = ecFileCreateError;
  } else if (dynamic_cast<const hv::EFilerError*>(&error) != nullptr) {
    error_class = ecFilerError;
  }
  if (hooks.process_item_failure) hooks.process_item_failure(item, ptExtract, error_class, code);
}
