#pragma once
// Recognises the call instruction that ends right before a possible return
// address found on a stack. Only the bytes before the address are looked at,
// so this works on any byte window: on a live process, on a stack copy, or on
// the fixtures of the tests, for both architectures from either build.
#include <array>
#include <cstddef>
#include <cstdint>

#include "crashreport/machine/cpu_architecture.h"

namespace hv {

// The call forms the scan accepts.
//
//   form                i686 bytes ending at R      x86_64 adds
//   kDirect             E8 rel32                    (same)
//   kRegister           FF D0..D7                   a REX prefix before FF
//   kRegisterIndirect   FF 10..13,16,17             a REX prefix before FF
//   kDisplacement8      FF 50..53,55..57 d8         a REX prefix before FF
//   kDisplacement32     FF 90..93,95..97 d32        a REX prefix before FF
//   kStack              FF 14 24                    a REX prefix before FF
//   kStackDisplacement8 FF 54 24 d8                 a REX prefix before FF
//   kStackDisplacement32 FF 94 24 d32               a REX prefix before FF
//   kAbsoluteMemory     FF 15 abs32                 (i686 only)
//   kRipRelativeMemory  -                           [REX] FF 15 disp32
enum class CallForm : std::uint8_t {
  kDirect,
  kRegister,
  kRegisterIndirect,
  kDisplacement8,
  kDisplacement32,
  kStack,
  kStackDisplacement8,
  kStackDisplacement32,
  kAbsoluteMemory,
  kRipRelativeMemory,
};

struct CallCandidate {
  CallForm Form = CallForm::kDirect;
  std::uint8_t Length = 0;   // bytes from the instruction's first byte to R
  std::int64_t Operand = 0;  // kDirect: rel32; kAbsoluteMemory: the address;
                             // kRipRelativeMemory: disp32 (from R)
};

// At most a direct call, the first matching register or memory form, and the
// memory-operand form: a later form is only looked at when the earlier ones
// fail their check on memory.
struct CallCandidates {
  std::array<CallCandidate, 3> Items{};
  std::size_t Count = 0;

  void Add(const CallCandidate& candidate) { Items[Count++] = candidate; }
};

// Bytes examined before a return address: the longest form of either
// architecture (REX, FF 94 24 and a 32-bit displacement).
inline constexpr std::size_t kCallWindowBytes = 8;
// Bytes that must be readable before R: seven on i686, eight on x86_64.
inline constexpr std::size_t CallWindowBytes(CpuArchitecture architecture) {
  return architecture == CpuArchitecture::kX64 ? 8 : 7;
}

// window[kCallWindowBytes - 1] is the byte at R-1. The candidates come in the
// order the scan tries them.
CallCandidates DecodeCallsEndingAt(CpuArchitecture architecture,
                                   const std::array<std::uint8_t, kCallWindowBytes>& window);

// A jump through an import address slot at the start of a routine:
// i686 FF 25 abs32, x86_64 [REX.W] FF 25 disp32. Gives the slot's address.
struct ImportJump {
  bool Found = false;
  std::uint64_t SlotAddress = 0;
};
inline constexpr std::size_t kImportJumpBytes = 7;
ImportJump DecodeImportJump(CpuArchitecture architecture, std::uint64_t address,
                            const std::array<std::uint8_t, kImportJumpBytes>& code);

}  // namespace hv
