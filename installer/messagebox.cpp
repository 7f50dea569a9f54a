/*
 * Builds the installer's modal message window and refills it each time it is shown from the
 * numeric code left in Tag. FormShow decodes that code with ReadMessageCode, then sets the colour
 * and title, shows, enables and focuses the buttons, and sizes the window to the text. Each button
 * handler, and the auto-close timer, then leaves the answer in Tag: 0 for OK or timeout, 1 Oui, 2
 * Non, 3 Abandon.
 */
#include "installer/messagebox.h"

#include "installer/message_code.h"
#include "ui/glyphs.h"

// Set by the constructor, and cleared by the destructor only while it still points to that
// instance.
Tmessageform* messageform = nullptr;

namespace {

constexpr TColor kAlarmColor = 0xD9D9FF;  // RGB(255, 217, 217)
constexpr TFormStyle kMessageFormStyle{
    WS_POPUP | WS_CAPTION | WS_CLIPCHILDREN,
    WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_CONTROLPARENT | WS_EX_DLGMODALFRAME};

TFont ButtonFont() {
  return Arial(11, clWindowText, true);
}

}  // namespace

Tmessageform::Tmessageform() : TForm("messageform", "", {0, 0, 526, 200}, kMessageFormStyle) {
  SetFont({"Tahoma", 11, false, false, clWindowText});
  SetClientSize(518, 164);

  Panel2 = Add<TPanel>(this, "Panel2", TBounds{0, 0, 518, 164});
  Panel2->SetAlign(TAlign::alClient);
  Panel1 = Add<TPanel>(Panel2, "Panel1", TBounds{0, 115, 518, 49});
  Panel1->SetAlign(TAlign::alBottom);
  Panel3 = Add<TPanel>(Panel2, "Panel3", TBounds{0, 0, 518, 115});
  Panel3->SetAlign(TAlign::alClient);
  // Disabled so that its memo can neither take the focus nor be edited.
  Panel3->SetTabContainer(false);
  Panel3->SetEnabled(false);
  Memo1 = Add<TMemo>(Panel3, "Memo1", TBounds{0, 0, 518, 115}, "",
                     TMemoStyle{.border = false,
                                .word_wrap = true,
                                .read_only = true,
                                .centered = true,
                                .tab_stop = false});
  Memo1->SetFont(Arial(16, clWindowText, true));
  Memo1->SetAlign(TAlign::alClient);

  // One 32-pixel icon, owned by icon_, serves Image1 and both the large and the small window
  // icons.
  icon_ = hv::ui::CreateProgramIcon(32);
  Image1 = Add<TImage>(Panel1, "Image1", TBounds{8, 7, 32, 32}, icon_.get());
  oui = Add<TButton>(Panel1, "oui", TBounds{75, 4, 95, 40}, "&Oui",
                     TButtonStyle{.default_button = true, .modal_result = mrYes});
  non = Add<TButton>(Panel1, "non", TBounds{180, 4, 95, 40}, "&Non");
  ok = Add<TButton>(Panel1, "ok", TBounds{291, 4, 97, 40}, "Enter-OK",
                    TButtonStyle{.default_button = true, .modal_result = mrOk});
  abandon = Add<TButton>(Panel1, "abandon", TBounds{398, 4, 110, 40}, "Esc-Annuler",
                         TButtonStyle{.cancel = true, .modal_result = mrCancel});
  for (TButton* button : {oui, non, ok, abandon}) button->SetFont(ButtonFont());
  oui->SetGlyph(hv::ui::CreateGlyph(hv::ui::Glyph::kYes));
  non->SetGlyph(hv::ui::CreateGlyph(hv::ui::Glyph::kNo));
  ok->SetGlyph(hv::ui::CreateGlyph(hv::ui::Glyph::kOk));
  abandon->SetGlyph(hv::ui::CreateGlyph(hv::ui::Glyph::kAbandon));
  // Esc-Annuler is the only button left visible here, and FormShow never hides or disables it.
  for (TButton* button : {oui, non, ok}) button->SetVisible(false);

  // FormShow enables it for codes containing '-', and FormClose disables it again.
  Timer1 = Add<TTimer>(*this, 30000u);

  OnShow = [this] { FormShow(); };
  OnClose = [this](TCloseAction& action) { FormClose(action); };
  oui->OnClick = [this] { ouiClick(); };
  non->OnClick = [this] { nonClick(); };
  ok->OnClick = [this] { okClick(); };
  abandon->OnClick = [this] { abandonClick(); };
  Timer1->OnTimer = [this] { Timer1Timer(); };
  SetIcon(icon_.get(), icon_.get());
  messageform = this;
}

Tmessageform::~Tmessageform() {
  if (messageform == this) messageform = nullptr;
}

void Tmessageform::FormShow() {
  oui->SetCaption("&Oui");
  non->SetCaption("&Non");
  TButton* buttons[] = {ok, oui, non, abandon};  // in the order of their digits
  // Every show starts from a clean row: the three optional buttons are hidden and disabled, then
  // only those whose digit appears in the code are shown and enabled.
  for (TButton* button : {ok, oui, non}) button->SetVisible(false);
  for (TButton* button : {ok, oui, non}) button->SetEnabled(false);

  hv::MessageCodeRules rules = hv::ReadMessageCode(Tag);
  switch (rules.kind) {
    case hv::MessageKind::kInformation:
      Memo1->SetColor(clWhite);
      SetCaption(std::string(hv::kInformationTitle));
      break;
    case hv::MessageKind::kAttention:
      Memo1->SetColor(clYellow);
      SetCaption(std::string(hv::kAttentionTitle));
      break;
    case hv::MessageKind::kAlarm:
      Memo1->SetColor(kAlarmColor);
      SetCaption(std::string(hv::kAlarmTitle));
      break;
    // A code without 7, 8 or 9 keeps the memo colour and the title from the previous show.
    case hv::MessageKind::kUnchanged: break;
  }
  for (int i = 0; i < 4; ++i)
    if (rules.shown[i]) buttons[i]->SetVisible(true);
  for (int i = 0; i < 4; ++i)
    if (rules.shown[i]) buttons[i]->SetEnabled(true);
  if (rules.auto_close) Timer1->SetEnabled(true);
  // The focus follows the code's second character, e.g. 73 focuses Esc-Annuler.
  if (rules.focus != hv::kNoButton) SetActiveControl(buttons[rules.focus]);
  // From here Tag holds the answer rather than the code; it stays 0, OK, unless a handler changes
  // it.
  Tag = 0;

  // Starts from the base height of 200, then grows by 16 for each displayed line beyond three,
  // e.g. five lines give 232.
  SetHeight(200);
  SetHeight(hv::MessageWindowHeight(Memo1->DisplayedLineCount()));
  CenterOnScreen();
}

void Tmessageform::FormClose(TCloseAction&) {
  Timer1->SetEnabled(false);
}

// Unlike the other handlers this one does not call Close; the button carries modal result mrYes.
void Tmessageform::ouiClick() {
  Tag = 1;
}

void Tmessageform::nonClick() {
  Tag = 2;
  Close();
}

void Tmessageform::okClick() {
  Tag = 0;
  Close();
}

void Tmessageform::abandonClick() {
  Tag = 3;
  Close();
}

void Tmessageform::Timer1Timer() {
  // A timeout answers like OK.
  Tag = 0;
  Close();
}
