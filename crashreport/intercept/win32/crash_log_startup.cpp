// What every program that carries the crash reporter links whole: the
// module's start, with its interception and hang watch, before any other
// static initialisation of the program and its shutdown after the last, the
// exported ExceptionManager, and the note taken at every C++ throw (the
// program is linked with -Wl,--wrap=__cxa_throw, so every throw of its code
// and of the C++ runtime comes here first).
#include <windows.h>

#include <cstdint>
#include <memory>

#include "crashreport/hang/win32/freeze_thread.h"
#include "crashreport/intercept/win32/exception_manager.h"
#include "crashreport/intercept/win32/interception.h"
#include "crashreport/intercept/win32/throw_notes.h"
#include "crashreport/module/win32/crash_log.h"

namespace {

struct CrashLogLifetime {
  CrashLogLifetime() {
    hv::TCrashLog::Start(
        {[] { return std::make_unique<hv::TInterception>(); },
         [](hv::TCrashLog& log) { return std::make_unique<hv::TFreezeThread>(log); }});
  }
  ~CrashLogLifetime() { hv::TCrashLog::Stop(); }
  CrashLogLifetime(const CrashLogLifetime&) = delete;
  CrashLogLifetime& operator=(const CrashLogLifetime&) = delete;
};

// The first of the program's static objects made, the last destroyed.
__attribute__((init_priority(101))) CrashLogLifetime lifetime;

}  // namespace

extern "C" __declspec(dllexport) std::uint8_t
    ExceptionManager(const void* exception, const void* address, std::uint8_t mode,
                     HMODULE module) {
  return hv::ExceptionManager(exception, address, mode, module);
}

// The runtime's throw entry, as the linker names it under --wrap.
extern "C" [[noreturn]] void __real___cxa_throw(void* object, void* type,
                                                void (*destructor)(void*));

extern "C" [[noreturn]] void __wrap___cxa_throw(void* object, void* type,
                                                void (*destructor)(void*)) {
  hv::NoteThrow(object, __builtin_return_address(0), __builtin_dwarf_cfa());
  __real___cxa_throw(object, type, destructor);
}
