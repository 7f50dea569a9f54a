// crash_dialog_subject [Name=Value ...]: fails for real, builds the report of
// each failure as the crash reporter does, and shows it in the error dialog.
// Each failure is a write through a null pointer at the end of a known chain
// of routines, on a worker thread the main thread started; the process's
// last filter stands in for the crash reporter's hooks, shows the dialog,
// prints what the user chose and ends the worker.
//
// Names: Reports (failures in a row, default 1), Other (custom data: the
// Other page), Log (store each report in this .clf file), Progress=1 (after
// the dialog, the delivery progress window at "Message 1/2: Connecting with
// server..." and 40 %, until somebody closes it), and option fields
// that override the program's build-time options: DialogFlags, LogFlags,
// SendFlags, MailMode, WebMode, FirstTab, AutoCloseSecs, AfterErrorAction,
// TerminateButtonThreshold, SupportLink.
//
// Prints "SHOWING n" before report n shows, "CHOICE n send=0|1 shot=0|1
// copy=0|1 after=0|1 painted=0|1" after it, "REQUEST <text>" for the
// reproduction steps, "PROGRESS ready=0|1" once the progress window has the
// focus, and "DONE" at the end.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/ansi_string.h"
#include "crashreport/callstack/win32/module_source.h"
#include "crashreport/callstack/win32/process_memory.h"
#include "crashreport/callstack/win32/report_call_stack.h"
#include "crashreport/callstack/win32/thread_system.h"
#include "crashreport/dialog/win32/error_dialog.h"
#include "crashreport/dialog/win32/send_progress_window.h"
#include "crashreport/log/log_store.h"
#include "crashreport/report/report_text.h"
#include "crashreport/report/win32/thread_context.h"
#include "platform/local_time.h"
#include "platform/windows/scoped_handle.h"

namespace hv::crash_dialog_subject {
namespace {

struct Settings {
  int reports = 1;
  std::string other;
  std::string log;
  bool progress = false;
  std::vector<std::pair<std::string, std::string>> options;
};
Settings settings;
int report_number = 0;
volatile int* volatile nowhere = nullptr;
volatile int sink = 0;

void Print(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

TCrashThreadsList& SubjectThreads() {
  static Win32ThreadSystem system;
  static TCrashThreadsList threads(system);
  return threads;
}

void ApplyOption(TCrashModuleOptions& options, const std::string& name, const std::string& value) {
  const auto number = [&] { return std::stoul(value, nullptr, 0); };
  if (name == "DialogFlags")
    options.SetDialogFlags(DialogFlagSet(static_cast<std::uint8_t>(number())));
  else if (name == "LogFlags")
    options.SetLogFlags(LogFlagSet(static_cast<std::uint8_t>(number())));
  else if (name == "SendFlags")
    options.SetSendFlags(SendFlagSet(static_cast<std::uint16_t>(number())));
  else if (name == "MailMode")
    options.SetMailMode(static_cast<MailMode>(number()));
  else if (name == "WebMode")
    options.SetWebMode(static_cast<WebMode>(number()));
  else if (name == "FirstTab")
    options.SetFirstTab(static_cast<std::uint8_t>(number()));
  else if (name == "AutoCloseSecs")
    options.SetAutoCloseSecs(static_cast<std::int32_t>(number()));
  else if (name == "AfterErrorAction")
    options.SetAfterErrorAction(static_cast<std::uint8_t>(number()));
  else if (name == "TerminateButtonThreshold")
    options.SetTerminateButtonThreshold(static_cast<std::int32_t>(number()));
  else if (name == "SupportLink")
    options.SetSupportLink(value);
}

CpuSnapshot CpuOf(const CONTEXT& context, std::uint64_t code_address) {
  CpuSnapshot cpu;
  cpu.Registers = RegistersFromContext(context);
  cpu.CodeAddress = code_address;
  ProcessMemory memory;
  std::string stack(kDumpLines * sizeof(void*), '\0');
  if (memory.Read(cpu.Registers->Sp, stack.data(), stack.size())) cpu.StackBytes = stack;
  std::string code(kDumpCodeBytes, '\0');
  if (memory.Read(code_address, code.data(), code.size())) cpu.CodeBytes = code;
  return cpu;
}

ExceptionFacts FactsOf(const EXCEPTION_RECORD& record, TCrashModulesList& modules) {
  ExceptionFacts facts;
  facts.ObjectKind = ExceptionFacts::Kind::kRuntimeException;
  facts.ClassName = "EAccessViolation";
  facts.Address = reinterpret_cast<std::uintptr_t>(record.ExceptionAddress);
  const TCrashModuleInfo* module = modules.FindOrCreateForAddress(facts.Address);
  AccessViolationFacts access;
  access.Write = record.NumberParameters >= 2 && record.ExceptionInformation[0] == 1;
  access.CodeAddress = facts.Address;
  access.DataAddress = record.NumberParameters >= 2 ? record.ExceptionInformation[1] : 0;
  access.InModule = module != nullptr;
  if (module != nullptr) {
    const std::size_t slash = module->FileName.find_last_of('\\');
    facts.ModuleName = module->FileName.substr(slash == std::string::npos ? 0 : slash + 1);
    access.ModuleFileName = facts.ModuleName;
    access.ModuleLongFileName = facts.ModuleName;
  }
  facts.AccessViolation = access;
  return facts;
}

void ShowProgress(const TCrashModuleOptions& options) {
  TSendDialogThread progress(options);
  const bool ready = progress.WaitUntilReady();
  progress.SetStatus(1, 2, DeliveryStep::kConnecting);
  progress.SetPercent(40);
  Print("PROGRESS ready=" + std::to_string(ready) + "\n");
  // Delivery would close it when done; here the test does, with the same
  // private message, and the window's thread then ends (a minute at most).
  const DWORD thread_id = GetWindowThreadProcessId(progress.Window(), nullptr);
  const hv::win32::ScopedKernelHandle thread(OpenThread(SYNCHRONIZE, FALSE, thread_id));
  if (thread) WaitForSingleObject(thread.get(), 60000);
}

// Reports the failure the way the report procedure does, then ends the
// failing thread.
LONG WINAPI Report(EXCEPTION_POINTERS* exception) {
  static Win32ModuleSource source;
  static Win32ThreadSystem system;
  TCrashModulesList modules(&source);
  const CONTEXT& context = *exception->ContextRecord;
  const std::uint64_t address =
      reinterpret_cast<std::uintptr_t>(exception->ExceptionRecord->ExceptionAddress);

  TCrashModuleInfo* program =
      modules.FindOrCreate(reinterpret_cast<std::uintptr_t>(GetModuleHandleA(nullptr)));
  TCrashModuleOptions options(program->Options->ModuleFileName(), false);
  options.Assign(program->Options.get());
  for (const auto& [name, value] : settings.options) ApplyOption(options, name, value);

  ExceptionThreadState state;
  state.ThreadId = GetCurrentThreadId();
  state.ExceptionAddress = static_cast<std::uintptr_t>(address);
  state.StackPointer = static_cast<std::uintptr_t>(RegistersFromContext(context).Sp);
  state.StackTop = CurrentStackTop();
  const auto snapshot = SubjectThreads().Snapshot();
  const ReportCallStack stack =
      BuildReportCallStack(state, *snapshot, system, modules, options.CallStackFlags());
  if (options.LogFlags().Has(LogFlag::kModulesSection)) modules.Enumerate();

  ReportInput input;
  input.Options = &options;
  input.Application = ReadApplicationFacts();
  input.System = ReadSystemFacts();
  input.StartTime = LocalNow();
  input.BuildDate = program->BuildDate;
  input.ReportTime = LocalNow();
  input.Exception = FactsOf(*exception->ExceptionRecord, modules);
  input.OtherText = settings.other;
  input.CallStack = &stack.Entries;
  input.Threads = &stack.Threads;
  input.Modules = &modules;
  input.Cpu = CpuOf(context, address);

  ErrorDialogRequest request;
  request.Options = &options;
  request.Text = BuildReportText(input);
  request.DialogMessage = ExceptionMessageText(input.Exception);
  request.OtherText = settings.other;
  request.CallStack = &stack.Entries;
  request.Threads = &stack.Threads;
  request.Modules = &modules;
  request.ErrorCount = ++report_number;
  request.ConfirmAfterErrorAction = [] {
    Print("ACTION 8\n");
    return true;
  };
  request.ShowWarning = [](const std::string& message) { Print("WARNING " + message + "\n"); };
  Print("SHOWING " + std::to_string(report_number) + "\n");
  const ErrorDialogChoice choice = ShowErrorDialog(request);
  Print("CHOICE " + std::to_string(report_number) + " send=" + std::to_string(choice.Send) +
        " shot=" + std::to_string(choice.AttachScreenshot) +
        " copy=" + std::to_string(choice.CopyToClipboard) +
        " after=" + std::to_string(choice.AfterErrorRequested) +
        " painted=" + std::to_string(choice.Painted) + "\n");

  if (options.LogFlags().Has(LogFlag::kAskReproduceSteps)) {
    input.RequestText = AskReproductionSteps(options);
    Print("REQUEST " + input.RequestText + "\n");
    if (!input.RequestText.empty()) request.Text = BuildReportText(input);
  }
  if (settings.progress) ShowProgress(options);
  if (!settings.log.empty()) {
    const LogStoreEvents events{[] { return true; }, [] { return false; }, [] {},
                                [](const std::string& word, const std::string& message) {
                                  Print("WARNING " + word + ": " + message + "\n");
                                }};
    StoreReport(options, {settings.log, request.Text.Whole, false, input.Application.Version},
                events);
  }
  ExitThread(1);
}

__attribute__((noipa)) void FailInner(int depth) {
  *nowhere = depth;  // MARK:fails
}

__attribute__((noipa)) void FailMiddle(int depth) {
  FailInner(depth + 1);
  sink = depth;
}

__attribute__((noipa)) DWORD WINAPI FailingThread(void*) {
  FailMiddle(1);
  sink = 2;
  return 0;
}

__attribute__((noipa)) void StartFailingThread() {
  volatile char frame_marker = 0;
  DWORD id = 0;
  HANDLE thread = CreateThread(nullptr, 0, FailingThread, nullptr, CREATE_SUSPENDED, &id);
  if (thread == nullptr) ExitProcess(3);
  TCrashThreadEntry entry;
  entry.ThreadId = id;
  entry.Handle = reinterpret_cast<ThreadHandle>(thread);
  entry.ThreadClassName = "TReportThread";
  HANDLE own = nullptr;
  DuplicateHandle(GetCurrentProcess(), thread, GetCurrentProcess(), &own, 0, FALSE,
                  DUPLICATE_SAME_ACCESS);
  SubjectThreads().Add(entry);
  SubjectThreads().RecordCreator(id, GetCurrentThreadId(),
                                 CopyOfOwnStack(const_cast<char*>(&frame_marker)));
  ResumeThread(own);
  WaitForSingleObject(own, INFINITE);
  CloseHandle(own);
  SubjectThreads().Remove(id);
}

}  // namespace
}  // namespace hv::crash_dialog_subject

int main(int argc, char** argv) {
  using namespace hv::crash_dialog_subject;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    const std::size_t equals = argument.find('=');
    if (equals == std::string::npos) return 2;
    const std::string name = argument.substr(0, equals);
    const std::string value = argument.substr(equals + 1);
    if (name == "Reports")
      settings.reports = std::stoi(value);
    else if (name == "Other")
      settings.other = value;
    else if (name == "Log")
      settings.log = value;
    else if (name == "Progress")
      settings.progress = value == "1";
    else
      settings.options.emplace_back(name, value);
  }
  SubjectThreads().Add([] {
    hv::TCrashThreadEntry main_thread = hv::CurrentThreadEntry();
    main_thread.MainThread = true;
    return main_thread;
  }());
  SetUnhandledExceptionFilter(Report);
  for (int i = 0; i < settings.reports; ++i) StartFailingThread();
  Print("DONE\n");
  return 0;
}
