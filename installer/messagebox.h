#pragma once
// The installer's one message window, shown modally by ShowCodedMessage: a
// centred text over a row of buttons, titled and coloured by the message
// code, always on top.
#include <string>

#include "ui/button.h"
#include "ui/edit.h"
#include "ui/form.h"
#include "ui/panel.h"
#include "ui/timer.h"

class Tmessageform : public TForm {
 public:
  Tmessageform();
  ~Tmessageform() override;

  TPanel* Panel2 = nullptr;
  TPanel* Panel3 = nullptr;
  TMemo* Memo1 = nullptr;
  TPanel* Panel1 = nullptr;
  TImage* Image1 = nullptr;
  TButton* oui = nullptr;
  TButton* non = nullptr;
  TButton* ok = nullptr;
  TButton* abandon = nullptr;
  TTimer* Timer1 = nullptr;

  void FormShow();
  void FormClose(TCloseAction& action);
  void ouiClick();
  void nonClick();
  void okClick();
  void abandonClick();
  void Timer1Timer();

 private:
  hv::win32::ScopedIcon icon_;
};

// The message window of the program: set while one exists.
extern Tmessageform* messageform;
