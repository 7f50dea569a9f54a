/*
 * Reads, creates, writes and deletes text values under the current-user or local-machine registry
 * root. The shared OpenKey either creates the key with full access or opens it for reading. A read
 * takes the value's type and size first, then reads into a buffer grown until the value fits. A
 * write stores REG_SZ with its NUL. A wrong value type or a failed write throws
 * ERegistryException. A missing key or value gives no result, and deletion reports nothing.
 */
#include "platform/registry.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "platform/windows/scoped_handle.h"

namespace hv {
namespace {

HKEY RootKey(RegistryRoot root) {
  // Any root other than the current user maps to the local machine.
  return root == RegistryRoot::kCurrentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
}

win32::ScopedRegistryKey OpenKey(RegistryRoot root, const std::string& key, KeyOpening opening) {
  win32::ScopedRegistryKey handle;
  LONG status = 0;
  // Creating asks for full access so the caller can also write; otherwise the key is opened
  // read-only.
  if (opening == KeyOpening::kCreateIfMissing) {
    status = RegCreateKeyExA(RootKey(root), key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                             KEY_ALL_ACCESS, nullptr, handle.receive(), nullptr);
  } else {
    status = RegOpenKeyExA(RootKey(root), key.c_str(), 0, KEY_READ, handle.receive());
  }
  // The status is not passed on, so callers judge success only by the returned handle.
  if (status != ERROR_SUCCESS) handle.release();
  return handle;
}

}  // namespace

std::optional<std::string> ReadRegistryText(RegistryRoot root, const std::string& key,
                                            const std::string& value, KeyOpening opening) {
  auto handle = OpenKey(root, key, opening);
  if (!handle) return std::nullopt;
  DWORD type = 0;
  DWORD size = 0;
  // The first query passes no buffer and learns only the type and byte size; a missing value gives
  // no result rather than an error.
  if (RegQueryValueExA(handle.get(), value.c_str(), nullptr, &type, nullptr, &size) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  // Only REG_SZ and REG_EXPAND_SZ are accepted, and expandable text comes back with its %NAME%
  // references unexpanded.
  if (type != REG_SZ && type != REG_EXPAND_SZ) {
    throw ERegistryException("Type de données incorrect pour '" + value + "'");
  }
  // The value may change between the two calls; retry until it fits.
  std::vector<char> data;
  LONG status = ERROR_MORE_DATA;
  while (status == ERROR_MORE_DATA) {
    // One byte beyond the reported size leaves room for a NUL the stored text may lack. If the
    // value grew meanwhile, ERROR_MORE_DATA sets size to the new need and the loop grows the
    // buffer again.
    data.resize(size + 1);
    size = static_cast<DWORD>(data.size());
    status = RegQueryValueExA(handle.get(), value.c_str(), nullptr, &type,
                              reinterpret_cast<BYTE*>(data.data()), &size);
  }
  if (status != ERROR_SUCCESS) return std::nullopt;
  // Stored texts need not end with their NUL.
  std::string text(data.data(), std::min<std::size_t>(size, data.size()));
  if (const auto nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
  return text;
}

void CreateRegistryKey(RegistryRoot root, const std::string& key) {
  // The key is created if missing and the handle is dropped at once; this call reports no failure.
  OpenKey(root, key, KeyOpening::kCreateIfMissing);
}

void WriteRegistryText(RegistryRoot root, const std::string& key, const std::string& value,
                       const std::string& text) {
  auto handle = OpenKey(root, key, KeyOpening::kCreateIfMissing);
  if (!handle || RegSetValueExA(handle.get(), value.c_str(), 0, REG_SZ,
                                reinterpret_cast<const BYTE*>(text.c_str()),
                                static_cast<DWORD>(text.size() + 1)) != ERROR_SUCCESS) {
    throw ERegistryException("Impossible d'écrire la valeur '" + value + "' de la clé " + key);
  }
}

// Only set-value access is asked for. A missing key is ignored, and the delete's own result is not
// examined.
void DeleteRegistryValue(RegistryRoot root, const std::string& key, const std::string& value) {
  win32::ScopedRegistryKey handle;
  if (RegOpenKeyExA(RootKey(root), key.c_str(), 0, KEY_SET_VALUE, handle.receive()) ==
      ERROR_SUCCESS) {
    RegDeleteValueA(handle.get(), value.c_str());
  } else {
    handle.release();
  }
}

}  // namespace hv
