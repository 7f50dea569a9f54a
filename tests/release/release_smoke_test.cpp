// The release install.exe as it ships, from a folder of the case's own: the
// wizard opens, "Procéder" without a reachable server stops on the
// installation page with the code-80 message, and a folder step that fails
// shows the crash reporter's dialog, without a send box, and stores one
// report that names the installer's own routines. Its servers are the
// release's placeholders, which never resolve.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "crashreport/log/log_file.h"
#include "tests/e2e/installer_under_test.h"
#include "tests/installer/test_registry.h"
#include "tests/support/scratch_folder.h"

namespace hv::testing {
namespace {

using namespace std::chrono_literals;

constexpr char kInternetSettings[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

class ReleaseProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(::CopyFileA(HV_RELEASE_PROGRAM, program_.c_str(), FALSE))
        << HV_RELEASE_PROGRAM << " is missing: build the win32 preset first";
  }
  void Start() { installer_ = std::make_unique<InstallerUnderTest>(program_, root_.Path()); }

  ScratchFolder root_{"hvrelease"};
  std::string program_ = root_.File("install.exe");
  ScopedRegistryValue no_proxy_{HKEY_CURRENT_USER, kInternetSettings, "ProxyEnable", DWORD{0}};
  std::unique_ptr<InstallerUnderTest> installer_;
};

TEST_F(ReleaseProgram, WithoutServersStopsWithTheEngineLibraryMessageAndGoesOn) {
  Start();
  ASSERT_NE(installer_->window(), nullptr) << "the wizard did not show";
  installer_->ReachProcedures("", root_.Path() + "\\Helvin");
  Click(installer_->ShowingButton("Procéder"));
  HWND message = installer_->WaitForMessage(kAttention, 120s);
  ASSERT_NE(message, nullptr) << installer_->Memo4();
  EXPECT_EQ(InstallerUnderTest::MessageText(message), "impossible de récupérer GDS32.DLL");
  InstallerUnderTest::Dismiss(message);
  EXPECT_TRUE(installer_->StillRunning()) << "the window stays open on page 3";
  EXPECT_NE(installer_->ShowingButton("Abandonner l'installation"), nullptr);
}

TEST_F(ReleaseProgram, FailingFolderStepIsReportedWithTheInstallersRoutines) {
  const std::string parent = root_.Path() + "\\parti";
  ASSERT_TRUE(::CreateDirectoryA(parent.c_str(), nullptr));
  Start();
  installer_->ReachProcedures("parti", parent + "\\Helvin");
  ASSERT_TRUE(::RemoveDirectoryA(parent.c_str()));
  Click(installer_->ShowingButton("Procéder"));
  HWND report = installer_->WaitForMessage(kReportCaption, 30s);
  ASSERT_NE(report, nullptr) << "no error dialog; the program "
                             << (installer_->StillRunning() ? "still runs" : "has ended");
  EXPECT_NE(FindControl(report, "Button", "&Details >>"), nullptr)
      << "the error dialog, not a message box";
  EXPECT_FALSE(IsShown(::GetDlgItem(report, IDC_CL_SEND)))
      << "the release names no upload address and sends nothing: no send box";
  const std::string shown = WindowText(::GetDlgItem(report, IDC_CL_MESSAGE));
  Click(::GetDlgItem(report, IDC_CL_OK));
  ASSERT_TRUE(WaitUntil([&] { return !::IsWindow(report); }, 10s)) << "the error dialog closes";
  EXPECT_TRUE(installer_->StillRunning()) << "the program goes on after the report";
  EXPECT_NE(installer_->ShowingButton("Abandonner l'installation"), nullptr) << "still on page 3";

  TLogFile log;
  log.Open(root_.File("install.clf"), true);
  ASSERT_EQ(log.Count(), 1) << "one report in install.clf";
  const std::string stored = log.Reports()[0];
  EXPECT_EQ(log.ReadItem(0, "2.4"), "EInOutError");
  EXPECT_EQ(log.ReadItem(0, "2.5"), shown);
  const std::vector<std::string> routines = ModuleRoutines(stored, "install.exe");
  ASSERT_FALSE(routines.empty()) << stored;
  EXPECT_EQ(routines.front(), "file_operations.cpp|CreateFolder") << stored;
  EXPECT_NE(std::find(routines.begin(), routines.end(), "install_main.cpp|main"), routines.end())
      << stored;
}

}  // namespace
}  // namespace hv::testing
