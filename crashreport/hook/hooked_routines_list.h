#pragma once
// Routines patched to jump to a replacement: the first whole instructions
// covering 5 bytes move to a trampoline (the way to call the original), a
// relative jump to the replacement takes their place, and every patch is
// recorded so that the overwritten bytes can be written back.
#include <cstdint>
#include <string>
#include <vector>

#include "crashreport/hook/code_memory.h"
#include "crashreport/machine/cpu_architecture.h"

namespace hv {

struct THookedRoutine {
  std::uint64_t Routine = 0;     // where the jump was written
  std::uint64_t Trampoline = 0;  // calls the original
  std::size_t Size = 0;          // bytes of the routine the trampoline copied
  std::vector<std::uint8_t> Overwritten;
};

class THookedRoutinesList {
 public:
  THookedRoutinesList(CodeMemory& memory, CpuArchitecture architecture)
      : memory_(memory), architecture_(architecture) {}
  THookedRoutinesList(const THookedRoutinesList&) = delete;
  THookedRoutinesList& operator=(const THookedRoutinesList&) = delete;
  ~THookedRoutinesList() { RestoreAll(); }

  // Makes `routine` (after a leading jump through an import slot, the
  // routine that jump leads to) jump to `replacement`; returns the
  // trampoline's address. EProcNull for a null routine, EHookingError when
  // it cannot be patched; `name` names the routine in those texts.
  std::uint64_t Hook(std::uint64_t routine, std::uint64_t replacement, const std::string& name);
  // Writes the overwritten bytes back, the last patch first. Trampolines
  // stay: a thread may still be running in one.
  void RestoreAll() noexcept;

  const std::vector<THookedRoutine>& Entries() const noexcept { return entries_; }

 private:
  std::uint64_t FollowImportJump(std::uint64_t routine);

  CodeMemory& memory_;
  CpuArchitecture architecture_;
  std::vector<THookedRoutine> entries_;
};

}  // namespace hv
