/*
 * Measures one x86 or x86_64 instruction at the start of a byte span and records what a relocator
 * needs. That is its length, whether and where it holds a relative branch displacement or, on
 * x86_64, a RIP-relative disp32, and whether execution can fall past it. Decoder walks the
 * prefixes, then the one-byte or 0F two-byte opcode, and uses ModRm, Skip and Branch to advance
 * `at_` over the operands. An opcode outside the handled set, a read past the span, or a length
 * over kMaxInstructionBytes yields a value-initialized X86Instruction; only the success path sets
 * Valid.
 */
#include "crashreport/hook/x86_instruction.h"

#include "crashreport/machine/cpu_architecture.h"

namespace hv {
namespace {

class Decoder {
 public:
  Decoder(CpuArchitecture architecture, std::span<const std::uint8_t> code)
      : x64_(architecture == CpuArchitecture::kX64), code_(code) {}

  // `op` is the first byte after the prefixes and any REX; 0F selects the two-byte map.
  X86Instruction Run() {
    std::uint8_t op = 0;
    if (!Prefixes(op)) return {};
    const bool ok = op == 0x0F ? TwoByte() : OneByte(op);
    if (!ok || at_ > kMaxInstructionBytes) return {};
    out_.Valid = true;
    out_.Length = static_cast<std::uint8_t>(at_);
    return out_;
  }

 private:
  bool Byte(std::uint8_t& value) {
    // Fails at the span's end or at the length limit, so a run of prefixes cannot be read forever.
    if (at_ >= code_.size() || at_ >= kMaxInstructionBytes) return false;
    value = code_[at_++];
    return true;
  }
  bool Skip(std::size_t count) {
    // The check uses subtraction so that a large count cannot wrap `at_`; `at_` never passes the
    // span's size, so the difference cannot underflow.
    if (code_.size() - at_ < count) return false;
    at_ += count;
    return at_ <= kMaxInstructionBytes;
  }
  // Immediates are 2 bytes under the 66 prefix and 4 otherwise; REX.W does not widen them, and
  // only B8..BF read 8 bytes.
  std::size_t OperandBytes() const { return operand16_ ? 2 : 4; }

  // Legacy prefixes, then (x86_64) one REX prefix; `op` is the opcode byte.
  bool Prefixes(std::uint8_t& op) {
    for (;;) {
      if (!Byte(op)) return false;
      switch (op) {
        // The 66 prefix makes immediates 2 bytes and makes Branch refuse rel32 forms. The 67
        // prefix selects 16-bit ModRM on i686 and changes the size of the A0..A3 offsets.
        case 0x66: operand16_ = true; continue;
        case 0x67: address_override_ = true; continue;
        case 0xF0:
        case 0xF2:
        case 0xF3:
        case 0x26:
        case 0x2E:
        case 0x36:
        case 0x3E:
        case 0x64:
        case 0x65: continue;
        default: break;
      }
      break;
    }
    // A REX byte counts only right before the opcode; on i686, 40..4F are inc/dec opcodes instead.
    if (x64_ && (op & 0xF0) == 0x40) {
      rex_w_ = (op & 0x08) != 0;
      if (!Byte(op)) return false;
      if ((op & 0xF0) == 0x40) return false;  // a second REX: not an instruction we know
    }
    return true;
  }

  // The ModRM byte with its SIB byte and displacement; `reg` is its middle field.
  bool ModRm(std::uint8_t* reg = nullptr) {
    std::uint8_t modrm = 0;
    if (!Byte(modrm)) return false;
    const std::uint8_t mod = modrm >> 6, rm = modrm & 7;
    if (reg != nullptr) *reg = (modrm >> 3) & 7;
    // mod 3 names a register, so no memory operand bytes follow.
    if (mod == 3) return true;
    if (!x64_ && address_override_) {  // 16-bit addressing: no SIB byte
      // In 16-bit addressing, mod 0 with rm 6 is a bare disp16.
      if (mod == 0) return rm == 6 ? Skip(2) : true;
      return Skip(mod == 1 ? 1 : 2);
    }
    if (rm == 4) {
      std::uint8_t sib = 0;
      if (!Byte(sib)) return false;
      // SIB base 5 with mod 0 means a disp32 with no base register; this form is not RIP-relative.
      if (mod == 0 && (sib & 7) == 5) return Skip(4);
    } else if (mod == 0 && rm == 5) {
      // On x86_64, mod 0 with rm 5 is [rip + disp32]; RipOffset records where the disp32 starts
      // within the instruction.
      if (x64_) {
        out_.RipRelative = true;
        out_.RipOffset = static_cast<std::uint8_t>(at_);
      }
      return Skip(4);
    }
    if (mod == 1) return Skip(1);
    if (mod == 2) return Skip(4);
    return true;
  }

  bool Branch(BranchKind kind, std::size_t displacement_bytes) {
    if (displacement_bytes == 4 && operand16_) return false;  // 16-bit branches: not ours
    out_.Branch = kind;
    out_.BranchOffset = static_cast<std::uint8_t>(at_);
    // Only unconditional jumps end the flow; calls and conditional branches can fall through to
    // the next instruction.
    out_.EndsFlow = kind == BranchKind::kJump32 || kind == BranchKind::kJump8;
    return Skip(displacement_bytes);
  }

  // Marks instructions after which execution does not continue in line, such as returns and int3,
  // so that BuildTrampoline refuses a routine that ends within 5 bytes. The optional argument
  // passes through a Skip result.
  bool End(bool ok = true) {
    out_.EndsFlow = true;
    return ok;
  }

  bool OneByte(std::uint8_t op) {
    // Below 40 the map repeats in groups of eight: 00..03 take ModRM, 04 an imm8, 05 an imm16/32,
    // and 06 and 07 are one-byte forms accepted only on i686. 0F and the 26/2E/36/3E prefixes
    // never arrive here.
    if (op < 0x40) {
      switch (op & 7) {
        case 0:
        case 1:
        case 2:
        case 3: return ModRm();
        case 4: return Skip(1);
        case 5: return Skip(OperandBytes());
        default: return !x64_;  // push/pop of segment registers, decimal adjusts
      }
    }
    if (op < 0x50) return !x64_;  // inc/dec (x86_64 took these as REX)
    if (op < 0x60) return true;   // push/pop register
    if (op >= 0x70 && op <= 0x7F) return Branch(BranchKind::kConditional8, 1);
    if (op >= 0x84 && op <= 0x8F) return ModRm();
    if (op >= 0x90 && op <= 0x9F) return op != 0x9A;  // 9A: far call
    if (op >= 0xB0 && op <= 0xB7) return Skip(1);
    // mov reg, imm is the only form that takes an 8-byte immediate, and only with REX.W on x86_64.
    if (op >= 0xB8 && op <= 0xBF) return Skip(x64_ && rex_w_ ? 8 : OperandBytes());
    if (op >= 0xD8 && op <= 0xDF) return ModRm();  // x87
    std::uint8_t reg = 0;
    switch (op) {
      case 0x60:
      case 0x61: return !x64_;
      case 0x63: return ModRm();
      case 0x68: return Skip(OperandBytes());
      case 0x69: return ModRm() && Skip(OperandBytes());
      case 0x6A: return Skip(1);
      case 0x6B: return ModRm() && Skip(1);
      case 0x6C:
      case 0x6D:
      case 0x6E:
      case 0x6F: return true;
      case 0x80:
      case 0x83: return ModRm() && Skip(1);
      case 0x81: return ModRm() && Skip(OperandBytes());
      case 0x82: return !x64_ && ModRm() && Skip(1);
      case 0xA0:
      case 0xA1:
      case 0xA2:
      // In the moffs forms the offset is address-sized: 8 bytes on x86_64 (4 with 67), and 4 bytes
      // on i686 (2 with 67).
      case 0xA3: return Skip(x64_ ? (address_override_ ? 4 : 8) : (address_override_ ? 2 : 4));
      case 0xA4:
      case 0xA5:
      case 0xA6:
      case 0xA7:
      case 0xAA:
      case 0xAB:
      case 0xAC:
      case 0xAD:
      case 0xAE:
      case 0xAF: return true;
      case 0xA8: return Skip(1);
      case 0xA9: return Skip(OperandBytes());
      case 0xC0:
      case 0xC1: return ModRm() && Skip(1);
      case 0xC2: return End(Skip(2));
      case 0xC3: return End();
      case 0xC4:
      case 0xC5:  // LES/LDS on i686 when ModRM is a memory form; VEX otherwise
        // On x86_64, C4 and C5 are VEX prefixes, and on i686 a register-form ModRM after them also
        // signals VEX; both cases are refused.
        if (x64_ || at_ >= code_.size() || (code_[at_] >> 6) == 3) return false;
        return ModRm();
      case 0xC6: return ModRm() && Skip(1);
      case 0xC7: return ModRm() && Skip(OperandBytes());
      case 0xC8: return Skip(3);
      case 0xC9: return true;
      case 0xCA: return End(Skip(2));
      case 0xCB:
      case 0xCC:
      case 0xCF: return End();
      case 0xCD: return Skip(1);
      case 0xCE: return !x64_;
      case 0xD0:
      case 0xD1:
      case 0xD2:
      case 0xD3: return ModRm();
      case 0xD4:
      case 0xD5: return !x64_ && Skip(1);
      case 0xD7: return true;
      case 0xE0:
      case 0xE1:
      case 0xE2:
      case 0xE3: return Branch(BranchKind::kConditional8, 1);
      case 0xE4:
      case 0xE5:
      case 0xE6:
      case 0xE7: return Skip(1);
      case 0xE8: return Branch(BranchKind::kCall32, 4);
      case 0xE9: return Branch(BranchKind::kJump32, 4);
      case 0xEB: return Branch(BranchKind::kJump8, 1);
      case 0xEC:
      case 0xED:
      case 0xEE:
      case 0xEF:
      case 0xF1:
      case 0xF4:
      case 0xF5:
      case 0xF8:
      case 0xF9:
      case 0xFA:
      case 0xFB:
      case 0xFC:
      case 0xFD: return true;
      case 0xF6:
        if (!ModRm(&reg)) return false;
        // In the F6/F7 group only reg 0 and 1, the test forms, carry an immediate.
        return reg > 1 || Skip(1);
      case 0xF7:
        if (!ModRm(&reg)) return false;
        return reg > 1 || Skip(OperandBytes());
      case 0xFE: return ModRm();
      case 0xFF:
        // FF /7 is undefined. /4 and /5 are indirect jumps and end the flow, while /2 and /3 are
        // calls that return.
        if (!ModRm(&reg) || reg == 7) return false;
        if (reg == 4 || reg == 5) out_.EndsFlow = true;
        return true;
      default: return false;  // 62 (BOUND/EVEX), D6, EA: not ours
    }
  }

  bool TwoByte() {
    std::uint8_t op = 0;
    if (!Byte(op)) return false;
    // 0F 80..8F are the rel32 conditional jumps that the relocator re-targets.
    if (op >= 0x80 && op <= 0x8F) return Branch(BranchKind::kConditional32, 4);
    if (op >= 0x10 && op <= 0x23) return ModRm();
    if ((op >= 0x28 && op <= 0x2F) || (op >= 0x40 && op <= 0x6F) || (op >= 0x90 && op <= 0x9F) ||
        (op >= 0xB0 && op <= 0xB9) || (op >= 0xBB && op <= 0xC1) || op >= 0xD0) {
      return ModRm();
    }
    if (op >= 0xC8 && op <= 0xCF) return true;  // bswap
    std::uint8_t third = 0;
    switch (op) {
      case 0x00:
      case 0x01:
      case 0x02:
      case 0x03:
      case 0x0D: return ModRm();
      case 0x05:
      case 0x06:
      case 0x07:
      case 0x08:
      case 0x09:
      case 0x0E:
      case 0x30:
      case 0x31:
      case 0x32:
      case 0x33:
      case 0x34:
      case 0x35:
      case 0x37:
      case 0x77:
      case 0xA0:
      case 0xA1:
      case 0xA2:
      case 0xA8:
      case 0xA9:
      case 0xAA: return true;
      case 0x0B: return End();  // ud2
      case 0x0F: return ModRm() && Skip(1);
      // 0F 38 and 0F 3A have a third opcode byte, and the 3A forms carry an imm8.
      case 0x38: return Byte(third) && ModRm();
      case 0x3A: return Byte(third) && ModRm() && Skip(1);
      case 0x70:
      case 0x71:
      case 0x72:
      case 0x73: return ModRm() && Skip(1);
      case 0x74:
      case 0x75:
      case 0x76:
      case 0x78:
      case 0x79:
      case 0x7C:
      case 0x7D:
      case 0x7E:
      case 0x7F: return ModRm();
      case 0xA3:
      case 0xA5:
      case 0xAB:
      case 0xAD:
      case 0xAE:
      case 0xAF: return ModRm();
      case 0xA4:
      case 0xAC:
      case 0xBA:
      case 0xC2:
      case 0xC4:
      case 0xC5:
      case 0xC6: return ModRm() && Skip(1);
      case 0xC3:
      case 0xC7: return ModRm();
      default: return false;
    }
  }

  const bool x64_;
  std::span<const std::uint8_t> code_;
  // `at_` is both the read position and, once Run succeeds, the instruction's length.
  std::size_t at_ = 0;
  bool operand16_ = false;
  bool address_override_ = false;
  bool rex_w_ = false;
  X86Instruction out_;
};

}  // namespace

X86Instruction DecodeX86Instruction(CpuArchitecture architecture,
                                    std::span<const std::uint8_t> code) {
  return Decoder(architecture, code).Run();
}

}  // namespace hv
