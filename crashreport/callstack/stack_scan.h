#pragma once
// Finds the code addresses on a thread's stack: every value that is the
// return address of a call instruction becomes an entry, named by the
// address lookup. No frame chain is needed, so frames of code built without
// frame pointers, of the system's libraries and of other compilers are found
// as well.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "crashreport/callstack/debug_info.h"
#include "crashreport/machine/cpu_architecture.h"

namespace hv {

// Reads the memory of the process being reported on. A read either copies all
// the bytes or fails; it never faults.
class MemoryReader {
 public:
  virtual ~MemoryReader() = default;
  virtual bool Read(std::uint64_t address, void* buffer, std::size_t size) const = 0;
};

// Names one code address (module, unit, class, routine, line): the
// routines inlined there first, innermost first, the address's own entry
// last.
class AddressNamer {
 public:
  virtual ~AddressNamer() = default;
  virtual TCrashStackList Name(std::uint64_t address) = 0;
};

// At most this much of a stack is scanned.
inline constexpr std::uint64_t kMaxScannedStackBytes = 102400;
// Readability is validated this much at a time.
inline constexpr std::size_t kStackWindowBytes = 400;

struct StackScan {
  CpuArchitecture Architecture = kNativeArchitecture;
  std::optional<std::uint64_t> ExceptionAddress;  // its entry comes first
  std::uint64_t StackStart = 0;                   // the saved stack pointer
  std::uint64_t StackEnd = 0;                     // the stack top
  std::uint32_t ThreadId = 0;
  std::uint8_t Running = 1;  // 0 for a creator's saved stack
};

// Appends the entries of one stack to `entries`, then suppresses the
// duplicates among them.
void ScanStack(const StackScan& scan, const MemoryReader& memory, AddressNamer& namer,
               TCrashStackList& entries);

// Walking backwards from the second-last entry from `first` on, an entry
// named from a symbol table or an export is suppressed when the next, or the
// one after the next, such entry has the same address: a return address that
// was left twice on a stack shows once. Entries of inlined routines go with
// the entry after them: they are compared through it and suppressed with it.
void SuppressDuplicates(TCrashStackList& entries, std::size_t first);

}  // namespace hv
