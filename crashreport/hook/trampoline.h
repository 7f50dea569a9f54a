#pragma once
// The trampoline of a patched routine: the whole instructions that the
// 5-byte jump at the routine's start overwrites, copied so that they still do
// what they did where they were, followed by a jump back to the first
// instruction that was not copied.
//
// Relative calls and jumps that leave the copied range are re-targeted; a
// short jump that leaves it is routed through a 5-byte jump added after the
// jump back; on x86_64, [rip + disp32] operands are re-targeted as well.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "crashreport/machine/cpu_architecture.h"

namespace hv {

// The relative jump written over a routine's start.
inline constexpr std::size_t kPatchJumpBytes = 5;

struct Trampoline {
  std::vector<std::uint8_t> Code;  // to be placed at the trampoline's address
  std::size_t CopiedBytes = 0;     // bytes of the routine the copy covers
};

// The bytes a trampoline needs at most: the copy (an instruction that starts
// at byte 4 may be 15 long), a routed 5-byte jump for each of at most five
// copied instructions, the jump back.
inline constexpr std::size_t kMaxTrampolineBytes = 4 + 15 + 5 * kPatchJumpBytes + kPatchJumpBytes;

// `code` holds the routine's first bytes as they lie at `routine`. None when
// an instruction is not understood, the routine ends before 5 bytes, or a
// re-targeted displacement does not reach from `trampoline`.
std::optional<Trampoline> BuildTrampoline(CpuArchitecture architecture, std::uint64_t routine,
                                          std::span<const std::uint8_t> code,
                                          std::uint64_t trampoline);

// E9 rel32 from `from` to `to`; none when the distance does not fit.
std::optional<std::vector<std::uint8_t>> RelativeJump(CpuArchitecture architecture,
                                                      std::uint64_t from, std::uint64_t to);

// x86_64: FF 25 00000000 followed by the 8-byte target, a jump that reaches
// anywhere (14 bytes).
std::vector<std::uint8_t> AbsoluteJump64(std::uint64_t to);
inline constexpr std::size_t kAbsoluteJump64Bytes = 14;

}  // namespace hv
