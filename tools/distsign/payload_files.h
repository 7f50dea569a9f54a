#pragma once
// The distribution folder as the servers serve it, and the few files the
// tool reads and writes.
#include <cstddef>
#include <map>
#include <string>
#include <string_view>

namespace distsign {

// Every regular file under DIR/ravel/ but the digest list and its signature,
// by the path the installer requests ("/ravel/update/helvin26.zip"), in byte
// order. hv::Exception for a name that the list cannot carry.
std::map<std::string, std::string> PayloadFiles(const std::string& dir);

// A whole file of at most limit bytes. hv::Exception when it cannot be read
// or is larger.
std::string ReadSmallFile(const std::string& file, std::size_t limit);

// Writes a new file, readable by its owner only when owner_only; never
// replaces one.
void WriteNewFile(const std::string& file, std::string_view bytes, bool owner_only);
// Writes a file beside its place and renames it there, so that a reader
// never finds it half written.
void WriteFileReplacing(const std::string& file, std::string_view bytes);

}  // namespace distsign
