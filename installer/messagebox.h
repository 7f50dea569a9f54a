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

  TPanel* Panel2;
  TPanel* Panel3;
  TMemo* Memo1;
  TPanel* Panel1;
  TImage* Image1;
  TButton* oui;
  TButton* non;
  TButton* ok;
  TButton* abandon;
  TTimer* Timer1;

  void FormShow();
  void FormClose(TCloseAction& action);
  void ouiClick();
  void nonClick();
  void okClick();
  void abandonClick();
  void Timer1Timer();

 private:
  hv::ui::ScopedIcon icon_;
};

// The message window of the program: set while one exists.
extern Tmessageform* messageform;
