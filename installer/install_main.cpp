// The installer program: the wizard and its message window, then the event
// loop until the wizard closes.
#include <exception>

#include "installer/installer_formats.h"
#include "installer/messagebox.h"
#include "installer/unit1.h"
#include "ui/application.h"

int main() {
  try {
    // The formats a clinic workstation's French regional settings give; the
    // wizard puts its own over them when it is created.
    hv::ProcessFormats() = hv::FrenchRegionalFormats();
    Application.Initialize();
    Application.CreateForm<TForm1>();
    Application.CreateForm<Tmessageform>();
    Application.Run();
  } catch (...) {
    Application.HandleException(std::current_exception());
    return 1;
  }
  return 0;
}
