#pragma once
// The installation wizard: a warning page, the choice of the installation
// folder, the installation settings, and the page that shows the run.
#include <string>

#include "installer/window_message_processor.h"
#include "transfer/http/net_http.h"
#include "transfer/http/net_message_pump.h"
#include "transfer/zip/arc_meter_link.h"
#include "transfer/zip/arc_unzipper.h"
#include "ui/arc_meter.h"
#include "ui/button.h"
#include "ui/check_box.h"
#include "ui/check_list_box.h"
#include "ui/directory_list_box.h"
#include "ui/drive_combo_box.h"
#include "ui/edit.h"
#include "ui/form.h"
#include "ui/gauge.h"
#include "ui/label.h"
#include "ui/page_control.h"
#include "ui/panel.h"

// The maker's contact address: shown on the first page, and the "mailto:"
// link behind it.
inline constexpr char kContactAddress[] = "support@quorvane.fr";

class TForm1 : public TForm {
 protected:
  void Resized() override { LayOut(); }

 public:
  TForm1();

  TPaintBox* Header = nullptr;
  TPanel* Panel1 = nullptr;
  TPageControl* PageControl1 = nullptr;

  TTabSheet* TabSheet3 = nullptr;
  TLabel* Label2 = nullptr;
  TMemo* Memo3 = nullptr;
  TLabel* Label14 = nullptr;
  TButton* SpeedButton3 = nullptr;
  TButton* BitBtn1 = nullptr;

  TTabSheet* TabSheet2 = nullptr;
  TLabel* Label16 = nullptr;
  TDriveComboBox* DriveComboBox1 = nullptr;
  TDirectoryListBox* DirectoryListBox1 = nullptr;
  TLabel* Label15 = nullptr;
  TLabel* Label6 = nullptr;
  TLabel* Label17 = nullptr;
  TButton* SpeedButton1 = nullptr;
  TButton* SpeedButton5 = nullptr;
  TButton* BitBtn2 = nullptr;

  TTabSheet* TabSheet4 = nullptr;
  TGroupBox* GroupBox1 = nullptr;
  TCheckListBox* CheckListBox1 = nullptr;
  TCheckBox* sta = nullptr;
  TEdit* svnom = nullptr;
  TLabel* Label11 = nullptr;
  TLabel* Label10 = nullptr;
  TEdit* bd = nullptr;
  TBevel* Bevel1 = nullptr;
  TCheckBox* CheckBox2 = nullptr;
  TLabel* Label5 = nullptr;
  TEdit* Edit1 = nullptr;
  TLabel* Label4 = nullptr;
  TEdit* Edit2 = nullptr;
  TButton* SpeedButton12 = nullptr;
  TButton* SpeedButton7 = nullptr;
  TButton* BitBtn3 = nullptr;

  TTabSheet* Installation = nullptr;
  TLabel* RxLabel2 = nullptr;
  TGroupBox* GroupBox2 = nullptr;
  TLabel* Label8 = nullptr;
  TGauge* p1 = nullptr;
  TGauge* p2 = nullptr;
  TLabel* dh = nullptr;
  TGroupBox* GroupBox3 = nullptr;
  TArcMeter* ArcMeter2 = nullptr;
  TMemo* Memo4 = nullptr;
  TButton* cancel = nullptr;

  // The transfer components of the run: the download client, the pump that
  // keeps the window alive while it waits, the extraction component and the
  // link that feeds ArcMeter2.
  TNetHTTP http;
  TNetMessagePump NetMessagePump1;
  TArcMeterLink ArcMeterLink1;
  TArcUnZipper uz;

  // The computer's name in capitals, read at creation.
  std::string computerName;

  void FormCreate();
  void FormShow();
  void SpeedButton3Click();
  void SpeedButton4Click();
  void SpeedButton11Click();
  void SpeedButton12Click();
  void SpeedButton7Click();
  void BitBtn1Click();
  void cancelClick();
  void PageControl1Changing(bool& allow_change);
  void DirectoryListBox1Change();
  void staClick();
  void Label10Click();
  void Label11Click();
  void Label14Click();
  void httpWorkBegin(TNetBaseComponent* ASender, TWorkMode AWorkMode, std::int64_t AWorkCountMax);
  void httpWork(TNetBaseComponent* ASender, TWorkMode AWorkMode, std::int64_t AWorkCount);
  void uzArchiveProgress(TArcUnZipper& Sender, std::uint8_t Progress, bool& Abort);

  // The system proxy as one "host:port" text.
  std::string getproxy();
  // Puts the system proxy's host and port into Edit1 and Edit2; the box
  // "Utiliser un proxy" is left as it is.
  void FillProxyFields();

 private:
  void CreatePages();
  void CreateWarningPage();
  void CreateLocationPage();
  void CreateProceduresPage();
  void CreateInstallationPage();
  void ConnectHandlers();
  void PaintHeader(HDC dc, const RECT& area);
  void LayOut();

  hv::ApplicationMessageProcessor message_processor_;
  hv::win32::ScopedIcon icon_;
  hv::win32::ScopedIcon small_icon_;
};

extern TForm1* Form1;
