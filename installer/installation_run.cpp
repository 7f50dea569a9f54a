#include "installer/installation_run.h"

#include "installer/unit1.h"

// The run's first step: from the settings page to the installation page.
// The transfers follow it here once the download and extraction parts are in.
void RunInstallation(TForm1& form) {
  form.PageControl1->SetActivePageIndex(form.PageControl1->ActivePageIndex() + 1);
}
