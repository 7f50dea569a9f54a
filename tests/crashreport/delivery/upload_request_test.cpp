#include "crashreport/delivery/upload_request.h"

#include <gtest/gtest.h>

#include "tests/crashreport/fixture_file.h"
#include "tests/support/scratch_folder.h"

namespace hv {
namespace {

struct UrlCase {
  const char* Why;
  const char* Url;
  const char* Host;
  const char* Path;
};

TEST(UploadRequest, UrlGivesHostAndPathOnly) {
  const UrlCase cases[] = {
      {"plain", "http://reports.quorvane.fr/upload.php", "reports.quorvane.fr", "/upload.php"},
      {"trimmed, no scheme", "  reports.quorvane.fr/in/  ", "reports.quorvane.fr", "/in/"},
      {"credentials and port dropped", "ftp://user:secret@ftp.quorvane.fr:2121/crash",
       "ftp.quorvane.fr", "/crash"},
      {"no path", "https://reports.quorvane.fr", "reports.quorvane.fr", "/"},
      {"port at the very end", "127.0.0.1:8080", "127.0.0.1", "/"},
  };
  for (const UrlCase& c : cases) {
    const UploadTarget target = ParseUploadUrl(c.Url);
    EXPECT_EQ(target.Host, c.Host) << c.Why;
    EXPECT_EQ(target.Path, c.Path) << c.Why;
  }
}

TEST(UploadRequest, BoundaryIsDashesAndThreeHexNumbers) {
  EXPECT_EQ(MultipartBoundary(0x00AB, 0xFFFE, 1), "---------------------------00ABFFFE0001");
}

TEST(UploadRequest, BodyHoldsFieldsThenNumberedFilesThenTheClosingBoundary) {
  testing::ScratchFolder folder("hvupload");
  const std::string bytes("a\0b\r\n--", 7);
  testing::WriteFileText(folder.File("one.bin"), bytes);
  const std::vector<UploadFile> files = {{folder.File("one.bin"), "one.bin", bytes.size()},
                                         {folder.File("one.bin"), "two.bin", bytes.size()}};
  const MultipartBody body = BuildMultipartBody("B", {"user", "empty"}, {"clinic", ""}, files);
  std::string wire;
  for (const MultipartPiece& piece : body.Pieces)
    wire += piece.File != nullptr ? bytes : piece.Text;
  EXPECT_EQ(
      wire,
      "--B\r\nContent-Disposition: form-data; name=\"user\";\r\n\r\nclinic\r\n"
      "--B\r\nContent-Disposition: form-data; name=\"empty\";\r\n\r\n\r\n"
      "--B\r\nContent-Disposition: form-data; name=\"cl_upload_file_0\"; filename=\"one.bin\";\r\n"
      "Content-Type: application/octet-stream\r\n\r\n" +
          bytes +
          "\r\n"
          "--B\r\nContent-Disposition: form-data; name=\"cl_upload_file_1\"; "
          "filename=\"two.bin\";\r\n"
          "Content-Type: application/octet-stream\r\n\r\n" +
          bytes +
          "\r\n"
          "--B--\r\n");
  EXPECT_EQ(body.TotalLength(), wire.size());
}

TEST(UploadRequest, BasicAuthorizationEncodesUserColonPassword) {
  EXPECT_EQ(BasicAuthorizationHeader("Aladdin", "open sesame"),
            "Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
}

TEST(UploadRequest, FailureTextsNameProtocolCodeAndText) {
  EXPECT_EQ(WinInetErrorTextCount(), 46u);
  EXPECT_EQ(WinInetErrorText(12002), "The request has timed out.");
  EXPECT_EQ(WinInetErrorText(12171), "The function failed due to a security check.");
  EXPECT_EQ(WinInetErrorText(12001), "");
  EXPECT_EQ(UploadFailureText("HTTP", 500, "Internal Server Error"),
            "HTTP error code: 500 (Internal Server Error)");
  EXPECT_EQ(UploadFailureText("FTP", 12015, ""), "FTP error code: 12015");
  EXPECT_EQ(UploadLibraryMissingText("HTTPS"),
            "HTTPS error code: -1 - Cannot find the \"wininet.dll\" library.");
}

}  // namespace
}  // namespace hv
