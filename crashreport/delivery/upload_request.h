#pragma once
// The parts of an upload that do not depend on the platform: where
// UploadUrl points, the multipart body of an HTTP(S) upload, and the texts
// of its failures.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hv {

// Host and path of UploadUrl: trimmed; a scheme before "://", credentials
// before "@" and a port at the end of the host are recognised and set aside
// (the module takes port, user and password from their own options). An
// empty path is "/".
struct UploadTarget {
  std::string Host;
  std::string Path;
  std::string Scheme;        // as written, empty without "://"
  std::string Port;          // the digits after the host, empty without
  bool Credentials = false;  // "user[:password]@" before the host
};
UploadTarget ParseUploadUrl(std::string_view url);

// "---------------------------" and three numbers below 65535 as 4
// upper-case hexadecimal digits each.
std::string MultipartBoundary(std::uint16_t a, std::uint16_t b, std::uint16_t c);

struct UploadFile {
  std::string Path;  // read when the body is sent
  std::string SentName;
  std::uint64_t Size = 0;
};

// The body in the order it is sent: texts, and files whose bytes go in
// between them.
struct MultipartPiece {
  std::string Text;
  const UploadFile* File = nullptr;  // when set, the piece is this file's bytes
};

struct MultipartBody {
  std::vector<MultipartPiece> Pieces;
  std::uint64_t TotalLength() const;
};

// Fields first, then the files named "cl_upload_file_0", "_1", ..., then
// the closing boundary. `files` must outlive the body.
MultipartBody BuildMultipartBody(const std::string& boundary,
                                 const std::vector<std::string>& field_names,
                                 const std::vector<std::string>& field_values,
                                 const std::vector<UploadFile>& files);

// "Authorization: Basic " + Base64(user + ":" + password).
std::string BasicAuthorizationHeader(const std::string& user, const std::string& password);

// The library's text of a WinINet error code (12002 to 12171); "" for a
// code it lacks.
std::string_view WinInetErrorText(int code);
// The number of entries of the table.
std::size_t WinInetErrorTextCount();

// "%s error code: %d%s": the protocol ("HTTP", "HTTPS", "FTP"), the code,
// and " (" + text + ")" when there is a text.
std::string UploadFailureText(std::string_view protocol, int code, std::string_view text);
// Code -1: " - Cannot find the \"wininet.dll\" library."
std::string UploadLibraryMissingText(std::string_view protocol);

}  // namespace hv
