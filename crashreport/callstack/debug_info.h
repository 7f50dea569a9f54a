#pragma once
// What a report knows about code: loaded modules, the code addresses found on
// the threads' stacks, and the threads those stacks belong to.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/date_time.h"
#include "crashreport/callstack/build_time_data.h"
#include "crashreport/callstack/symbol_table.h"
#include "crashreport/options/module_options.h"

// Kinds of call-stack entries, by what named them.
namespace hv::entry_kind {
inline constexpr std::uint8_t kSuppressedDuplicate = 0;
inline constexpr std::uint8_t kModuleOnly = 1;
inline constexpr std::uint8_t kExportName = 2;
inline constexpr std::uint8_t kQualifiedExportName = 3;
inline constexpr std::uint8_t kSymbolTable = 4;
}  // namespace hv::entry_kind

struct TCrashFunctionInfo {
  std::string Name;
  std::uintptr_t Address = 0;
  std::uint32_t Size = 0;
};
// Sorted by address.
using TCrashFunctionsList = std::vector<TCrashFunctionInfo>;

namespace hv::module_kind {
inline constexpr std::uint8_t kUndetermined = 0;
inline constexpr std::uint8_t kExecutable = 1;
inline constexpr std::uint8_t kPackage = 2;
inline constexpr std::uint8_t kLibrary = 3;
}  // namespace hv::module_kind

struct TCrashModuleInfo {
  std::uintptr_t Handle = 0;
  std::uint64_t ImageSize = 0;  // bytes of the image in memory
  std::string FileName;         // full path, long names
  std::string Description;
  std::string Version;  // "1.2.3.4", empty when none
  std::uint64_t FileSize = 0;
  TCrashFunctionsList Functions;
  std::uint8_t ModuleKind = 0;
  std::uint16_t DataVersion = 0;
  std::optional<hv::DateTime> BuildDate;
  std::unique_ptr<TCrashModuleOptionsEx> Options;
  std::vector<hv::HookTableEntry> Hooks;
  std::shared_ptr<const hv::StoredSymbolTable> Symbols;  // none without readable names
  hv::DateTime LastWriteTime;                            // local time
  bool FromEnumeration = false;
};

struct TCrashDebugInfo {
  std::uint8_t EntryKind = hv::entry_kind::kModuleOnly;
  const TCrashModuleInfo* Module = nullptr;  // owned by the modules list
  std::uint32_t ThreadId = 0;
  std::uint8_t Running = 1;
  std::uintptr_t Address = 0;
  std::string UnitName;
  std::string ClassName;
  std::string ProcedureName;
  std::uint32_t Line = 0;
  std::uint32_t LineOffset = 0;
  // A routine that the compiler put into its caller: the next entry names
  // the caller, at the line of the call, at the same address. Only the
  // caller's entry shows the address, the one that is on the stack.
  bool Inlined = false;
};
using TCrashStackList = std::vector<TCrashDebugInfo>;

// What a call-stack group heading says about a thread.
struct TCrashThreadSummary {
  std::uint32_t ThreadId = 0;
  std::optional<std::int32_t> Priority;  // none when it could not be read
  std::string ClassName;                 // of its runtime thread object
  bool MainThread = false;
};
using TCrashThreadSummaries = std::vector<TCrashThreadSummary>;

namespace hv {

// The call stack of a report and the threads its entries belong to.
struct ReportCallStack {
  TCrashStackList Entries;
  TCrashThreadSummaries Threads;
};

}  // namespace hv
