#pragma once
// Text values of the Windows registry. Registry names are compared without
// regard to case, so keys may be spelt as the system's documentation or as
// older programs wrote them ("MicroSoft").
#include <optional>
#include <string>
#include <string_view>

#include "base/exception.h"

namespace hv {

HV_DECLARE_EXCEPTION(ERegistryException, Exception);

enum class RegistryRoot { kCurrentUser, kLocalMachine };
enum class KeyOpening {
  kExisting,         // a missing key reads as missing
  kCreateIfMissing,  // the key is created (full access) when it does not exist
};

// The text of a value (REG_SZ or REG_EXPAND_SZ, as stored): nothing when the
// key or the value is missing or the key cannot be opened; ERegistryException
// when the value is present but not text.
std::optional<std::string> ReadRegistryText(RegistryRoot root, const std::string& key,
                                            const std::string& value, KeyOpening opening);

// Creates a key (full access) when it does not exist; failure is ignored.
void CreateRegistryKey(RegistryRoot root, const std::string& key);

// Writes a REG_SZ value, creating the key; ERegistryException on failure.
void WriteRegistryText(RegistryRoot root, const std::string& key, const std::string& value,
                       const std::string& text);

// Removes a value; a missing one is no failure.
void DeleteRegistryValue(RegistryRoot root, const std::string& key, const std::string& value);

}  // namespace hv
