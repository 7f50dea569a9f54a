#pragma once
// Length and branch facts of one x86 or x86_64 instruction, as the code
// patcher needs them: how long it is, whether it is a relative branch (and
// where its displacement lies), whether an x86_64 memory operand is
// RIP-relative, and whether it ends the routine's straight-line flow.
//
// The decoder covers the general-purpose, x87, MMX and SSE encodings
// (one-byte map, 0F, 0F 38 and 0F 3A). VEX, EVEX and XOP encodings, far
// branches and instructions that do not exist in the mode are refused: the
// patcher then does not hook the routine rather than copy something it does
// not understand.
#include <cstddef>
#include <cstdint>
#include <span>

#include "crashreport/machine/cpu_architecture.h"

namespace hv {

enum class BranchKind : std::uint8_t {
  kNone,
  kCall32,         // E8 rel32
  kJump32,         // E9 rel32
  kJump8,          // EB rel8
  kConditional8,   // 70..7F rel8, E0..E3 (loop, jcxz) rel8
  kConditional32,  // 0F 80..8F rel32
};

struct X86Instruction {
  bool Valid = false;
  std::uint8_t Length = 0;
  BranchKind Branch = BranchKind::kNone;
  // Offset of the branch displacement (1 or 4 bytes) inside the instruction.
  std::uint8_t BranchOffset = 0;
  // x86_64: the memory operand is [rip + disp32]; the displacement lies at
  // this offset.
  bool RipRelative = false;
  std::uint8_t RipOffset = 0;
  // ret, jmp (relative or indirect), int3, ud2: flow does not go on to the
  // next instruction.
  bool EndsFlow = false;
};

// The longest x86 instruction.
inline constexpr std::size_t kMaxInstructionBytes = 15;

// Decodes the instruction at the start of `code`; invalid when it is not
// understood or does not fit in the bytes given.
X86Instruction DecodeX86Instruction(CpuArchitecture architecture,
                                    std::span<const std::uint8_t> code);

}  // namespace hv
