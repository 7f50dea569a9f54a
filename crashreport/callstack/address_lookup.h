#pragma once
// Names a code address: from the module's own symbol table (unit, class,
// routine, line), else from its export names, else by the module alone.
#include <cstdint>

#include "crashreport/callstack/debug_info.h"
#include "crashreport/callstack/modules_list.h"
#include "crashreport/callstack/stack_scan.h"

namespace hv {

// The entries that name the address, innermost first: one for each routine
// inlined where it lies (marked Inlined), then the address's own. `module`
// may be null (no module contains the address).
TCrashStackList LookupAddress(const TCrashModuleInfo* module, std::uint64_t address);

// Names addresses through the modules list, making module entries as needed.
class ModulesAddressNamer : public AddressNamer {
 public:
  explicit ModulesAddressNamer(TCrashModulesList& modules) : modules_(modules) {}
  TCrashStackList Name(std::uint64_t address) override {
    return LookupAddress(modules_.FindOrCreateForAddress(address), address);
  }

 private:
  TCrashModulesList& modules_;
};

}  // namespace hv
