#include "installer/installation_run.h"

#include <span>
#include <string>

#include "base/ansi_string.h"
#include "base/date_time.h"
#include "base/memory_stream.h"
#include "installer/client_config.h"
#include "installer/download_check.h"
#include "installer/download_client.h"
#include "installer/download_file.h"
#include "installer/installation_wizard.h"
#include "installer/proxy_port.h"
#include "platform/file_operations.h"
#include "platform/file_system.h"
#include "platform/local_time.h"
#include "transfer/http/net_http.h"

// Program-wide: the installation folder of the run.
std::string installDir;

namespace hv {
namespace {

constexpr char kEnginePath[] = "/ravel/install/GDS32.DLL";
constexpr char kMainArchivePath[] = "/ravel/update/helvin26.zip";
constexpr char kUpdateArchivePath[] = "/ravel/update/maj_ravel.zip";

constexpr char kRetryText[] = "\r\nVous devez reprendre l'installation.";
constexpr char kProgramTransferError[] = "Erreur dans le transfert du program.";

std::span<const std::uint8_t> Bytes(const MemoryStream& stream) {
  return {stream.Data(), static_cast<std::size_t>(stream.Size())};
}

// How the run ends when it does not reach its success message.
enum class Outcome { kGoOn, kStop, kCloseAndStop };

class InstallationRun {
 public:
  InstallationRun(InstallationWizard& wizard, const DistributionSettings& distribution)
      : wizard_(wizard), distribution_(distribution), check_(distribution.vendor_key) {}

  void Execute() {
    wizard_.ShowInstallationPage();
    SetUpProxy();
    PrepareFolder();
    WriteConfiguration();
    if (FetchManifest() != Outcome::kGoOn) return;
    if (FetchEngineLibrary() != Outcome::kGoOn) return;
    wizard_.SetOverallProgress(1);
    wizard_.SetOverallProgress(2);
    if (FetchArchive(kMainArchivePath, "helvin26.zip", "Programme principal.", "Get helvin.zip ") !=
        Outcome::kGoOn)
      return;
    wizard_.SetOverallProgress(3);
    if (wizard_.Workstation()) {
      // A workstation fetches no update; one left in the folder is extracted
      // only when it is genuine.
      IsPresentAndGenuine(kUpdateArchivePath, "maj_ravel.zip");
    } else if (FetchArchive(kUpdateArchivePath, "maj_ravel.zip", "Programme Mise à jour.",
                            "Get maj_ravel.zip ") != Outcome::kGoOn) {
      return;
    }
    wizard_.SetOverallProgress(5);
    wizard_.SetOverallProgress(7);
    if (FileExists("helvin26.zip")) {
      if (Extract("helvin26.zip", "Décompression de helvin", [this] { PlaceProgram(); }) !=
          Outcome::kGoOn)
        return;
      wizard_.SetOverallProgress(8);
    }
    if (FileExists("maj_ravel.zip") &&
        Extract("maj_ravel.zip", "Décompression de maj_ravel", [] {}) != Outcome::kGoOn)
      return;
    for (const char* archive : {"helvin26.zip", "maj_ravel.zip", "ravel.zip", "kitolvar.zip"}) {
      static_cast<void>(RemoveFile(archive));
    }
    wizard_.ShowCodedMessage("Installation client effectué avec succès! ", 70);
    wizard_.CloseWindow();
  }

 private:
  std::string Url(const std::string& server, const char* path) const {
    std::string url = "http://" + server;
    if (distribution_.port != 80) url += ":" + std::to_string(distribution_.port);
    return url + path;
  }

  // The system setting wins over what was typed; the box decides whether it
  // is used.
  void SetUpProxy() {
    const ProxyFields fields = wizard_.RefillProxyFields();
    if (wizard_.ProxyBoxTicked() && !fields.host.empty()) {
      proxy_.ProxyServer = Trim(fields.host);
      proxy_.ProxyPort = ProxyPortFromText(fields.port);
    }
  }

  // Failures here escape the run: the application-wide handler reports them.
  void PrepareFolder() {
    installDir = wizard_.Location();
    wizard_.SetDateCaption(DateTimeToText(LocalNow()));
    if (!DirectoryExists(installDir)) CreateFolder(installDir);
    SetWorkingFolder(installDir);
  }

  void WriteConfiguration() {
    ClientConfigSettings settings;
    settings.workstation = wizard_.Workstation();
    settings.server_text = wizard_.ServerText();
    settings.database_text = wizard_.DatabaseText();
    settings.computer_name = wizard_.ComputerName();
    settings.install_dir = installDir;
    WriteClientConfig(settings);
  }

  // Each transfer step guards its own work: whatever fails in it, the run
  // answers with a message instead of an exception. A file that is not the
  // one the signed digest list names counts as a failed transfer.
  bool TryGet(const std::string& server, const char* path, MemoryStream& body) {
    try {
      wizard_.Fetch(Url(server, path), proxy_, kMaxDownloadSize, body);
      check_.CheckDownload(path, Bytes(body));
      return true;
    } catch (...) {
      return false;
    }
  }

  // The signed digest list, before anything is fetched or used, from the
  // primary server and else from the fallback, as the engine library. The
  // list and its signature come from one server: a pair from two servers
  // could belong to two releases. Neither is taken beyond the size it can
  // have: a server cannot make the run hold more for them.
  bool TryGetManifest(const std::string& server) {
    try {
      MemoryStream text;
      MemoryStream signature;
      wizard_.Fetch(Url(server, kManifestPath), proxy_, kMaxManifestSize, text);
      wizard_.Fetch(Url(server, kManifestSignaturePath), proxy_, kP256SignatureSize, signature);
      check_.TakeManifest(Bytes(text), Bytes(signature));
      return true;
    } catch (...) {
      return false;
    }
  }

  // Without the list nothing can be trusted: that stops the run as the
  // engine library's failed transfer would, on the page as in the message,
  // before anything is written.
  Outcome FetchManifest() {
    if (!check_.On()) return Outcome::kGoOn;
    if (TryGetManifest(distribution_.primary_server) ||
        TryGetManifest(distribution_.fallback_server))
      return Outcome::kGoOn;
    AnnounceEngineLibrary();
    wizard_.ShowCodedMessage("impossible de récupérer GDS32.DLL", 80);
    return Outcome::kStop;
  }

  void AnnounceEngineLibrary() {
    wizard_.SetStepCaption("Moteur de base de donnée");
    wizard_.Repaint();
    wizard_.AppendLog("Get GDS32.DLL");
  }

  // A file already in the folder is used only when the digest list vouches
  // for it; any other is deleted, so that it is fetched afresh.
  bool IsPresentAndGenuine(const char* path, const char* file) {
    if (!FileExists(file)) return false;
    if (check_.IsGenuine(path, file)) return true;
    static_cast<void>(RemoveFile(file));
    return false;
  }

  Outcome FetchEngineLibrary() {
    if (IsPresentAndGenuine(kEnginePath, "GDS32.DLL")) return Outcome::kGoOn;
    AnnounceEngineLibrary();
    MemoryStream body;
    if (!TryGet(distribution_.primary_server, kEnginePath, body)) {
      body.Clear();
      if (!TryGet(distribution_.fallback_server, kEnginePath, body)) {
        wizard_.ShowCodedMessage("impossible de récupérer GDS32.DLL", 80);
        return Outcome::kStop;
      }
    }
    SaveDownload(body, "GDS32.DLL");
    if (!FileExists("GDS32.DLL"))
      return CloseAfter(std::string("Erreur dans le transfert de firebird.") + kRetryText);
    return Outcome::kGoOn;
  }

  // The archives come from the primary server only.
  Outcome FetchArchive(const char* path, const char* file, const char* caption,
                       const char* log_line) {
    if (IsPresentAndGenuine(path, file)) return Outcome::kGoOn;
    const std::string url = Url(distribution_.primary_server, path);
    bool fetched = false;
    try {
      wizard_.SetStepCaption(caption);
      wizard_.AppendLog(log_line);
      MemoryStream body;
      wizard_.Fetch(url, proxy_, kMaxDownloadSize, body);
      check_.CheckDownload(path, Bytes(body));
      SaveDownload(body, file);
      fetched = true;
    } catch (...) {
      // Transfer and writing alike: the message names what could not be had.
    }
    if (!fetched) {
      wizard_.ShowCodedMessage("impossible de récupérer " + url, 80);
      return Outcome::kStop;
    }
    if (!FileExists(file)) return CloseAfter(kProgramTransferError + std::string(kRetryText));
    return Outcome::kGoOn;
  }

  // Extracts an archive of the folder and then does what its extraction
  // leads to. Members that fail count as a failed transfer, as does an
  // archive that cannot be opened or a failure of what follows: the archive
  // is deleted, so that the next run fetches it again.
  template <typename Then>
  Outcome Extract(const char* file, const char* log_line, Then then) {
    wizard_.AppendLog(log_line);
    wizard_.Repaint();
    try {
      if (wizard_.ExtractArchive(installDir + "\\" + file, installDir) > 0)
        return DropArchive(file);
      then();
    } catch (...) {
      return DropArchive(file);
    }
    return Outcome::kGoOn;
  }

  Outcome DropArchive(const char* file) {
    static_cast<void>(RemoveFile(file));
    return CloseAfter(kProgramTransferError + std::string(kRetryText));
  }

  // Only once the archive's members are all out: an archive whose members
  // fail must not leave the workstation without its former program.
  void PlaceProgram() {
    static_cast<void>(RemoveFile("helvin.exe"));
    static_cast<void>(RenameFile("helvin26.exe", "helvin.exe"));
    wizard_.CreateShortcuts(installDir + "\\helvin.exe", "helvin");
    for (const char* folder : {"c:\\windows\\system32\\", "c:\\windows\\sysWOW64\\"}) {
      wizard_.AppendLog(std::string("Copier GDS32.DLL sur ") + folder);
      static_cast<void>(
          CopyFileReplacing(installDir + "/GDS32.DLL", std::string(folder) + "GDS32.DLL"));
    }
  }

  Outcome CloseAfter(const std::string& message) {
    wizard_.ShowCodedMessage(message, 70);
    wizard_.CloseWindow();
    return Outcome::kCloseAndStop;
  }

  InstallationWizard& wizard_;
  const DistributionSettings& distribution_;
  DownloadCheck check_;
  TNetProxyConnectionInfo proxy_;  // none until the proxy step names one
};

}  // namespace

void RunInstallation(InstallationWizard& wizard, const DistributionSettings& distribution) {
  InstallationRun(wizard, distribution).Execute();
}

}  // namespace hv
