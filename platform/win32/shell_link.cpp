/*
 * Saves and loads shortcut files through the shell's link COM object. CreateLinkObject makes the
 * object and its IPersistFile view. The link side carries target, arguments, description and
 * working folder, while the file side saves or loads the shortcut path passed as UTF-16. Failures
 * in creating the object or loading throw EOleSysError. CoCreateInstance relies on COM already
 * being initialised on the calling thread; otherwise creation fails and throws.
 */
#include "platform/shell_link.h"

#include <windows.h>

#include <shlobj.h>
#include <shobjidl.h>

#include <vector>

#include "platform/windows/com_ptr.h"
#include "platform/windows/system_error.h"

namespace hv {
namespace {

// Two interfaces on the same link object: link holds the fields, file reads and writes the
// shortcut file.
struct LinkObject {
  win32::ComPtr<IShellLinkA> link;
  win32::ComPtr<IPersistFile> file;
};

LinkObject CreateLinkObject() {
  LinkObject object;
  HRESULT result = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                    object.link.receive());
  // The persist view is asked for only when creation succeeded, and either failure throws.
  if (SUCCEEDED(result))
    result = object.link->QueryInterface(IID_IPersistFile, object.file.receive());
  if (FAILED(result)) {
    // The HRESULT serves both for the message lookup and as the exception's code.
    throw EOleSysError(win32::SystemErrorMessage(static_cast<DWORD>(result)),
                       static_cast<std::int32_t>(result));
  }
  return object;
}

std::wstring ToWide(const std::string& text) {
  // The first call measures the ANSI text in UTF-16 units including the NUL. A failed measure
  // gives a string holding only a NUL, which c_str() callers read as an empty path.
  const int length = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 1), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), length);
  return wide;
}

}  // namespace

void SaveShellLink(const ShellLinkFields& fields, const std::string& link_path) {
  LinkObject object = CreateLinkObject();
  object.link->SetPath(fields.target.c_str());
  object.link->SetArguments(fields.arguments.c_str());
  object.link->SetDescription(fields.description.c_str());
  object.link->SetWorkingDirectory(fields.working_folder.c_str());
  // FALSE keeps the saved path from becoming the object's current file.
  object.file->Save(ToWide(link_path).c_str(), FALSE);
}

ShellLinkFields LoadShellLink(const std::string& link_path) {
  LinkObject object = CreateLinkObject();
  const HRESULT result = object.file->Load(ToWide(link_path).c_str(), STGM_READ);
  if (FAILED(result)) {
    throw EOleSysError(win32::SystemErrorMessage(static_cast<DWORD>(result)),
                       static_cast<std::int32_t>(result));
  }
  // A single buffer of INFOTIPSIZE + 1 chars is reused for every field.
  std::vector<char> text(INFOTIPSIZE + 1);
  ShellLinkFields fields;
  auto read = [&text](auto getter) {
    // Clearing the first char makes a getter that writes nothing give an empty string, not the
    // previous field.
    text[0] = '\0';
    getter(text.data(), static_cast<int>(text.size()));
    return std::string(text.data());
  };
  fields.target = read(
      [&](char* buffer, int size) { object.link->GetPath(buffer, size, nullptr, SLGP_RAWPATH); });
  fields.arguments = read([&](char* buffer, int size) { object.link->GetArguments(buffer, size); });
  fields.description =
      read([&](char* buffer, int size) { object.link->GetDescription(buffer, size); });
  fields.working_folder =
      read([&](char* buffer, int size) { object.link->GetWorkingDirectory(buffer, size); });
  return fields;
}

}  // namespace hv
