/*
 * Builds the parts of an upload request: the URL split into scheme, credentials flag, host, port
 * and path; a multipart form body kept as text pieces with file pieces between them, so no file
 * content is loaded here; the Basic authorization header; and the WinInet error texts with the
 * failure messages that show them.
 */
#include "crashreport/delivery/upload_request.h"

#include <array>
#include <cstdio>

#include "base/ansi_string.h"
#include "crashreport/delivery/base64.h"

namespace hv {
namespace {

// One entry of the error text table, matched by exact code.
struct ErrorText {
  int Code;
  const char* Text;
};

// The library's error texts as the Windows documentation gives them.
constexpr std::array<ErrorText, 46> kWinInetErrors{{
    {12002, "The request has timed out."},
    {12003, "An extended error was returned from the server."},
    {12004, "An internal error has occurred."},
    {12005, "The URL is invalid."},
    {12006, "The URL scheme could not be recognized, or is not supported."},
    {12007, "The server name could not be resolved."},
    {12008, "The requested protocol could not be located."},
    {12009,
     "A request to InternetQueryOption or InternetSetOption specified an invalid option value."},
    {12010,
     "The length of an option supplied to InternetQueryOption or InternetSetOption is incorrect "
     "for the "
     "type of option specified."},
    {12011, "The request option cannot be set, only queried."},
    {12012, "The Win32 Internet function support is being shut down or unloaded."},
    {12013,
     "The request to connect and log on to an FTP server could not be completed because the "
     "supplied user "
     "name is incorrect."},
    {12014,
     "The request to connect and log on to an FTP server could not be completed because the "
     "supplied "
     "password is incorrect."},
    {12015, "The request to connect to and log on to an FTP server failed."},
    {12016, "The requested operation is invalid."},
    {12017,
     "The operation was canceled, usually because the handle on which the request was operating "
     "was closed "
     "before the operation completed."},
    {12018, "The type of handle supplied is incorrect for this operation."},
    {12019,
     "The requested operation cannot be carried out because the handle supplied is not in the "
     "correct "
     "state."},
    {12020, "The request cannot be made via a proxy."},
    {12021, "A required registry value could not be located."},
    {12022,
     "A required registry value was located but is an incorrect type or has an invalid value."},
    {12023, "Direct network access cannot be made at this time."},
    {12024, "An asynchronous request could not be made because a zero context value was supplied."},
    {12025,
     "An asynchronous request could not be made because a callback function has not been set."},
    {12026,
     "The required operation could not be completed because one or more requests are pending."},
    {12027, "The format of the request is invalid."},
    {12028, "The requested item could not be located."},
    {12029, "The attempt to connect to the server failed."},
    {12030, "The connection with the server has been terminated."},
    {12031, "The connection with the server has been reset."},
    {12033, "The request to the proxy was invalid."},
    {12036, "The request failed because the handle already exists."},
    {12037,
     "SSL certificate date that was received from the server is bad. The certificate is expired."},
    {12038, "SSL certificate common name (host name field) is incorrect."},
    {12039, "The application is moving from a non-SSL to an SSL connection because of a redirect."},
    {12040,
     "The application is moving from an SSL to an non-SSL connection because of a redirect."},
    {12041,
     "The content is not entirely secure. Some of the content being viewed may have come from "
     "unsecured "
     "servers."},
    {12042,
     "The application is posting and attempting to change multiple lines of text on a server that "
     "is not "
     "secure."},
    {12043, "The application is posting data to a server that is not secure."},
    {12044, "The server is requesting client authentication."},
    {12045,
     "The function is unfamiliar with the Certificate Authority that generated the server's "
     "certificate."},
    {12110,
     "The requested operation cannot be made on the FTP session handle because an operation is "
     "already in "
     "progress."},
    {12111, "The FTP operation was not completed because the session was aborted."},
    {12152, "The server response could not be parsed."},
    {12157, "The application experienced an internal error loading the SSL libraries."},
    {12171, "The function failed due to a security check."},
}};

// Four upper-case hex digits with leading zeros: 255 gives "00FF", so three numbers always give
// twelve digits.
std::string Hex4(std::uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", value);
  return text;
}

}  // namespace

UploadTarget ParseUploadUrl(std::string_view url) {
  std::string text = Trim(url);
  std::string_view rest = text;
  UploadTarget target;
  if (const std::size_t scheme = rest.find("://"); scheme != std::string_view::npos) {
    target.Scheme = std::string(rest.substr(0, scheme));
    rest.remove_prefix(scheme + 3);
  }
  const std::size_t slash = rest.find('/');
  std::string_view authority = rest.substr(0, slash);
  target.Path = slash == std::string_view::npos ? "/" : std::string(rest.substr(slash));
  // The last @ before the first slash ends the credentials, so an @ inside the password stays out
  // of the host.
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
    authority.remove_prefix(at + 1);
    target.Credentials = true;
  }
  if (const std::size_t colon = authority.rfind(':'); colon != std::string_view::npos) {
    const std::string_view port = authority.substr(colon + 1);
    // Only digits count as a port, an empty run included: "host:" gives port "" and host "host",
    // while "host:x" keeps the colon in the host.
    if (port.find_first_not_of("0123456789") == std::string_view::npos) {
      target.Port = std::string(port);
      authority = authority.substr(0, colon);
    }
  }
  target.Host = std::string(authority);
  return target;
}

std::string MultipartBoundary(std::uint16_t a, std::uint16_t b, std::uint16_t c) {
  // The boundary has a fixed length: the dashes and twelve hex digits.
  return "---------------------------" + Hex4(a) + Hex4(b) + Hex4(c);
}

std::uint64_t MultipartBody::TotalLength() const {
  std::uint64_t total = 0;
  for (const MultipartPiece& piece : Pieces)
    total += piece.File != nullptr ? piece.File->Size : piece.Text.size();
  return total;
}

MultipartBody BuildMultipartBody(const std::string& boundary,
                                 const std::vector<std::string>& field_names,
                                 const std::vector<std::string>& field_values,
                                 const std::vector<UploadFile>& files) {
  MultipartBody body;
  std::string text;
  for (std::size_t i = 0; i < field_names.size(); ++i) {
    // A field without a value gets an empty one.
    const std::string value = i < field_values.size() ? field_values[i] : std::string();
    text += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + field_names[i] +
            "\";\r\n\r\n" + value + "\r\n";
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    text += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"cl_upload_file_" +
            std::to_string(i) + "\"; filename=\"" + files[i].SentName +
            "\";\r\nContent-Type: application/octet-stream\r\n\r\n";
    // The text up to a file's part headers becomes one piece, and the file piece points into
    // `files`, which must outlive the body unchanged.
    body.Pieces.push_back({std::move(text), nullptr});
    body.Pieces.push_back({{}, &files[i]});
    // The line break ending the file's content starts the next text, before the next boundary.
    text = "\r\n";
  }
  // One field and one file give three pieces: text, file, then "\r\n" and the closing boundary;
  // with no files the whole body is one piece.
  text += "--" + boundary + "--\r\n";
  body.Pieces.push_back({std::move(text), nullptr});
  return body;
}

std::string BasicAuthorizationHeader(const std::string& user, const std::string& password) {
  // The user and password, joined by a colon, are Base64 encoded together.
  return "Authorization: Basic " + Base64Encode(user + ":" + password);
}

std::string_view WinInetErrorText(int code) {
  // A linear search; an unknown code gives an empty view.
  for (const ErrorText& entry : kWinInetErrors) {
    if (entry.Code == code) return entry.Text;
  }
  return {};
}

// The table's entry count, fixed by the array's declared size.
std::size_t WinInetErrorTextCount() {
  return kWinInetErrors.size();
}

std::string UploadFailureText(std::string_view protocol, int code, std::string_view text) {
  std::string message = std::string(protocol) + " error code: " + std::to_string(code);
  // Protocol "HTTP", code 12029 and its text give "HTTP error code: 12029 (The attempt to connect
  // to the server failed.)"; with an empty text the parentheses are left out.
  if (!text.empty()) message += " (" + std::string(text) + ")";
  return message;
}

std::string UploadLibraryMissingText(std::string_view protocol) {
  // The code is fixed at -1 and the text names the library that was not found.
  return std::string(protocol) + " error code: -1 - Cannot find the \"wininet.dll\" library.";
}

}  // namespace hv
