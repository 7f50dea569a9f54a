// The code patcher on byte fixtures of both architectures: instruction
// lengths, trampolines with their re-targeted branches and operands, the
// patch and its undoing, on a fake address space.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "crashreport/hook/hook_errors.h"
#include "crashreport/hook/hooked_methods_list.h"
#include "crashreport/hook/hooked_routines_list.h"
#include "crashreport/hook/trampoline.h"
#include "crashreport/hook/x86_instruction.h"
#include "crashreport/machine/cpu_architecture.h"

namespace hv {
namespace {

constexpr auto kX86 = CpuArchitecture::kX86;
constexpr auto kX64 = CpuArchitecture::kX64;
using Bytes = std::vector<std::uint8_t>;

// The expected decoding of one instruction. length 0 means the decoder must refuse it (Valid
// false). branch, rip_relative and ends_flow default to a plain instruction that falls through.
struct LengthCase {
  const char* reason;
  CpuArchitecture architecture;
  Bytes code;
  int length;  // 0: refused
  BranchKind branch = BranchKind::kNone;
  bool rip_relative = false;
  bool ends_flow = false;
};

class InstructionLengthTest : public ::testing::TestWithParam<LengthCase> {};

TEST_P(InstructionLengthTest, DecodesLengthAndKind) {
  const LengthCase& c = GetParam();
  Bytes code = c.code;
  // Padding to 16 bytes with int3 gives the decoder more bytes than any case needs, so the length
  // must come from the encoding, not from the end of the buffer.
  code.resize(16, 0xCC);
  const X86Instruction instruction = DecodeX86Instruction(c.architecture, code);
  if (c.length == 0) {
    EXPECT_FALSE(instruction.Valid) << c.reason;
    return;
  }
  ASSERT_TRUE(instruction.Valid) << c.reason;
  EXPECT_EQ(instruction.Length, c.length) << c.reason;
  EXPECT_EQ(instruction.Branch, c.branch) << c.reason;
  EXPECT_EQ(instruction.RipRelative, c.rip_relative) << c.reason;
  EXPECT_EQ(instruction.EndsFlow, c.ends_flow) << c.reason;
}

// The i686 cases cover 66 and 67 changing immediate and address size, SIB and displacement forms,
// and group opcodes whose immediate depends on reg: F6 /0 test takes an imm8, F7 /2 not takes
// none. They also cover the 0F, 0F 38 and 0F 3A maps. The x86_64 cases cover REX.W selecting the
// 8-byte immediate of B8, and A1 taking an 8-byte moffs. mod 00 with rm 101 is RIP-relative, while
// SIB 25 with no base is an absolute disp32 that is not flagged. In this mode 40 to 4F are REX
// bytes, and 40 40 90 is expected to be refused.
INSTANTIATE_TEST_SUITE_P(
    Forms, InstructionLengthTest,
    ::testing::Values(
        LengthCase{"push ebp", kX86, {0x55}, 1}, LengthCase{"mov ebp,esp", kX86, {0x89, 0xE5}, 2},
        LengthCase{"sub esp,imm8", kX86, {0x83, 0xEC, 0x18}, 3},
        LengthCase{"sub esp,imm32", kX86, {0x81, 0xEC, 0x00, 0x01, 0x00, 0x00}, 6},
        LengthCase{"mov eax,[esp+8] (SIB, disp8)", kX86, {0x8B, 0x44, 0x24, 0x08}, 4},
        LengthCase{"mov eax,[abs32]", kX86, {0x8B, 0x05, 1, 2, 3, 4}, 6},
        LengthCase{"mov eax,[bp+si] with 16-bit addressing", kX86, {0x67, 0x8B, 0x02}, 3},
        LengthCase{"inc eax is one byte on i686", kX86, {0x40}, 1},
        LengthCase{"mov ax,imm16", kX86, {0x66, 0xB8, 0x34, 0x12}, 4},
        LengthCase{"call rel32", kX86, {0xE8, 0, 0, 0, 0}, 5, BranchKind::kCall32},
        LengthCase{"jmp rel32 ends the flow",
                   kX86,
                   {0xE9, 0, 0, 0, 0},
                   5,
                   BranchKind::kJump32,
                   false,
                   true},
        LengthCase{"jmp rel8", kX86, {0xEB, 0x10}, 2, BranchKind::kJump8, false, true},
        LengthCase{"je rel8", kX86, {0x74, 0x10}, 2, BranchKind::kConditional8},
        LengthCase{"jcxz rel8", kX86, {0xE3, 0x10}, 2, BranchKind::kConditional8},
        LengthCase{"je rel32", kX86, {0x0F, 0x84, 0, 0, 0, 0}, 6, BranchKind::kConditional32},
        LengthCase{"ret", kX86, {0xC3}, 1, BranchKind::kNone, false, true},
        LengthCase{"ret imm16", kX86, {0xC2, 0x08, 0x00}, 3, BranchKind::kNone, false, true},
        LengthCase{"jmp [eax]", kX86, {0xFF, 0x20}, 2, BranchKind::kNone, false, true},
        LengthCase{"test byte [eax],imm8", kX86, {0xF6, 0x00, 0x01}, 3},
        LengthCase{"not dword [eax] takes no immediate", kX86, {0xF7, 0x10}, 2},
        LengthCase{"enter", kX86, {0xC8, 0x10, 0x00, 0x00}, 4},
        LengthCase{"movaps [esp],xmm6", kX86, {0x0F, 0x29, 0x34, 0x24}, 4},
        LengthCase{"pshufd xmm0,xmm1,imm8", kX86, {0x66, 0x0F, 0x70, 0xC1, 0x1B}, 5},
        LengthCase{"pinsrd (0F 3A)", kX86, {0x66, 0x0F, 0x3A, 0x22, 0xC0, 0x01}, 6},
        LengthCase{"pshufb (0F 38)", kX86, {0x66, 0x0F, 0x38, 0x00, 0xC1}, 5},
        LengthCase{"far call is refused", kX86, {0x9A, 0, 0, 0, 0, 0, 0}, 0},
        LengthCase{"16-bit relative call is refused", kX86, {0x66, 0xE8, 0, 0}, 0},
        LengthCase{"push r15", kX64, {0x41, 0x57}, 2},
        LengthCase{"sub rsp,imm8", kX64, {0x48, 0x83, 0xEC, 0x28}, 4},
        LengthCase{"mov rax,imm64", kX64, {0x48, 0xB8, 1, 2, 3, 4, 5, 6, 7, 8}, 10},
        LengthCase{"mov eax,imm32 without REX.W", kX64, {0xB8, 1, 2, 3, 4}, 5},
        LengthCase{"mov rax,[rip+disp32]",
                   kX64,
                   {0x48, 0x8B, 0x05, 1, 2, 3, 4},
                   7,
                   BranchKind::kNone,
                   true},
        LengthCase{"cmp byte [rip+disp32],imm8",
                   kX64,
                   {0x80, 0x3D, 1, 2, 3, 4, 0x00},
                   7,
                   BranchKind::kNone,
                   true},
        LengthCase{"lea rdx,[rsp+0x40]", kX64, {0x48, 0x8D, 0x54, 0x24, 0x40}, 5},
        LengthCase{"mov [rsp+8],rcx", kX64, {0x48, 0x89, 0x4C, 0x24, 0x08}, 5},
        LengthCase{
            "[disp32] through a SIB byte is absolute", kX64, {0x8B, 0x04, 0x25, 1, 2, 3, 4}, 7},
        LengthCase{
            "jmp [rip+disp32]", kX64, {0xFF, 0x25, 0, 0, 0, 0}, 6, BranchKind::kNone, true, true},
        LengthCase{"movabs eax,[moffs64]", kX64, {0xA1, 1, 2, 3, 4, 5, 6, 7, 8}, 9},
        LengthCase{"inc/dec forms are REX on x86_64", kX64, {0x40, 0x40, 0x90}, 0},
        LengthCase{"push es does not exist on x86_64", kX64, {0x06}, 0},
        LengthCase{"VEX is refused", kX64, {0xC5, 0xF8, 0x77}, 0}));

// Bytes that end before the encoding does are refused: a missing imm32, a REX prefix with no
// opcode, or an empty buffer.
TEST(InstructionLengthTest, BytesEndingEarlyAreRefused) {
  EXPECT_FALSE(DecodeX86Instruction(kX86, Bytes{0x81, 0xEC, 0x00}).Valid)
      << "sub esp,imm32 without its immediate";
  EXPECT_FALSE(DecodeX86Instruction(kX64, Bytes{0x48}).Valid) << "a REX prefix alone";
  EXPECT_FALSE(DecodeX86Instruction(kX64, Bytes{}).Valid);
}

// Reads the 4 bytes at `at` in host byte order. In 32-bit sums, unsigned wraparound gives the same
// result as adding the signed rel32. The RIP test casts to int32 first because its sum is 64-bit.
std::uint32_t Rel32At(const Bytes& code, std::size_t at) {
  std::uint32_t value = 0;
  std::memcpy(&value, code.data() + at, 4);
  return value;
}

Bytes Padded(Bytes code) {
  // The length is 4 + kMaxInstructionBytes, so an instruction that starts within the first 4
  // bytes, which the 5-byte jump overwrites, has room for its full length.
  code.resize(4 + kMaxInstructionBytes, 0xCC);
  return code;
}

// push ebp (1) + mov ebp,esp (2) + sub esp,0x18 (3) reach 6 bytes, the first instruction boundary
// at or past the 5 bytes of a jmp rel32. The trampoline is those 6 bytes plus E9 rel32, 11 bytes.
// Its jump targets 0x10000000 + 11 + rel32, which must be 0x401006.
TEST(TrampolineTest, CopiesWholeInstructionsAndJumpsBack) {
  // push ebp; mov ebp,esp; sub esp,0x18
  const Bytes code = Padded({0x55, 0x89, 0xE5, 0x83, 0xEC, 0x18});
  const auto trampoline = BuildTrampoline(kX86, 0x401000, code, 0x10000000);
  ASSERT_TRUE(trampoline);
  EXPECT_EQ(trampoline->CopiedBytes, 6u);
  ASSERT_EQ(trampoline->Code.size(), 11u);
  EXPECT_EQ(Bytes(trampoline->Code.begin(), trampoline->Code.begin() + 6),
            Bytes(code.begin(), code.begin() + 6));
  EXPECT_EQ(trampoline->Code[6], 0xE9);
  EXPECT_EQ(0x10000000u + 11 + Rel32At(trampoline->Code, 7), 0x401006u)
      << "back to the first uncopied byte";
}

// The copy runs at 0x300000, so the rel32 is rewritten to make 0x300005 + rel32 still land on
// 0x402000. The original rel32 was 0x402000 - 0x401005 = 0xFFB.
TEST(TrampolineTest, RelativeCallLeavingTheCopyIsRetargeted) {
  // call 0x402000 from 0x401000
  Bytes code = {0xE8, 0, 0, 0, 0};
  const std::uint32_t displacement = 0x402000 - 0x401005;
  std::memcpy(code.data() + 1, &displacement, 4);
  const auto trampoline = BuildTrampoline(kX86, 0x401000, Padded(code), 0x00300000);
  ASSERT_TRUE(trampoline);
  EXPECT_EQ(0x00300005u + Rel32At(trampoline->Code, 1), 0x402000u);
}

// je +0x10 cannot reach its target from the trampoline. The je is kept, and its rel8 is aimed at
// an E9 appended after the jump back. The layout is 5 copied bytes, the jump back at 5, and the
// routed E9 at 10. The original target is 0x401000 + 4 + 0x10 = 0x401014.
TEST(TrampolineTest, ShortJumpLeavingTheCopyGoesThroughAnAddedJump) {
  // test eax,eax; je +0x10; nop
  const Bytes code = Padded({0x85, 0xC0, 0x74, 0x10, 0x90});
  const auto trampoline = BuildTrampoline(kX86, 0x401000, code, 0x00300000);
  ASSERT_TRUE(trampoline);
  const Bytes& out = trampoline->Code;
  ASSERT_EQ(out.size(), 5u + 5u + 5u) << "copy, jump back, the routed jump";
  EXPECT_EQ(out[2], 0x74);
  // The je ends at offset 4, so its target in the copy is 4 plus the signed rel8, and it must be
  // 10.
  const std::size_t routed = 4 + static_cast<std::int8_t>(out[3]);
  EXPECT_EQ(routed, 10u);
  EXPECT_EQ(out[routed], 0xE9);
  EXPECT_EQ(0x00300000u + routed + 5 + Rel32At(out, routed + 1), 0x401014u)
      << "the original target";
}

// je +1 lands at offset 3, inside the copied 5 bytes. So the rel8 stays 01, and the code is just
// the copy plus the 5-byte jump back.
TEST(TrampolineTest, BranchInsideTheCopyKeepsItsDisplacement) {
  // je +1 (to the third nop); nop; nop; nop
  const Bytes code = Padded({0x74, 0x01, 0x90, 0x90, 0x90});
  const auto trampoline = BuildTrampoline(kX86, 0x401000, code, 0x00300000);
  ASSERT_TRUE(trampoline);
  EXPECT_EQ(trampoline->Code.size(), 10u) << "no routed jump";
  EXPECT_EQ(trampoline->Code[1], 0x01);
}

// The original reads 0x140001000 + 7 + 0x1000 = 0x140002007. The copy at 0x140100000 must read the
// same address, so its disp32 becomes 0x140002007 - 0x140100007. That value is negative, hence the
// int32 cast and sign extension before the 64-bit sum.
TEST(TrampolineTest, RipRelativeOperandIsRetargeted) {
  // mov rax,[rip+0x1000] at 0x140001000: reads 0x140002007
  const Bytes code = Padded({0x48, 0x8B, 0x05, 0x00, 0x10, 0x00, 0x00});
  const std::uint64_t routine = 0x140001000, trampoline_at = 0x140100000;
  const auto trampoline = BuildTrampoline(kX64, routine, code, trampoline_at);
  ASSERT_TRUE(trampoline);
  const auto displacement = static_cast<std::int32_t>(Rel32At(trampoline->Code, 3));
  EXPECT_EQ(trampoline_at + 7 + static_cast<std::uint64_t>(std::int64_t{displacement}),
            0x140002007u);
}

TEST(TrampolineTest, RefusesWhatItCannotCopy) {
  struct Case {
    const char* reason;
    CpuArchitecture architecture;
    Bytes code;
    std::uint64_t trampoline;
  };
  // Each case must give an empty result. A lone ret and xor eax,eax;ret end before 5 bytes. The
  // decoder refuses the 62 form. je +1 lands at offset 3, inside the copied sub esp at 2..4. A
  // trampoline at 0x7FF000000000 is too far from the data at 0x140001007 + 0 for a signed 32-bit
  // displacement.
  const Case cases[] = {
      {"a routine of one ret", kX86, {0xC3}, 0x300000},
      {"a routine that ends after 3 bytes", kX86, {0x31, 0xC0, 0xC3}, 0x300000},
      {"an instruction the decoder refuses", kX86, {0x62, 0x00, 0x00, 0x00, 0x00}, 0x300000},
      {"a branch into the middle of a copied instruction",
       kX86,
       {0x74, 0x01, 0x83, 0xEC, 0x18},
       0x300000},
      {"a RIP-relative operand out of reach", kX64, {0x48, 0x8B, 0x05, 0, 0, 0, 0}, 0x7FF000000000},
  };
  for (const Case& c : cases) {
    const std::uint64_t routine = c.architecture == kX86 ? 0x401000 : 0x140001000;
    EXPECT_FALSE(BuildTrampoline(c.architecture, routine, Padded(c.code), c.trampoline))
        << c.reason;
  }
}

// A fake address space: byte regions at addresses, writes counted.
class FakeCodeMemory : public CodeMemory {
 public:
  // Replaces any region with the same base; regions at other bases stay.
  void Place(std::uint64_t address, Bytes bytes) { regions_[address] = std::move(bytes); }
  // Succeeds only when one region holds all of [address, address + size); a range across two
  // regions fails.
  bool Read(std::uint64_t address, void* bytes, std::size_t size) override {
    std::uint8_t* at = Find(address, size);
    if (at == nullptr) return false;
    std::memcpy(bytes, at, size);
    return true;
  }
  // read_only_ makes every write fail and leave the bytes as they were; only successful writes are
  // counted.
  bool Write(std::uint64_t address, const void* bytes, std::size_t size) override {
    std::uint8_t* at = Find(address, size);
    if (at == nullptr || read_only_) return false;
    std::memcpy(at, bytes, size);
    ++writes;
    return true;
  }
  // The wanted address is ignored. Zeroed regions are handed out 0x100 apart from 0x140200000,
  // close enough to kRoutine for a rel32, so each request must fit in 0x100 bytes. no_memory_
  // makes allocation fail.
  std::optional<std::uint64_t> AllocateNear(std::uint64_t, std::size_t size) override {
    if (no_memory_) return std::nullopt;
    const std::uint64_t at = next_;
    Place(at, Bytes(size, 0));
    next_ += 0x100;
    return at;
  }
  // Returns an empty vector when the range is not inside one region, so a comparison with expected
  // bytes fails instead of reading out of bounds.
  Bytes At(std::uint64_t address, std::size_t size) {
    const std::uint8_t* at = Find(address, size);
    return at == nullptr ? Bytes() : Bytes(at, at + size);
  }
  int writes = 0;
  bool read_only_ = false;
  bool no_memory_ = false;

 private:
  // Linear scan in base order; the first region holding the whole range wins.
  std::uint8_t* Find(std::uint64_t address, std::size_t size) {
    for (auto& [base, bytes] : regions_) {
      if (address >= base && address + size <= base + bytes.size())
        return bytes.data() + (address - base);
    }
    return nullptr;
  }
  std::map<std::uint64_t, Bytes> regions_;
  std::uint64_t next_ = 0x140200000;
};

constexpr std::uint64_t kRoutine = 0x140001000;
constexpr std::uint64_t kReplacement = 0x140005000;
// push r15 (41 57), push r14 (41 56) and sub rsp,0x28 (48 83 EC 28) make 2 + 2 + 4 = 8 bytes, the
// first boundary at or past the 5-byte jump, which is why Size is 8.
const Bytes kPrologue = Padded({0x41, 0x57, 0x41, 0x56, 0x48, 0x83, 0xEC, 0x28});

// Hook writes E9 rel32 at the routine pointing to the replacement, copies the first 8 bytes to the
// trampoline it returns, and records one entry. The inner scope ends the list, and its destructor
// must put the prologue back.
TEST(HookedRoutinesListTest, PatchesAJumpAndRestoresTheBytes) {
  FakeCodeMemory memory;
  memory.Place(kRoutine, kPrologue);
  {
    THookedRoutinesList hooks(memory, kX64);
    const std::uint64_t trampoline = hooks.Hook(kRoutine, kReplacement, HookedRoutineName(0));
    const Bytes patched = memory.At(kRoutine, 5);
    EXPECT_EQ(patched[0], 0xE9);
    EXPECT_EQ(kRoutine + 5 + Rel32At(patched, 1), kReplacement);
    EXPECT_EQ(memory.At(trampoline, 8), Bytes(kPrologue.begin(), kPrologue.begin() + 8))
        << "the original's start";
    ASSERT_EQ(hooks.Entries().size(), 1u);
    EXPECT_EQ(hooks.Entries()[0].Size, 8u);
  }
  EXPECT_EQ(memory.At(kRoutine, kPrologue.size()), kPrologue) << "restored when the list goes";
}

// The stub at 0x140000800 is jmp [rip+0x27FA]: 0x140000800 + 6 + 0x27FA = 0x140003000, the slot,
// which holds kRoutine. Hook follows it and patches kRoutine itself.
TEST(HookedRoutinesListTest, FollowsAnImportJumpToTheRoutine) {
  FakeCodeMemory memory;
  constexpr std::uint64_t stub = 0x140000800, slot = 0x140003000;
  memory.Place(stub, Padded({0xFF, 0x25, 0xFA, 0x27, 0x00, 0x00}));  // jmp [rip+0x27FA] -> slot
  Bytes slot_bytes(8);
  std::memcpy(slot_bytes.data(), &kRoutine, 8);
  memory.Place(slot, slot_bytes);
  memory.Place(kRoutine, kPrologue);
  THookedRoutinesList hooks(memory, kX64);
  hooks.Hook(stub, kReplacement, HookedRoutineName(1));
  EXPECT_EQ(memory.At(kRoutine, 1), Bytes{0xE9}) << "the routine itself is patched, not its stub";
}

// 0x7FF712340000 is out of rel32 reach from kRoutine, so the E9 at the routine goes to a relay
// placed after the trampoline's 8 copied bytes and its 5-byte jump back. The relay is FF 25 with
// disp32 0, a jmp through the 8-byte address stored right after it, 14 bytes in all.
TEST(HookedRoutinesListTest, FarReplacementIsReachedThroughARelay) {
  FakeCodeMemory memory;
  memory.Place(kRoutine, kPrologue);
  THookedRoutinesList hooks(memory, kX64);
  constexpr std::uint64_t far_away = 0x7FF712340000;
  const std::uint64_t trampoline = hooks.Hook(kRoutine, far_away, HookedRoutineName(0));
  // The relay's address is decoded from the E9 rel32 written at the routine.
  const std::uint64_t relay = kRoutine + 5 + Rel32At(memory.At(kRoutine, 5), 1);
  EXPECT_EQ(relay, trampoline + 8 + 5) << "after the copy and the jump back";
  Bytes expected = {0xFF, 0x25, 0, 0, 0, 0};
  const Bytes address(reinterpret_cast<const std::uint8_t*>(&far_away),
                      reinterpret_cast<const std::uint8_t*>(&far_away) + 8);
  expected.insert(expected.end(), address.begin(), address.end());
  EXPECT_EQ(memory.At(relay, 14), expected);
}

// Each failure names the routine through HookedRoutineName. Address 0 throws EProcNull. A ret-only
// routine, too short for the jump, throws EHookingError. With allocation denied, Hook throws as
// well, and the prologue and the entry list must be left untouched.
TEST(HookedRoutinesListTest, FailuresNameTheRoutine) {
  FakeCodeMemory memory;
  THookedRoutinesList hooks(memory, kX64);
  try {
    hooks.Hook(0, kReplacement, HookedRoutineName(3));
    FAIL() << "a null routine";
  } catch (const EProcNull& error) {
    EXPECT_STREQ(error.what(), "Cannot hook a null procedure (\"SymbolID = 3\").");
  }
  memory.Place(kRoutine, Padded({0xC3}));
  try {
    hooks.Hook(kRoutine, kReplacement, HookedRoutineName(4));
    FAIL() << "a routine shorter than the jump";
  } catch (const EHookingError& error) {
    EXPECT_STREQ(error.what(), "Cannot hook the procedure \"SymbolID = 4\".");
  }
  // Replaces the ret-only region at the same base, so the last case fails only for lack of memory.
  memory.Place(kRoutine, kPrologue);
  memory.no_memory_ = true;
  EXPECT_THROW(hooks.Hook(kRoutine, kReplacement, HookedRoutineName(5)), EHookingError)
      << "no trampoline";
  EXPECT_EQ(memory.At(kRoutine, kPrologue.size()), kPrologue) << "nothing written";
  EXPECT_TRUE(hooks.Entries().empty());
}

// Patch writes a value of the given byte size into a slot, and the test expects 1 and then 2,
// matching Count() afterwards. Destroying the list writes back 1 and 2. A new list on read-only
// memory must then throw EHookingError from Patch.
TEST(HookedMethodsListTest, PatchesSlotsAndRestoresThemAll) {
  FakeCodeMemory memory;
  memory.Place(0x1000, {1, 0, 0, 0, 2, 0, 0, 0});
  {
    THookedMethodsList slots(memory);
    EXPECT_EQ(slots.Patch(0x1000, 0x77, 4, "CreateThread"), 1u);
    EXPECT_EQ(slots.Patch(0x1004, 0x88, 4, "ResumeThread"), 2u);
    EXPECT_EQ(memory.At(0x1000, 8), (Bytes{0x77, 0, 0, 0, 0x88, 0, 0, 0}));
    EXPECT_EQ(slots.Count(), 2u);
  }
  EXPECT_EQ(memory.At(0x1000, 8), (Bytes{1, 0, 0, 0, 2, 0, 0, 0}));
  THookedMethodsList slots(memory);
  memory.read_only_ = true;
  EXPECT_THROW(slots.Patch(0x1000, 0x77, 4, "ExitThread"), EHookingError);
}

}  // namespace
}  // namespace hv
