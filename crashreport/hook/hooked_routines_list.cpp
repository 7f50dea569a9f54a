/*
 * Patches routines with a 5-byte jump to a replacement and records each patch so it can be undone.
 * Hook follows a leading import jump, reads enough bytes to decode the first instructions, and
 * gets trampoline memory near the routine. It then has BuildTrampoline relocate the covered
 * instructions there, and only after that overwrites the routine's start. RestoreAll writes the
 * saved bytes back, newest first, and leaves the trampolines in place.
 */
#include "crashreport/hook/hooked_routines_list.h"

#include <array>

#include "crashreport/callstack/call_instruction.h"
#include "crashreport/hook/hook_errors.h"
#include "crashreport/hook/trampoline.h"
#include "crashreport/hook/x86_instruction.h"
#include "crashreport/machine/cpu_architecture.h"

namespace hv {
namespace {

// An instruction that starts at byte 4 may be 15 bytes long.
constexpr std::size_t kCodeToDecode = kPatchJumpBytes - 1 + kMaxInstructionBytes;

}  // namespace

// The routine is returned unchanged when its bytes cannot be read, do not decode as an import
// jump, or the slot cannot be read, so a plain routine is hooked where it is. The slot is read as
// 8 bytes on x86_64 and 4 otherwise; `target` starts at zero, so a 4-byte read leaves its high
// half clear.
std::uint64_t THookedRoutinesList::FollowImportJump(std::uint64_t routine) {
  std::array<std::uint8_t, kImportJumpBytes> code{};
  if (!memory_.Read(routine, code.data(), code.size())) return routine;
  const ImportJump jump = DecodeImportJump(architecture_, routine, code);
  if (!jump.Found) return routine;
  std::uint64_t target = 0;
  const std::size_t pointer_bytes = architecture_ == CpuArchitecture::kX64 ? 8 : 4;
  if (!memory_.Read(jump.SlotAddress, &target, pointer_bytes)) return routine;
  return target;
}

std::uint64_t THookedRoutinesList::Hook(std::uint64_t routine, std::uint64_t replacement,
                                        const std::string& name) {
  if (routine == 0) throw NullProcedureError(name);
  routine = FollowImportJump(routine);
  std::array<std::uint8_t, kCodeToDecode> code{};
  if (!memory_.Read(routine, code.data(), code.size())) throw HookingError(name);
  // Room for the trampoline and, on x86_64, a jump that reaches a
  // replacement lying further than 2 GB away.
  const std::optional<std::uint64_t> trampoline =
      memory_.AllocateNear(routine, kMaxTrampolineBytes + kAbsoluteJump64Bytes);
  if (!trampoline) throw HookingError(name);
  const std::optional<Trampoline> copy = BuildTrampoline(architecture_, routine, code, *trampoline);
  if (!copy) throw HookingError(name);

  std::vector<std::uint8_t> block = copy->Code;
  std::optional<std::vector<std::uint8_t>> jump = RelativeJump(architecture_, routine, replacement);
  // When the replacement lies beyond a rel32 displacement, a 14-byte absolute jump is appended
  // after the trampoline code and the patch jumps to that instead. AllocateNear reserved those
  // bytes within reach of the routine.
  if (!jump) {
    const std::uint64_t relay = *trampoline + block.size();
    const std::vector<std::uint8_t> far_jump = AbsoluteJump64(replacement);
    block.insert(block.end(), far_jump.begin(), far_jump.end());
    jump = RelativeJump(architecture_, routine, relay);
    if (!jump) throw HookingError(name);
  }
  // The trampoline is written before the routine is patched, so a thread that enters the routine
  // after the patch finds complete code there.
  if (!memory_.Write(*trampoline, block.data(), block.size())) throw HookingError(name);

  THookedRoutine entry{routine, *trampoline, copy->CopiedBytes,
                       std::vector<std::uint8_t>(kPatchJumpBytes)};
  // The saved bytes are read just before the write, giving RestoreAll exactly the 5 bytes the jump
  // replaces. If the read fails, the routine is left untouched and nothing is recorded.
  if (!memory_.Read(routine, entry.Overwritten.data(), kPatchJumpBytes) ||
      !memory_.Write(routine, jump->data(), jump->size())) {
    throw HookingError(name);
  }
  entries_.push_back(std::move(entry));
  return *trampoline;
}

void THookedRoutinesList::RestoreAll() noexcept {
  while (!entries_.empty()) {
    const THookedRoutine& entry = entries_.back();
    // As for hooked methods: a routine that refuses the write keeps jumping to
    // a trampoline that lives as long as the program.
    static_cast<void>(
        memory_.Write(entry.Routine, entry.Overwritten.data(), entry.Overwritten.size()));
    entries_.pop_back();
  }
}

}  // namespace hv
