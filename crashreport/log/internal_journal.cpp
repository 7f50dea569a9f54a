/*
 * Keeps the module's journal: each message becomes one stamped line appended to the file, and a
 * line that would take the file past kMaxJournalBytes instead triggers a rewrite holding only the
 * newer half of its lines plus the new one. AppendToJournal first formats the line, then opens the
 * file shared, appends and returns when it fits, or else reads it whole, closes it and hands the
 * text to ReplaceWithNewerHalf. Any failure along this path is swallowed.
 */
#include "crashreport/log/internal_journal.h"

#include <cstdio>

#include "base/path_text.h"
#include "platform/file_operations.h"
#include "platform/file_stream.h"
#include "platform/file_system.h"

namespace hv {
namespace {

std::string JournalLine(const DateTime& when, const std::string& text) {
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d ", when.year, when.month,
                when.day, when.hour, when.minute, when.second);
  std::string line = stamp;
  // One line per message, whatever it holds.
  for (const char c : text) line += (c == '\r' || c == '\n') ? ' ' : c;
  return line + "\r\n";
}

std::string ReadWhole(FileStream& file) {
  std::string bytes(static_cast<std::size_t>(file.Size()), '\0');
  file.Seek(0, Stream::Origin::kBegin);
  file.ReadBuffer(bytes.data(), bytes.size());
  return bytes;
}

// The newer half of the journal's lines, then the new one, written beside
// it and renamed over it.
void ReplaceWithNewerHalf(const std::string& file_name, const std::string& journal,
                          const std::string& line) {
  // The search starts at the middle and keeps what follows the next CRLF, so no line is split: in
  // a 65,536-byte journal the cut falls after the first CRLF at or past byte 32,768; with none
  // there, no old line is kept.
  std::size_t cut = journal.find("\r\n", journal.size() / 2);
  cut = cut == std::string::npos ? journal.size() : cut + 2;
  const std::string kept = journal.substr(cut) + line;
  const std::string temporary = file_name + ".new";
  {
    FileStream shorter(temporary, FileStream::Mode::kCreate);
    shorter.WriteBuffer(kept.data(), kept.size());
    shorter.Flush();
  }
  // When the rename fails, the old journal stays as it was, the new line is lost and the temporary
  // file is deleted.
  if (!MoveFileReplacing(temporary, file_name)) static_cast<void>(RemoveFile(temporary));
}

}  // namespace

std::string JournalFileName(const std::string& log_file_name) {
  return log_file_name.substr(0, ExtensionStart(log_file_name)) + ".log";
}

void AppendToJournal(const std::string& file_name, const DateTime& when,
                     const std::string& text) noexcept {
  try {
    const std::string line = JournalLine(when, text);
    // The temporary stream only creates an empty file, so that the read-write open below has
    // something to open.
    if (!FileExists(file_name))
      FileStream(file_name, FileStream::Mode::kCreate, FileStream::Share::kDenyNone);
    std::string journal;
    {
      FileStream file(file_name, FileStream::Mode::kOpenReadWrite, FileStream::Share::kDenyNone);
      // For example, 65,500 bytes plus a 40-byte line make 65,540, past 65,536, so the journal is
      // halved instead.
      if (static_cast<std::size_t>(file.Size()) + line.size() <= kMaxJournalBytes) {
        file.Seek(0, Stream::Origin::kEnd);
        file.WriteBuffer(line.data(), line.size());
        return;
      }
      journal = ReadWhole(file);
    }
    ReplaceWithNewerHalf(file_name, journal, line);
  } catch (...) {
    // The line is lost; the program and the report go on.
  }
}

}  // namespace hv
