#pragma once
// What the installation run asks of the wizard window: the settings of its
// pages, the installation page it reports on, the message routine, closing
// the window, and the window's transfer components (the HTTP client http and
// the extraction component uz). The run decides, this only does: the wizard
// window does it for the program (installation_wizard_window.h), and the
// run's tests put a recording stand-in in its place.
#include <cstdint>
#include <string>

#include "installer/proxy_setting.h"

struct TNetProxyConnectionInfo;

namespace hv {

class MemoryStream;

class InstallationWizard {
 public:
  virtual ~InstallationWizard() = default;

  // Makes the next page, the installation page, the active one.
  virtual void ShowInstallationPage() = 0;
  // Puts the system's proxy into the proxy fields (Edit1, Edit2) as at the
  // window's creation, replacing what was typed, and returns what the fields
  // then hold.
  virtual ProxyFields RefillProxyFields() = 0;
  // The box "Utiliser un proxy" (CheckBox2), which the refill leaves alone.
  virtual bool ProxyBoxTicked() const = 0;

  virtual std::string Location() const = 0;      // Label17
  virtual bool Workstation() const = 0;          // the box sta
  virtual std::string ServerText() const = 0;    // svnom, as typed
  virtual std::string DatabaseText() const = 0;  // bd, as typed
  virtual std::string ComputerName() const = 0;  // upper case

  virtual void AppendLog(const std::string& line) = 0;          // Memo4
  virtual void SetStepCaption(const std::string& caption) = 0;  // Label8
  virtual void SetDateCaption(const std::string& text) = 0;     // dh
  virtual void SetOverallProgress(int step) = 0;                // p2, of 8
  // Repaints the window at once, before the run goes on with a long step.
  virtual void Repaint() = 0;

  // Shows text in the message window with the message code and returns once
  // the user has dismissed it; which button was used does not matter.
  virtual void ShowCodedMessage(const std::string& text, std::int32_t code) = 0;
  // The program ends once the run has returned.
  virtual void CloseWindow() = 0;

  // Receives url whole into body, through the proxy when it names a server;
  // any failure of the transfer raises, possibly after part of the body. A
  // body over max_body_size bytes fails as soon as its announced length or
  // its bytes go beyond it.
  virtual void Fetch(const std::string& url, const TNetProxyConnectionInfo& proxy,
                     std::int64_t max_body_size, MemoryStream& body) = 0;
  // Extracts every member of the archive file straight into folder, with the
  // archive password, and returns how many members could not be extracted.
  // Raises when the archive cannot be opened; the archive is released
  // either way, so that the file can be deleted.
  virtual int ExtractArchive(const std::string& archive, const std::string& folder) = 0;
  // A shortcut to target on the desktop and one in the Start-menu programs
  // folder. Raises when the shell's link object or a folder's registry
  // entry cannot be used.
  virtual void CreateShortcuts(const std::string& target, const std::string& description) = 0;
};

}  // namespace hv
