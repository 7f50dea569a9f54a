/*
 * Checks the decoder that looks at the bytes just before a return address R and lists each near
 * call that could end exactly at R, on i686 and x86_64. Each case puts its bytes at the tail of a
 * window padded with int3, runs DecodeCallsEndingAt, and compares the first candidate's form,
 * length and operand with the expected ones. A second suite expects no candidate for bytes that
 * are not a near call. Further tests fix the order of candidates when overlapping encodings all
 * end at R, and check that DecodeImportJump resolves the slot of a jmp through memory.
 */
#include "crashreport/callstack/call_instruction.h"

#include <gtest/gtest.h>

#include <vector>

#include "crashreport/machine/cpu_architecture.h"

namespace hv {
namespace {

constexpr auto kX86 = CpuArchitecture::kX86;
constexpr auto kX64 = CpuArchitecture::kX64;

// The window before R: the given bytes last, int3 bytes (which take part in
// no call form) before them.
std::array<std::uint8_t, kCallWindowBytes> Window(std::vector<std::uint8_t> bytes) {
  // Filling comes first so the copy below only overwrites the tail; bytes must be no longer than
  // kCallWindowBytes.
  std::array<std::uint8_t, kCallWindowBytes> window;
  window.fill(0xCC);
  // The copy ends at window.end(), so for {0xFF, 0xD0} the last two slots hold FF D0 and that call
  // ends exactly at R.
  std::copy(bytes.begin(), bytes.end(), window.end() - static_cast<std::ptrdiff_t>(bytes.size()));
  return window;
}

// One expected decoding. length is the byte count of the call ending at R. operand is what the
// cases expect in Operand: the signed rel32 for kDirect, the absolute slot address for
// kAbsoluteMemory, the signed disp32 for kRipRelativeMemory, and 0 for the other forms listed
// here.
struct CallCase {
  const char* reason;
  CpuArchitecture architecture;
  std::vector<std::uint8_t> bytes;
  CallForm form;
  int length;
  std::int64_t operand;
};

class CallFormTest : public ::testing::TestWithParam<CallCase> {};

// Only Items[0] is checked, so a case passes even when other encodings also end at R, as long as
// the intended one comes first.
TEST_P(CallFormTest, FirstCandidateIsTheCall) {
  const CallCase& c = GetParam();
  const CallCandidates candidates = DecodeCallsEndingAt(c.architecture, Window(c.bytes));
  // ASSERT stops the test before Items[0] is read when nothing was found.
  ASSERT_GE(candidates.Count, 1u) << c.reason;
  EXPECT_EQ(candidates.Items[0].Form, c.form) << c.reason;
  EXPECT_EQ(candidates.Items[0].Length, c.length) << c.reason;
  EXPECT_EQ(candidates.Items[0].Operand, c.operand) << c.reason;
}

// The ModRM byte after FF /2 picks the form. mod 11 is a register (D0 is eax). mod 00 with rm 101
// is an absolute disp32 (15). rm 100 adds a SIB byte whose base must be esp (24). mod 01 and 10
// add a disp8 or a disp32. The last case expects 41 to stay outside the call, so FF D3 alone gives
// length 2.
INSTANTIATE_TEST_SUITE_P(
    I686, CallFormTest,
    ::testing::Values(
        CallCase{"call rel32, forward",
                 kX86,
                 {0xE8, 0x10, 0x00, 0x00, 0x00},
                 CallForm::kDirect,
                 5,
                 0x10},
        CallCase{"call rel32, backward",
                 kX86,
                 {0xE8, 0xF0, 0xFF, 0xFF, 0xFF},
                 CallForm::kDirect,
                 5,
                 -0x10},
        CallCase{"call eax", kX86, {0xFF, 0xD0}, CallForm::kRegister, 2, 0},
        CallCase{"call edi", kX86, {0xFF, 0xD7}, CallForm::kRegister, 2, 0},
        CallCase{"call [eax]", kX86, {0xFF, 0x10}, CallForm::kRegisterIndirect, 2, 0},
        CallCase{"call [ebx]", kX86, {0xFF, 0x13}, CallForm::kRegisterIndirect, 2, 0},
        CallCase{"call [esi]", kX86, {0xFF, 0x16}, CallForm::kRegisterIndirect, 2, 0},
        CallCase{"call [edi]", kX86, {0xFF, 0x17}, CallForm::kRegisterIndirect, 2, 0},
        CallCase{"call [eax+8]: a virtual method",
                 kX86,
                 {0xFF, 0x50, 0x08},
                 CallForm::kDisplacement8,
                 3,
                 0},
        CallCase{"call [ebp-4]", kX86, {0xFF, 0x55, 0xFC}, CallForm::kDisplacement8, 3, 0},
        CallCase{"call [edi+7F]", kX86, {0xFF, 0x57, 0x7F}, CallForm::kDisplacement8, 3, 0},
        CallCase{"call [ecx+100h]",
                 kX86,
                 {0xFF, 0x91, 0x00, 0x01, 0x00, 0x00},
                 CallForm::kDisplacement32,
                 6,
                 0},
        CallCase{"call [ebp+disp32]",
                 kX86,
                 {0xFF, 0x95, 0x00, 0x01, 0x00, 0x00},
                 CallForm::kDisplacement32,
                 6,
                 0},
        CallCase{"call [esp]", kX86, {0xFF, 0x14, 0x24}, CallForm::kStack, 3, 0},
        CallCase{
            "call [esp+8]", kX86, {0xFF, 0x54, 0x24, 0x08}, CallForm::kStackDisplacement8, 4, 0},
        CallCase{"call [esp+200h]",
                 kX86,
                 {0xFF, 0x94, 0x24, 0x00, 0x02, 0x00, 0x00},
                 CallForm::kStackDisplacement32,
                 7,
                 0},
        CallCase{"call [abs32]: an import slot",
                 kX86,
                 {0xFF, 0x15, 0x78, 0x56, 0x34, 0x12},
                 CallForm::kAbsoluteMemory,
                 6,
                 0x12345678},
        CallCase{"a REX-like byte before FF is an instruction of its own on i686",
                 kX86,
                 {0x41, 0xFF, 0xD3},
                 CallForm::kRegister,
                 2,
                 0}));

// Here 41 (REX.B) belongs to the call and adds one to its length, so 41 FF D3 is length 3. With
// REX.B, rm 100 is r12 and still needs the SIB byte 24. rm 101 under mod 01 is [r13+disp8], not
// RIP. Under mod 00, FF 15 is RIP-relative, and its operand is the signed disp32, also behind a 48
// prefix.
INSTANTIATE_TEST_SUITE_P(
    X8664, CallFormTest,
    ::testing::Values(
        CallCase{"call rel32", kX64, {0xE8, 0x00, 0x01, 0x00, 0x00}, CallForm::kDirect, 5, 0x100},
        CallCase{"call rax", kX64, {0xFF, 0xD0}, CallForm::kRegister, 2, 0},
        CallCase{"call r11: REX.B", kX64, {0x41, 0xFF, 0xD3}, CallForm::kRegister, 3, 0},
        CallCase{"call [rax]", kX64, {0xFF, 0x10}, CallForm::kRegisterIndirect, 2, 0},
        CallCase{"call [r9]", kX64, {0x41, 0xFF, 0x11}, CallForm::kRegisterIndirect, 3, 0},
        CallCase{"call [rax+18h]: a virtual method",
                 kX64,
                 {0xFF, 0x50, 0x18},
                 CallForm::kDisplacement8,
                 3,
                 0},
        CallCase{"call [r13+8]", kX64, {0x41, 0xFF, 0x55, 0x08}, CallForm::kDisplacement8, 4, 0},
        CallCase{"call [rbx+disp32]",
                 kX64,
                 {0xFF, 0x93, 0x00, 0x01, 0x00, 0x00},
                 CallForm::kDisplacement32,
                 6,
                 0},
        CallCase{"call [r8+disp32]",
                 kX64,
                 {0x41, 0xFF, 0x90, 0x00, 0x01, 0x00, 0x00},
                 CallForm::kDisplacement32,
                 7,
                 0},
        CallCase{"call [rsp]", kX64, {0xFF, 0x14, 0x24}, CallForm::kStack, 3, 0},
        CallCase{"call [r12]", kX64, {0x41, 0xFF, 0x14, 0x24}, CallForm::kStack, 4, 0},
        CallCase{
            "call [rsp+28h]", kX64, {0xFF, 0x54, 0x24, 0x28}, CallForm::kStackDisplacement8, 4, 0},
        CallCase{"call [r12+28h]",
                 kX64,
                 {0x41, 0xFF, 0x54, 0x24, 0x28},
                 CallForm::kStackDisplacement8,
                 5,
                 0},
        CallCase{"call [rsp+disp32]",
                 kX64,
                 {0xFF, 0x94, 0x24, 0x00, 0x01, 0x00, 0x00},
                 CallForm::kStackDisplacement32,
                 7,
                 0},
        CallCase{"call [r12+disp32]: the longest form",
                 kX64,
                 {0x41, 0xFF, 0x94, 0x24, 0x00, 0x01, 0x00, 0x00},
                 CallForm::kStackDisplacement32,
                 8,
                 0},
        CallCase{"call [rip+disp32]: an import slot",
                 kX64,
                 {0xFF, 0x15, 0x00, 0x10, 0x00, 0x00},
                 CallForm::kRipRelativeMemory,
                 6,
                 0x1000},
        CallCase{"call [rip-disp32]",
                 kX64,
                 {0xFF, 0x15, 0xF0, 0xFF, 0xFF, 0xFF},
                 CallForm::kRipRelativeMemory,
                 6,
                 -0x10},
        CallCase{"rex.W call [rip+disp32]",
                 kX64,
                 {0x48, 0xFF, 0x15, 0x00, 0x10, 0x00, 0x00},
                 CallForm::kRipRelativeMemory,
                 7,
                 0x1000}));

// A byte sequence for which the decoder must find no call ending at R.
struct NoCallCase {
  const char* reason;
  CpuArchitecture architecture;
  std::vector<std::uint8_t> bytes;
};

class NoCallTest : public ::testing::TestWithParam<NoCallCase> {};

// The whole window, int3 padding included, must yield Count 0.
TEST_P(NoCallTest, NoCandidate) {
  const NoCallCase& c = GetParam();
  EXPECT_EQ(DecodeCallsEndingAt(c.architecture, Window(c.bytes)).Count, 0u) << c.reason;
}

// The cases cover FF with a reg field other than /2 (jmp /4, far call /3, push /6, and jmp
// [rip+disp32] also /4), SIB forms whose base is not esp, and plain text and zero bytes.
INSTANTIATE_TEST_SUITE_P(
    BothArchitectures, NoCallTest,
    ::testing::Values(
        NoCallCase{"jmp eax (FF /4)", kX86, {0xFF, 0xE0}},
        NoCallCase{"call far [eax] (FF /3)", kX86, {0xFF, 0x18}},
        NoCallCase{"push [eax] (FF /6)", kX86, {0xFF, 0x30}},
        NoCallCase{"call [SIB] with another base than esp", kX86, {0xFF, 0x14, 0x85}},
        NoCallCase{"call [SIB+d8] with another base than esp", kX86, {0xFF, 0x54, 0x85, 0x08}},
        NoCallCase{
            "call [SIB+d32] with another base than esp", kX86, {0xFF, 0x94, 0x85, 0, 0, 0, 0}},
        NoCallCase{"text in data: ASCII", kX86, {'a', 'b', 'c', 'd', 'e', 'f', 'g'}},
        NoCallCase{"jmp [rip+disp32]", kX64, {0xFF, 0x25, 0x00, 0x10, 0x00, 0x00}},
        NoCallCase{"zeros", kX64, {0, 0, 0, 0, 0, 0, 0, 0}}));

// E8 00 00 FF D0 is a direct call whose rel32 ends in FF D0, and FF D0 alone is call eax. Both end
// at R, and the direct form must come first.
TEST(CallCandidatesTest, DirectCallComesBeforeTheRegisterFormInItsDisplacement) {
  // E8 whose displacement ends in FF D0: both are calls ending at R.
  const CallCandidates candidates =
      DecodeCallsEndingAt(kX86, Window({0xE8, 0x00, 0x00, 0xFF, 0xD0}));
  // Exactly two candidates: no other tail of these bytes decodes as a call.
  ASSERT_EQ(candidates.Count, 2u);
  EXPECT_EQ(candidates.Items[0].Form, CallForm::kDirect);
  EXPECT_EQ(candidates.Items[1].Form, CallForm::kRegister);
}

// FF 15 00 00 FF D0 is call [abs32] and also ends in call eax. Here the 2-byte register form comes
// before the 6-byte memory form, so the order is by form, not by length.
TEST(CallCandidatesTest, MemoryOperandFormComesLast) {
  const CallCandidates candidates =
      DecodeCallsEndingAt(kX86, Window({0xFF, 0x15, 0x00, 0x00, 0xFF, 0xD0}));
  ASSERT_EQ(candidates.Count, 2u);
  EXPECT_EQ(candidates.Items[0].Form, CallForm::kRegister);
  EXPECT_EQ(candidates.Items[1].Form, CallForm::kAbsoluteMemory);
}

// DecodeImportJump takes the jmp's own address and its bytes. On i686, FF 25 holds the slot's
// absolute address. On x86_64, the slot is the end of the jmp plus the signed disp32: 0x140001000
// + 6 + 0x1000 = 0x140002006. With a 48 prefix the jmp is 7 bytes, so the slot is 0x140001000 + 7
// - 0x10 = 0x140000FF7.
TEST(ImportJumpTest, BothArchitectures) {
  const ImportJump x86 =
      DecodeImportJump(kX86, 0x401000, {0xFF, 0x25, 0x78, 0x56, 0x34, 0x12, 0xCC});
  EXPECT_TRUE(x86.Found);
  EXPECT_EQ(x86.SlotAddress, 0x12345678u);
  const ImportJump x64 =
      DecodeImportJump(kX64, 0x140001000, {0xFF, 0x25, 0x00, 0x10, 0x00, 0x00, 0xCC});
  EXPECT_TRUE(x64.Found);
  EXPECT_EQ(x64.SlotAddress, 0x140001000u + 6 + 0x1000);
  const ImportJump rex_w =
      DecodeImportJump(kX64, 0x140001000, {0x48, 0xFF, 0x25, 0xF0, 0xFF, 0xFF, 0xFF});
  EXPECT_TRUE(rex_w.Found);
  EXPECT_EQ(rex_w.SlotAddress, 0x140001000u + 7 - 0x10);
  // A push ebp; mov ebp,esp prologue is no import jump, so Found stays false.
  EXPECT_FALSE(DecodeImportJump(kX86, 0x401000, {0x55, 0x8B, 0xEC, 0, 0, 0, 0}).Found);
}

}  // namespace
}  // namespace hv
