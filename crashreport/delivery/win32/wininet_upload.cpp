/*
 * Uploads a report through WinINet loaded at run time. The entry point resolves every needed
 * function and opens one session. It then either posts one multipart body over HTTP or HTTPS, or
 * stores each attachment as its own file over FTP. BodyWriter pushes texts and file bytes in
 * 1024-byte writes and turns the running byte count into a percentage, and any failing step
 * becomes an UploadFailure text that carries the protocol name.
 */
#include "crashreport/delivery/win32/wininet_upload.h"

#include <windows.h>

#include <wininet.h>

#include <limits>
#include <vector>

#include "platform/file_stream.h"
#include "platform/windows/get_function.h"
#include "platform/windows/scoped_handle.h"

namespace hv::win32 {
namespace {

// Size of each write and of each read from an attachment.
constexpr std::size_t kWritePiece = 1024;

// The library's functions this upload calls, looked up once per upload.
struct WinInet {
  // The library is declared first because members initialise in declaration order and every lookup
  // below uses it.
  ScopedModule Library{LoadLibraryA("wininet.dll")};
  decltype(&InternetOpenA) Open = Get<decltype(&InternetOpenA)>("InternetOpenA");
  decltype(&InternetConnectA) Connect = Get<decltype(&InternetConnectA)>("InternetConnectA");
  decltype(&InternetCloseHandle) Close = Get<decltype(&InternetCloseHandle)>("InternetCloseHandle");
  decltype(&InternetWriteFile) Write = Get<decltype(&InternetWriteFile)>("InternetWriteFile");
  decltype(&InternetGetLastResponseInfoA) LastResponse =
      Get<decltype(&InternetGetLastResponseInfoA)>("InternetGetLastResponseInfoA");
  decltype(&HttpOpenRequestA) OpenRequest = Get<decltype(&HttpOpenRequestA)>("HttpOpenRequestA");
  decltype(&HttpAddRequestHeadersA) AddHeaders =
      Get<decltype(&HttpAddRequestHeadersA)>("HttpAddRequestHeadersA");
  decltype(&HttpSendRequestExA) SendRequest =
      Get<decltype(&HttpSendRequestExA)>("HttpSendRequestExA");
  decltype(&HttpEndRequestA) EndRequest = Get<decltype(&HttpEndRequestA)>("HttpEndRequestA");
  decltype(&HttpQueryInfoA) QueryInfo = Get<decltype(&HttpQueryInfoA)>("HttpQueryInfoA");
  decltype(&FtpOpenFileA) OpenFtpFile = Get<decltype(&FtpOpenFileA)>("FtpOpenFileA");

  // Every function is needed, FTP's included even for an HTTP upload, so one missing fails any
  // upload before a session opens.
  bool Complete() const {
    return Open && Connect && Close && Write && LastResponse && OpenRequest && AddHeaders &&
           SendRequest && EndRequest && QueryInfo && OpenFtpFile;
  }

 private:
  template <typename Function>
  Function Get(const char* name) const {
    return GetFunction<Function>(Library.get(), name);
  }
};

class InternetHandle {
 public:
  InternetHandle(const WinInet& library, HINTERNET handle) : library_(library), handle_(handle) {}
  InternetHandle(const InternetHandle&) = delete;
  InternetHandle& operator=(const InternetHandle&) = delete;
  ~InternetHandle() {
    if (handle_ != nullptr) library_.Close(handle_);
  }
  HINTERNET get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }

 private:
  const WinInet& library_;
  HINTERNET handle_;
};

// The failures of an upload: the library's, with its error number and the
// server's last response or the fixed text of the number; the server's
// status; a file's.
class UploadFailure {
 public:
  explicit UploadFailure(std::string protocol) : protocol_(std::move(protocol)) {}

  SendOutcome LibraryError(const WinInet& library) const {
    // Read before the response call, which is itself a library call that may change the last
    // error.
    const auto code = static_cast<int>(GetLastError());
    std::string text;
    DWORD error = 0;
    char response[1024] = {};
    DWORD length = sizeof response;
    // Only a response shorter than the buffer is taken, and its trailing CR and LF are removed.
    if (library.LastResponse(&error, response, &length) && length > 0 && length < sizeof response) {
      text.assign(response, length);
      while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
    }
    // Without a server response the fixed text of the code is used, which is empty for codes
    // outside the table.
    if (text.empty()) text = std::string(WinInetErrorText(code));
    return SendOutcome::Failed(UploadFailureText(protocol_, code, text));
  }
  SendOutcome Status(int status, const std::string& text) const {
    return SendOutcome::Failed(UploadFailureText(protocol_, status, text));
  }
  SendOutcome FileError(const std::string& message) const {
    // Code -1 marks a failure that no library or server number describes.
    return SendOutcome::Failed(UploadFailureText(protocol_, -1, message));
  }

 private:
  std::string protocol_;
};

// Sends `count` bytes in pieces of 1024, following the progress.
bool WriteAll(const WinInet& library, HINTERNET handle, const char* data, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    // The last piece is the remainder: 2500 bytes go as 1024, 1024 and 452.
    const auto piece = static_cast<DWORD>(std::min(kWritePiece, count - done));
    DWORD written = 0;
    if (!library.Write(handle, data + done, piece, &written) || written != piece) return false;
    done += piece;
  }
  return true;
}

class BodyWriter {
 public:
  BodyWriter(const WinInet& library, HINTERNET handle, std::uint64_t total,
             DeliveryProgress* progress)
      : library_(library), handle_(handle), total_(total), progress_(progress) {
    if (progress_ != nullptr) progress_->SetPercent(0);
  }

  bool Text(const std::string& text) { return Bytes(text.data(), text.size()); }

  // False when the library fails; throws when the file cannot be read.
  bool File(const std::string& path) {
    FileStream file(path, FileStream::Mode::kOpenRead, FileStream::Share::kDenyNone);
    std::vector<char> buffer(kWritePiece);
    while (true) {
      const std::size_t read = file.Read(buffer.data(), buffer.size());
      // End of file; an empty file writes nothing and succeeds.
      if (read == 0) return true;
      if (!Bytes(buffer.data(), read)) return false;
    }
  }

 private:
  bool Bytes(const char* data, std::size_t count) {
    if (!WriteAll(library_, handle_, data, count)) return false;
    written_ += count;
    // Percent of the whole body so far: 512 of 2048 bytes gives 25. A zero total skips the
    // division.
    if (progress_ != nullptr && total_ > 0)
      progress_->SetPercent(static_cast<int>(written_ * 100 / total_));
    return true;
  }

  const WinInet& library_;
  HINTERNET handle_;
  std::uint64_t total_;
  std::uint64_t written_ = 0;
  DeliveryProgress* progress_;
};

SendOutcome PostMultipart(const WinInet& library, HINTERNET session, const UploadJob& job,
                          DeliveryProgress* progress, const UploadFailure& fail) {
  // A port of 0 in the job picks the scheme's default, 443 for HTTPS and 80 otherwise.
  const bool secure = job.WebMode == WebMode::kHttps;
  const auto port = static_cast<INTERNET_PORT>(
      job.Port != 0 ? job.Port
                    : (secure ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT));
  const InternetHandle connection(
      library, library.Connect(session, job.Target.Host.c_str(), port, nullptr, nullptr,
                               INTERNET_SERVICE_HTTP, 0, 0));
  if (!connection) return fail.LibraryError(library);
  // Certificate checks stay on: no INTERNET_FLAG_IGNORE_CERT_* here.
  DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE |
                INTERNET_FLAG_KEEP_CONNECTION | INTERNET_FLAG_NO_AUTO_REDIRECT |
                INTERNET_FLAG_NO_COOKIES | INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTP |
                INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS | INTERNET_FLAG_NO_UI;
  // The flags above bypass the cache, send no cookies, follow no redirects and show no dialogs;
  // HTTPS adds only the secure flag.
  if (secure) flags |= INTERNET_FLAG_SECURE;
  const InternetHandle request(
      library, library.OpenRequest(connection.get(), "POST", job.Target.Path.c_str(), nullptr,
                                   nullptr, nullptr, flags, 0));
  if (!request) return fail.LibraryError(library);

  // Each header ends in CRLF; Basic authorization is added only when a user or password is set.
  std::string headers = "Content-Type: multipart/form-data; boundary=" + job.Boundary + "\r\n";
  if (!job.User.empty() || !job.Password.empty())
    headers += BasicAuthorizationHeader(job.User, job.Password) + "\r\n";
  if (!library.AddHeaders(request.get(), headers.c_str(), static_cast<DWORD>(headers.size()),
                          HTTP_ADDREQ_FLAG_ADD | HTTP_ADDREQ_FLAG_REPLACE)) {
    return fail.LibraryError(library);
  }
  const MultipartBody body =
      BuildMultipartBody(job.Boundary, job.FieldNames, job.FieldValues, job.Files);
  const std::uint64_t total = body.TotalLength();
  // The announced length is a DWORD, so a body above 4 GiB less one byte cannot be declared.
  if (total > std::numeric_limits<DWORD>::max()) return fail.FileError("The files are too large.");
  INTERNET_BUFFERSA announce{};
  announce.dwStructSize = sizeof announce;
  announce.dwBufferTotal = static_cast<DWORD>(total);
  // Sending with the total announced opens the body for the writes that follow; HttpEndRequest
  // then finishes the request.
  if (!library.SendRequest(request.get(), &announce, nullptr, 0, 0))
    return fail.LibraryError(library);
  BodyWriter writer(library, request.get(), total, progress);
  for (const MultipartPiece& piece : body.Pieces) {
    const bool written =
        piece.File != nullptr ? writer.File(piece.File->Path) : writer.Text(piece.Text);
    if (!written) return fail.LibraryError(library);
  }
  if (!library.EndRequest(request.get(), nullptr, 0, 0)) return fail.LibraryError(library);
  DWORD status = 0;
  DWORD size = sizeof status;
  if (!library.QueryInfo(request.get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status,
                         &size, nullptr)) {
    return fail.LibraryError(library);
  }
  // Only 200 counts as sent; any other status, 201 and 204 included, is a failure carrying the
  // server's status text.
  if (status == HTTP_STATUS_OK) return SendOutcome::Sent();
  char text[512] = {};
  // One byte is kept back and the length is capped, so the text never reads past the buffer.
  DWORD text_size = sizeof text - 1;
  if (!library.QueryInfo(request.get(), HTTP_QUERY_STATUS_TEXT, text, &text_size, nullptr))
    text_size = 0;
  return fail.Status(static_cast<int>(status),
                     std::string(text, std::min<DWORD>(text_size, sizeof text - 1)));
}

SendOutcome StoreOverFtp(const WinInet& library, HINTERNET session, const UploadJob& job,
                         DeliveryProgress* progress, const UploadFailure& fail) {
  const auto port =
      static_cast<INTERNET_PORT>(job.Port != 0 ? job.Port : INTERNET_DEFAULT_FTP_PORT);
  // Passive mode makes the client open the data connections.
  const InternetHandle connection(
      library,
      library.Connect(session, job.Target.Host.c_str(), port, job.User.c_str(),
                      job.Password.c_str(), INTERNET_SERVICE_FTP, INTERNET_FLAG_PASSIVE, 0));
  if (!connection) return fail.LibraryError(library);
  std::uint64_t total = 0;
  // The total is summed from the sizes the job records, not from bytes read, so the percentage
  // follows those sizes.
  for (const UploadFile& file : job.Files) total += file.Size;
  std::string folder = job.Target.Path;
  // Files go under the target path: "/in" and "a.zip" become "/in/a.zip", and an empty path stores
  // at "/".
  if (folder.empty() || folder.back() != '/') folder += '/';
  std::uint64_t stored = 0;
  for (const UploadFile& file : job.Files) {
    const std::string remote = folder + file.SentName;
    const InternetHandle target(library,
                                library.OpenFtpFile(connection.get(), remote.c_str(), GENERIC_WRITE,
                                                    FTP_TRANSFER_TYPE_BINARY, 0));
    if (!target) return fail.LibraryError(library);
    // The writer gets no progress here, so the percentage moves only once a whole file is stored.
    BodyWriter writer(library, target.get(), total, nullptr);
    if (!writer.File(file.Path)) return fail.LibraryError(library);
    stored += file.Size;
    if (progress != nullptr && total > 0)
      progress->SetPercent(static_cast<int>(stored * 100 / total));
  }
  return SendOutcome::Sent();
}

}  // namespace

SendOutcome UploadWithWinInet(const UploadJob& job, DeliveryProgress* progress) {
  // Any mode other than FTP and HTTPS is treated as HTTP.
  const char* protocol = job.WebMode == WebMode::kFtp     ? "FTP"
                         : job.WebMode == WebMode::kHttps ? "HTTPS"
                                                          : "HTTP";
  // Declared before every handle, so it is destroyed last and their destructors can still call its
  // close function.
  const WinInet library;
  if (!library.Complete()) return SendOutcome::Failed(UploadLibraryMissingText(protocol));
  const UploadFailure fail(protocol);
  const InternetHandle session(
      library, library.Open("CrashLog", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
  if (!session) return fail.LibraryError(library);
  try {
    // Only exceptions derived from std::exception become file failures, with code -1 and the
    // exception's text.
    return job.WebMode == WebMode::kFtp
               ? StoreOverFtp(library, session.get(), job, progress, fail)
               : PostMultipart(library, session.get(), job, progress, fail);
  } catch (const std::exception& error) {
    // An attachment that can no longer be read.
    return fail.FileError(error.what());
  }
}

}  // namespace hv::win32
