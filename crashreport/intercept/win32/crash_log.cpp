/*
 * Starts and stops the crash module and keeps its one instance. Start creates a TCrashLog in
 * started_log and runs CoreInit, HookInit and LogInit as named startup steps, giving up at the
 * first that fails. Stop runs LogDone, HookDone and StopThreadNotes in the reverse order, then
 * deletes the instance. LogInit builds the report objects, installs the runtime handlers, reroutes
 * the thread functions, patches the application routines and only then publishes the instance
 * through active_log. Setters and CurrentCrashLogOptions take lock_ (ReportLock) so they never
 * change state under a running report.
 */
#include "crashreport/intercept/win32/crash_log.h"

#include <process.h>

#include <chrono>
#include <exception>
#include <iterator>

#include "crashreport/hook/hook_errors.h"
#include "crashreport/intercept/internal_errors.h"
#include "crashreport/intercept/startup_steps.h"
#include "crashreport/intercept/win32/application_hooks.h"
#include "crashreport/intercept/win32/freeze_thread.h"
#include "crashreport/intercept/win32/last_chance.h"
#include "crashreport/intercept/win32/message_box_dialog.h"
#include "crashreport/intercept/win32/thread_hooks.h"
#include "crashreport/intercept/win32/thread_notes.h"

namespace hv {
namespace {

// Set with release order only at the end of LogInit, after every object is built, and cleared
// first thing in LogDone after any running report ends. The acquire load in Active pairs with it,
// so a reader that sees the pointer also sees the built objects.
std::atomic<TCrashLog*> active_log{nullptr};
// The module from start-up to shutdown, active or not.
TCrashLog* started_log = nullptr;

// Failures during start and stop go only to the debugger output, with the step name as the section
// and 0 as the code.
void InternalError(const std::string& section, const std::string& message) {
  OutputDebugStringA(InternalErrorText(section, 0, message).c_str());
}

// Thrown by MainOptions and CurrentCrashLogOptions when there is no active instance or the program
// has no options.
Exception NotActiveError() {
  return Exception(
      "\r\nCannot use 'CurrentCrashLogOptions' function without activate CrashLog.\r\nTo activate CrashLog add its "
      "build-time data to the program.");
}

// How long LogDone waits at shutdown for reports still being sent in the background.
constexpr std::chrono::minutes kBackgroundDeliveryGrace{2};

// Stop handler of startup: shows the text in a task-modal, topmost box, then ends the process with
// exit code 1, so it never returns.
[[noreturn]] void StopProgram(const std::string& text) {
  MessageBoxA(nullptr, text.c_str(), "Error.", MB_OK | MB_ICONERROR | MB_TASKMODAL | MB_TOPMOST);
  ExitProcess(1);
}

DateTime LocalNow() {
  SYSTEMTIME time{};
  GetLocalTime(&time);
  return {time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond, time.wMilliseconds};
}

// GetCurrentDirectoryA returns 0 on failure and the needed size when the buffer is too small, so
// both give an empty string. Example: a 300-character path returns 301, which is not below
// MAX_PATH.
std::string CurrentFolder() {
  char folder[MAX_PATH] = {};
  const DWORD length = GetCurrentDirectoryA(MAX_PATH, folder);
  return length > 0 && length < MAX_PATH ? std::string(folder, length) : std::string();
}

HMODULE ProgramModule() {
  return GetModuleHandleA(nullptr);
}

// Numeric code address of a plain function, taken through void*; each startup step carries it next
// to its callable.
template <typename Routine>
std::uint64_t AddressOf(Routine routine) {
  return reinterpret_cast<std::uintptr_t>(reinterpret_cast<void*>(routine));
}

// The C runtime's module: the one the program takes _beginthreadex from.
// std::thread and _beginthreadex reach CreateThread through its imports.
HMODULE RuntimeModule() {
  HMODULE module = nullptr;
  // Finds the module that holds _beginthreadex's code without adding a reference, so nothing has
  // to be freed; module stays null if the call fails.
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(reinterpret_cast<void*>(&_beginthreadex)), &module);
  return module;
}

// A function's address as each system library of the process exports it:
// a module may import it from kernel32 or from the library kernel32 hands
// it on to.
std::uintptr_t ExportedBy(const char* library, const char* function) {
  const HMODULE module = GetModuleHandleA(library);
  // 0 when the library is not loaded or does not export the name.
  return module == nullptr ? 0 : reinterpret_cast<std::uintptr_t>(reinterpret_cast<void*>(GetProcAddress(module, function)));
}

}  // namespace

TCrashLog::TCrashLog() = default;

TCrashLog::~TCrashLog() = default;

TCrashLog* TCrashLog::Active() noexcept {
  return active_log.load(std::memory_order_acquire);
}

void TCrashLog::Start() noexcept {
  // A second Start does nothing while an instance exists.
  if (started_log != nullptr) return;
  StartupFailureHandling handling;
  handling.InternalError = InternalError;
  handling.Stop = StopProgram;
  try {
    started_log = new TCrashLog;
  } catch (const std::exception& error) {
    // Without the instance no step can run, so the program is stopped.
    StopProgram(CriticalErrorText("CrashCore.Init", error.what()));
  }
  // Captureless lambdas turned into plain function pointers by the unary +, so a step can hold
  // them and their addresses.
  const auto core = +[] { started_log->CoreInit(); };
  const auto hook = +[] { started_log->HookInit(); };
  const auto log = +[] { started_log->LogInit(); };
  const StartupStep steps[] = {
      {"CrashCore.Init", AddressOf(core), core},
      {"CrashHook.Init", AddressOf(hook), hook},
      {"CrashLog.Init", AddressOf(log), log},
  };
  for (const StartupStep& step : steps) {
    // Refreshed before each step because LogInit sets handler_installed_, so a step's failure
    // handling sees the state left by the steps before it.
    handling.HandlerInstalled = started_log->handler_installed_;
    if (!RunStartupStep(step, handling)) return;
  }
}

void TCrashLog::Stop() noexcept {
  if (started_log == nullptr) return;
  StartupFailureHandling handling;
  // No Stop handler is set here: a failing step is only reported, and the loop ignores each result
  // so every teardown step runs.
  handling.HandlerInstalled = true;
  handling.InternalError = InternalError;
  const auto log = +[] { started_log->LogDone(); };
  const auto hook = +[] { started_log->HookDone(); };
  const auto core = +[] { StopThreadNotes(); };
  const StartupStep steps[] = {
      {"CrashLog.Done", AddressOf(log), log},
      {"CrashHook.Done", AddressOf(hook), hook},
      {"CrashCore.Done", AddressOf(core), core},
  };
  for (const StartupStep& step : steps) RunStartupStep(step, handling);
  // Deleted after all three steps, which still use it.
  delete started_log;
  started_log = nullptr;
}

void TCrashLog::CoreInit() {
  // Per-thread storage comes first; the later steps record notes for the main thread.
  if (!StartThreadNotes()) throw Exception("No per-thread storage is left.");
  const HMODULE kernel32 = GetModuleHandleA("kernel32.dll");
  // The real functions are read from kernel32's exports before RouteThreadFunctions reroutes the
  // imports in LogInit, so the replacements can still reach them.
  real_.CreateThread = reinterpret_cast<decltype(&::CreateThread)>(
      reinterpret_cast<void*>(GetProcAddress(kernel32, "CreateThread")));
  real_.ResumeThread = reinterpret_cast<decltype(&::ResumeThread)>(
      reinterpret_cast<void*>(GetProcAddress(kernel32, "ResumeThread")));
  real_.ExitThread =
      reinterpret_cast<decltype(&::ExitThread)>(reinterpret_cast<void*>(GetProcAddress(kernel32, "ExitThread")));
  if (real_.CreateThread == nullptr || real_.ResumeThread == nullptr || real_.ExitThread == nullptr) {
    throw Exception("The thread functions of kernel32.dll are missing.");
  }
  SetRealThreadFunctions(real_);
}

void TCrashLog::HookInit() {
  // Code memory is made first because the two lists are built on it; HookDone destroys them before
  // it.
  code_memory_ = std::make_unique<ProcessCodeMemory>();
  patched_routines_ = std::make_unique<THookedRoutinesList>(*code_memory_, kNativeArchitecture);
  import_routes_ = std::make_unique<TImportRoutes>(*code_memory_);
}

void TCrashLog::LogInit() {
  // Set even when the module stays inactive below.
  handler_installed_ = true;
  state_.StartTime = LocalNow();
  state_.StartupDirectory = CurrentFolder();
  main_thread_id_ = GetCurrentThreadId();
  main_stack_top_ = CurrentStackTop();
  CurrentThreadNotes();

  // A program without build-time data has no options and no symbols: the
  // module stays inactive and installs nothing.
  const TCrashModuleInfo* program = modules_.FindOrCreate(reinterpret_cast<std::uintptr_t>(ProgramModule()));
  if (program == nullptr || program->DataVersion == 0 || !program->Options) return;

  // The publish handler writes each options block into the program's shared block, which must
  // exist before the handler is set.
  shared_block_ = std::make_unique<ModuleSharedBlock>(ProgramModule());
  TCrashModuleOptionsEx::SetPublishHandler(
      [this](const std::string&, const std::string& block) { shared_block_->Publish(block); });
  // A windowed program reports through a message box dialog, a console program through console
  // output.
  windowed_ = ReadApplicationFacts().Windowed;
  if (windowed_) {
    dialog_ = std::make_unique<MessageBoxDialog>();
  } else {
    dialog_ = std::make_unique<ConsoleReportOutput>();
  }
  system_ = std::make_unique<Win32ReportSystem>(threads_, thread_system_, modules_, *program->Options);
  // Background delivery runs its callbacks under lock_, the same lock a report and the setters
  // hold.
  delivery_ = std::make_unique<DeliveryOutput>(*system_, events_, [this](const std::function<void()>& body) {
    ReportLock::Hold hold(lock_);
    body();
  });
  procedure_ = std::make_unique<TCrashReportProcedure>(state_, *system_, events_, *dialog_, *delivery_);

  HANDLE main_thread = nullptr;
  // GetCurrentThread returns a pseudo-handle that always means the calling thread; duplicating
  // gives a real handle to the main thread that other threads can use.
  DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &main_thread, 0, FALSE,
                  DUPLICATE_SAME_ACCESS);
  main_thread_.reset(main_thread);
  TCrashThreadEntry main = CurrentThreadEntry();
  main.MainThread = true;
  threads_.Add(main);

  // Handlers first, then thread routing, then patching: each later step assumes the ones before it
  // are in place.
  InstallRuntimeHooks();
  RouteThreadFunctions();
  PatchApplicationRoutines(*program);

  TCrashModuleOptionsEx::SetHangWatchHandler([this](bool start) { WatchHangs(start); });
  // Published only after everything above exists; hang watching starts only when the options
  // enable both the module and the watch.
  active_log.store(this, std::memory_order_release);
  if (program->Options->Enabled() && program->Options->HangWatch()) WatchHangs(true);
}

void TCrashLog::InstallRuntimeHooks() {
  stack_overflow_watch_ = std::make_unique<TStackOverflowWatch>(*this);
  // The previous terminate handler and filter are kept so LogDone can put them back; the previous
  // filter also goes to the last-chance code.
  previous_terminate_ = std::set_terminate(TerminateHandler);
  previous_filter_ = SetUnhandledExceptionFilter(LastChanceFilter);
  SetPreviousUnhandledFilter(previous_filter_);
  // First argument 1 puts this handler at the front of the vectored handler list.
  vectored_handler_ = AddVectoredExceptionHandler(1, VectoredExceptionHandler);
  runtime_hooks_installed_ = true;
}

void TCrashLog::RouteThreadFunctions() {
  struct Route {
    const char* Name;
    std::uintptr_t Replacement;
  };
  const Route routes[] = {
      {"CreateThread", reinterpret_cast<std::uintptr_t>(&HookedCreateThread)},
      {"ResumeThread", reinterpret_cast<std::uintptr_t>(&HookedResumeThread)},
      {"ExitThread", reinterpret_cast<std::uintptr_t>(&HookedExitThread)},
  };
  HMODULE modules[] = {ProgramModule(), RuntimeModule()};
  // The runtime module is skipped when it was not found or is the program itself (runtime linked
  // in), so no module is routed twice.
  const std::size_t count = modules[1] == nullptr || modules[1] == modules[0] ? 1 : 2;
  for (const Route& route : routes) {
    // Both addresses are passed because an import may point at either library's export.
    const std::uintptr_t kernel32 = ExportedBy("kernel32.dll", route.Name);
    const std::uintptr_t kernelbase = ExportedBy("kernelbase.dll", route.Name);
    for (std::size_t i = 0; i < count; ++i) {
      import_routes_->Route(modules[i], {kernel32, kernelbase}, route.Replacement, route.Name);
    }
  }
}

void TCrashLog::PatchApplicationRoutines(const TCrashModuleInfo& program) {
  // Entries whose number ApplicationHookFor does not know are skipped; for the others the target
  // is the program's base plus kHookOffsetBase plus the entry's offset, and the trampoline goes
  // into the replacement's original pointer.
  for (const HookTableEntry& entry : program.Hooks) {
    const std::optional<ApplicationHook> hook = ApplicationHookFor(entry.RoutineNumber);
    if (!hook) continue;
    const std::string name = HookedRoutineName(entry.RoutineNumber);
    try {
      *hook->Original = patched_routines_->Hook(program.Handle + kHookOffsetBase + entry.RoutineOffset,
                                                hook->Replacement, name);
    } catch (const std::exception& error) {
      // Not hooked: the framework's own handling stays for that routine, and
      // its failures are not reported. Support must be able to see why.
      system_->DebugOutput(InternalWarningText(TCrashLogErrorCode::ceNone, entry.RoutineOffset, error.what()));
    }
  }
}

void TCrashLog::WatchHangs(bool start) {
  // A repeated start keeps the running watch; a stop destroys it.
  if (start && !freeze_thread_) freeze_thread_ = std::make_unique<TFreezeThread>(*this);
  if (!start) freeze_thread_.reset();
}

void TCrashLog::LogDone() noexcept {
  // A report still being sent is given time to arrive; a delivery that
  // hangs past every time-out of its ways does not keep the program alive.
  if (delivery_) delivery_->WaitForBackgroundDeliveries(kBackgroundDeliveryGrace);
  { ReportLock::Hold wait_for_a_running_report(lock_); }
  // Cleared before anything is torn down, so Active returns null while the objects go away.
  active_log.store(nullptr, std::memory_order_release);
  freeze_thread_.reset();
  TCrashModuleOptionsEx::SetHangWatchHandler(nullptr);
  TCrashModuleOptionsEx::SetPublishHandler(nullptr);
  if (runtime_hooks_installed_) {
    RemoveVectoredExceptionHandler(vectored_handler_);
    SetUnhandledExceptionFilter(previous_filter_);
    std::set_terminate(previous_terminate_);
    runtime_hooks_installed_ = false;
  }
  stack_overflow_watch_.reset();
  // Routes and patches are undone here; HookDone only frees the objects afterwards.
  if (import_routes_) import_routes_->RestoreAll();
  if (patched_routines_) patched_routines_->RestoreAll();
  shared_block_.reset();
  main_thread_.reset();
}

void TCrashLog::HookDone() noexcept {
  import_routes_.reset();
  patched_routines_.reset();
  code_memory_.reset();
}

TCrashModuleOptionsEx& TCrashLog::MainOptions() {
  // Throws rather than return a reference when the program has no options.
  TCrashModuleInfo* program = modules_.FindOrCreate(reinterpret_cast<std::uintptr_t>(ProgramModule()));
  if (program == nullptr || !program->Options) throw NotActiveError();
  return *program->Options;
}

void TCrashLog::SetReportDialog(std::unique_ptr<ReportDialog> dialog) {
  ReportLock::Hold hold(lock_);
  // The procedure switches to the new dialog before the old one is destroyed by the assignment,
  // and the lock keeps any report from using it in between.
  procedure_->SetDialog(*dialog);
  dialog_ = std::move(dialog);
}

void TCrashLog::SetDeliveryProgressWindow(ProgressWindowOpener open_progress) {
  ReportLock::Hold hold(lock_);
  delivery_->SetProgressWindow(std::move(open_progress));
}

void TCrashLog::SetAfterErrorAction(std::uint8_t action) {
  ReportLock::Hold hold(lock_);
  // The flag tells reports that the action was set in code, apart from the options.
  state_.AfterErrorRequested = true;
  state_.CurrentOptions.SetAfterErrorAction(action);
}

TCrashModuleOptionsEx& CurrentCrashLogOptions() {
  TCrashLog* log = TCrashLog::Active();
  if (log == nullptr) throw NotActiveError();
  ReportLock::Hold hold(log->Lock());
  return log->MainOptions();
}

}  // namespace hv
