#include "installer/unit1.h"

#include <shellapi.h>

#include "base/ansi_string.h"
#include "installer/download_client.h"
#include "installer/fonction.h"
#include "installer/install_location.h"
#include "installer/installation_wizard_window.h"
#include "installer/installer_formats.h"
#include "installer/proxy_setting.h"
#include "platform/registry.h"
#include "ui/application.h"
#include "ui/glyphs.h"

TForm1* Form1 = nullptr;

namespace {

constexpr int kDesignWidth = 500;
constexpr int kDesignHeight = 404;
constexpr int kHeaderHeight = 76;
constexpr int kTitleHeight = 26;
constexpr COLORREF kHeaderBlue = RGB(58, 110, 165);
constexpr char kComputerNameKey[] =
    "System\\CurrentControlSet\\Control\\ComputerName\\ComputerName";
const std::string kContactMail =
    std::string("mailto:") + kContactAddress + "?subject=Helvin installation.&body=";

}  // namespace

TForm1::TForm1() : TForm("Form1", "Quorvane - Installation", {0, 0, kDesignWidth, kDesignHeight}) {
  Form1 = this;
  icon_ = hv::ui::CreateProgramIcon(32);
  small_icon_ = hv::ui::CreateProgramIcon(16);
  SetIcon(icon_.get(), small_icon_.get());
  SetFont({"Tahoma", 11, false, false, clWindowText});

  Header = Add<TPaintBox>(this, "Header", TBounds{0, 0, ClientWidth(), kHeaderHeight});
  Header->OnPaint = [this](HDC dc, const RECT& area) { PaintHeader(dc, area); };
  // The title strip is created before the pages so that it lies over them
  // and covers their row of selectors once they move up.
  Panel1 = Add<TPanel>(this, "Panel1", TBounds{0, kHeaderHeight, ClientWidth(), kTitleHeight},
                       "Installation client");
  Panel1->SetColor(clWhite);
  Panel1->SetFont(Arial(19));
  int pages_top = kHeaderHeight + kTitleHeight;
  PageControl1 = Add<TPageControl>(
      this, "PageControl1", TBounds{0, pages_top, ClientWidth(), ClientHeight() - pages_top});
  CreatePages();
  ConnectHandlers();
  FormCreate();
  // Centred as the window opens, after its creation made it shorter.
  CenterOnScreen();
}

void TForm1::ConnectHandlers() {
  OnShow = [this] { FormShow(); };
  SpeedButton3->OnClick = [this] { SpeedButton3Click(); };
  SpeedButton5->OnClick = [this] { SpeedButton4Click(); };
  SpeedButton1->OnClick = [this] { SpeedButton11Click(); };
  SpeedButton12->OnClick = [this] { SpeedButton12Click(); };
  SpeedButton7->OnClick = [this] { SpeedButton7Click(); };
  for (TButton* button : {BitBtn1, BitBtn2, BitBtn3}) button->OnClick = [this] { BitBtn1Click(); };
  cancel->OnClick = [this] { cancelClick(); };
  PageControl1->OnChanging = [this](bool& allow) { PageControl1Changing(allow); };
  DirectoryListBox1->OnChange = [this] { DirectoryListBox1Change(); };
  DirectoryListBox1->OnClick = [this] { DirectoryListBox1Change(); };
  sta->OnClick = [this] { staClick(); };
  Label10->OnClick = [this] { Label10Click(); };
  Label11->OnClick = [this] { Label11Click(); };
  Label14->OnClick = [this] { Label14Click(); };

  hv::ApplyInstallerClientSettings(http);
  http.OnWorkBegin = [this](TNetBaseComponent* sender, TWorkMode mode, std::int64_t maximum) {
    httpWorkBegin(sender, mode, maximum);
  };
  http.OnWork = [this](TNetBaseComponent* sender, TWorkMode mode, std::int64_t count) {
    httpWork(sender, mode, count);
  };

  ArcMeterLink1.SetMeter(ArcMeter2);
  uz.SetExtractOptions(0);
  uz.SetArchiveProgressMeter(&ArcMeterLink1);
  uz.SetItemProgressMeter(&ArcMeterLink1);
  uz.OnArchiveProgress = [this](TArcUnZipper& sender, std::uint8_t progress, bool& abort) {
    uzArchiveProgress(sender, progress, abort);
  };
}

void TForm1::FormCreate() {
  Application.SetTitle("Installation Helvin");
  hv::SetInstallerFormats();
  DirectoryListBox1->SelectItem(0);
  for (int i = 0; i < CheckListBox1->Count(); ++i) CheckListBox1->SetChecked(i, true);
  PageControl1->SetTop(PageControl1->Bounds().top - 25);
  SetHeight(Height() - 20);
  PageControl1->SetActivePageIndex(0);

  try {
    computerName =
        hv::UpperCase(hv::ReadRegistryText(hv::RegistryRoot::kLocalMachine, kComputerNameKey,
                                           "computername", hv::KeyOpening::kCreateIfMissing)
                          .value_or(""));
  } catch (const hv::ERegistryException&) {
    // A value that is not text counts as missing; the name is only a default.
    computerName.clear();
  }
  FillProxyFields();
  // Only here: the run refills the fields but leaves the box as the user
  // left it.
  if (!Edit1->Text().empty()) CheckBox2->SetChecked(true);
}

// The pages follow the window's size; the title strip keeps covering the
// row of page selectors.
void TForm1::LayOut() {
  if (!PageControl1) return;
  TBounds pages = PageControl1->Bounds();
  PageControl1->SetBounds({0, pages.top, ClientWidth(), ClientHeight() - pages.top});
  Header->SetBounds({0, 0, ClientWidth(), kHeaderHeight});
  Panel1->SetBounds({0, kHeaderHeight, ClientWidth(), kTitleHeight});
  Header->Invalidate();
}

// The archives' password is a build setting (HV_ARCHIVE_PASSWORD), not a
// literal of the sources.
void TForm1::FormShow() {
  staClick();
  uz.SetPassword(HV_ARCHIVE_PASSWORD);
}

void TForm1::SpeedButton3Click() {
  PageControl1->SetActivePageIndex(PageControl1->ActivePageIndex() + 1);
}
void TForm1::SpeedButton4Click() {
  PageControl1->SetActivePageIndex(PageControl1->ActivePageIndex() + 1);
}
void TForm1::SpeedButton11Click() {
  PageControl1->SetActivePageIndex(PageControl1->ActivePageIndex() - 1);
}
void TForm1::SpeedButton12Click() {
  PageControl1->SetActivePageIndex(PageControl1->ActivePageIndex() - 1);
}
void TForm1::SpeedButton7Click() {
  RunInstallation(*this);
}

void TForm1::BitBtn1Click() {
  Close();
}

void TForm1::cancelClick() {
  if (ShowCodedMessage("Abandonner l'installation", 721) == 1) TApplication::Halt(0);
}

void TForm1::PageControl1Changing(bool& allow_change) {
  allow_change = false;
}

// Label15 carries the folder in full (it only draws it shortened), so the
// location is always a usable path, however long.
void TForm1::DirectoryListBox1Change() {
  Label17->SetCaption(hv::InstallLocationFor(Label15->Caption()));
}

void TForm1::staClick() {
  svnom->SetEnabled(sta->Checked());
  bd->SetEnabled(sta->Checked());
  CheckListBox1->SetChecked(1, !sta->Checked());
}

void TForm1::Label10Click() {
  bd->SetText("C:\\helvin\\ravel.ib");
}
void TForm1::Label11Click() {
  svnom->SetText(Label11->Caption());
}

void TForm1::Label14Click() {
  ::ShellExecuteA(Handle(), "open", kContactMail.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void TForm1::httpWorkBegin(TNetBaseComponent*, TWorkMode, std::int64_t AWorkCountMax) {
  p1->SetMaxValue(AWorkCountMax);
}

// Keeps the window alive during a transfer: the cancel question can be
// answered from here.
void TForm1::httpWork(TNetBaseComponent*, TWorkMode, std::int64_t AWorkCount) {
  p1->SetProgress(AWorkCount);
  Application.ProcessMessages();
}

// Keeps the window alive while an archive is read; never asks for an abort.
void TForm1::uzArchiveProgress(TArcUnZipper&, std::uint8_t, bool&) {
  Application.ProcessMessages();
}

std::string TForm1::getproxy() {
  return hv::GetProxy();
}

void TForm1::FillProxyFields() {
  hv::ProxyFields fields = hv::SplitProxyText(getproxy());
  Edit1->SetText(fields.host);
  Edit2->SetText(fields.port);
}

void TForm1::PaintHeader(HDC dc, const RECT& area) {
  // Vertical gradient, white at the top.
  int height = area.bottom - area.top;
  for (int y = 0; y < height; ++y) {
    int share = height > 1 ? y * 255 / (height - 1) : 0;
    COLORREF color = RGB(255 + (GetRValue(kHeaderBlue) - 255) * share / 255,
                         255 + (GetGValue(kHeaderBlue) - 255) * share / 255,
                         255 + (GetBValue(kHeaderBlue) - 255) * share / 255);
    hv::win32::ScopedBrush brush(::CreateSolidBrush(color));
    RECT line{area.left, area.top + y, area.right, area.top + y + 1};
    ::FillRect(dc, &line, brush.get());
  }
  ::DrawIconEx(dc, 16, (height - 48) / 2, icon_.get(), 48, 48, 0, nullptr, DI_NORMAL);

  RECT word{area.right - 189 - 12, (height - 60) / 2, area.right - 12, (height - 60) / 2 + 60};
  hv::ui::DrawHeartbeat(dc, word.left - 44, (height - 40) / 2, 40);
  hv::win32::ScopedFont font = hv::ui::CreateFontHandle({"Tahoma", 53, true, false, clBlack});
  hv::win32::SelectedObject selected(dc, font.get());
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, RGB(0, 0, 0));
  ::DrawTextA(dc, "helvin", 6, &word, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}
