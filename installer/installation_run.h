#pragma once
// The installation run that "Procéder" starts: configuration file, downloads,
// extraction, shortcuts, system-folder copies, clean-up and the outcome. The
// run makes every decision and asks the wizard window for the rest through
// InstallationWizard, so it builds and is tested everywhere.
#include <optional>
#include <string>

#include "platform/crypto.h"

// The installation folder, set by the run from the wizard's location.
extern std::string installDir;

namespace hv {

class InstallationWizard;

// Where the run fetches from and whom it trusts. The program takes them from
// its build settings (built_in_distribution.h); tests give their own.
struct DistributionSettings {
  std::string primary_server;   // host
  std::string fallback_server;  // host, asked for the engine library only
  int port = 80;                // both servers'; the URLs name no port 80
  // Without it the run checks nothing it downloads, as before there were
  // signed digest lists.
  std::optional<P256PublicKey> vendor_key;
};

void RunInstallation(InstallationWizard& wizard, const DistributionSettings& distribution);

}  // namespace hv
