// Stands in for a mail client's Simple MAPI library in the tests: registered
// as the default mail client, it writes what it is asked to send into the
// file named by HV_FAKE_MAPI_RECORD, one "field: value" line each, the
// attachments with their bytes in hexadecimal. With HV_FAKE_MAPI_REFUSE set
// it refuses the logon, as a client without a profile does.
#include <windows.h>
// mapi.h needs the types of windows.h first.
#include <mapi.h>

#include <cstdio>
#include <cstdlib>

namespace {

void WriteFileBytes(std::FILE* out, const char* path) {
  std::FILE* in = std::fopen(path, "rb");
  if (in == nullptr) {
    std::fputs("unreadable", out);
    return;
  }
  int c = 0;
  while ((c = std::fgetc(in)) != EOF) std::fprintf(out, "%02x", c);
  std::fclose(in);
}

}  // namespace

extern "C" {

__declspec(dllexport) ULONG WINAPI
    MAPILogon(ULONG_PTR, LPSTR, LPSTR, FLAGS flags, ULONG, LPLHANDLE session) {
  if (std::getenv("HV_FAKE_MAPI_REFUSE") != nullptr) return MAPI_E_LOGIN_FAILURE;
  *session = (flags & MAPI_LOGON_UI) != 0 ? 0x4C4F474F : 1;
  return SUCCESS_SUCCESS;
}

__declspec(dllexport) ULONG WINAPI MAPILogoff(LHANDLE, ULONG_PTR, FLAGS, ULONG) {
  return SUCCESS_SUCCESS;
}

__declspec(dllexport) ULONG WINAPI
    MAPISendMail(LHANDLE session, ULONG_PTR, lpMapiMessage message, FLAGS flags, ULONG) {
  const char* record = std::getenv("HV_FAKE_MAPI_RECORD");
  if (record == nullptr) return MAPI_E_FAILURE;
  std::FILE* out = std::fopen(record, "wb");
  if (out == nullptr) return MAPI_E_FAILURE;
  std::fprintf(out, "logon-ui: %s\n", session == 0x4C4F474F ? "yes" : "no");
  std::fprintf(out, "dialog: %s\n", (flags & MAPI_DIALOG) != 0 ? "yes" : "no");
  std::fprintf(out, "subject: %s\n", message->lpszSubject);
  std::fputs("body: ", out);
  for (const char* c = message->lpszNoteText; *c != '\0'; ++c)
    std::fprintf(out, "%02x", static_cast<unsigned char>(*c));
  std::fputs("\n", out);
  for (ULONG i = 0; i < message->nRecipCount; ++i) {
    std::fprintf(out, "to: %lu %s\n", message->lpRecips[i].ulRecipClass,
                 message->lpRecips[i].lpszAddress);
  }
  for (ULONG i = 0; i < message->nFileCount; ++i) {
    std::fprintf(out, "file: %s ", message->lpFiles[i].lpszFileName);
    WriteFileBytes(out, message->lpFiles[i].lpszPathName);
    std::fputs("\n", out);
  }
  std::fclose(out);
  return SUCCESS_SUCCESS;
}

}  // extern "C"
