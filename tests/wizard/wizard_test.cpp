// The installer's wizard, driven through the window system as a user and
// assistive tools reach it: real windows found by class and text, posted
// clicks and keys.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "tests/installer/test_registry.h"
#include "tests/support/scratch_folder.h"
#include "tests/wizard/window_driver.h"

namespace hv::testing {
namespace {

using namespace std::chrono_literals;

// The exact caption that WaitForTopWindow compares with the wizard's top-level window.
constexpr char kTitle[] = "Quorvane - Installation";
// The key under HKEY_CURRENT_USER whose ProxyEnable and ProxyServer values the proxy tests set
// before starting the wizard.
constexpr char kInternetSettings[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

// Fixture that owns the running installer and its main window; every helper searches window_, so
// Start must run first.
class Wizard : public ::testing::Test {
 protected:
  // folder becomes the installer's working directory; install.exe is looked for beside the test
  // program.
  void Start(const std::string& folder = "C:\\") {
    program_ = std::make_unique<ProgramUnderTest>(ProgramFolder() + "\\install.exe", "", folder);
    window_ = WaitForTopWindow(program_->ProcessId(), kTitle);
    ASSERT_NE(window_, nullptr) << "the wizard did not show";
  }
  // Searches hidden descendants too, so where pages share a caption this can return a control of a
  // page that is not shown.
  HWND Button(const std::string& text) { return FindControl(window_, "Button", text); }
  HWND Static(const std::string& text) { return FindControl(window_, "Static", text); }
  // The showing button of that caption (each page has its own).
  HWND ShowingButton(const std::string& text) {
    // Visibility is tested first, so the buttons of hidden pages are skipped without reading their
    // text.
    for (HWND button : FindControls(window_, "Button"))
      if (IsShown(button) && WindowText(button) == text) return button;
    return nullptr;
  }
  // The page shown, told by a control only that page has.
  int ActivePage() {
    // Markers are tried from page 0 to page 3; -1 means none is shown, as while the wizard passes
    // between pages.
    if (IsShown(Static("Logiciel complet de gestion pour les cliniques médicales"))) return 0;
    if (IsShown(Static("Changer d'emplacement"))) return 1;
    if (IsShown(Button("Procéder"))) return 2;
    if (IsShown(Button("Abandonner l'installation"))) return 3;
    return -1;
  }
  bool PageBecomes(int page) {
    // Returns whatever WaitUntil returns, so it is false if the page never comes.
    return WaitUntil([&] { return ActivePage() == page; });
  }
  void GoToPage(int page) {
    // "Procéder" installs into the default folder of the test prefix: a
    // folder left by an earlier run would change what the run fetches.
    if (page == 3) {
      std::error_code ignored;
      // The error_code overload keeps a missing or undeletable folder from throwing.
      std::filesystem::remove_all("C:\\Helvin", ignored);
    }
    // For page 3 this clicks Suivant on page 0, Suivant on page 1, then Procéder on page 2, and
    // waits for each next page before looking up the next button.
    for (int from = 0; from < page; ++from) {
      const char* next = from == 2 ? "Procéder" : "Suivant";
      HWND button = ShowingButton(next);
      ASSERT_NE(button, nullptr) << "page " << from;
      Click(button);
      ASSERT_TRUE(PageBecomes(from + 1)) << "from page " << from;
    }
    // "Procéder" starts the run; no distribution server answers these tests,
    // so it stops with its warning, which is dismissed to leave page 3 as
    // the user then finds it.
    if (page == 3) {
      // The title must match exactly, spacing included.
      HWND stop = MessageWindow("Quorvane  Attention!");
      ASSERT_NE(stop, nullptr) << "the run stops when no server answers";
      ::PostMessageA(stop, WM_CLOSE, 0, 0);
      // Waits until the warning is gone so later checks see page 3 and can reach the wizard again.
      ASSERT_TRUE(WaitUntil([&] { return !IsShown(stop); }));
    }
  }
  bool Ends() {
    // True only for exit code 0 within 30 seconds; a timeout or any other code gives false.
    auto code = program_->WaitForExit(30s);
    return code && *code == 0;
  }
  HWND MessageWindow(const std::string& title) {
    return WaitForTopWindow(program_->ProcessId(), title);
  }

  // Destroying it ends the installer if it still runs, so each test leaves no process behind.
  std::unique_ptr<ProgramUnderTest> program_;
  HWND window_ = nullptr;
};

TEST_F(Wizard, StartsOnTheWarningPageWithTheDefaults) {
  Start();
  EXPECT_EQ(ActivePage(), 0);
  RECT frame = ScreenRect(window_);
  // Outer frame size in pixels, as GetWindowRect reports it.
  EXPECT_EQ(frame.right - frame.left, 500);
  EXPECT_EQ(frame.bottom - frame.top, 384) << "designed 404, made 20 pixels shorter";
  RECT work;
  ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  // Centred in the work area: with a 1024 by 768 work area at the origin, left is (1024 - 500) / 2
  // = 262 and top is (768 - 384) / 2 = 192.
  EXPECT_EQ(frame.left, work.left + (work.right - work.left - 500) / 2);
  EXPECT_EQ(frame.top, work.top + (work.bottom - work.top - 384) / 2) << "centred once shortened";
  EXPECT_NE(Static("C:\\Helvin"), nullptr);
  // The edits are found by their initial text, so these searches hold only before the fields are
  // changed.
  HWND svnom = FindControl(window_, "Edit", "SERVEUR");
  HWND bd = FindControl(window_, "Edit", "d:\\helvin\\ravel.ib");
  EXPECT_TRUE(IsEnabledWindow(svnom));
  EXPECT_TRUE(IsEnabledWindow(bd));
  // The workstation choice must be checked yet disabled, so the user cannot switch it.
  HWND sta = Button("Installation d'une station de travail. Entrer le nom ou ip du serveur");
  EXPECT_TRUE(IsChecked(sta));
  EXPECT_FALSE(IsEnabledWindow(sta));
  HWND strip = FindControl(window_, "HvWindow", "Installation client");
  ASSERT_NE(strip, nullptr) << "the title strip is a window with its caption";
  RECT title = ScreenRect(strip);
  // The offsets below are taken from the client origin in screen coordinates, so the frame's
  // border and caption do not count.
  POINT client{0, 0};
  ::ClientToScreen(window_, &client);
  EXPECT_EQ(title.top - client.y, 76) << "below the 76-pixel header band";
  EXPECT_EQ(title.bottom - title.top, 26);
  // at(0) throws when no tab control is found, which fails the test instead of measuring a null
  // window.
  RECT pages = ScreenRect(FindControls(window_, "SysTabControl32").at(0));
  EXPECT_EQ(pages.top - client.y, 77) << "moved up 25 pixels, under the title strip";

  auto lists = FindControls(window_, "ListBox");
  HWND checklist = nullptr;
  // The list with exactly four items is taken as the checklist; if several have four, the last one
  // found is used.
  for (HWND list : lists)
    if (::SendMessageA(list, LB_GETCOUNT, 0, 0) == 4) checklist = list;
  ASSERT_NE(checklist, nullptr);
  const bool ticked[] = {true, false, true,
                         true};  // item 1 follows sta: a workstation needs no database
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(::SendMessageA(checklist, LB_GETITEMDATA, i, 0) == 1, ticked[i]) << i;
  // The list's parent window, not the list, must be disabled.
  EXPECT_FALSE(IsEnabledWindow(::GetParent(checklist))) << "the group box greys the list";
}

TEST_F(Wizard, NavigatesForwardAndBackAndShowsTheInstallationPage) {
  Start();
  // One step forward and back with the pages' own buttons comes before the full walk to page 3.
  Click(ShowingButton("Suivant"));
  ASSERT_TRUE(PageBecomes(1));
  Click(ShowingButton("Précédent"));
  ASSERT_TRUE(PageBecomes(0));
  GoToPage(3);
  EXPECT_TRUE(IsShown(Static("Installation en cours veuillez patienter!")));
  EXPECT_TRUE(IsShown(Static("Moteur de base de donnée"))) << "what the stopped run was fetching";
  EXPECT_TRUE(IsShown(FindControl(window_, "Button", "Transfer")));
  EXPECT_TRUE(IsShown(FindControl(window_, "Button", "Décompression des fichiers")));
  EXPECT_EQ(FindControls(window_, "HvWindow").empty(), false);
  // ShowingButton gives null when no visible button has the caption.
  EXPECT_EQ(ShowingButton("Suivant"), nullptr) << "no way back from page 3";
  EXPECT_EQ(ShowingButton("Précédent"), nullptr);
}

// "Décompression des fichiers" holds the extraction meter over the run's
// log; the meter's empty part has the window colour.
TEST_F(Wizard, ExtractionGroupHoldsTheMeterAndTheLog) {
  Start();
  GoToPage(3);
  HWND group = FindControl(window_, "Button", "Décompression des fichiers");
  ASSERT_NE(group, nullptr);
  // Only descendants of the group box are searched, so this checks that the meter sits inside it
  // in the window tree as well as on screen.
  const auto meters = FindControls(group, "HvWindow");
  ASSERT_EQ(meters.size(), 1u) << "ArcMeter2";
  HWND memo = nullptr;
  for (HWND edit : FindControls(group, "Edit"))
    if (::GetWindowLongA(edit, GWL_STYLE) & ES_MULTILINE) memo = edit;
  ASSERT_NE(memo, nullptr) << "Memo4 lies in the group";
  EXPECT_EQ(WindowText(memo), "\r\nGet GDS32.DLL") << "the stopped run's log";
  const RECT inside = ScreenRect(group);
  const RECT meter = ScreenRect(meters[0]);
  const RECT log = ScreenRect(memo);
  // The meter and the log must each lie inside the group's outer rectangle on screen.
  for (const RECT& part : {meter, log}) {
    EXPECT_GE(part.left, inside.left);
    EXPECT_LE(part.right, inside.right);
    EXPECT_GE(part.top, inside.top);
    EXPECT_LE(part.bottom, inside.bottom);
  }
  EXPECT_LE(meter.bottom, log.top) << "the meter above the log";
  EXPECT_TRUE(IsShown(meters[0]));
  EXPECT_EQ(WindowText(meters[0]), "0%");
  // Half the meter's height in client coordinates, so the pixel is read at x 100 on its middle
  // row.
  const int middle = (meter.bottom - meter.top) / 2;
  // Polled because the meter may be painted after the page shows; on failure both colours print in
  // hex.
  EXPECT_TRUE(WaitUntil([&] {
    return ScreenColorAt(meters[0], 100, middle) == ::GetSysColor(COLOR_WINDOW);
  })) << std::hex
      << ScreenColorAt(meters[0], 100, middle) << " is not the window colour "
      << ::GetSysColor(COLOR_WINDOW);
}

TEST_F(Wizard, PageSelectorsRefuseChanges) {
  Start();
  HWND tabs = FindControls(window_, "SysTabControl32").at(0);
  ::PostMessageA(tabs, WM_KEYDOWN, VK_RIGHT, 0);
  ClickAt(tabs, 120, 10);
  // A Tab posted after them moves the focus once the window has handled
  // every message posted before it.
  HWND focus = FocusOf(window_);
  // Falls back to the tab control when the wizard's thread has no focus window, so the Tab still
  // goes into the same queue.
  PressKey(focus != nullptr ? focus : tabs, VK_TAB);
  // The focus read before the Tab is the reference; any change shows that the Tab, and so the
  // arrow and the click queued before it, were handled.
  ASSERT_TRUE(WaitUntil([&] { return FocusOf(window_) != focus; }));
  // Neither the arrow key nor the click on the tab strip may have changed the page.
  EXPECT_EQ(ActivePage(), 0);
}

// Runs the close tests on pages 0, 1 and 2; page 3 has its own tests, since Esc there asks before
// ending.
class WizardPage : public Wizard, public ::testing::WithParamInterface<int> {};

TEST_P(WizardPage, EscapeClosesWithoutQuestion) {
  Start();
  GoToPage(GetParam());
  // ShowingButton needs the exact caption, so this reaches only pages whose cancel button reads
  // Abandonner.
  PressKey(ShowingButton("Abandonner"), VK_ESCAPE);
  EXPECT_TRUE(Ends());
}

TEST_P(WizardPage, AbandonnerCloses) {
  Start();
  GoToPage(GetParam());
  Click(ShowingButton("Abandonner"));
  EXPECT_TRUE(Ends());
}

TEST_P(WizardPage, FrameCloseEnds) {
  Start();
  GoToPage(GetParam());
  ::PostMessageA(window_, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_TRUE(Ends());
}

INSTANTIATE_TEST_SUITE_P(Pages, WizardPage, ::testing::Values(0, 1, 2));

TEST_F(Wizard, FrameCloseOnTheInstallationPageEndsWithoutQuestion) {
  Start();
  GoToPage(3);
  ::PostMessageA(window_, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_TRUE(Ends());
}

// One way of answering the cancel question and whether the wizard must then end; reason names the
// case in test reports.
struct CancelAnswer {
  const char* reason;
  const char* button;  // null: Esc
  bool ends;
};

// Lets gtest print a case by its reason instead of as raw bytes.
void PrintTo(const CancelAnswer& c, std::ostream* os) {
  *os << c.reason;
}

class CancelQuestion : public Wizard, public ::testing::WithParamInterface<CancelAnswer> {};

TEST_P(CancelQuestion, AsksAndEndsOnlyOnOui) {
  Start();
  GoToPage(3);
  // Esc on page 3's cancel button must open a question, not end the program.
  PressKey(ShowingButton("Abandonner l'installation"), VK_ESCAPE);
  HWND message = MessageWindow("Quorvane  Information!");
  ASSERT_NE(message, nullptr) << "Esc on page 3 asks first";
  EXPECT_TRUE(IsShown(FindControl(message, "Edit", "\r\nAbandonner l'installation")));
  HWND non = FindControl(message, "Button", "&Non");
  EXPECT_TRUE(IsShown(FindControl(message, "Button", "&Oui")));
  EXPECT_TRUE(IsShown(non));
  EXPECT_TRUE(IsShown(FindControl(message, "Button", "Esc-Annuler")));
  EXPECT_FALSE(IsShown(FindControl(message, "Button", "Enter-OK")));
  // Polled because the message window may take the focus only after it appears.
  EXPECT_TRUE(WaitUntil([&] { return FocusOf(message) == non; })) << "the focus is on Non";
  // The wizard stays disabled while the question is open, as a modal window keeps its owner.
  EXPECT_FALSE(IsEnabledWindow(window_)) << "the wizard waits for the answer";

  const CancelAnswer& answer = GetParam();
  if (answer.button) {
    Click(FindControl(message, "Button", answer.button));
  } else {
    // With no button given, Esc goes to the Non button, which holds the focus.
    PressKey(non, VK_ESCAPE);
  }
  if (answer.ends) {
    EXPECT_TRUE(Ends()) << answer.reason;
  } else {
    EXPECT_TRUE(WaitUntil([&] { return !IsShown(message); })) << answer.reason;
    // An empty optional passes, meaning the program still runs after 300 ms.
    EXPECT_FALSE(program_->WaitForExit(300ms)) << answer.reason;
    EXPECT_EQ(ActivePage(), 3);
    EXPECT_TRUE(IsEnabledWindow(window_));
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, CancelQuestion,
                         ::testing::Values(CancelAnswer{"Oui ends at once", "&Oui", true},
                                           CancelAnswer{"Non goes on", "&Non", false},
                                           CancelAnswer{"Esc-Annuler goes on", "Esc-Annuler",
                                                        false},
                                           CancelAnswer{"Esc goes on", nullptr, false}));

TEST_F(Wizard, HiddenShortcutsFillTheServerFields) {
  Start();
  GoToPage(2);
  HWND label10 = Static("Chemin de la BD sur le serveur");
  HWND label11 = Static("SRV-HELVIN");
  // The two labels are clicked in this order at client point (5, 5); the edits are then polled
  // because the clicks are only posted.
  ClickAt(label10, 5, 5);
  ClickAt(label11, 5, 5);
  EXPECT_TRUE(
      WaitUntil([&] { return FindControl(window_, "Edit", "C:\\helvin\\ravel.ib") != nullptr; }));
  EXPECT_TRUE(WaitUntil([&] { return FindControl(window_, "Edit", "SRV-HELVIN") != nullptr; }));
  // No edit may still hold SERVEUR once the label click has replaced it.
  EXPECT_EQ(FindControl(window_, "Edit", "SERVEUR"), nullptr);
}

TEST_F(Wizard, ContactLinkOpensANewMailToTheMaker) {
  ScratchFolder folder("hvmailto");
  std::string caught = folder.Path() + "\\address.txt";
  // Points the mailto handler at a catcher program, given the file to write and %1, the address
  // the shell passes in.
  ScopedRegistryValue handler(
      HKEY_CLASSES_ROOT, "mailto\\shell\\open\\command", "",
      "\"" + ProgramFolder() + "\\mailto_catcher.exe\" \"" + caught + "\" \"%1\"");
  Start();
  ClickAt(Static("support@quorvane.fr"), 5, 5);
  std::string address;
  // The file is reopened on each poll until its first line is non-empty, since the catcher writes
  // it from its own process.
  EXPECT_TRUE(WaitUntil([&] {
    std::ifstream in(caught, std::ios::binary);
    return std::getline(in, address) && !address.empty();
  }));
  // The whole address must match, subject and empty body included.
  EXPECT_EQ(address, "mailto:support@quorvane.fr?subject=Helvin installation.&body=");
}

TEST_F(Wizard, ProxyFieldsWithoutSystemProxy) {
  ScopedRegistryValue enable(HKEY_CURRENT_USER, kInternetSettings, "ProxyEnable", DWORD{0});
  ScopedRegistryValue server(HKEY_CURRENT_USER, kInternetSettings, "ProxyServer", std::monostate{});
  Start();
  // The edits have no text to be found by, so they are reached through the labels before them.
  HWND host = ControlAfter(Static("Serveur"));
  HWND port = ControlAfter(Static("Port"));
  EXPECT_EQ(WindowText(host), "");
  // With the proxy off, the host is expected empty and the port to show 0.
  EXPECT_EQ(WindowText(port), "0");
  EXPECT_FALSE(IsChecked(Button("Utiliser un proxy")));
}

TEST_F(Wizard, ProxyFieldsFromTheSystemProxy) {
  ScopedRegistryValue enable(HKEY_CURRENT_USER, kInternetSettings, "ProxyEnable", DWORD{1});
  ScopedRegistryValue server(HKEY_CURRENT_USER, kInternetSettings, "ProxyServer",
                             std::string("proxy:3128"));
  Start();
  // proxy:3128 is expected to be split at the colon into host proxy and port 3128, with the proxy
  // box ticked.
  EXPECT_EQ(WindowText(ControlAfter(Static("Serveur"))), "proxy");
  EXPECT_EQ(WindowText(ControlAfter(Static("Port"))), "3128");
  EXPECT_TRUE(IsChecked(Button("Utiliser un proxy")));
}

// The folder list starts in a fresh temporary folder with two sub-folders:
// entries "c:\", one per level of the temporary folder, "Apps", kLongName.
constexpr char kLongName[] =
    "Dossier des installations de la clinique Saint-Exupéry, bâtiment nord";

// Fixture on page 1 whose working folder is a fresh scratch folder holding Apps and kLongName, so
// the content of the folder list is known.
class Location : public Wizard {
 protected:
  void SetUp() override {
    folder_ = std::make_unique<ScratchFolder>("hvwizard");
    ::CreateDirectoryA((folder_->Path() + "\\Apps").c_str(), nullptr);
    ::CreateDirectoryA((folder_->Path() + "\\" + kLongName).c_str(), nullptr);
    Start(folder_->Path());
    GoToPage(1);
    list_ = FindControls(window_, "ListBox").at(0);
    // 3 counts the drive root, Apps and kLongName; Depth adds one entry per folder level.
    ASSERT_EQ(::SendMessageA(list_, LB_GETCOUNT, 0, 0), 3 + Depth());
  }
  // Levels of the temporary folder below the drive root.
  LRESULT Depth() const {
    LRESULT levels = 0;
    // Counts backslashes after the three characters of the drive root: C:\Temp\hvwizard1 gives
    // one, so two levels, and the list then holds five entries with Apps at 3 and kLongName at 4.
    for (char c : folder_->Path().substr(3)) levels += c == '\\';
    return levels + 1;
  }
  void ClickItem(LRESULT index, bool double_click) {
    auto height = static_cast<int>(::SendMessageA(list_, LB_GETITEMHEIGHT, 0, 0));
    auto top = ::SendMessageA(list_, LB_GETTOPINDEX, 0, 0);
    // Aims at the middle of the item's row, counted from the first visible item: with 16-pixel
    // items and top index 0, item 3 is clicked at x 40, y 56.
    ClickAt(list_, 40, static_cast<int>(index - top) * height + height / 2, double_click);
  }
  // Text of the control right after the Installer dans : label, which is the location the wizard
  // will install into.
  std::string Location17() { return WindowText(ControlAfter(Static("Installer dans :"))); }
  bool LocationBecomes(const std::string& expected) {
    return WaitUntil([&] { return Location17() == expected; });
  }

  std::unique_ptr<ScratchFolder> folder_;
  HWND list_ = nullptr;
};

TEST_F(Location, KeepsTheDefaultUntilTheListIsUsed) {
  EXPECT_EQ(Location17(), "C:\\Helvin");
}

TEST_F(Location, SingleClickGivesTheWorkingDirectory) {
  ClickItem(1, false);
  EXPECT_TRUE(LocationBecomes(folder_->Path() + "\\Helvin")) << Location17();
}

TEST_F(Location, DoubleClickOnAFolderOpensIt) {
  // 1 + Depth is the Apps entry, right after the last level of the working folder.
  ClickItem(1 + Depth(), true);
  EXPECT_TRUE(LocationBecomes(folder_->Path() + "\\Apps\\Helvin")) << Location17();
}

TEST_F(Location, LongFolderIsKeptWholeThoughTheListShortensIt) {
  // 2 + Depth is the kLongName entry.
  ClickItem(2 + Depth(), true);
  EXPECT_TRUE(LocationBecomes(folder_->Path() + "\\" + kLongName + "\\Helvin")) << Location17();
}

TEST_F(Location, EnterOnTheDriveRootGivesTheRootLocation) {
  ::SendMessageA(list_, LB_SETCURSEL, 0, 0);
  PressKey(list_, VK_RETURN);
  EXPECT_TRUE(LocationBecomes("C:\\Helvin"));
  // More than one entry shows that the root was opened.
  EXPECT_TRUE(WaitUntil([&] { return ::SendMessageA(list_, LB_GETCOUNT, 0, 0) > 1; }));
  EXPECT_EQ(program_->WaitForExit(200ms), std::nullopt)
      << "Enter opens the folder, it does not press a button";
}

TEST_F(Location, ChoosingADriveMovesTheListToIt) {
  HWND drives = FindControls(window_, "ComboBox").at(0);
  auto count = ::SendMessageA(drives, CB_GETCOUNT, 0, 0);
  LRESULT z = -1;
  char text[64];
  // CB_GETLBTEXT copies into the 64-byte text; an entry starting with lower-case z is taken as
  // that drive, and the last one found is used.
  for (LRESULT i = 0; i < count; ++i)
    if (::SendMessageA(drives, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text)) > 0 &&
        text[0] == 'z')
      z = i;
  // With a match, CB_SETCURSEL selects it; that message sends no CBN_SELCHANGE, so the
  // notification is posted to the parent by hand with the combo box's id.
  ASSERT_GE(z, 0) << "Wine maps the Unix root to Z:";
  ::SendMessageA(drives, CB_SETCURSEL, z, 0);
  ::PostMessageA(::GetParent(drives), WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(drives), CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(drives));
  EXPECT_TRUE(LocationBecomes("Z:\\Helvin")) << Location17();
}

}  // namespace
}  // namespace hv::testing
