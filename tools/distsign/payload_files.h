#pragma once
// The distribution folder as the servers serve it, and the few files the
// tool reads and writes.
#include <cstddef>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>

#include "platform/crypto.h"

namespace distsign {

// Every regular file under DIR/ravel/ but the digest list and its signature,
// by the path the installer requests ("/ravel/update/helvin26.zip"), in byte
// order. hv::Exception for a name that the list cannot carry.
std::map<std::string, std::string> PayloadFiles(const std::string& dir);

// Only regular files are read (a link is followed to one): anything else
// fails with hv::Exception naming the file, before a byte is read.

// A whole file of at most limit bytes. hv::Exception when it cannot be read
// or is larger.
std::string ReadSmallFile(const std::string& file, std::size_t limit);
// The SHA-256 of a file, read piece by piece. hv::Exception when it cannot
// be read.
hv::Sha256Digest RegularFileSha256(const std::string& file);

// Files are created as new ones, never through a link or into a file that
// is there: a name that is taken makes the writing fail (hv::Exception).

// Writes a new file, readable by its owner only when owner_only.
void WriteNewFile(const std::string& file, std::string_view bytes, bool owner_only);

struct FileContent {
  std::string file;
  std::string_view bytes;
};
// Writes each file beside its place (FILE.new) and, once all are written,
// renames them there: a reader never finds one half written, and a failure
// before the renames leaves the former files as they were.
void WriteFilesReplacing(std::initializer_list<FileContent> files);

}  // namespace distsign
