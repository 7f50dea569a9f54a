#include "crashreport/callstack/stack_scan.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "crashreport/machine/cpu_architecture.h"

namespace hv {
namespace {

// Memory made of separate readable regions; everything else faults.
class FakeMemory : public MemoryReader {
 public:
  void Put(std::uint64_t address, std::vector<std::uint8_t> bytes) {
    regions_[address] = std::move(bytes);
  }
  void PutValue(std::uint64_t address, std::uint64_t value, std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    Put(address, bytes);
  }
  // Writes into an existing region.
  void Poke(std::uint64_t address, std::uint64_t value, std::size_t size) {
    auto region = --regions_.upper_bound(address);
    for (std::size_t i = 0; i < size; ++i)
      region->second[address - region->first + i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
  bool Read(std::uint64_t address, void* buffer, std::size_t size) const override {
    ++reads;
    auto region = regions_.upper_bound(address);
    if (region == regions_.begin()) return false;
    --region;
    const std::uint64_t offset = address - region->first;
    if (offset > region->second.size() || size > region->second.size() - offset) return false;
    std::memcpy(buffer, region->second.data() + offset, size);
    return true;
  }
  mutable std::size_t reads = 0;

 private:
  std::map<std::uint64_t, std::vector<std::uint8_t>> regions_;
};

const TCrashModuleInfo kModule{};

class NamesEverything : public AddressNamer {
 public:
  TCrashStackList Name(std::uint64_t address) override {
    TCrashDebugInfo entry;
    entry.EntryKind = entry_kind::kSymbolTable;
    entry.Module = &kModule;
    entry.Address = static_cast<std::uintptr_t>(address);
    return {entry};
  }
};

// Names 0x401020 as two routines inlined into a third, every other address
// as one routine.
class NamesInlined : public AddressNamer {
 public:
  TCrashStackList Name(std::uint64_t address) override {
    TCrashStackList entries = NamesEverything().Name(address);
    if (address == 0x401020) {
      entries.insert(entries.begin(), 2, entries.front());
      entries[0].Inlined = entries[1].Inlined = true;
    }
    return entries;
  }
};

std::vector<std::uint64_t> Addresses(const TCrashStackList& entries, bool visible_only = true) {
  std::vector<std::uint64_t> addresses;
  for (const TCrashDebugInfo& entry : entries) {
    if (!visible_only || entry.EntryKind != entry_kind::kSuppressedDuplicate)
      addresses.push_back(entry.Address);
  }
  return addresses;
}

// A small i686 process: code at 0x401000, a stack at 0x12F000.
class StackScanTest : public ::testing::Test {
 protected:
  static constexpr std::uint64_t kCode = 0x401000;
  static constexpr std::uint64_t kStack = 0x12F000;
  static constexpr std::uint64_t kStackTop = kStack + 0x100;

  StackScanTest() {
    code_.assign(0x200, 0x90);
    // 0x401010: call 0x401100 (direct), returns to 0x401015.
    Code(0x10, {0xE8, 0xEB, 0x00, 0x00, 0x00});
    // 0x401020: call [eax+8], returns to 0x401023.
    Code(0x20, {0xFF, 0x50, 0x08});
    // 0x401030: call 0x401180, an import jump stub, returns to 0x401035.
    Code(0x30, {0xE8, 0x4B, 0x01, 0x00, 0x00});
    // 0x401040: call 0x401190, which starts with a call, returns to 0x401045.
    Code(0x40, {0xE8, 0x4B, 0x01, 0x00, 0x00});
    // 0x401050: call 0x7000000 (unmapped), returns to 0x401055.
    Code(0x50, {0xE8, 0xAB, 0xEF, 0xBF, 0x06});
    // 0x401060: call [0x402000] (an import slot), returns to 0x401066.
    Code(0x60, {0xFF, 0x15, 0x00, 0x20, 0x40, 0x00});
    // 0x401070: call [0x500000] (unmapped), returns to 0x401076.
    Code(0x70, {0xFF, 0x15, 0x00, 0x00, 0x50, 0x00});
    // 0x401100: a routine. 0x401180: jmp [0x402000]. 0x401190: call 0x401100.
    Code(0x100, {0x55, 0x8B, 0xEC, 0x90, 0x90});
    Code(0x180, {0xFF, 0x25, 0x00, 0x20, 0x40, 0x00});
    Code(0x190, {0xE8, 0x6B, 0xFF, 0xFF, 0xFF});
    memory_.Put(kCode, code_);
    memory_.PutValue(0x402000, 0x401100, 4);  // the import slot
    memory_.Put(kStack, std::vector<std::uint8_t>(kStackTop - kStack, 0));
  }

  void Code(std::size_t offset, std::vector<std::uint8_t> bytes) {
    std::copy(bytes.begin(), bytes.end(), code_.begin() + static_cast<std::ptrdiff_t>(offset));
  }
  void StackValue(std::size_t slot, std::uint64_t value) {
    memory_.Poke(kStack + 4 * slot, value, 4);
  }

  TCrashStackList Scan(std::optional<std::uint64_t> exception = std::nullopt) {
    NamesEverything namer;
    return Scan(namer, exception);
  }
  TCrashStackList Scan(AddressNamer& namer, std::optional<std::uint64_t> exception = std::nullopt) {
    TCrashStackList entries;
    ScanStack({CpuArchitecture::kX86, exception, kStack, kStackTop, 77, 1}, memory_, namer,
              entries);
    return entries;
  }

  std::vector<std::uint8_t> code_;
  FakeMemory memory_;
};

TEST_F(StackScanTest, ExceptionAddressThenCallTargetThenCallSite) {
  StackValue(3, 0x401015);
  const TCrashStackList entries = Scan(0x401105);
  EXPECT_EQ(Addresses(entries), (std::vector<std::uint64_t>{0x401105, 0x401100, 0x401010}));
  for (const TCrashDebugInfo& entry : entries) {
    EXPECT_EQ(entry.ThreadId, 77u);
    EXPECT_EQ(entry.Running, 1);
  }
}

TEST_F(StackScanTest, IndirectCallGivesOnlyTheCallSite) {
  StackValue(0, 0x401023);
  EXPECT_EQ(Addresses(Scan()), (std::vector<std::uint64_t>{0x401020}));
}

TEST_F(StackScanTest, ValuesThatAreNoReturnAddressesGiveNoEntry) {
  StackValue(0, 0x401100);    // a routine's start: a pointer to code, no call before it
  StackValue(1, 0x402000);    // data
  StackValue(2, kStack + 8);  // a saved frame pointer
  StackValue(3, 0x12345678);  // unmapped
  StackValue(4, 3);
  EXPECT_TRUE(Scan().empty());
}

TEST_F(StackScanTest, DirectCallIsFollowedThroughAnImportJump) {
  StackValue(0, 0x401035);
  EXPECT_EQ(Addresses(Scan()), (std::vector<std::uint64_t>{0x401100, 0x401030}));
}

TEST_F(StackScanTest, TargetStartingWithACallGivesOnlyTheCallSite) {
  StackValue(0, 0x401045);
  EXPECT_EQ(Addresses(Scan()), (std::vector<std::uint64_t>{0x401040}));
}

TEST_F(StackScanTest, DirectCallToUnreadableTargetIsNoCall) {
  StackValue(0, 0x401055);
  EXPECT_TRUE(Scan().empty());
}

TEST_F(StackScanTest, AbsoluteMemoryCallNeedsReadableSlot) {
  StackValue(0, 0x401066);
  StackValue(1, 0x401076);
  EXPECT_EQ(Addresses(Scan()), (std::vector<std::uint64_t>{0x401060}));
}

TEST_F(StackScanTest, StaleCopyOfAReturnAddressShowsOnce) {
  StackValue(0, 0x401023);
  StackValue(1, 0x401023);
  const TCrashStackList entries = Scan();
  EXPECT_EQ(Addresses(entries, false), (std::vector<std::uint64_t>{0x401020, 0x401020}));
  EXPECT_EQ(Addresses(entries), (std::vector<std::uint64_t>{0x401020}));
}

TEST_F(StackScanTest, StaleCopyOfADirectCallShowsOnce) {
  StackValue(0, 0x401015);
  StackValue(1, 0x401015);
  EXPECT_EQ(Addresses(Scan()), (std::vector<std::uint64_t>{0x401100, 0x401010}));
}

TEST_F(StackScanTest, DuplicateTwoNamedEntriesLaterIsSuppressed) {
  StackValue(0, 0x401023);
  StackValue(1, 0x401066);
  StackValue(2, 0x401023);
  EXPECT_EQ(Addresses(Scan()), (std::vector<std::uint64_t>{0x401060, 0x401020}));
}

TEST_F(StackScanTest, DuplicateThreeNamedEntriesLaterStays) {
  StackValue(0, 0x401023);
  StackValue(1, 0x401066);
  StackValue(2, 0x401045);
  StackValue(3, 0x401023);
  EXPECT_EQ(Addresses(Scan()),
            (std::vector<std::uint64_t>{0x401020, 0x401060, 0x401040, 0x401020}));
}

std::vector<bool> InlinedFlags(const TCrashStackList& entries) {
  std::vector<bool> flags;
  for (const TCrashDebugInfo& entry : entries) {
    if (entry.EntryKind != entry_kind::kSuppressedDuplicate) flags.push_back(entry.Inlined);
  }
  return flags;
}

// The entries of the routines inlined at an address share its address: they
// are no duplicates of it, and go with it when it is one.
TEST_F(StackScanTest, InlinedRoutinesGoWithTheirAddress) {
  NamesInlined namer;
  StackValue(0, 0x401023);
  StackValue(1, 0x401066);
  const TCrashStackList once = Scan(namer);
  EXPECT_EQ(Addresses(once), (std::vector<std::uint64_t>{0x401020, 0x401020, 0x401020, 0x401060}));
  EXPECT_EQ(InlinedFlags(once), (std::vector<bool>{true, true, false, false}));
  for (const TCrashDebugInfo& entry : once) EXPECT_EQ(entry.ThreadId, 77u);

  StackValue(2, 0x401023);  // a stale copy two named frames later
  const TCrashStackList twice = Scan(namer);
  EXPECT_EQ(Addresses(twice, false).size(), 7u);
  EXPECT_EQ(Addresses(twice), (std::vector<std::uint64_t>{0x401060, 0x401020, 0x401020, 0x401020}));
  EXPECT_EQ(InlinedFlags(twice), (std::vector<bool>{false, true, true, false}));
}

// Code at 0x401000 whose "call eax" returns to kAfterCallEax.
const std::vector<std::uint8_t> kCallEax = {0xCC, 0xCC, 0xCC, 0xCC, 0xCC,
                                            0xCC, 0xCC, 0xCC, 0xFF, 0xD0};
constexpr std::uint64_t kAfterCallEax = 0x40100A;

TEST(StackScanLimitsTest, OnlyTheFirst100KilobytesAreScanned) {
  for (const CpuArchitecture architecture : {CpuArchitecture::kX86, CpuArchitecture::kX64}) {
    const std::size_t value = architecture == CpuArchitecture::kX64 ? 8 : 4;
    FakeMemory memory;
    memory.Put(0x401000, kCallEax);
    const std::uint64_t stack = 0x100000;
    memory.Put(stack, std::vector<std::uint8_t>(300000, 0));
    memory.Poke(stack + kMaxScannedStackBytes - value, kAfterCallEax, value);  // last value scanned
    memory.Poke(stack + kMaxScannedStackBytes, kAfterCallEax, value);          // first one left out
    NamesEverything namer;
    TCrashStackList entries;
    ScanStack({architecture, std::nullopt, stack, stack + 300000, 1, 1}, memory, namer, entries);
    EXPECT_EQ(entries.size(), 1u) << "value size " << value;
  }
}

TEST(StackScanLimitsTest, UnreadableStretchesAreStepped) {
  // Two readable pieces with a hole between them: the windows that cross the
  // hole fall back to single values.
  FakeMemory memory;
  memory.Put(0x401000, kCallEax);
  const std::uint64_t stack = 0x100000;
  memory.Put(stack, std::vector<std::uint8_t>(100, 0));
  memory.Put(stack + 1000, std::vector<std::uint8_t>(1000, 0));
  memory.Poke(stack + 96, kAfterCallEax, 4);
  memory.Poke(stack + 1000, kAfterCallEax, 4);
  memory.Poke(stack + 1996, kAfterCallEax, 4);
  NamesEverything namer;
  TCrashStackList entries;
  ScanStack({CpuArchitecture::kX86, std::nullopt, stack, stack + 2000, 1, 1}, memory, namer,
            entries);
  EXPECT_EQ(entries.size(), 3u);
}

TEST(StackScanX8664Test, RipRelativeCallAndDirectCallThroughAnImportJump) {
  FakeMemory memory;
  const std::uint64_t code = 0x140001000;
  std::vector<std::uint8_t> bytes(0x100, 0x90);
  // 0x10: call [rip+0x1000-0x16] → slot at 0x140002000, returns to 0x16.
  const std::vector<std::uint8_t> rip_call = {0xFF, 0x15, 0xEA, 0x0F, 0x00, 0x00};
  std::copy(rip_call.begin(), rip_call.end(), bytes.begin() + 0x10);
  // 0x20: call 0x80 (a stub: jmp [rip+...] → slot 0x140002000), returns to 0x25.
  const std::vector<std::uint8_t> direct = {0xE8, 0x5B, 0x00, 0x00, 0x00};
  std::copy(direct.begin(), direct.end(), bytes.begin() + 0x20);
  const std::vector<std::uint8_t> stub = {0xFF, 0x25, 0x7A, 0x0F, 0x00, 0x00};
  std::copy(stub.begin(), stub.end(), bytes.begin() + 0x80);
  // 0x30: call r11, returns to 0x33.
  const std::vector<std::uint8_t> rex = {0x41, 0xFF, 0xD3};
  std::copy(rex.begin(), rex.end(), bytes.begin() + 0x30);
  memory.Put(code, bytes);
  memory.PutValue(0x140002000, 0x140001040, 8);
  const std::uint64_t stack = 0x22F000;
  memory.Put(stack, std::vector<std::uint8_t>(64, 0));
  memory.Poke(stack, code + 0x16, 8);
  memory.Poke(stack + 8, 0x7FFE12345678, 8);  // no module, unreadable
  memory.Poke(stack + 16, code + 0x25, 8);
  memory.Poke(stack + 24, code + 0x33, 8);
  NamesEverything namer;
  TCrashStackList entries;
  ScanStack({CpuArchitecture::kX64, std::nullopt, stack, stack + 64, 1, 0}, memory, namer, entries);
  EXPECT_EQ(Addresses(entries),
            (std::vector<std::uint64_t>{code + 0x10, code + 0x40, code + 0x20, code + 0x30}));
  EXPECT_EQ(entries.front().Running, 0);
}

}  // namespace
}  // namespace hv
