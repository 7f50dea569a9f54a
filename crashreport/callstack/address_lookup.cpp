/*
 * Turns an address inside a module into stack-list entries: first from the module's symbol table,
 * which may yield several entries for inlined code, else from its exported functions, else one
 * bare module-only entry. The helpers split stored, mangled or dotted names into unit, class and
 * routine.
 */
#include "crashreport/callstack/address_lookup.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "crashreport/callstack/routine_names.h"

namespace hv {
namespace {

TCrashDebugInfo SymbolTableEntry(const TCrashDebugInfo& base, const SymbolHit& hit) {
  TCrashDebugInfo entry = base;
  entry.EntryKind = entry_kind::kSymbolTable;
  entry.UnitName = UnitNameWithExtension(hit.UnitName);
  RoutineName name = SplitStoredRoutineName(hit.RoutineName);
  entry.ClassName = std::move(name.ClassName);
  entry.ProcedureName = std::move(name.Routine);
  entry.Line = hit.Line;
  if (hit.Line != 0 && hit.FirstLine != 0 && hit.Line > hit.FirstLine) {
    entry.LineOffset = hit.Line - hit.FirstLine;
  }
  return entry;
}

bool FromSymbolTable(const TCrashModuleInfo& module, std::uint64_t address,
                     const TCrashDebugInfo& base, TCrashStackList& entries) {
  if (!module.Symbols || address < module.Handle) return false;
  const std::uint64_t offset = address - module.Handle;
  // The symbol table is searched by a 32-bit offset from the module's base, so an address below
  // the base or more than 4 GiB above it cannot be looked up.
  if (offset > 0xFFFFFFFFu) return false;
  const std::vector<SymbolHit> hits = module.Symbols->Find(static_cast<std::uint32_t>(offset));
  if (hits.empty()) return false;
  for (const SymbolHit& hit : hits) {
    entries.push_back(SymbolTableEntry(base, hit));
    // All hits but the last are marked Inlined.
    entries.back().Inlined = &hit != &hits.back();
  }
  return true;
}

std::vector<std::string> SplitAt(std::string_view text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = text.find(separator, start);
    // At the last part at is npos, so substr takes the rest of the text; empty parts are kept,
    // e.g. "@A@B" gives "", "A", "B".
    parts.emplace_back(text.substr(start, at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

// "Unit.Routine", "Unit.Class.Routine", or the mangled "@Unit@Class@Routine$qqrv".
void NameFromQualified(std::vector<std::string> parts, TCrashDebugInfo& entry) {
  // With empty parts dropped, "@Unit@Class@Routine" gives unit Unit, class Class and routine
  // Routine.
  std::erase(parts, std::string());
  if (parts.empty()) return;
  entry.ProcedureName = parts.back();
  if (parts.size() >= 2) entry.UnitName = UnitNameWithExtension(parts.front());
  if (parts.size() >= 3) {
    std::string class_name;
    for (std::size_t i = 1; i + 1 < parts.size(); ++i) {
      if (!class_name.empty()) class_name += '.';
      class_name += parts[i];
    }
    entry.ClassName = class_name;
  }
}

bool FromExports(const TCrashModuleInfo& module, std::uint64_t address, TCrashDebugInfo& entry) {
  const TCrashFunctionsList& functions = module.Functions;
  // Needs the functions sorted by Address: the last one starting at or below address is the
  // candidate, and the address must lie within its Size.
  const auto after = std::upper_bound(
      functions.begin(), functions.end(), address,
      [](std::uint64_t value, const TCrashFunctionInfo& f) { return value < f.Address; });
  if (after == functions.begin()) return false;
  const TCrashFunctionInfo& function = *(after - 1);
  if (address - function.Address >= function.Size) return false;
  const std::string& name = function.Name;
  // On false the entry is left module-only.
  if (name.empty() || name[0] == '?') return false;
  const std::string demangled = DemangleCppName(name);
  if (!demangled.empty()) {
    RoutineName routine = CppRoutineName(demangled);
    entry.EntryKind = entry_kind::kQualifiedExportName;
    entry.ClassName = std::move(routine.ClassName);
    entry.ProcedureName = std::move(routine.Routine);
  } else if (name[0] == '@') {
    entry.EntryKind = entry_kind::kQualifiedExportName;
    // Everything from '$' on is cut before splitting at '@'.
    NameFromQualified(SplitAt(std::string_view(name).substr(0, name.find('$')), '@'), entry);
  } else if (name.find('.') != std::string::npos) {
    entry.EntryKind = entry_kind::kQualifiedExportName;
    NameFromQualified(SplitAt(name, '.'), entry);
  } else {
    entry.EntryKind = entry_kind::kExportName;
    entry.ProcedureName = name;
  }
  return true;
}

}  // namespace

TCrashStackList LookupAddress(const TCrashModuleInfo* module, std::uint64_t address) {
  TCrashDebugInfo entry;
  entry.EntryKind = entry_kind::kModuleOnly;
  entry.Module = module;
  entry.Address = static_cast<std::uintptr_t>(address);
  TCrashStackList entries;
  if (module != nullptr && FromSymbolTable(*module, address, entry, entries)) return entries;
  if (module != nullptr) FromExports(*module, address, entry);
  entries.push_back(std::move(entry));
  return entries;
}

}  // namespace hv
