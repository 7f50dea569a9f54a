#include "crashreport/callstack/call_instruction.h"

#include "crashreport/machine/cpu_architecture.h"

namespace hv {
namespace {

// The window seen from R: At(k) is the byte at R-k.
class BytesBefore {
 public:
  explicit BytesBefore(const std::array<std::uint8_t, kCallWindowBytes>& window)
      : window_(window) {}

  std::uint8_t At(std::size_t k) const { return window_[kCallWindowBytes - k]; }
  // The little-endian 32-bit value whose first byte is at R-k.
  std::uint32_t Word32At(std::size_t k) const {
    return static_cast<std::uint32_t>(At(k)) | static_cast<std::uint32_t>(At(k - 1)) << 8 |
           static_cast<std::uint32_t>(At(k - 2)) << 16 |
           static_cast<std::uint32_t>(At(k - 3)) << 24;
  }
  std::int64_t SignedWord32At(std::size_t k) const {
    return static_cast<std::int32_t>(Word32At(k));
  }

 private:
  const std::array<std::uint8_t, kCallWindowBytes>& window_;
};

bool IsRex(std::uint8_t byte) {
  return byte >= 0x40 && byte <= 0x4F;
}

// ModR/M bytes of "call" (FF /2) without SIB and without the absolute or
// RIP-relative operand: the register number 100 (SIB) and 101 (memory
// operand without base in mode 00) are excluded in the memory modes.
bool IsRegisterForm(std::uint8_t modrm) {
  return modrm >= 0xD0 && modrm <= 0xD7;
}
bool IsPlainMemoryForm(std::uint8_t modrm, std::uint8_t mode) {
  const std::uint8_t rm = modrm & 7;
  if ((modrm & 0xF8) != mode) return false;
  if (rm == 4) return false;
  return mode != 0x10 || rm != 5;
}

struct FixedForm {
  CallForm Form;
  std::size_t Length;  // without a REX prefix
};

// The register and memory forms without an operand to check, in the order
// they are tried; the first that matches is the call.
bool MatchFixedForm(const BytesBefore& bytes, const FixedForm& form) {
  const std::size_t k = form.Length;
  if (bytes.At(k) != 0xFF) return false;
  const std::uint8_t modrm = bytes.At(k - 1);
  switch (form.Form) {
    case CallForm::kRegister: return IsRegisterForm(modrm);
    case CallForm::kRegisterIndirect: return IsPlainMemoryForm(modrm, 0x10);
    case CallForm::kDisplacement8: return IsPlainMemoryForm(modrm, 0x50);
    case CallForm::kDisplacement32: return IsPlainMemoryForm(modrm, 0x90);
    case CallForm::kStack: return modrm == 0x14 && bytes.At(k - 2) == 0x24;
    case CallForm::kStackDisplacement8: return modrm == 0x54 && bytes.At(k - 2) == 0x24;
    case CallForm::kStackDisplacement32: return modrm == 0x94 && bytes.At(k - 2) == 0x24;
    default: return false;
  }
}

constexpr FixedForm kFixedForms[] = {
    {CallForm::kRegister, 2},
    {CallForm::kRegisterIndirect, 2},
    {CallForm::kDisplacement8, 3},
    {CallForm::kDisplacement32, 6},
    {CallForm::kStack, 3},
    {CallForm::kStackDisplacement8, 4},
    {CallForm::kStackDisplacement32, 7},
};

// On x86_64 a REX prefix right before the FF belongs to the call: that is how
// calls through r8..r15 are written, and the call then starts one byte
// earlier.
std::uint8_t WithPrefix(CpuArchitecture architecture, const BytesBefore& bytes,
                        std::size_t length) {
  if (architecture == CpuArchitecture::kX64 && length < kCallWindowBytes &&
      IsRex(bytes.At(length + 1))) {
    return static_cast<std::uint8_t>(length + 1);
  }
  return static_cast<std::uint8_t>(length);
}

}  // namespace

CallCandidates DecodeCallsEndingAt(CpuArchitecture architecture,
                                   const std::array<std::uint8_t, kCallWindowBytes>& window) {
  const BytesBefore bytes(window);
  CallCandidates candidates;
  if (bytes.At(5) == 0xE8) {
    candidates.Add({CallForm::kDirect, 5, bytes.SignedWord32At(4)});
  }
  for (const FixedForm& form : kFixedForms) {
    if (MatchFixedForm(bytes, form)) {
      candidates.Add({form.Form, WithPrefix(architecture, bytes, form.Length), 0});
      break;
    }
  }
  if (bytes.At(6) == 0xFF && bytes.At(5) == 0x15) {
    if (architecture == CpuArchitecture::kX64) {
      candidates.Add({CallForm::kRipRelativeMemory, WithPrefix(architecture, bytes, 6),
                      bytes.SignedWord32At(4)});
    } else {
      candidates.Add({CallForm::kAbsoluteMemory, 6, bytes.Word32At(4)});
    }
  }
  return candidates;
}

ImportJump DecodeImportJump(CpuArchitecture architecture, std::uint64_t address,
                            const std::array<std::uint8_t, kImportJumpBytes>& code) {
  std::size_t at = 0;
  if (architecture == CpuArchitecture::kX64 && code[0] == 0x48) at = 1;
  if (code[at] != 0xFF || code[at + 1] != 0x25) return {};
  const std::uint32_t operand = static_cast<std::uint32_t>(code[at + 2]) |
                                static_cast<std::uint32_t>(code[at + 3]) << 8 |
                                static_cast<std::uint32_t>(code[at + 4]) << 16 |
                                static_cast<std::uint32_t>(code[at + 5]) << 24;
  if (architecture == CpuArchitecture::kX64) {
    const std::uint64_t next = address + at + 6;
    return {true, next + static_cast<std::uint64_t>(
                             static_cast<std::int64_t>(static_cast<std::int32_t>(operand)))};
  }
  return {true, operand};
}

}  // namespace hv
