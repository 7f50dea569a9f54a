/*
 * ScopedRegistryValue sets a registry value for its lifetime. The constructor saves the value's
 * former type and bytes, if there are any, then writes the new data through Put. The destructor
 * writes the saved value back, or deletes the value when there was none.
 */
#include "tests/installer/test_registry.h"

#include <stdexcept>

namespace hv::testing {

ScopedRegistryValue::ScopedRegistryValue(HKEY root, std::string key, std::string value, Data data)
    : root_(root), key_(std::move(key)), value_(std::move(value)) {
  HKEY handle = nullptr;
  if (RegOpenKeyExA(root_, key_.c_str(), 0, KEY_READ, &handle) == ERROR_SUCCESS) {
    DWORD type = 0, size = 0;
    // The first query only asks for the size; the second reads into a buffer of that size, and
    // substr keeps the size that second call reports.
    if (RegQueryValueExA(handle, value_.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
      std::string bytes(size, '\0');
      RegQueryValueExA(handle, value_.c_str(), nullptr, &type,
                       reinterpret_cast<BYTE*>(bytes.data()), &size);
      former_.emplace(type, bytes.substr(0, size));
    }
    RegCloseKey(handle);
  }
  Put(root_, key_, value_, data);
}

ScopedRegistryValue::~ScopedRegistryValue() {
  HKEY handle = nullptr;
  if (RegCreateKeyExA(root_, key_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle,
                      nullptr) != ERROR_SUCCESS)
    return;
  if (former_) {
    RegSetValueExA(handle, value_.c_str(), 0, former_->first,
                   reinterpret_cast<const BYTE*>(former_->second.data()),
                   static_cast<DWORD>(former_->second.size()));
  } else {
    RegDeleteValueA(handle, value_.c_str());
  }
  RegCloseKey(handle);
}

void ScopedRegistryValue::Put(HKEY root, const std::string& key, const std::string& value,
                              const Data& data) {
  HKEY handle = nullptr;
  if (RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle,
                      nullptr) != ERROR_SUCCESS) {
    throw std::runtime_error("cannot open registry key " + key);
  }
  LONG status = ERROR_SUCCESS;
  if (const auto* text = std::get_if<std::string>(&data)) {
    status = RegSetValueExA(handle, value.c_str(), 0, REG_SZ,
                            reinterpret_cast<const BYTE*>(text->c_str()),
                            static_cast<DWORD>(text->size() + 1));
  } else if (const auto* number = std::get_if<DWORD>(&data)) {
    status = RegSetValueExA(handle, value.c_str(), 0, REG_DWORD,
                            reinterpret_cast<const BYTE*>(number), sizeof *number);
  } else {
    // A monostate deletes the value; its status is not checked, so a value already missing is no
    // error.
    RegDeleteValueA(handle, value.c_str());
  }
  RegCloseKey(handle);
  if (status != ERROR_SUCCESS) throw std::runtime_error("cannot set registry value " + value);
}

}  // namespace hv::testing
