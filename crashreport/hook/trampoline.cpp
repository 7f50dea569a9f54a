/*
 * Builds trampolines and the jumps a patch needs. BuildTrampoline decodes instructions until they
 * cover 5 bytes, copies those bytes unchanged and appends a jump back to the first uncopied byte.
 * It then rewrites each copied branch or RIP-relative displacement so that it still reaches its
 * old target from the new address. A short branch that leaves the copied range gets a 5-byte relay
 * jump appended behind the jump back. Displacement decides whether a distance fits, wrapping at 4
 * GB on i686.
 */
#include "crashreport/hook/trampoline.h"

#include <algorithm>

#include "crashreport/hook/x86_instruction.h"
#include "crashreport/machine/cpu_architecture.h"

namespace hv {
namespace {

// Reads a little-endian field and sign-extends it: from 8 bits for size 1, from 32 bits otherwise.
// For example, a single byte FE gives -2.
std::int64_t ReadSigned(const std::vector<std::uint8_t>& code, std::size_t at, std::size_t size) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < size; ++i) value |= std::uint64_t{code[at + i]} << (8 * i);
  if (size == 1) return static_cast<std::int8_t>(value);
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

void WriteLittleEndian(std::uint8_t* at, std::uint64_t value, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The displacement from `next` (the address after the instruction) to
// `target` in `size` bytes; i686 addresses wrap at 4 GB, so there every
// 32-bit displacement reaches.
std::optional<std::int64_t> Displacement(CpuArchitecture architecture, std::uint64_t next,
                                         std::uint64_t target, std::size_t size) {
  // Unsigned subtraction, cast back, gives the signed distance; for example, next 0x1005 and
  // target 0x1000 give -5.
  std::int64_t distance = static_cast<std::int64_t>(target - next);
  if (architecture == CpuArchitecture::kX86)
    distance = static_cast<std::int32_t>(static_cast<std::uint32_t>(distance));
  // A 1-byte field holds -128..127 and a 4-byte field holds -2^31..2^31-1.
  const std::int64_t limit = size == 1 ? 0x80 : std::int64_t{0x80000000};
  if (distance < -limit || distance >= limit) return std::nullopt;
  return distance;
}

struct CopiedInstruction {
  std::size_t At = 0;
  X86Instruction Instruction;
};

}  // namespace

std::optional<std::vector<std::uint8_t>> RelativeJump(CpuArchitecture architecture,
                                                      std::uint64_t from, std::uint64_t to) {
  const std::optional<std::int64_t> distance =
      Displacement(architecture, from + kPatchJumpBytes, to, 4);
  if (!distance) return std::nullopt;
  // All five bytes start as E9, the opcode; the last four are then overwritten with the
  // displacement, measured from the end of the jump.
  std::vector<std::uint8_t> jump(kPatchJumpBytes, 0xE9);
  WriteLittleEndian(jump.data() + 1, static_cast<std::uint64_t>(*distance), 4);
  return jump;
}

std::vector<std::uint8_t> AbsoluteJump64(std::uint64_t to) {
  // The FF 25 form with a zero displacement reads its target from the 8 bytes right after itself,
  // starting at offset 6.
  std::vector<std::uint8_t> jump = {0xFF, 0x25, 0, 0, 0, 0};
  jump.resize(kAbsoluteJump64Bytes);
  WriteLittleEndian(jump.data() + 6, to, 8);
  return jump;
}

std::optional<Trampoline> BuildTrampoline(CpuArchitecture architecture, std::uint64_t routine,
                                          std::span<const std::uint8_t> code,
                                          std::uint64_t trampoline) {
  std::vector<CopiedInstruction> copied;
  std::size_t covered = 0;
  // Decoding stops at the first instruction boundary at or past 5 bytes, so `covered` is 5 to 19.
  // Decoding fails if `code` ends inside an instruction.
  while (covered < kPatchJumpBytes) {
    const X86Instruction instruction = DecodeX86Instruction(architecture, code.subspan(covered));
    if (!instruction.Valid) return std::nullopt;
    copied.push_back({covered, instruction});
    covered += instruction.Length;
    // The routine ends before the jump fits: the jump would overwrite
    // whatever follows it.
    if (instruction.EndsFlow && covered < kPatchJumpBytes) return std::nullopt;
  }

  Trampoline result;
  result.CopiedBytes = covered;
  std::vector<std::uint8_t>& out = result.Code;
  out.assign(code.begin(), code.begin() + static_cast<std::ptrdiff_t>(covered));
  // The jump back sits right after the copy and targets the first byte after the copied range in
  // the routine.
  const auto back = RelativeJump(architecture, trampoline + covered, routine + covered);
  if (!back) return std::nullopt;
  out.insert(out.end(), back->begin(), back->end());

  const auto is_boundary = [&](std::uint64_t offset) {
    return std::any_of(copied.begin(), copied.end(),
                       [&](const CopiedInstruction& c) { return c.At == offset; });
  };
  // The copy keeps every instruction's size and place, so a branch between
  // copied instructions keeps its displacement; only targets outside move.
  for (const CopiedInstruction& c : copied) {
    const X86Instruction& instruction = c.Instruction;
    const std::uint64_t old_next = routine + c.At + instruction.Length;
    const std::uint64_t new_next = trampoline + c.At + instruction.Length;
    if (instruction.Branch != BranchKind::kNone) {
      const std::size_t size = instruction.Branch == BranchKind::kJump8 ||
                                       instruction.Branch == BranchKind::kConditional8
                                   ? 1
                                   : 4;
      const std::size_t field = c.At + instruction.BranchOffset;
      // The old target is computed from the original address: old_next plus the displacement still
      // stored in the copy.
      std::uint64_t target = old_next + static_cast<std::uint64_t>(ReadSigned(out, field, size));
      if (architecture == CpuArchitecture::kX86) target &= 0xFFFFFFFFu;
      // A branch into the copied range keeps its displacement, because the layout is preserved,
      // but it must land on a copied instruction's start. A target inside an instruction is
      // refused.
      if (target >= routine && target < routine + covered) {
        if (!is_boundary(target - routine)) return std::nullopt;
        continue;
      }
      std::uint64_t new_target = target;
      // For example, take a copied EB 10 whose target lies outside the copy. A relay E9 to the old
      // target is appended at trampoline + out.size(), and the EB's 1-byte displacement is
      // rewritten to reach that relay. This fails if the relay lies beyond 127 bytes.
      if (size == 1) {
        // Routed through a 5-byte jump of its own after the jump back.
        new_target = trampoline + out.size();
        const auto routed = RelativeJump(architecture, new_target, target);
        if (!routed) return std::nullopt;
        out.insert(out.end(), routed->begin(), routed->end());
      }
      const auto distance = Displacement(architecture, new_next, new_target, size);
      if (!distance) return std::nullopt;
      WriteLittleEndian(out.data() + field, static_cast<std::uint64_t>(*distance), size);
    }
    // Only x86_64 sets RipRelative. The disp32 is moved like a branch field so the operand
    // addresses the same memory, and this fails when that memory lies more than 2 GB from the
    // trampoline.
    if (instruction.RipRelative) {
      const std::size_t field = c.At + instruction.RipOffset;
      const std::uint64_t target = old_next + static_cast<std::uint64_t>(ReadSigned(out, field, 4));
      const auto distance = Displacement(architecture, new_next, target, 4);
      if (!distance) return std::nullopt;
      WriteLittleEndian(out.data() + field, static_cast<std::uint64_t>(*distance), 4);
    }
  }
  return result;
}

}  // namespace hv
