/*
 * Adapts the wizard form to the InstallationWizard interface that the installation run drives.
 * Each method reads or sets one control of TForm1, or forwards to the HTTP, extraction, shortcut
 * or message routines with the form's components. The free RunInstallation wraps the form for one
 * run with the build's distribution settings. The adapter holds only a reference, so the form must
 * outlive the run.
 */
#include "installer/installation_wizard_window.h"

#include "base/memory_stream.h"
#include "installer/archive_extraction.h"
#include "installer/built_in_distribution.h"
#include "installer/download_client.h"
#include "installer/fonction.h"
#include "installer/installation_run.h"
#include "installer/shortcuts.h"
#include "installer/unit1.h"

namespace hv {

void InstallationWizardWindow::ShowInstallationPage() {
  // Advances one page from the current one, so the page before the installation page must be the
  // active one.
  form_.PageControl1->SetActivePageIndex(form_.PageControl1->ActivePageIndex() + 1);
}

ProxyFields InstallationWizardWindow::RefillProxyFields() {
  // FillProxyFields overwrites Edit1 and Edit2 first, so the returned fields hold the system
  // setting rather than typed text.
  form_.FillProxyFields();
  return {form_.Edit1->Text(), form_.Edit2->Text()};
}

bool InstallationWizardWindow::ProxyBoxTicked() const {
  return form_.CheckBox2->Checked();
}

std::string InstallationWizardWindow::Location() const {
  return form_.Label17->Caption();
}

bool InstallationWizardWindow::Workstation() const {
  return form_.sta->Checked();
}

std::string InstallationWizardWindow::ServerText() const {
  return form_.svnom->Text();
}

std::string InstallationWizardWindow::DatabaseText() const {
  return form_.bd->Text();
}

std::string InstallationWizardWindow::ComputerName() const {
  return form_.computerName;
}

void InstallationWizardWindow::AppendLog(const std::string& line) {
  // The memo starts with one empty line, which its empty text stands for.
  if (form_.Memo4->Text().empty()) {
    form_.Memo4->SetText("\r\n" + line);
  } else {
    form_.Memo4->AddLine(line);
  }
}

void InstallationWizardWindow::SetStepCaption(const std::string& caption) {
  form_.Label8->SetCaption(caption);
}

void InstallationWizardWindow::SetDateCaption(const std::string& text) {
  form_.dh->SetCaption(text);
}

void InstallationWizardWindow::SetOverallProgress(int step) {
  form_.p2->SetProgress(step);
}

void InstallationWizardWindow::Repaint() {
  form_.Repaint();
}

// The answer returned by the global routine is dropped; the run only waits for the message to be
// dismissed.
void InstallationWizardWindow::ShowCodedMessage(const std::string& text, std::int32_t code) {
  ::ShowCodedMessage(text, code);
}

void InstallationWizardWindow::CloseWindow() {
  form_.Close();
}

void InstallationWizardWindow::Fetch(const std::string& url, const TNetProxyConnectionInfo& proxy,
                                     std::int64_t max_body_size, MemoryStream& body) {
  FetchWithLimit(form_.http, url, proxy, max_body_size, body);
}

int InstallationWizardWindow::ExtractArchive(const std::string& archive,
                                             const std::string& folder) {
  return ExtractCountingFailures(form_.uz, archive, folder);
}

void InstallationWizardWindow::CreateShortcuts(const std::string& target,
                                               const std::string& description) {
  CreateShortcut(target, kShortcutDesktop, "", "", "", description);
  // The second shortcut goes to the folder GetProgramDir returns; a throw from the first skips it.
  CreateShortcut(target, kShortcutGivenFolder, GetProgramDir(), "", "", description);
}

}  // namespace hv

void RunInstallation(TForm1& form) {
  // Lives only for this call; the run keeps no reference to it after returning.
  hv::InstallationWizardWindow wizard(form);
  hv::RunInstallation(wizard, hv::BuiltInDistribution());
}
