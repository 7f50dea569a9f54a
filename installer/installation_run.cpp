#include "installer/installation_run.h"

#include <exception>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/ansi_string.h"
#include "base/date_time.h"
#include "base/memory_stream.h"
#include "installer/client_config.h"
#include "installer/download_check.h"
#include "installer/download_file.h"
#include "installer/fonction.h"
#include "installer/proxy_port.h"
#include "installer/shortcuts.h"
#include "installer/unit1.h"
#include "installer/vendor_key.h"
#include "platform/file_operations.h"
#include "platform/file_system.h"
#include "platform/local_time.h"

// Program-wide: the installation folder of the run.
std::string installDir;

namespace {

// The distribution servers are build settings (HV_PRIMARY_SERVER,
// HV_FALLBACK_SERVER, HV_SERVER_PORT): the test builds point them at loopback
// on a port of their own, so they need neither port 80 nor administrator
// rights; on the standard port the URLs name no port at all.
constexpr char kPrimaryServer[] = HV_PRIMARY_SERVER;
constexpr char kFallbackServer[] = HV_FALLBACK_SERVER;
constexpr int kServerPort = HV_SERVER_PORT;
static_assert(kServerPort > 0 && kServerPort <= 65535);

// The vendor's public key is a build setting too (HV_VENDOR_PUBLIC_KEY): the
// base64 text of its PEM file, read here at compile time. Without it the run
// checks nothing it downloads, as before there were signed digest lists.
constexpr std::string_view kVendorKeyText = HV_VENDOR_PUBLIC_KEY;
constexpr std::optional<hv::P256PublicKey> kVendorKey = hv::P256KeyFromBase64(kVendorKeyText);
static_assert(kVendorKeyText.empty() || kVendorKey.has_value(), "HV_VENDOR_PUBLIC_KEY is no P-256 public key");

constexpr char kEnginePath[] = "/ravel/install/GDS32.DLL";
constexpr char kMainArchivePath[] = "/ravel/update/helvin26.zip";
constexpr char kUpdateArchivePath[] = "/ravel/update/maj_ravel.zip";

constexpr char kRetryText[] = "\r\nVous devez reprendre l'installation.";
constexpr char kProgramTransferError[] = "Erreur dans le transfert du program.";

std::string Url(const char* server, const char* path) {
  std::string url = std::string("http://") + server;
  if (kServerPort != 80) url += ":" + std::to_string(kServerPort);
  return url + path;
}

std::span<const std::uint8_t> Bytes(const hv::MemoryStream& stream) {
  return {stream.Data(), static_cast<std::size_t>(stream.Size())};
}

// How the run ends when it does not reach its success message.
enum class Outcome { kGoOn, kStop, kCloseAndStop };

// Counts, through the extraction component's failure event, the members that
// could not be extracted (wrong password, CRC mismatch, unsafe name, damaged
// data) while it is in scope. The extractor goes on after such a member, so
// without this a program archive that extracts nothing reads as a success.
class MemberFailureCount {
 public:
  explicit MemberFailureCount(TArcUnZipper& unzipper)
      : unzipper_(unzipper), previous_(unzipper.OnProcessItemFailure) {
    unzipper_.OnProcessItemFailure = [this](TArcUnZipper&, TArcZipItem&, TArcProcessType,
                                            TArcErrorClass, int) { ++failures_; };
  }
  ~MemberFailureCount() { unzipper_.OnProcessItemFailure = previous_; }
  MemberFailureCount(const MemberFailureCount&) = delete;
  MemberFailureCount& operator=(const MemberFailureCount&) = delete;
  bool Any() const { return failures_ > 0; }

 private:
  TArcUnZipper& unzipper_;
  TArcUnZipper::TArcArchiveItemFailureEvent previous_;
  int failures_ = 0;
};

class InstallationRun {
 public:
  explicit InstallationRun(TForm1& form) : form_(form) {}

  void Execute() {
    ShowInstallationPage();
    SetUpProxy();
    PrepareFolder();
    WriteConfiguration();
    if (FetchManifest() != Outcome::kGoOn) return;
    if (FetchEngineLibrary() != Outcome::kGoOn) return;
    form_.p2->SetProgress(1);
    form_.p2->SetProgress(2);
    if (FetchArchive(kMainArchivePath, "helvin26.zip", "Programme principal.", "Get helvin.zip ") != Outcome::kGoOn) return;
    form_.p2->SetProgress(3);
    if (form_.sta->Checked()) {
      // A workstation fetches no update; one left in the folder is extracted
      // only when it is genuine.
      IsPresentAndGenuine(kUpdateArchivePath, "maj_ravel.zip");
    } else if (FetchArchive(kUpdateArchivePath, "maj_ravel.zip", "Programme Mise à jour.", "Get maj_ravel.zip ") !=
               Outcome::kGoOn) {
      return;
    }
    form_.p2->SetProgress(5);
    form_.p2->SetProgress(7);
    if (hv::FileExists("helvin26.zip")) {
      if (ExtractMainArchive() != Outcome::kGoOn) return;
      form_.p2->SetProgress(8);
    }
    if (hv::FileExists("maj_ravel.zip") && ExtractUpdateArchive() != Outcome::kGoOn) return;
    for (const char* archive : {"helvin26.zip", "maj_ravel.zip", "ravel.zip", "kitolvar.zip"}) {
      static_cast<void>(hv::RemoveFile(archive));
    }
    ShowCodedMessage("Installation client effectué avec succès! ", 70);
    form_.Close();
  }

 private:
  void ShowInstallationPage() {
    form_.PageControl1->SetActivePageIndex(form_.PageControl1->ActivePageIndex() + 1);
  }

  // The system setting wins over what was typed; the box decides whether it
  // is used.
  void SetUpProxy() {
    form_.FillProxyFields();
    TNetProxyConnectionInfo& proxy = form_.http.ProxyParams;
    if (form_.CheckBox2->Checked() && !form_.Edit1->Text().empty()) {
      proxy.ProxyServer = hv::Trim(form_.Edit1->Text());
      proxy.ProxyPort = hv::ProxyPortFromText(form_.Edit2->Text());
    } else {
      proxy.ProxyServer.clear();
      proxy.ProxyPort = 0;
    }
  }

  // Failures here escape the run: the application-wide handler reports them.
  void PrepareFolder() {
    installDir = form_.Label17->Caption();
    form_.dh->SetCaption(hv::DateTimeToText(hv::LocalNow()));
    if (!hv::DirectoryExists(installDir)) hv::CreateFolder(installDir);
    hv::SetWorkingFolder(installDir);
  }

  void WriteConfiguration() {
    hv::ClientConfigSettings settings;
    settings.workstation = form_.sta->Checked();
    settings.server_text = form_.svnom->Text();
    settings.database_text = form_.bd->Text();
    settings.computer_name = form_.computerName;
    settings.install_dir = installDir;
    hv::WriteClientConfig(settings);
  }

  void Log(const std::string& line) {
    // The memo starts with one empty line, which its empty text stands for.
    if (form_.Memo4->Text().empty()) {
      form_.Memo4->SetText("\r\n" + line);
    } else {
      form_.Memo4->AddLine(line);
    }
  }

  // Each transfer step guards its own work: whatever fails in it, the run
  // answers with a message instead of an exception. A file that is not the
  // one the signed digest list names counts as a failed transfer.
  bool TryGet(const char* server, const char* path, hv::MemoryStream& body) {
    try {
      form_.http.Get(Url(server, path), body);
      check_.CheckDownload(path, Bytes(body));
      return true;
    } catch (...) {
      return false;
    }
  }

  // The signed digest list, before anything is fetched or used, from the
  // primary server and else from the fallback, as the engine library. The
  // list and its signature come from one server: a pair from two servers
  // could belong to two releases.
  bool TryGetManifest(const char* server) {
    try {
      hv::MemoryStream text;
      hv::MemoryStream signature;
      form_.http.Get(Url(server, hv::kManifestPath), text);
      form_.http.Get(Url(server, hv::kManifestSignaturePath), signature);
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
    if (TryGetManifest(kPrimaryServer) || TryGetManifest(kFallbackServer)) return Outcome::kGoOn;
    AnnounceEngineLibrary();
    ShowCodedMessage("impossible de récupérer GDS32.DLL", 80);
    return Outcome::kStop;
  }

  void AnnounceEngineLibrary() {
    form_.Label8->SetCaption("Moteur de base de donnée");
    form_.Repaint();
    Log("Get GDS32.DLL");
  }

  // A file already in the folder is used only when the digest list vouches
  // for it; any other is deleted, so that it is fetched afresh.
  bool IsPresentAndGenuine(const char* path, const char* file) {
    if (!hv::FileExists(file)) return false;
    if (check_.IsGenuine(path, file)) return true;
    static_cast<void>(hv::RemoveFile(file));
    return false;
  }

  Outcome FetchEngineLibrary() {
    if (IsPresentAndGenuine(kEnginePath, "GDS32.DLL")) return Outcome::kGoOn;
    AnnounceEngineLibrary();
    hv::MemoryStream body;
    if (!TryGet(kPrimaryServer, kEnginePath, body)) {
      body.Clear();
      if (!TryGet(kFallbackServer, kEnginePath, body)) {
        ShowCodedMessage("impossible de récupérer GDS32.DLL", 80);
        return Outcome::kStop;
      }
    }
    hv::SaveDownload(body, "GDS32.DLL");
    if (!hv::FileExists("GDS32.DLL")) return CloseAfter(std::string("Erreur dans le transfert de firebird.") + kRetryText);
    return Outcome::kGoOn;
  }

  Outcome FetchArchive(const char* path, const char* file, const char* caption, const char* log_line) {
    if (IsPresentAndGenuine(path, file)) return Outcome::kGoOn;
    const std::string url = Url(kPrimaryServer, path);
    bool fetched = false;
    try {
      form_.Label8->SetCaption(caption);
      Log(log_line);
      hv::MemoryStream body;
      form_.http.Get(url, body);
      check_.CheckDownload(path, Bytes(body));
      hv::SaveDownload(body, file);
      fetched = true;
    } catch (...) {
      // Transfer and writing alike: the message names what could not be had.
    }
    if (!fetched) {
      ShowCodedMessage("impossible de récupérer " + url, 80);
      return Outcome::kStop;
    }
    if (!hv::FileExists(file)) return CloseAfter(kProgramTransferError + std::string(kRetryText));
    return Outcome::kGoOn;
  }

  void OpenArchive(const char* file) {
    form_.uz.SetFileName(installDir + "\\" + file);
    form_.uz.SetBaseDirectory(installDir);
  }

  // An archive that fails is deleted, so that the next run fetches it again.
  Outcome DropArchive(const char* file) {
    form_.uz.ReleaseArchive();
    static_cast<void>(hv::RemoveFile(file));
    return CloseAfter(kProgramTransferError + std::string(kRetryText));
  }

  Outcome ExtractMainArchive() {
    Log("Décompression de helvin");
    form_.Repaint();
    try {
      OpenArchive("helvin26.zip");
      const MemberFailureCount failures(form_.uz);
      form_.uz.ExtractByMask("*.*");
      form_.uz.ReleaseArchive();
      // Before the former program is deleted: an archive whose members fail
      // must not leave the workstation without one.
      if (failures.Any()) return DropArchive("helvin26.zip");
      static_cast<void>(hv::RemoveFile("helvin.exe"));
      static_cast<void>(hv::RenameFile("helvin26.exe", "helvin.exe"));
      const std::string target = installDir + "\\helvin.exe";
      hv::CreateShortcut(target, hv::kShortcutDesktop, "", "", "", "helvin");
      hv::CreateShortcut(target, hv::kShortcutGivenFolder, hv::GetProgramDir(), "", "", "helvin");
      for (const char* folder : {"c:\\windows\\system32\\", "c:\\windows\\sysWOW64\\"}) {
        Log(std::string("Copier GDS32.DLL sur ") + folder);
        static_cast<void>(
            hv::CopyFileReplacing(installDir + "/GDS32.DLL", std::string(folder) + "GDS32.DLL"));
      }
    } catch (...) {
      return DropArchive("helvin26.zip");
    }
    return Outcome::kGoOn;
  }

  Outcome ExtractUpdateArchive() {
    Log("Décompression de maj_ravel");
    form_.Repaint();
    try {
      OpenArchive("maj_ravel.zip");
      form_.uz.SetExtractOptions(0);
      const MemberFailureCount failures(form_.uz);
      form_.uz.ExtractByMask("*.*");
      form_.uz.ReleaseArchive();
      if (failures.Any()) return DropArchive("maj_ravel.zip");
    } catch (...) {
      return DropArchive("maj_ravel.zip");
    }
    return Outcome::kGoOn;
  }

  Outcome CloseAfter(const std::string& message) {
    ShowCodedMessage(message, 70);
    form_.Close();
    return Outcome::kCloseAndStop;
  }

  TForm1& form_;
  hv::DownloadCheck check_{kVendorKey};
};

}  // namespace

void RunInstallation(TForm1& form) { InstallationRun(form).Execute(); }
