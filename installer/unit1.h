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

  TPaintBox* Header;
  TPanel* Panel1;
  TPageControl* PageControl1;

  TTabSheet* TabSheet3;
  TLabel* Label2;
  TMemo* Memo3;
  TLabel* Label14;
  TButton* SpeedButton3;
  TButton* BitBtn1;

  TTabSheet* TabSheet2;
  TLabel* Label16;
  TDriveComboBox* DriveComboBox1;
  TDirectoryListBox* DirectoryListBox1;
  TLabel* Label15;
  TLabel* Label6;
  TLabel* Label17;
  TButton* SpeedButton1;
  TButton* SpeedButton5;
  TButton* BitBtn2;

  TTabSheet* TabSheet4;
  TGroupBox* GroupBox1;
  TCheckListBox* CheckListBox1;
  TCheckBox* sta;
  TEdit* svnom;
  TLabel* Label11;
  TLabel* Label10;
  TEdit* bd;
  TBevel* Bevel1;
  TCheckBox* CheckBox2;
  TLabel* Label5;
  TEdit* Edit1;
  TLabel* Label4;
  TEdit* Edit2;
  TButton* SpeedButton12;
  TButton* SpeedButton7;
  TButton* BitBtn3;

  TTabSheet* Installation;
  TLabel* RxLabel2;
  TGroupBox* GroupBox2;
  TLabel* Label8;
  TGauge* p1;
  TGauge* p2;
  TLabel* dh;
  TGroupBox* GroupBox3;
  TArcMeter* ArcMeter2;
  TMemo* Memo4;
  TButton* cancel;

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
  // Puts the system proxy's host and port into Edit1 and Edit2.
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
  hv::ui::ScopedIcon icon_;
  hv::ui::ScopedIcon small_icon_;
};

extern TForm1* Form1;
