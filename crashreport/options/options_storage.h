#pragma once
// The stored form of an option set: the marker "CLMO", a 16-bit form version,
// then one record per field {16-bit tag, 32-bit length, payload}, closed by
// tag 0. Integers are little-endian; strings are a 32-bit length and the
// bytes. A reader skips records it does not know and leaves fields that a
// form lacks at their defaults, so every form ever written stays readable.
#include <string>

#include "base/exception.h"
#include "base/stream.h"
#include "crashreport/options/option_values.h"

// A stored option set that cannot be read back.
HV_DECLARE_EXCEPTION(ECrashOptionsFormat, hv::Exception);

namespace hv {

inline constexpr std::uint16_t kCrashOptionsFormVersion = 1;
// No field of an option set comes near this; a larger record is damage.
inline constexpr std::uint32_t kMaxCrashOptionsRecord = 16u << 20;

std::string StoreCrashOptions(const CrashOptionValues& values);
// Reads one stored form from the stream's position, starting from the
// defaults. ECrashOptionsFormat when the form is damaged.
CrashOptionValues ReadStoredCrashOptions(Stream& stream);

}  // namespace hv
