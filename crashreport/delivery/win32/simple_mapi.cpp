/*
 * Sends a message through Simple MAPI. The default mail client's library named in the registry is
 * loaded, or else mapi32.dll, and logon, send and logoff are resolved from it. It logs on with the
 * logon interface allowed, then sends one message whose recipients and attachments are built from
 * the caller's message. MapiSession logs off when the send returns, while the library is still
 * loaded, because the session is declared after it.
 */
#include <windows.h>
// mapi.h needs the types of windows.h first.
#include <mapi.h>

#include <vector>

#include "crashreport/delivery/win32/mail_client.h"
#include "platform/registry.h"
#include "platform/windows/get_function.h"
#include "platform/windows/scoped_handle.h"

namespace hv::win32 {
namespace {

constexpr const char* kClientsKey = "SOFTWARE\\Clients\\Mail";

// ExpandEnvironmentStrings gives the size needed with the terminating zero; on failure or a longer
// result the text is returned unchanged.
std::string ExpandEnvironment(const std::string& text) {
  char expanded[MAX_PATH * 4] = {};
  const DWORD length = ExpandEnvironmentStringsA(text.c_str(), expanded, sizeof expanded);
  return length == 0 || length > sizeof expanded ? text : std::string(expanded);
}

// The default client's library as its registration names it: the current
// user's choice first, then the machine's.
std::string DefaultClientLibrary() {
  for (const RegistryRoot root : {RegistryRoot::kCurrentUser, RegistryRoot::kLocalMachine}) {
    try {
      const auto client = ReadRegistryText(root, kClientsKey, "", KeyOpening::kExisting);
      // A root with no default client or an empty name moves on to the next root.
      if (!client || client->empty()) continue;
      const auto path = ReadRegistryText(root, std::string(kClientsKey) + "\\" + *client, "DLLPath",
                                         KeyOpening::kExisting);
      if (path && !path->empty()) return ExpandEnvironment(*path);
    } catch (const ERegistryException&) {
      // A value of another type names no library.
    }
  }
  return {};
}

ScopedModule LoadMapiLibrary() {
  const std::string client = DefaultClientLibrary();
  if (!client.empty()) {
    // A client library that fails to load falls back to mapi32.dll rather than failing.
    ScopedModule library(LoadLibraryA(client.c_str()));
    if (library) return library;
  }
  return ScopedModule(LoadLibraryA("mapi32.dll"));
}

// A Simple MAPI session, logged off when it goes.
class MapiSession {
 public:
  MapiSession(LPMAPILOGOFF logoff, LHANDLE session) : logoff_(logoff), session_(session) {}
  MapiSession(const MapiSession&) = delete;
  MapiSession& operator=(const MapiSession&) = delete;
  // Calls the logoff pointer taken from the library, so a session must end before that library is
  // freed.
  ~MapiSession() { logoff_(session_, 0, 0, 0); }

  LHANDLE get() const noexcept { return session_; }

 private:
  LPMAPILOGOFF logoff_;
  LHANDLE session_;
};

}  // namespace

SendOutcome SendWithSimpleMapi(const MailClientMessage& message) {
  const ScopedModule library = LoadMapiLibrary();
  if (!library) return SendOutcome::Failed("Cannot open the MAPI dll.");
  const auto logon = GetFunction<LPMAPILOGON>(library.get(), "MAPILogon");
  const auto send = GetFunction<LPMAPISENDMAIL>(library.get(), "MAPISendMail");
  const auto logoff = GetFunction<LPMAPILOGOFF>(library.get(), "MAPILogoff");
  if (logon == nullptr || send == nullptr || logoff == nullptr) {
    return SendOutcome::Failed("Cannot found the MAPI functions.");
  }
  LHANDLE logged_on = 0;
  if (logon(0, nullptr, nullptr, MAPI_LOGON_UI, 0, &logged_on) != SUCCESS_SUCCESS) {
    return SendOutcome::Failed("Cannot LogOn into the MAPI service.");
  }
  const MapiSession session(logoff, logged_on);
  // The structures point into these; they live until the call returns.
  std::vector<std::string> addresses;
  // The address type is written before each address, and the same string is also given as the
  // display name below.
  for (const std::string& recipient : message.Recipients) addresses.push_back("SMTP:" + recipient);
  // Built only after addresses is complete, so the pointers taken into its strings are not moved
  // by further growth.
  std::vector<MapiRecipDesc> recipients(addresses.size());
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    recipients[i].ulRecipClass = MAPI_TO;
    recipients[i].lpszName = addresses[i].data();
    recipients[i].lpszAddress = addresses[i].data();
  }
  std::vector<std::string> paths, names;
  for (const auto& file : message.Files) {
    paths.push_back(file.Path);
    names.push_back(file.SentName);
  }
  std::vector<MapiFileDesc> files(paths.size());
  for (std::size_t i = 0; i < paths.size(); ++i) {
    // -1 gives the attachment no set place in the body text.
    files[i].nPosition = static_cast<ULONG>(-1);
    files[i].lpszPathName = paths[i].data();
    files[i].lpszFileName = names[i].data();
  }
  // Copies give the writable char pointers that the MAPI structures take.
  std::string subject = message.Subject;
  std::string body = message.Body;
  MapiMessage mail{};
  mail.lpszSubject = subject.data();
  mail.lpszNoteText = body.data();
  mail.nRecipCount = static_cast<ULONG>(recipients.size());
  mail.lpRecips = recipients.empty() ? nullptr : recipients.data();
  mail.nFileCount = static_cast<ULONG>(files.size());
  mail.lpFiles = files.empty() ? nullptr : files.data();
  // MAPI_DIALOG shows the client's compose window so the user can edit before sending.
  const ULONG flags = message.ShowComposeWindow ? MAPI_DIALOG | MAPI_LOGON_UI : MAPI_LOGON_UI;
  const ULONG result = send(session.get(), 0, &mail, flags, 0);
  // A user who cancels in the client's own window has decided: no failure.
  if (result == SUCCESS_SUCCESS || result == MAPI_USER_ABORT) return SendOutcome::Sent();
  return SendOutcome::Failed("Cannot send the MAPI message.");
}

}  // namespace hv::win32
