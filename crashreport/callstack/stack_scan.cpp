/*
 * Reads a stack window by window and treats each value as a possible return address: when the
 * bytes before it decode as a call whose operand checks out, the call (and, for a direct call, its
 * target) is named and appended. StackScanner holds one scan's inputs and the shared output list
 * for a single Run; ScanStack drives it and then suppresses duplicates among the new entries. All
 * memory goes through MemoryReader, so an unreadable address only drops a candidate.
 */
#include "crashreport/callstack/stack_scan.h"

#include <algorithm>
#include <array>

#include "crashreport/callstack/call_instruction.h"
#include "crashreport/machine/cpu_architecture.h"

namespace hv {
namespace {

// A named entry that has an address of its own.
bool IsNamedFrame(const TCrashDebugInfo& entry) {
  return !entry.Inlined && (entry.EntryKind == entry_kind::kExportName ||
                            entry.EntryKind == entry_kind::kQualifiedExportName ||
                            entry.EntryKind == entry_kind::kSymbolTable);
}

class StackScanner {
 public:
  StackScanner(const StackScan& scan, const MemoryReader& memory, AddressNamer& namer,
               TCrashStackList& entries)
      : scan_(scan),
        memory_(memory),
        namer_(namer),
        entries_(entries),
        value_bytes_(scan.Architecture == CpuArchitecture::kX64 ? 8u : 4u) {}

  void Run() {
    if (scan_.ExceptionAddress) Append(*scan_.ExceptionAddress);
    if (scan_.StackEnd <= scan_.StackStart) return;
    std::uint64_t end = scan_.StackEnd;
    // A stack of 200000 bytes is scanned only over its lowest 102400 bytes from StackStart.
    if (end - scan_.StackStart > kMaxScannedStackBytes)
      end = scan_.StackStart + kMaxScannedStackBytes;
    std::array<std::uint8_t, kStackWindowBytes> window;
    std::uint64_t position = scan_.StackStart;
    while (end - position >= value_bytes_) {
      auto size =
          static_cast<std::size_t>(std::min<std::uint64_t>(kStackWindowBytes, end - position));
      // A window holds a whole number of values: with 10 bytes left on x86 it reads 8, and the
      // last 2 are never examined.
      size -= size % value_bytes_;
      // A failed window falls back to one value, and an unreadable value is stepped over, so a
      // hole in the stack does not end the scan.
      if (!memory_.Read(position, window.data(), size)) {
        size = value_bytes_;
        if (!memory_.Read(position, window.data(), size)) {
          position += value_bytes_;
          continue;
        }
      }
      for (std::size_t at = 0; at < size; at += value_bytes_)
        ExamineValue(ValueAt(window.data() + at));
      position += size;
    }
  }

 private:
  std::uint64_t ValueAt(const std::uint8_t* bytes) const {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < value_bytes_; ++i) value |= std::uint64_t{bytes[i]} << (8 * i);
    return value;
  }

  std::uint64_t Wrap(std::uint64_t address) const {
    // A 32-bit target wraps: return address 0xFFFFFFF0 with operand 0x20 gives 0x10.
    return value_bytes_ == 4 ? address & 0xFFFFFFFFu : address;
  }

  bool Readable(std::uint64_t address, std::size_t size) const {
    std::array<std::uint8_t, 8> ignored;
    return memory_.Read(address, ignored.data(), size);
  }

  void ExamineValue(std::uint64_t r) {
    const std::size_t window_bytes = CallWindowBytes(scan_.Architecture);
    if (r < kCallWindowBytes) return;
    std::array<std::uint8_t, kCallWindowBytes> window{};
    const std::size_t skipped = kCallWindowBytes - window_bytes;
    // The bytes just before r go to the end of window, with zeros before them when this
    // architecture's window is shorter, so decoding sees calls that end exactly at r.
    if (!memory_.Read(r - window_bytes, window.data() + skipped, window_bytes)) return;
    const CallCandidates candidates = DecodeCallsEndingAt(scan_.Architecture, window);
    for (std::size_t i = 0; i < candidates.Count; ++i) {
      // The first candidate whose operand checks out is taken; the rest are not tried.
      if (TakeCall(r, candidates.Items[i])) return;
    }
  }

  // Appends the entries of one call when its operand checks out.
  bool TakeCall(std::uint64_t r, const CallCandidate& call) {
    // The entry is at the call instruction itself, r minus its length, not at the return address.
    const std::uint64_t call_address = r - call.Length;
    switch (call.Form) {
      case CallForm::kDirect: {
        const std::uint64_t target = Wrap(r + static_cast<std::uint64_t>(call.Operand));
        if (!Readable(target, 1)) return false;
        // The target's entry goes before the call's, so the called routine lists above its caller.
        AppendCallTarget(target);
        break;
      }
      case CallForm::kAbsoluteMemory:
        // Only the readability of the operand's slot is checked, not what it holds.
        if (!Readable(static_cast<std::uint64_t>(call.Operand), 4)) return false;
        break;
      case CallForm::kRipRelativeMemory:
        if (!Readable(r + static_cast<std::uint64_t>(call.Operand), 8)) return false;
        break;
      // Forms without a case are taken without any check.
      default: break;
    }
    Append(call_address);
    return true;
  }

  // The routine a direct call leads to, through an import jump stub when the
  // call goes to one; not when it is itself a call (a thunk that calls on).
  void AppendCallTarget(std::uint64_t target) {
    std::array<std::uint8_t, kImportJumpBytes> code{};
    if (memory_.Read(target, code.data(), code.size())) {
      const ImportJump jump = DecodeImportJump(scan_.Architecture, target, code);
      std::array<std::uint8_t, 8> slot{};
      // The slot holds a pointer of the stack's width; slot bytes beyond it stay zero and ValueAt
      // reads only value_bytes_.
      if (jump.Found && memory_.Read(jump.SlotAddress, slot.data(), value_bytes_)) {
        target = ValueAt(slot.data());
      }
    }
    std::array<std::uint8_t, 5> start{};
    if (!memory_.Read(target, start.data(), start.size()) || start[0] == 0xE8) return;
    Append(target);
  }

  void Append(std::uint64_t address) {
    for (TCrashDebugInfo& entry : namer_.Name(address)) {
      entry.ThreadId = scan_.ThreadId;
      entry.Running = scan_.Running;
      entries_.push_back(std::move(entry));
    }
  }

  const StackScan& scan_;
  const MemoryReader& memory_;
  AddressNamer& namer_;
  TCrashStackList& entries_;
  const std::size_t value_bytes_;
};

}  // namespace

void ScanStack(const StackScan& scan, const MemoryReader& memory, AddressNamer& namer,
               TCrashStackList& entries) {
  // Suppression starts at this stack's first entry, so entries of stacks already in the list are
  // left as they are.
  const std::size_t first = entries.size();
  StackScanner(scan, memory, namer, entries).Run();
  SuppressDuplicates(entries, first);
}

void SuppressDuplicates(TCrashStackList& entries, std::size_t first) {
  if (entries.size() < first + 2) return;
  for (std::size_t i = entries.size() - 1; i-- > first;) {
    TCrashDebugInfo& entry = entries[i];
    if (!IsNamedFrame(entry)) continue;
    int looked_at = 0;
    for (std::size_t j = i + 1; j < entries.size() && looked_at < 2; ++j) {
      if (!IsNamedFrame(entries[j])) continue;
      ++looked_at;
      // With named frames A, B, A from first, the first A matches the A two further on and is
      // suppressed; the later one stays.
      if (entries[j].Module == entry.Module && entries[j].Address == entry.Address) {
        entry.EntryKind = entry_kind::kSuppressedDuplicate;
        // The inlined entries just before a suppressed entry belong to its address and are
        // suppressed with it.
        for (std::size_t k = i; k > first && entries[k - 1].Inlined; --k)
          entries[k - 1].EntryKind = entry_kind::kSuppressedDuplicate;
        break;
      }
    }
  }
}

}  // namespace hv
