/*
 * Opens a mailto link with the program registered for the mailto scheme. The command is read from
 * the classes root and its environment variables are expanded; the link is then built into it and
 * the program is started maximised. The call blocks until that program exits, and once it has
 * settled its first visible top-level window is made topmost so the mail window comes to the
 * front.
 */
#include <windows.h>

#include "crashreport/delivery/mailto_link.h"
#include "crashreport/delivery/win32/mail_client.h"
#include "platform/windows/scoped_handle.h"
#include "platform/windows/system_error.h"

namespace hv::win32 {
namespace {

// Upper limit for the handler to finish starting up; the code goes on whether or not it became
// idle in time.
constexpr DWORD kReadyWaitMs = 10000;
// The mail program takes a moment after it is ready before its window is
// the one to bring forward.
constexpr DWORD kSettleMs = 2000;

bool ReadHandlerCommand(std::string& command, DWORD& error) {
  ScopedRegistryKey key;
  error = static_cast<DWORD>(RegOpenKeyExA(HKEY_CLASSES_ROOT, "mailto\\shell\\open\\command", 0,
                                           KEY_QUERY_VALUE, key.receive()));
  if (error != ERROR_SUCCESS) return false;
  char text[4096] = {};
  // One byte short of the buffer, so a value stored without its terminating zero still ends in the
  // zeroed last byte.
  DWORD size = sizeof text - 1;
  DWORD type = 0;
  error = static_cast<DWORD>(
      RegQueryValueExA(key.get(), nullptr, nullptr, &type, reinterpret_cast<BYTE*>(text), &size));
  if (error != ERROR_SUCCESS) return false;
  if (type != REG_SZ && type != REG_EXPAND_SZ) {
    error = ERROR_BAD_FORMAT;
    return false;
  }
  char expanded[8192] = {};
  const DWORD length = ExpandEnvironmentStringsA(text, expanded, sizeof expanded);
  // The function returns the size it needs, zero included. Zero means failure and a size above the
  // buffer means the result did not fit; in both cases the unexpanded text is used.
  command = length == 0 || length > sizeof expanded ? std::string(text) : std::string(expanded);
  return true;
}

struct ProcessWindowSearch {
  DWORD ProcessId;
  HWND Found;
};

BOOL CALLBACK FindMainWindow(HWND window, LPARAM context) {
  auto* search = reinterpret_cast<ProcessWindowSearch*>(context);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  // Skips windows of other processes, owned windows such as dialogs, and hidden ones; returning
  // FALSE on a match stops EnumWindows.
  if (process != search->ProcessId || GetWindow(window, GW_OWNER) != nullptr ||
      !IsWindowVisible(window))
    return TRUE;
  search->Found = window;
  return FALSE;
}

}  // namespace

SendOutcome OpenWithMailtoHandler(const std::string& url) {
  std::string command;
  DWORD error = 0;
  if (!ReadHandlerCommand(command, error)) return SendOutcome::Failed(SystemErrorMessage(error));
  std::string line = MailtoCommandLine(command, url);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOWMAXIMIZED;
  PROCESS_INFORMATION started{};
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &started)) {
    return SendOutcome::Failed(SystemErrorMessage(GetLastError()));
  }
  const ScopedKernelHandle process(started.hProcess);
  const ScopedKernelHandle thread(started.hThread);
  WaitForInputIdle(process.get(), kReadyWaitMs);
  // Only a handler still running after the settle time gets its window raised; one that has
  // already exited needs nothing.
  if (WaitForSingleObject(process.get(), kSettleMs) == WAIT_TIMEOUT) {
    ProcessWindowSearch search{started.dwProcessId, nullptr};
    EnumWindows(FindMainWindow, reinterpret_cast<LPARAM>(&search));
    if (search.Found != nullptr)
      SetWindowPos(search.Found, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  }
  WaitForSingleObject(process.get(), INFINITE);
  DWORD exit_code = 0;
  // Counted as sent whenever the exit code can be read, whatever its value.
  if (GetExitCodeProcess(process.get(), &exit_code)) return SendOutcome::Sent();
  return SendOutcome::Failed(SystemErrorMessage(GetLastError()));
}

}  // namespace hv::win32
