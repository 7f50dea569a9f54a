/*
 * Shows coded messages in the shared message window, creating it when no form of that name exists.
 */
#include "installer/fonction.h"

#include "base/ansi_string.h"
#include "installer/messagebox.h"
#include "ui/application.h"

bool FormExists(const std::string& name) {
  const auto& forms = Application.Forms();
  for (auto form = forms.rbegin(); form != forms.rend(); ++form)
    if (hv::SameText((*form)->Name(), name)) return true;
  return false;
}

int ShowCodedMessage(const std::string& text, std::int32_t code) {
  if (!FormExists("messageform") || !messageform) Application.CreateForm<Tmessageform>();
  // A message already on screen is not interrupted; 0 is returned instead.
  if (messageform->Showing()) return 0;
  // Tag carries the code in and the window's answer back out.
  messageform->Tag = code;
  messageform->Memo1->SetText("\r\n" + text);
  messageform->ShowModal();
  return messageform->Tag;
}
