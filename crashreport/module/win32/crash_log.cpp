/*
 * Runs the crash module's life cycle. Start makes one TCrashLog, ignoring later calls, and runs
 * its three start-up steps in order; Stop runs the three shutdown steps in reverse and deletes it.
 * CoreInit fetches the thread functions, HookInit makes the interception from the plugs, and
 * LogInit builds the dialog, report system, delivery and procedure, installs the interception and
 * only then publishes the module through active_log. started_log tracks the module from start to
 * stop whether or not it became active. Setters and option lookups take the report lock, so they
 * wait for any holder of it.
 */
#include "crashreport/module/win32/crash_log.h"

#include <chrono>
#include <exception>
#include <iterator>

#include "crashreport/flow/internal_errors.h"
#include "crashreport/flow/win32/message_box_dialog.h"
#include "crashreport/module/startup_steps.h"
#include "crashreport/module/win32/thread_notes.h"
#include "platform/windows/get_function.h"

namespace hv {
namespace {

// Set only at the end of a complete LogInit, with release order, and read by Active with acquire
// order, so a thread that sees the pointer also sees the fully built module.
std::atomic<TCrashLog*> active_log{nullptr};
// The module from start-up to shutdown, active or not.
TCrashLog* started_log = nullptr;

void InternalError(const std::string& section, const std::string& message) {
  // Goes to the debugger output only.
  OutputDebugStringA(InternalErrorText(section, 0, message).c_str());
}

Exception NotActiveError() {
  return Exception(
      "\r\nCannot use 'CurrentCrashLogOptions' function without activate CrashLog.\r\nTo activate "
      "CrashLog add its "
      "build-time data to the program.");
}

constexpr std::chrono::minutes kBackgroundDeliveryGrace{2};

[[noreturn]] void StopProgram(const std::string& text) {
  // Task-modal and topmost so it shows even without a program window; the process then ends with
  // exit code 1 and the function does not return.
  MessageBoxA(nullptr, text.c_str(), "Error.", MB_OK | MB_ICONERROR | MB_TASKMODAL | MB_TOPMOST);
  ExitProcess(1);
}

DateTime LocalNow() {
  SYSTEMTIME time{};
  GetLocalTime(&time);
  return {time.wYear,   time.wMonth,  time.wDay,         time.wHour,
          time.wMinute, time.wSecond, time.wMilliseconds};
}

std::string CurrentFolder() {
  char folder[MAX_PATH] = {};
  const DWORD length = GetCurrentDirectoryA(MAX_PATH, folder);
  // A result of 0 means failure and MAX_PATH or more means the buffer was too small; both give an
  // empty folder.
  return length > 0 && length < MAX_PATH ? std::string(folder, length) : std::string();
}

HMODULE ProgramModule() {
  return GetModuleHandleA(nullptr);
}

template <typename Routine>
std::uint64_t AddressOf(Routine routine) {
  return reinterpret_cast<std::uintptr_t>(reinterpret_cast<void*>(routine));
}

}  // namespace

TCrashLog::TCrashLog() = default;

TCrashLog::~TCrashLog() = default;

TCrashLog* TCrashLog::Active() noexcept {
  return active_log.load(std::memory_order_acquire);
}

void TCrashLog::Start(ModulePlugs plugs) noexcept {
  // A second Start does nothing while a module exists.
  if (started_log != nullptr) return;
  StartupFailureHandling handling;
  handling.HandlerInstalled = [] {
    return started_log != nullptr && started_log->handler_installed_;
  };
  handling.InternalError = InternalError;
  handling.Stop = StopProgram;
  try {
    // An allocation failure here stops the program, since no handler exists yet.
    started_log = new TCrashLog;
    started_log->plugs_ = std::move(plugs);
  } catch (const std::exception& error) {
    StopProgram(CriticalErrorText("CrashCore.Init", error.what()));
  }
  // Unary plus turns each captureless lambda into a plain function pointer, which gives AddressOf
  // a real routine address for the step's section text.
  const auto core = +[] { started_log->CoreInit(); };
  const auto hook = +[] { started_log->HookInit(); };
  const auto log = +[] { started_log->LogInit(); };
  const StartupStep steps[] = {
      {"CrashCore.Init", AddressOf(core), core},
      {"CrashHook.Init", AddressOf(hook), hook},
      {"CrashLog.Init", AddressOf(log), log},
  };
  for (const StartupStep& step : steps) {
    // A failed step skips the rest, but started_log stays set, so Stop still runs and deletes the
    // module.
    if (!RunStartupStep(step, handling)) return;
  }
}

void TCrashLog::Stop() noexcept {
  if (started_log == nullptr) return;
  StartupFailureHandling handling;
  // During shutdown every failure goes to InternalError; no Stop handler is set, so shutdown never
  // ends the program.
  handling.HandlerInstalled = [] { return true; };
  handling.InternalError = InternalError;
  const auto log = +[] { started_log->LogDone(); };
  const auto hook = +[] { started_log->HookDone(); };
  const auto core = +[] { StopThreadNotes(); };
  const StartupStep steps[] = {
      {"CrashLog.Done", AddressOf(log), log},
      {"CrashHook.Done", AddressOf(hook), hook},
      {"CrashCore.Done", AddressOf(core), core},
  };
  // Every shutdown step runs even if an earlier one failed.
  for (const StartupStep& step : steps) RunStartupStep(step, handling);
  delete started_log;
  started_log = nullptr;
}

void TCrashLog::CoreInit() {
  // While no handler is installed, a throw here ends the program with the critical-error text.
  if (!StartThreadNotes()) throw Exception("No per-thread storage is left.");
  const HMODULE kernel32 = GetModuleHandleA("kernel32.dll");
  real_.CreateThread = win32::GetFunction<decltype(&::CreateThread)>(kernel32, "CreateThread");
  real_.ResumeThread = win32::GetFunction<decltype(&::ResumeThread)>(kernel32, "ResumeThread");
  real_.ExitThread = win32::GetFunction<decltype(&::ExitThread)>(kernel32, "ExitThread");
  if (real_.CreateThread == nullptr || real_.ResumeThread == nullptr ||
      real_.ExitThread == nullptr) {
    throw Exception("The thread functions of kernel32.dll are missing.");
  }
}

void TCrashLog::HookInit() {
  // Without the plug, interception_ stays null and LogInit installs nothing.
  if (plugs_.MakeInterception) interception_ = plugs_.MakeInterception();
}

void TCrashLog::LogInit() {
  // From here on a throw in LogInit is only reported, and the module stays inactive because
  // active_log is stored last.
  handler_installed_ = true;
  state_.StartTime = LocalNow();
  state_.StartupDirectory = CurrentFolder();
  main_thread_id_ = GetCurrentThreadId();
  main_stack_top_ = CurrentStackTop();
  CurrentThreadNotes();

  // A program without build-time data has no options and no symbols: the
  // module stays inactive and installs nothing.
  const TCrashModuleInfo* program =
      modules_.FindOrCreate(reinterpret_cast<std::uintptr_t>(ProgramModule()));
  // On this early return Active stays null and CurrentCrashLogOptions throws NotActiveError.
  if (program == nullptr || program->DataVersion == 0 || !program->Options) return;

  shared_block_ = std::make_unique<ModuleSharedBlock>(ProgramModule());
  TCrashModuleOptionsEx::SetPublishHandler([this](const std::string&, const std::string& block) {
    static_cast<void>(shared_block_->Publish(block));
  });
  windowed_ = ReadApplicationFacts().Windowed;
  if (windowed_) {
    dialog_ = std::make_unique<MessageBoxDialog>();
  } else {
    dialog_ = std::make_unique<ConsoleReportOutput>();
  }
  // Built in dependency order: procedure_ needs the dialog, system and delivery, and delivery
  // needs the system. The delivery's runner holds lock_ around each body it runs.
  system_ =
      std::make_unique<Win32ReportSystem>(threads_, thread_system_, modules_, *program->Options);
  delivery_ = std::make_unique<DeliveryOutput>(*system_, events_,
                                               [this](const std::function<void()>& body) {
                                                 ReportLock::Hold hold(lock_);
                                                 body();
                                               });
  procedure_ =
      std::make_unique<TCrashReportProcedure>(state_, *system_, events_, *dialog_, *delivery_);

  HANDLE main_thread = nullptr;
  // GetCurrentThread gives a pseudo-handle that means whichever thread uses it; the duplicate is a
  // real handle that names the main thread from any thread.
  DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &main_thread, 0,
                  FALSE, DUPLICATE_SAME_ACCESS);
  main_thread_.reset(main_thread);
  TCrashThreadEntry main = CurrentThreadEntry();
  main.MainThread = true;
  threads_.Add(main);

  if (interception_) {
    // The flag tells LogDone to remove the interception.
    interception_installed_ = true;
    interception_->Install(*this, *program);
  }

  TCrashModuleOptionsEx::SetHangWatchHandler([this](bool start) { WatchHangs(start); });
  // Stored last, so any code path that finds the module active finds it complete.
  active_log.store(this, std::memory_order_release);
  // The hang watch starts now only when the options enable both; later changes come through the
  // handler set above.
  if (program->Options->Enabled() && program->Options->HangWatch()) WatchHangs(true);
}

void TCrashLog::InternalWarning(const std::string& text) noexcept {
  // Before system_ exists, or in an inactive module, the text goes straight to the debugger
  // output.
  if (system_) {
    system_->DebugOutput(text);
  } else {
    OutputDebugStringA(text.c_str());
  }
}

void TCrashLog::WatchHangs(bool start) {
  // Starting while already watching, or with no plug, does nothing.
  if (start && !hang_watch_ && plugs_.StartHangWatch) hang_watch_ = plugs_.StartHangWatch(*this);
  if (!start) hang_watch_.reset();
}

void TCrashLog::LogDone() noexcept {
  // A report still being sent is given time to arrive; a delivery that
  // hangs past every time-out of its ways does not keep the program alive.
  if (delivery_) delivery_->WaitForBackgroundDeliveries(kBackgroundDeliveryGrace);
  { ReportLock::Hold wait_for_a_running_report(lock_); }
  // Cleared before the handlers and the interception are removed, so new callers see an inactive
  // module.
  active_log.store(nullptr, std::memory_order_release);
  hang_watch_.reset();
  TCrashModuleOptionsEx::SetHangWatchHandler(nullptr);
  TCrashModuleOptionsEx::SetPublishHandler(nullptr);
  if (interception_installed_) {
    interception_->Remove();
    interception_installed_ = false;
  }
  shared_block_.reset();
  main_thread_.reset();
}

void TCrashLog::HookDone() noexcept {
  interception_.reset();
}

TCrashModuleOptionsEx& TCrashLog::MainOptions() {
  TCrashModuleInfo* program =
      modules_.FindOrCreate(reinterpret_cast<std::uintptr_t>(ProgramModule()));
  // FindOrCreate runs on every call; having no options throws the same error as an inactive
  // module.
  if (program == nullptr || !program->Options) throw NotActiveError();
  return *program->Options;
}

void TCrashLog::SetReportDialog(std::unique_ptr<ReportDialog> dialog) {
  ReportLock::Hold hold(lock_);
  // procedure_ exists only in an active module. It is pointed at the new dialog before the old one
  // is destroyed, and the lock keeps a running report from using the old dialog in between.
  procedure_->SetDialog(*dialog);
  dialog_ = std::move(dialog);
}

void TCrashLog::SetDeliveryProgressWindow(ProgressWindowOpener open_progress) {
  ReportLock::Hold hold(lock_);
  delivery_->SetProgressWindow(std::move(open_progress));
}

void TCrashLog::SetAfterErrorAction(std::uint8_t action) {
  ReportLock::Hold hold(lock_);
  // Marks the action as requested, so the stored value counts even if it equals the default.
  state_.AfterErrorRequested = true;
  state_.CurrentOptions.SetAfterErrorAction(action);
}

TCrashModuleOptionsEx& CurrentCrashLogOptions() {
  TCrashLog* log = TCrashLog::Active();
  if (log == nullptr) throw NotActiveError();
  // The lock is held while the options are looked up.
  ReportLock::Hold hold(log->Lock());
  return log->MainOptions();
}

}  // namespace hv
