// The whole installation, end to end: the real install.exe under the window
// system, driven through its windows as a user would, fetching from real
// distribution servers (nginx on 127.0.0.1 and 127.0.0.2, on the port the
// build names) that a switchboard sets up for each case; the outcome is
// checked on disk and on screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "base/ansi_string.h"
#include "crashreport/log/log_file.h"
#include "platform/shell_link.h"
#include "platform/windows/com_ptr.h"
#include "tests/e2e/installer_under_test.h"
#include "tests/e2e/switchboard_client.h"
#include "tests/installer/test_registry.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/trusted_test_authority.h"
#include "tests/wizard/window_driver.h"

namespace hv::testing {
namespace {

using namespace std::chrono_literals;

constexpr char kShellFolders[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
// Wine's shell rewrites "Shell Folders" from "User Shell Folders" when a
// program loads it: both must name the test's folders.
constexpr char kUserShellFolders[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
constexpr char kInternetSettings[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
constexpr char kSystemCopies[][40] = {"c:\\windows\\system32\\GDS32.DLL",
                                      "c:\\windows\\sysWOW64\\GDS32.DLL"};
constexpr char kRetry[] = "\r\nVous devez reprendre l'installation.";
constexpr char kSuccess[] = "Installation client effectué avec succès! ";
const std::string kServerPort = std::to_string(HV_SERVER_PORT);
// The build carries the test key and its sample distribution is signed.
constexpr bool kDownloadsChecked = HV_DOWNLOADS_CHECKED;
// The build signs its programs (the test presets do, with a test certificate).
constexpr bool kProgramsSigned = HV_PROGRAMS_SIGNED;

// The primary server's URL of a path, as the installer names it.
std::string PrimaryUrl(const std::string& path) {
  return "http://127.0.0.1" + (kServerPort == "80" ? "" : ":" + kServerPort) + path;
}

std::string Setting(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

bool Exists(const std::string& path) {
  return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::size_t Occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

std::string Variant(const std::string& name) {
  return Setting("HV_E2E_VARIANTS") + "\\" + name;
}

void FlipMiddleByte(const std::string& path) {
  std::string bytes = ReadWholeFile(path);
  ASSERT_FALSE(bytes.empty()) << path;
  bytes[bytes.size() / 2] ^= 0x01;
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// How many times the distribution servers were asked for a path.
std::size_t Requests(const Switchboard& servers, const std::string& path) {
  return Occurrences(servers.ServersLog(), "\"GET " + path + " HTTP/1.1\"");
}

// One case: an empty installation folder "Helvin" inside a folder of its own,
// desktop and programs folders of its own, and the servers as asked.
class Installation : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(Setting("HV_E2E_STATE").empty())
        << "run through ctest: the switchboard is its fixture";
    ASSERT_TRUE(servers_.Serve("both"));
    servers_.Restore();
    for (const char* copy : kSystemCopies) ::DeleteFileA(copy);
    ::CreateDirectoryA(desktop_.c_str(), nullptr);
    ::CreateDirectoryA(programs_.c_str(), nullptr);
  }
  void TearDown() override {
    installer_.reset();
    servers_.Restore();
    for (const char* copy : kSystemCopies) ::DeleteFileA(copy);
  }

  std::string Dir() const { return root_.Path() + "\\Helvin"; }
  std::string InDir(const std::string& name) const { return Dir() + "\\" + name; }
  void PlaceInDir(const std::string& served_path, const std::string& name) {
    ::CreateDirectoryA(Dir().c_str(), nullptr);
    ASSERT_TRUE(::CopyFileA(servers_.Original(served_path).c_str(), InDir(name).c_str(), FALSE))
        << name;
  }
  // Serves a main archive of the variants, with the digest list that
  // vouches for it: the check lets it through, and what follows is the
  // run's own handling of the archive.
  void ServeVariantArchive(const std::string& variant) {
    ASSERT_TRUE(::CopyFileA(Variant(variant + "\\helvin26.zip").c_str(),
                            servers_.Served("ravel\\update\\helvin26.zip").c_str(), FALSE));
    if (!kDownloadsChecked) return;
    for (const char* name : {"manifest.txt", "manifest.sig"})
      ASSERT_TRUE(::CopyFileA(Variant(variant + "\\" + name).c_str(),
                              servers_.Served(std::string("ravel\\") + name).c_str(), FALSE))
          << name;
  }

  // Starts the installer in the case's folder and takes the location from
  // the folder list: a single click gives the working directory + "\Helvin",
  // a double click on a sub-folder opens it. Stops on page 2.
  void ReachProcedures(const std::string& open_folder = "") {
    installer_ =
        std::make_unique<InstallerUnderTest>(program_folder_ + "\\install.exe", root_.Path());
    program_ = &installer_->program();
    window_ = installer_->window();
    const std::string expected =
        root_.Path() + (open_folder.empty() ? "" : "\\" + open_folder) + "\\Helvin";
    installer_->ReachProcedures(open_folder, expected);
  }
  void StartAndProceed() {
    ReachProcedures();
    Click(ShowingButton("Procéder"));
  }
  HWND ShowingButton(const std::string& text) { return installer_->ShowingButton(text); }
  HWND WaitForMessage(const std::string& title, std::chrono::milliseconds limit = 60s) {
    return installer_->WaitForMessage(title, limit);
  }
  static std::string MessageText(HWND message) { return InstallerUnderTest::MessageText(message); }
  static void Dismiss(HWND message) { InstallerUnderTest::Dismiss(message); }
  bool EndsWithZero() { return installer_->EndsWithZero(); }
  bool StillRunning() { return installer_->StillRunning(); }
  std::string Memo4() { return installer_->Memo4(); }
  std::vector<std::string> Gauges() { return installer_->Gauges(); }
  std::string DateLabel() { return installer_->DateLabel(); }
  std::string Label8() { return installer_->Label8(); }

  void ExpectInstalledFiles() {
    EXPECT_EQ(ReadWholeFile(InDir("GDS32.DLL")),
              ReadWholeFile(servers_.Original("ravel\\install\\GDS32.DLL")));
    EXPECT_TRUE(Exists(InDir("helvin.exe")));
    EXPECT_FALSE(Exists(InDir("helvin26.exe"))) << "renamed";
    EXPECT_TRUE(Exists(InDir("LISEZMOI.txt")));
    for (const char* archive : {"helvin26.zip", "maj_ravel.zip"})
      EXPECT_FALSE(Exists(InDir(archive))) << archive;
    EXPECT_EQ(ReadWholeFile(InDir("ravel.ini")),
              "SERVEUR\r\n" + Dir() +
                  "\\ravel.ib\r\nSERVEUR=SERVEUR\r\nDATABASE=d:\\helvin\\ravel.ib\r\n");
  }
  void ExpectShortcutsAndCopies() {
    win32::ComApartment com;
    for (const std::string& folder : {desktop_, programs_}) {
      ASSERT_TRUE(Exists(folder + "\\helvin.lnk")) << folder;
      ShellLinkFields link = LoadShellLink(folder + "\\helvin.lnk");
      EXPECT_EQ(link.target, InDir("helvin.exe")) << folder;
      EXPECT_EQ(link.description, "helvin");
      EXPECT_EQ(link.arguments, "");
    }
    for (const char* copy : kSystemCopies)
      EXPECT_EQ(ReadWholeFile(copy), ReadWholeFile(servers_.Original("ravel\\install\\GDS32.DLL")))
          << copy;
  }
  // The success message closes the run; the program then ends. Returns the
  // log as it was under the message.
  std::string ExpectSuccessAndEnd() {
    HWND message = WaitForMessage(kInformation);
    const std::string log = Memo4();
    EXPECT_NE(message, nullptr) << log;
    if (!message) return log;
    EXPECT_EQ(MessageText(message), kSuccess);
    EXPECT_EQ(Gauges().at(1), "100%") << "p2 at 8 of 8";
    Dismiss(message);
    EXPECT_TRUE(EndsWithZero());
    return log;
  }
  void ExpectStopWith(const std::string& title, const std::string& text) {
    HWND message = WaitForMessage(title);
    ASSERT_NE(message, nullptr) << Memo4();
    EXPECT_EQ(MessageText(message), text);
    Dismiss(message);
    EXPECT_TRUE(StillRunning()) << "the window stays open on page 3";
    EXPECT_NE(ShowingButton("Abandonner l'installation"), nullptr);
  }
  void ExpectCloseWith(const std::string& text) {
    HWND message = WaitForMessage(kInformation);
    ASSERT_NE(message, nullptr) << Memo4();
    EXPECT_EQ(MessageText(message), text);
    Dismiss(message);
    EXPECT_TRUE(EndsWithZero());
  }

  Switchboard servers_{Setting("HV_E2E_STATE"), Setting("HV_E2E_DISTRIBUTION")};
  ScratchFolder root_{"hve2e"};
  std::string desktop_ = root_.Path() + "\\Bureau";
  std::string programs_ = root_.Path() + "\\Programmes";
  ScopedRegistryValue desktop_entry_{HKEY_CURRENT_USER, kShellFolders, "Desktop", desktop_};
  ScopedRegistryValue programs_entry_{HKEY_CURRENT_USER, kShellFolders, "Programs", programs_};
  ScopedRegistryValue user_desktop_entry_{HKEY_CURRENT_USER, kUserShellFolders, "Desktop",
                                          desktop_};
  ScopedRegistryValue user_programs_entry_{HKEY_CURRENT_USER, kUserShellFolders, "Programs",
                                           programs_};
  ScopedRegistryValue no_proxy_{HKEY_CURRENT_USER, kInternetSettings, "ProxyEnable", DWORD{0}};
  // install.exe is started from here.
  std::string program_folder_ = ProgramFolder();
  std::unique_ptr<InstallerUnderTest> installer_;
  ProgramUnderTest* program_ = nullptr;
  HWND window_ = nullptr;
};

TEST_F(Installation, FirstWorkstationInstallationIntoAnEmptyFolder) {
  StartAndProceed();
  HWND message = WaitForMessage(kInformation);
  ASSERT_NE(message, nullptr) << Memo4();
  EXPECT_EQ(Memo4(),
            "\r\nGet GDS32.DLL\r\nGet helvin.zip \r\nDécompression de helvin\r\n"
            "Copier GDS32.DLL sur c:\\windows\\system32\\\r\nCopier GDS32.DLL sur "
            "c:\\windows\\sysWOW64\\");
  EXPECT_TRUE(std::regex_match(DateLabel(), std::regex(R"(\d{4}\.\d\d\.\d\d \d\d:\d\d:\d\d)")))
      << DateLabel();
  ASSERT_GE(Gauges().size(), 2u);
  EXPECT_EQ(Gauges()[0], "100%") << "p1 after the last download";
  EXPECT_EQ(Gauges()[1], "100%") << "p2 at 8 of 8";
  EXPECT_EQ(Label8(), "Programme principal.");
  EXPECT_EQ(MessageText(message), kSuccess);
  Dismiss(message);
  EXPECT_TRUE(EndsWithZero());
  ExpectInstalledFiles();
  ExpectShortcutsAndCopies();
}

TEST_F(Installation, FilesAlreadyPresentAreNotFetched) {
  PlaceInDir("ravel\\install\\GDS32.DLL", "GDS32.DLL");
  PlaceInDir("ravel\\update\\helvin26.zip", "helvin26.zip");
  // The servers answer, for the digest list that the files are checked
  // against; the files themselves are not asked for.
  const std::size_t engine_requests = Requests(servers_, "/ravel/install/GDS32.DLL");
  const std::size_t archive_requests = Requests(servers_, "/ravel/update/helvin26.zip");
  const std::size_t list_requests = Requests(servers_, "/ravel/manifest.txt");
  StartAndProceed();
  HWND message = WaitForMessage(kInformation);
  ASSERT_NE(message, nullptr) << Memo4();
  EXPECT_EQ(Label8(), "fichier en cours") << "nothing fetched";
  EXPECT_EQ(Memo4().find("Get "), std::string::npos) << Memo4();
  Dismiss(message);
  EXPECT_TRUE(EndsWithZero());
  ExpectInstalledFiles();
  EXPECT_EQ(Requests(servers_, "/ravel/install/GDS32.DLL"), engine_requests);
  EXPECT_EQ(Requests(servers_, "/ravel/update/helvin26.zip"), archive_requests);
  EXPECT_EQ(Requests(servers_, "/ravel/manifest.txt"), list_requests + (kDownloadsChecked ? 1 : 0));
}

TEST_F(Installation, StrayUpdateArchiveIsExtractedAndDeleted) {
  PlaceInDir("ravel\\update\\maj_ravel.zip", "maj_ravel.zip");
  StartAndProceed();
  const std::string log = ExpectSuccessAndEnd();
  EXPECT_TRUE(Exists(InDir("maj_ravel.txt")));
  EXPECT_FALSE(Exists(InDir("maj_ravel.zip")));
  EXPECT_EQ(log.find("Get maj_ravel.zip"), std::string::npos) << "a workstation fetches no update";
  EXPECT_NE(log.find("Décompression de maj_ravel"), std::string::npos) << log;
}

TEST_F(Installation, EngineLibraryComesFromTheFallbackWhenThePrimaryIsDown) {
  ASSERT_TRUE(servers_.Serve("fallback"));
  StartAndProceed();
  ExpectStopWith(kAttention, "impossible de récupérer " + PrimaryUrl("/ravel/update/helvin26.zip"));
  EXPECT_EQ(ReadWholeFile(InDir("GDS32.DLL")),
            ReadWholeFile(servers_.Original("ravel\\install\\GDS32.DLL")));
  EXPECT_FALSE(Exists(InDir("helvin26.zip")));
}

TEST_F(Installation, BothServersDownStopsOnTheInstallationPage) {
  ASSERT_TRUE(servers_.Serve("none"));
  StartAndProceed();
  ExpectStopWith(kAttention, "impossible de récupérer GDS32.DLL");
  EXPECT_FALSE(Exists(InDir("GDS32.DLL")));
  EXPECT_TRUE(Exists(InDir("ravel.ini")));
}

TEST_F(Installation, ArchiveThatIsNoZipIsDeletedAndFetchedAgainNextTime) {
  ServeVariantArchive("not_a_zip");
  StartAndProceed();
  ExpectCloseWith(std::string("Erreur dans le transfert du program.") + kRetry);
  EXPECT_FALSE(Exists(InDir("helvin26.zip")));

  servers_.Restore();
  StartAndProceed();
  ExpectSuccessAndEnd();
  ExpectInstalledFiles();
}

// A program archive whose members fail is a failed transfer: the former
// program stays as it was, the archive goes, and the next run, with a good
// archive, installs.
class FailingMembers : public Installation, public ::testing::WithParamInterface<const char*> {};

TEST_P(FailingMembers, KeepTheFormerProgramAndFailTheRun) {
  ServeVariantArchive(GetParam());
  PlaceInDir("ravel\\install\\GDS32.DLL", "helvin.exe");  // a former program
  StartAndProceed();
  ExpectCloseWith(std::string("Erreur dans le transfert du program.") + kRetry);
  const std::string former = ReadWholeFile(servers_.Original("ravel\\install\\GDS32.DLL"));
  EXPECT_TRUE(ReadWholeFile(InDir("helvin.exe")) == former) << "the former program is untouched";
  EXPECT_FALSE(Exists(InDir("helvin26.zip"))) << "fetched again next time";
  EXPECT_FALSE(Exists(desktop_ + "\\helvin.lnk"));

  servers_.Restore();
  StartAndProceed();
  ExpectSuccessAndEnd();
  ExpectInstalledFiles();
  EXPECT_FALSE(ReadWholeFile(InDir("helvin.exe")) == former) << "the new program took its place";
  ExpectShortcutsAndCopies();
}

INSTANTIATE_TEST_SUITE_P(Installation, FailingMembers,
                         ::testing::Values("wrong_password", "wrong_crc"));

TEST_F(Installation, ArchiveWithoutTheProgramStillMakesTheShortcuts) {
  ServeVariantArchive("without_exe");
  StartAndProceed();
  ExpectSuccessAndEnd();
  EXPECT_FALSE(Exists(InDir("helvin.exe")));
  EXPECT_TRUE(Exists(InDir("LISEZMOI.txt")));
  ExpectShortcutsAndCopies();
}

TEST_F(Installation, MissingMainArchiveNamesItsPrimaryUrl) {
  ASSERT_TRUE(::DeleteFileA(servers_.Served("ravel\\update\\helvin26.zip").c_str()));
  StartAndProceed();
  ExpectStopWith(kAttention, "impossible de récupérer " + PrimaryUrl("/ravel/update/helvin26.zip"));
  EXPECT_FALSE(Exists(InDir("helvin26.zip"))) << "an error reply leaves no file";
}

TEST_F(Installation, DownloadsGoThroughTheSystemProxy) {
  ScopedRegistryValue enable(HKEY_CURRENT_USER, kInternetSettings, "ProxyEnable", DWORD{1});
  ScopedRegistryValue server(HKEY_CURRENT_USER, kInternetSettings, "ProxyServer",
                             "127.0.0.1:" + servers_.ProxyPort());
  const std::size_t logged_before = servers_.ProxyLog().size();
  StartAndProceed();
  ExpectSuccessAndEnd();
  ExpectInstalledFiles();
  const std::string log = servers_.ProxyLog().substr(logged_before);
  // The client names the port in the absolute target it gives a proxy.
  for (const char* path : {"/ravel/install/GDS32.DLL", "/ravel/update/helvin26.zip"})
    EXPECT_NE(log.find("GET http://127.0.0.1:" + kServerPort + path), std::string::npos) << log;
}

// The run refills the proxy fields from the system setting but leaves the
// box as the user left it: unticked, the downloads go straight to the
// servers.
TEST_F(Installation, UntickedProxyIsNotUsedThoughTheSystemHasOne) {
  ScopedRegistryValue enable(HKEY_CURRENT_USER, kInternetSettings, "ProxyEnable", DWORD{1});
  ScopedRegistryValue server(HKEY_CURRENT_USER, kInternetSettings, "ProxyServer",
                             "127.0.0.1:" + servers_.ProxyPort());
  const std::size_t logged_before = servers_.ProxyLog().size();
  ReachProcedures();
  HWND box = ShowingButton("Utiliser un proxy");
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(IsChecked(box)) << "ticked at creation: the system has a proxy";
  Click(box);
  ASSERT_TRUE(WaitUntil([&] { return !IsChecked(box); }));
  Click(ShowingButton("Procéder"));
  ExpectSuccessAndEnd();
  ExpectInstalledFiles();
  const std::string log = servers_.ProxyLog().substr(logged_before);
  EXPECT_EQ(log.find("Connect"), std::string::npos) << log;
  EXPECT_EQ(log.find("GET "), std::string::npos) << log;
}

TEST_F(Installation, CancelDuringASlowDownloadLeavesNoFile) {
  ASSERT_TRUE(servers_.Serve("slow 20000"));
  StartAndProceed();
  // Part of the library has arrived, the rest is still on its way.
  ASSERT_TRUE(WaitUntil([&] {
    const auto gauges = Gauges();
    return !gauges.empty() && gauges[0] != "0%" && gauges[0] != "100%";
  })) << Memo4();
  Click(ShowingButton("Abandonner l'installation"));
  HWND question = WaitForMessage(kInformation, 10s);
  ASSERT_NE(question, nullptr);
  EXPECT_EQ(MessageText(question), "Abandonner l'installation");
  Click(FindControl(question, "Button", "&Oui"));
  EXPECT_TRUE(EndsWithZero());
  EXPECT_FALSE(Exists(InDir("GDS32.DLL")));
  EXPECT_TRUE(Exists(InDir("ravel.ini")));
}

TEST_F(Installation, ClosingTheFrameLetsTheRunFinishAndEndsTheProgram) {
  ASSERT_TRUE(servers_.Serve("slow 100000"));
  StartAndProceed();
  ASSERT_TRUE(WaitUntil([&] { return Memo4().find("Get GDS32.DLL") != std::string::npos; }));
  ::PostMessageA(window_, WM_CLOSE, 0, 0);
  auto code = program_->WaitForExit(60s);
  ASSERT_TRUE(code.has_value())
      << "the success message closes at once once the program is asked to end";
  EXPECT_EQ(*code, 0u);
  ExpectInstalledFiles();
}

// The program as built (signed once, in the test builds) and a copy that
// carries a second signature nested in the first: the crash reporter finds
// its build-time data in both, the upload address of the build among it.
class FolderWhoseParentIsGone : public Installation,
                                public ::testing::WithParamInterface<const char*> {
 protected:
  // The upload server's folder of upload n (from 1), whole once it exists.
  std::string Upload(int n) const { return uploads_ + "\\uploads\\" + std::to_string(n); }

  // The fixture's upload server, where the test presets' installer sends its
  // reports; its authority is trusted in this test's Wine prefix only.
  std::string uploads_ = Setting("HV_E2E_UPLOADS");
};

TEST_P(FolderWhoseParentIsGone, IsReportedAndTheWizardStaysOnPage3) {
  program_folder_ = ProgramFolder() + GetParam();
  if (!std::string(GetParam()).empty()) {
    ASSERT_TRUE(kProgramsSigned) << "the test presets sign their programs; this build does not";
  }
  ASSERT_FALSE(uploads_.empty())
      << "the test presets upload the installer's reports to the fixture's HTTPS server; this "
         "build names no https:// upload address on loopback";
  TrustedTestAuthority authority(uploads_ + "\\authority.pem");
  ASSERT_TRUE(authority.Trusted()) << "error " << authority.Error();
  int upload = 1;
  while (Exists(Upload(upload))) ++upload;
  const std::string log_file = program_folder_ + "\\install.clf";
  ::DeleteFileA(log_file.c_str());
  const std::string parent = root_.Path() + "\\parti";
  ASSERT_TRUE(::CreateDirectoryA(parent.c_str(), nullptr));
  ReachProcedures("parti");
  ASSERT_TRUE(::RemoveDirectoryA(parent.c_str()));
  Click(ShowingButton("Procéder"));
  // The crash reporter's error dialog replaces the framework's error box.
  HWND report = WaitForMessage(kReportCaption, 20s);
  ASSERT_NE(report, nullptr) << Memo4();
  const std::string shown = WindowText(::GetDlgItem(report, IDC_CL_MESSAGE));
  EXPECT_NE(shown, "") << "the compact dialog shows the message";
  EXPECT_NE(FindControl(report, "Button", "&Details >>"), nullptr)
      << "the error dialog, not a message box";
  EXPECT_NE(ShowingButton("Abandonner l'installation"), nullptr) << "on page 3";
  EXPECT_EQ(Memo4(), "") << "nothing was fetched";
  EXPECT_EQ(FindTopWindow(program_->ProcessId(), "Installation Helvin"), nullptr)
      << "no second box";
  // The build's upload address turned the upload on: the user agrees to
  // send, with the screenshot, as the boxes start.
  HWND send = ::GetDlgItem(report, IDC_CL_SEND);
  EXPECT_TRUE(IsShown(send) && IsChecked(send)) << "the send box shows, ticked";
  HWND screenshot = ::GetDlgItem(report, IDC_CL_SCREENSHOT);
  EXPECT_TRUE(IsShown(screenshot) && IsChecked(screenshot)) << "the screenshot box shows, ticked";
  Click(::GetDlgItem(report, IDC_CL_OK));
  ASSERT_TRUE(WaitUntil([&] { return !::IsWindow(report); }, 10s)) << "the error dialog closes";
  ASSERT_TRUE(WaitUntil([&] { return Exists(Upload(upload)); }, 60s))
      << "the report reached the upload server\n"
      << ReadWholeFile(Setting("HV_E2E_STATE") + "\\upload.log")
      << "\nthe crash reporter's journal:\n"
      << ReadWholeFile(program_folder_ + "\\install.log");
  EXPECT_EQ(ReadWholeFile(Upload(upload) + "\\request.txt"),
            "/crash-reports\r\ncl_upload_file_0 install.clf\r\ncl_upload_file_1 Screenshot.png\r\n")
      << "the log copy and the screenshot, at the address's path";
  const std::string sent_log = ReadWholeFile(Upload(upload) + "\\install.clf");
  EXPECT_NE(sent_log.find("EInOutError"), std::string::npos) << sent_log;
  EXPECT_NE(sent_log.find(shown), std::string::npos) << "the report of this failure";
  EXPECT_EQ(ReadWholeFile(Upload(upload) + "\\Screenshot.png").substr(0, 8), "\x89PNG\r\n\x1A\n");
  EXPECT_TRUE(StillRunning()) << "the program goes on after the report";
  EXPECT_NE(ShowingButton("Abandonner l'installation"), nullptr) << "still on page 3";
  EXPECT_FALSE(Exists(parent));

  TLogFile log;
  log.Open(log_file, true);
  ASSERT_EQ(log.Count(), 1) << "one report in install.clf";
  const std::string stored = log.Reports()[0];
  EXPECT_EQ(log.ReadItem(0, "2.4"), "EInOutError");
  EXPECT_EQ(log.ReadItem(0, "2.5"), shown) << "the box shows the report's message";
  EXPECT_EQ(log.ReadItem(0, "2.3"), "install.exe");
  // From where it was thrown out to the program's start, the run's steps
  // and the button's handler among them, whether the compiler inlined them
  // or not.
  const std::vector<std::string> routines = ModuleRoutines(stored, "install.exe");
  ASSERT_FALSE(routines.empty()) << stored;
  EXPECT_EQ(routines.front(), "file_operations.cpp|CreateFolder") << "where it was thrown";
  auto next = routines.begin();
  for (const char* routine :
       {"installation_run.cpp|PrepareFolder", "installation_run.cpp|Execute",
        "installation_run.cpp|RunInstallation", "unit1.cpp|SpeedButton7Click",
        "control.cpp|WindowProcedure", "application.cpp|Run", "install_main.cpp|main"}) {
    const auto found = std::find(next, routines.end(), routine);
    EXPECT_NE(found, routines.end()) << routine << ", in this order\n" << stored;
    if (found != routines.end()) next = found + 1;
  }
  // Inlined or not, a member function is named with its class (the cells
  // compared without their padding).
  std::string cells = stored;
  std::erase(cells, ' ');
  for (std::string row : {"|hv::(anonymous namespace)::InstallationRun|PrepareFolder|",
                          "|TForm1|SpeedButton7Click|"}) {
    std::erase(row, ' ');
    EXPECT_NE(cells.find(row), std::string::npos) << row << "\n" << stored;
  }
}

INSTANTIATE_TEST_SUITE_P(Installation, FolderWhoseParentIsGone, ::testing::Values("", "\\nested"));

// Downloads that the vendor's signed digest list does not vouch for: nothing
// is installed from them, the run stops with the failed transfer's message,
// and the next run, from good servers, installs. The engine library comes
// first: when only an archive is bad, the library is installed.
struct TamperCase {
  const char* why;
  void (*tamper)(const Switchboard& servers);
  bool engine_library_installed;
};

void PrintTo(const TamperCase& c, std::ostream* os) {
  *os << c.why;
}

void ServeList(const Switchboard& servers, const std::string& variant,
               std::initializer_list<const char*> names) {
  for (const char* name : names)
    ASSERT_TRUE(::CopyFileA(Variant(variant + "\\" + name).c_str(),
                            servers.Served(std::string("ravel\\") + name).c_str(), FALSE))
        << variant << " " << name;
}

class TamperedDownload : public Installation, public ::testing::WithParamInterface<TamperCase> {};

TEST_P(TamperedDownload, InstallsNothingFromItAndTheNextRunSucceeds) {
  ASSERT_TRUE(kDownloadsChecked)
      << "a build without the test key (the win64 preset has it) serves no signed list";
  ASSERT_NO_FATAL_FAILURE(GetParam().tamper(servers_));
  StartAndProceed();
  // The page tells the failed step as the message does.
  if (GetParam().engine_library_installed) {
    ExpectStopWith(kAttention,
                   "impossible de récupérer " + PrimaryUrl("/ravel/update/helvin26.zip"));
    EXPECT_EQ(Label8(), "Programme principal.");
    EXPECT_EQ(ReadWholeFile(InDir("GDS32.DLL")),
              ReadWholeFile(servers_.Original("ravel\\install\\GDS32.DLL")));
  } else {
    ExpectStopWith(kAttention, "impossible de récupérer GDS32.DLL");
    EXPECT_EQ(Label8(), "Moteur de base de donnée");
    EXPECT_EQ(Memo4(), "\r\nGet GDS32.DLL");
    EXPECT_FALSE(Exists(InDir("GDS32.DLL")));
  }
  for (const char* name : {"helvin26.zip", "helvin26.exe", "helvin.exe", "LISEZMOI.txt"})
    EXPECT_FALSE(Exists(InDir(name))) << name;
  EXPECT_FALSE(Exists(desktop_ + "\\helvin.lnk"));
  for (const char* copy : kSystemCopies) EXPECT_FALSE(Exists(copy)) << copy;
  ::PostMessageA(window_, WM_CLOSE, 0, 0);
  ASSERT_TRUE(EndsWithZero());

  servers_.Restore();
  StartAndProceed();
  ExpectSuccessAndEnd();
  ExpectInstalledFiles();
  ExpectShortcutsAndCopies();
}

INSTANTIATE_TEST_SUITE_P(
    Installation, TamperedDownload,
    ::testing::Values(
        TamperCase{
            "a flipped byte in the main archive",
            [](const Switchboard& s) { FlipMiddleByte(s.Served("ravel\\update\\helvin26.zip")); },
            true},
        TamperCase{
            "a flipped byte in GDS32.DLL",
            [](const Switchboard& s) { FlipMiddleByte(s.Served("ravel\\install\\GDS32.DLL")); },
            false},
        TamperCase{"a flipped byte in the digest list",
                   [](const Switchboard& s) { FlipMiddleByte(s.Served("ravel\\manifest.txt")); },
                   false},
        TamperCase{"a signature made with another key",
                   [](const Switchboard& s) { ServeList(s, "other_key", {"manifest.sig"}); },
                   false},
        TamperCase{"no digest list",
                   [](const Switchboard& s) {
                     ASSERT_TRUE(::DeleteFileA(s.Served("ravel\\manifest.txt").c_str()));
                   },
                   false},
        TamperCase{"no signature",
                   [](const Switchboard& s) {
                     ASSERT_TRUE(::DeleteFileA(s.Served("ravel\\manifest.sig").c_str()));
                   },
                   false},
        TamperCase{"a digest list that lacks the main archive",
                   [](const Switchboard& s) {
                     ServeList(s, "lacks_archive", {"manifest.txt", "manifest.sig"});
                   },
                   true}));

// A file already in the folder that the vendor did not make is deleted and
// fetched again.
struct ForgedFileCase {
  const char* file;
  const char* forged_from;  // a file of the variants
  const char* path;         // its path on the servers
};

void PrintTo(const ForgedFileCase& c, std::ostream* os) {
  *os << c.file;
}

class ForgedFileInTheFolder : public Installation,
                              public ::testing::WithParamInterface<ForgedFileCase> {};

TEST_P(ForgedFileInTheFolder, IsFetchedAgain) {
  ASSERT_TRUE(kDownloadsChecked)
      << "a build without the test key (the win64 preset has it) checks nothing";
  const ForgedFileCase& c = GetParam();
  ::CreateDirectoryA(Dir().c_str(), nullptr);
  ASSERT_TRUE(::CopyFileA(Variant(c.forged_from).c_str(), InDir(c.file).c_str(), FALSE));
  const std::size_t requests = Requests(servers_, c.path);
  StartAndProceed();
  ExpectSuccessAndEnd();
  EXPECT_EQ(Requests(servers_, c.path), requests + 1);
  ExpectInstalledFiles();  // the program and the engine library are the vendor's
  ExpectShortcutsAndCopies();
}

INSTANTIATE_TEST_SUITE_P(
    Installation, ForgedFileInTheFolder,
    ::testing::Values(
        ForgedFileCase{"helvin26.zip", "without_exe\\helvin26.zip", "/ravel/update/helvin26.zip"},
        ForgedFileCase{"GDS32.DLL", "forged_update\\maj_ravel.zip", "/ravel/install/GDS32.DLL"}));

TEST_F(Installation, ForgedStrayUpdateArchiveIsDeletedUnextracted) {
  ASSERT_TRUE(kDownloadsChecked)
      << "a build without the test key (the win64 preset has it) checks nothing";
  ::CreateDirectoryA(Dir().c_str(), nullptr);
  ASSERT_TRUE(::CopyFileA(Variant("forged_update\\maj_ravel.zip").c_str(),
                          InDir("maj_ravel.zip").c_str(), FALSE));
  StartAndProceed();
  const std::string log = ExpectSuccessAndEnd();
  EXPECT_EQ(log.find("Décompression de maj_ravel"), std::string::npos) << log;
  EXPECT_FALSE(Exists(InDir("intrus.txt")));
  EXPECT_FALSE(Exists(InDir("maj_ravel.zip")));
  ExpectInstalledFiles();
}

// The servers run only while these cases do: other programs' tests expect
// nobody on the servers' port.
class ServersDownAfterwards : public ::testing::Environment {
 public:
  void TearDown() override {
    Switchboard(Setting("HV_E2E_STATE"), Setting("HV_E2E_DISTRIBUTION")).Serve("none");
  }
};
const auto* const servers_down = ::testing::AddGlobalTestEnvironment(new ServersDownAfterwards);

}  // namespace
}  // namespace hv::testing
