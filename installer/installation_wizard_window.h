#pragma once
// The wizard window behind the installation run's interface: its controls,
// its transfer components and the message routine.
#include "installer/installation_wizard.h"

class TForm1;

namespace hv {

class InstallationWizardWindow final : public InstallationWizard {
 public:
  explicit InstallationWizardWindow(TForm1& form) : form_(form) {}

  void ShowInstallationPage() override;
  ProxyFields RefillProxyFields() override;
  bool ProxyBoxTicked() const override;

  std::string Location() const override;
  bool Workstation() const override;
  std::string ServerText() const override;
  std::string DatabaseText() const override;
  std::string ComputerName() const override;

  void AppendLog(const std::string& line) override;
  void SetStepCaption(const std::string& caption) override;
  void SetDateCaption(const std::string& text) override;
  void SetOverallProgress(int step) override;
  void Repaint() override;

  void ShowCodedMessage(const std::string& text, std::int32_t code) override;
  void CloseWindow() override;

  void Fetch(const std::string& url, const TNetProxyConnectionInfo& proxy,
             std::int64_t max_body_size, MemoryStream& body) override;
  int ExtractArchive(const std::string& archive, const std::string& folder) override;
  void CreateShortcuts(const std::string& target, const std::string& description) override;

 private:
  TForm1& form_;
};

}  // namespace hv

// "Procéder": the installation run on the wizard window, with the servers
// and the vendor's key of the build.
void RunInstallation(TForm1& form);
