#pragma once
// The registers and memory a report's CPU section shows.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "crashreport/machine/cpu_architecture.h"

namespace hv {

// The eight registers the report writes, in the order of its lines:
// EAX EDI, EBX ESI, ECX ESP, EDX EIP (their 64-bit counterparts on x64).
struct TCrashRegisters {
  CpuArchitecture Architecture = kNativeArchitecture;
  std::uint64_t Ax = 0, Di = 0, Bx = 0, Si = 0, Cx = 0, Sp = 0, Dx = 0, Ip = 0;
};

struct CpuSnapshot {
  std::optional<TCrashRegisters> Registers;  // none without a register context
  std::uint64_t CodeAddress = 0;             // the exception address
  // Memory read at the stack pointer (16 values of the native width) and at
  // the code address (256 bytes); none when it was not readable.
  std::optional<std::string> StackBytes;
  std::optional<std::string> CodeBytes;
};

inline constexpr std::size_t kDumpLines = 16;
inline constexpr std::size_t kDumpBytesPerLine = 16;
inline constexpr std::size_t kDumpCodeBytes = kDumpLines * kDumpBytesPerLine;

}  // namespace hv
