// The upload a build names by its address alone.
#include "crashreport/delivery/upload_address.h"

#include <gtest/gtest.h>

namespace hv {
namespace {

TEST(UploadAddress, SchemeChoosesTheWayAndThePortBecomesTheUploadPort) {
  struct Case {
    const char* why;
    const char* address;
    WebMode mode;
    std::uint32_t port;
    const char* url;
  };
  const Case cases[] = {
      {"https with a port", "https://127.0.0.3:18780/crash-reports", WebMode::kHttps, 18780,
       "https://127.0.0.3:18780/crash-reports"},
      {"http, the scheme's port", "http://reports.quorvane.fr/upload.php", WebMode::kHttp, 0,
       "http://reports.quorvane.fr/upload.php"},
      {"ftp, trimmed", "  ftp://ftp.quorvane.fr:2121/crash  ", WebMode::kFtp, 2121,
       "ftp://ftp.quorvane.fr:2121/crash"},
      {"the scheme in capitals", "HTTPS://reports.quorvane.fr", WebMode::kHttps, 0,
       "HTTPS://reports.quorvane.fr"},
  };
  for (const Case& c : cases) {
    CrashOptionValues values;
    values.SendFlags = SendFlagSet(0x0051);
    ApplyUploadAddress(values, c.address);
    EXPECT_EQ(values.WebMode, c.mode) << c.why;
    EXPECT_EQ(values.UploadPort, c.port) << c.why;
    EXPECT_EQ(values.UploadUrl, c.url) << c.why;
    EXPECT_EQ(values.SendFlags, SendFlagSet(0x0051)) << c.why << ": what is attached stays";
    EXPECT_EQ(values.MailMode, MailMode::kNone) << c.why;
  }
}

TEST(UploadAddress, AnEmptyAddressChangesNothing) {
  CrashOptionValues values;
  values.UploadUrl = "http://from.the.options.file/";
  values.WebMode = WebMode::kHttp;
  for (const char* address : {"", "   "}) {
    ApplyUploadAddress(values, address);
    EXPECT_EQ(values.UploadUrl, "http://from.the.options.file/");
    EXPECT_EQ(values.WebMode, WebMode::kHttp);
  }
}

TEST(UploadAddress, AddressesTheModuleCouldNotUseAreRefused) {
  struct Case {
    const char* why;
    const char* address;
    const char* message;
  };
  const Case cases[] = {
      {"no scheme", "reports.quorvane.fr/upload",
       "does not start with http://, https:// or ftp://"},
      {"another scheme", "gopher://reports.quorvane.fr/", "does not start with http://"},
      {"no host", "https:///upload", "names no host"},
      {"a port that is no number", "https://reports.quorvane.fr:https/", "names no host"},
      {"port 0", "https://reports.quorvane.fr:0/", "names no port from 1 to 65535"},
      {"port too large", "https://reports.quorvane.fr:65536/", "names no port from 1 to 65535"},
      {"far too many digits", "https://reports.quorvane.fr:99999999999999999999/",
       "names no port from 1 to 65535"},
  };
  for (const Case& c : cases) {
    CrashOptionValues values;
    try {
      ApplyUploadAddress(values, c.address);
      ADD_FAILURE() << c.why << ": accepted";
    } catch (const EUploadAddress& error) {
      EXPECT_NE(error.Message().find(c.message), std::string::npos)
          << c.why << ": " << error.what();
    }
    EXPECT_EQ(values.WebMode, WebMode::kNone) << c.why << ": nothing set";
    EXPECT_EQ(values.UploadUrl, "") << c.why;
  }
}

TEST(UploadAddress, CredentialsAreRefusedWithoutShowingThem) {
  CrashOptionValues values;
  try {
    ApplyUploadAddress(values, "https://clinic:s3cret@reports.quorvane.fr/upload");
    ADD_FAILURE() << "accepted";
  } catch (const EUploadAddress& error) {
    EXPECT_EQ(error.Message().find("s3cret"), std::string::npos) << error.what();
  }
}

}  // namespace
}  // namespace hv
