// crash_subject MODE: a windowed program that carries the crash reporter
// and fails in one known way per mode; crash_flow_test.cpp watches it from
// outside (exit code, log file, windows, what it prints).
//
// Window-handler modes fail when the window gets kAct (posted at start);
// the test posts kGoOn to see that the program goes on, which prints
// "GOING ON" and ends it with exit code 0.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <latch>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "crashreport/callstack/own_thread_start.h"
#include "crashreport/dialog/win32/send_progress_window.h"
#include "crashreport/log/log_file.h"
#include "crashreport/module/win32/crash_log.h"
#include "platform/thread_name.h"
#include "platform/windows/get_function.h"
#include "ui/application.h"
#include "ui/form.h"

// crash_flow_test.cpp expects this class name as the exception type (item 2.4) of most reports.
HV_DECLARE_EXCEPTION(ESubjectFailure, hv::Exception);

namespace hv::crash_subject {
namespace {

constexpr UINT kAct = WM_APP;
constexpr UINT kGoOn = WM_APP + 1;
constexpr UINT kSecondFailure = WM_APP + 2;

// Output is flushed after each line so the watching test sees it at once, and before a failure
// ends the process.
void Print(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

// The volatiles keep the compiler from folding the division by zero or dropping the stores.
// `nowhere` points at a reserved, no-access page, so a write through it faults.
volatile int sink = 0;
volatile int zero = 0;
int* volatile nowhere = static_cast<int*>(VirtualAlloc(nullptr, 4096, MEM_RESERVE, PAGE_NOACCESS));

// noipa keeps each failing routine a frame of its own. The test finds the expected line by
// searching this source for the "// MARK:" comment, so each mark must stay on the line that
// throws, calls or faults.
__attribute__((noipa)) void ThrowConfigurationMissing() {
  throw ESubjectFailure("Fichier de configuration absent");  // MARK:throws
}

__attribute__((noipa)) void ReadConfiguration() {
  ThrowConfigurationMissing();  // MARK:calls-thrower
  // The store after the call means the call is not the routine's last act. It therefore cannot
  // become a jump, and this frame stays on the stack at the calls-thrower line.
  sink = 1;
}

// The exception escapes the thread; the "thread" case expects the printed exit code 1 and one
// report.
__attribute__((noipa)) DWORD WINAPI ThreadThatThrows(LPVOID) {
  ReadConfiguration();  // MARK:thread-calls
  return 0;
}

__attribute__((noipa)) void WriteNowhere() {
  *nowhere = 1;  // MARK:access-violation
}

// A window handler whose fault leaves something to clean up on its way out.
struct ClosesOnUnwind {
  // The test waits for "UNWOUND" to learn that the fault unwound the handler's frames.
  ~ClosesOnUnwind() { Print("UNWOUND"); }
};

// The guard lives in this frame while WriteNowhere faults, so its destructor prints only if
// unwinding passes through here.
__attribute__((noipa)) void WriteNowhereFromAHandler() {
  const ClosesOnUnwind guard;
  WriteNowhere();  // MARK:handler-faults
}

// An error dialog that faults as it is being shown, on the report thread.
class FaultingDialog final : public ReportDialog {
 public:
  // Faults before returning. The dialog-fault case expects the report to be stored without a
  // dialog and the program to go on.
  DialogOutcome Show(const ReportView&) override {
    WriteNowhere();
    return {};
  }
  std::string AskReproduceSteps(const ReportView&) override { return {}; }
};

// Threads of each kind, idle until the program ends: a std::thread named by
// the program, one it left unnamed, one made straight through CreateThread,
// and one the crash reporter starts as its own. Each says its id once it
// runs (and, the first, once it carries its name).
struct IdleThreads {
  // The event is manual-reset and starts unsignalled, and nothing here sets it, so the threads
  // wait until the process ends. The latch counts all four threads. The slots are ordered named,
  // unnamed, raw, own.
  HANDLE stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::latch running{4};
  std::atomic<DWORD> ids[4] = {};
};

// The raw thread fills slot 2 before counting down, so its id is set once the latch opens.
DWORD WINAPI IdleRawThread(LPVOID threads) {
  auto* idle = static_cast<IdleThreads*>(threads);
  idle->ids[2] = GetCurrentThreadId();
  idle->running.count_down();
  WaitForSingleObject(idle->stop, INFINITE);
  return 0;
}

// The state is static because the detached threads use it after this function returns. Each thread
// names itself before recording its id, so once the latch opens every name is already set. The
// printed order named, unnamed, raw, own is the order the test reads.
void StartThreadsOfEveryKind() {
  static IdleThreads threads;
  const auto idle = [](int kind, const char* name) {
    if (*name != '\0') NameThisThread(name);
    threads.ids[kind] = GetCurrentThreadId();
    threads.running.count_down();
    WaitForSingleObject(threads.stop, INFINITE);
  };
  std::thread(idle, 0, "TSubjectWorker").detach();
  std::thread(idle, 1, "").detach();
  CloseHandle(CreateThread(nullptr, 0, IdleRawThread, &threads, 0, nullptr));
  // The own thread takes slot 3. The test expects no heading for it in the report.
  StartOwnThread([idle] { idle(3, ""); }).detach();
  threads.running.wait();
  Print("THREADS named=" + std::to_string(threads.ids[0]) +
        " unnamed=" + std::to_string(threads.ids[1]) + " raw=" + std::to_string(threads.ids[2]) +
        " own=" + std::to_string(threads.ids[3]));
}

// The divisor is read from the volatile at run time, so the fault happens on the marked line; the
// test expects EDivByZero.
__attribute__((noipa)) int Divide(int value) {
  return value / zero;  // MARK:divide
}

// Deeper than any stack: the limit is never reached.
__attribute__((noipa)) int Recurse(int depth) {
  // Each call fills 256 bytes to use up stack quickly. The read of frame[depth & 0xFF] after the
  // recursive call keeps it from being a tail call, so frames pile up until the stack overflows.
  char frame[256];
  std::memset(frame, depth & 0xFF, sizeof frame);
  if (depth == 0x7FFFFFFF) return frame[0];
  return Recurse(depth + 1) + frame[depth & 0xFF];  // MARK:recurse
}

// The log is opened in the current folder, which is the case's own folder. A log that is missing
// or fails to open counts as 0 reports.
int StoredReports() {
  TLogFile log;
  try {
    log.Open("crash_subject.clf", true);
  } catch (const std::exception&) {
    return 0;
  }
  return log.Count();
}

// Blocks the window's thread until the hang watch has stored `reports`
// reports (a minute at most), woken by every change in the log's folder.
__attribute__((noipa)) void BlockMainThread(int reports) {
  // Watches the current folder for name, size and write changes. Each wake re-counts the stored
  // reports, and FindNextChangeNotification re-arms the watch. If the watch cannot be made, the
  // loop does not run and nothing blocks.
  HANDLE change = FindFirstChangeNotificationA(
      ".", FALSE,
      FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE);
  // The wait is capped at 60 seconds overall. Each wait gets only the time left before the
  // deadline.
  const ULONGLONG deadline = GetTickCount64() + 60000;
  for (ULONGLONG now = GetTickCount64();
       change != INVALID_HANDLE_VALUE && StoredReports() < reports && now < deadline;
       now = GetTickCount64()) {
    WaitForSingleObject(change, static_cast<DWORD>(deadline - now));  // MARK:blocked
    FindNextChangeNotification(change);
  }
  if (change != INVALID_HANDLE_VALUE) FindCloseChangeNotification(change);
  // The test waits for "UNBLOCKED" before posting kGoOn.
  Print("UNBLOCKED " + std::to_string(StoredReports()));
}

class SubjectForm : public TForm {
 public:
  // The caption must match the test's kSubjectTitle, which it uses to find this window.
  SubjectForm() : TForm("SubjectForm", "Crash subject", TBounds{40, 40, 320, 200}) {}

  // Run sets these per mode. An empty function makes the message do nothing.
  std::function<void()> OnAct;
  std::function<void()> OnSecondFailure;

 protected:
  // kGoOn ends the message loop, so Run returns 0.
  LRESULT WndProc(UINT message, WPARAM wparam, LPARAM lparam) override {
    switch (message) {
      case kAct:
        if (OnAct) OnAct();
        return 0;
      case kSecondFailure:
        if (OnSecondFailure) OnSecondFailure();
        return 0;
      case kGoOn:
        Print("GOING ON");
        Application.Terminate();
        return 0;
      default: return TForm::WndProc(message, wparam, lparam);
    }
  }
};

// The bytes of the routine at `address` as the program file holds them.
std::string FileBytes(const void* address, std::size_t size) {
  // Reads the whole program file, then turns the address into an offset from the loaded module's
  // base. It finds the section holding that offset and maps it to the file. For example, an offset
  // of 0x1500 in a section at VirtualAddress 0x1000 with PointerToRawData 0x400 reads from file
  // offset 0x900. Returns empty when no section holds the address.
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::ifstream file(path, std::ios::binary);
  const std::string image((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const auto base = reinterpret_cast<const char*>(GetModuleHandleA(nullptr));
  const auto rva = static_cast<std::uint32_t>(static_cast<const char*>(address) - base);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
  for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section) {
    if (rva >= section->VirtualAddress &&
        rva < section->VirtualAddress + section->Misc.VirtualSize) {
      return image.substr(rva - section->VirtualAddress + section->PointerToRawData, size);
    }
  }
  return {};
}

// The first pointer-sized bytes of the member pointer are taken as the routine's code address. The
// static_assert makes sure the member pointer has that many bytes.
const void* HandleExceptionCode() {
  auto member = &TApplication::HandleException;
  const void* code = nullptr;
  static_assert(sizeof member >= sizeof code);
  std::memcpy(&code, &member, sizeof code);
  return code;
}

// The program's import slot of CreateThread.
const void* CreateThreadSlot() {
  // Walks the import descriptors until one has FirstThunk 0. In each, it steps through the name
  // thunks and the address slots together and skips imports by ordinal. Returns the first slot
  // named CreateThread, or null.
  const auto base = reinterpret_cast<const char*>(GetModuleHandleA(nullptr));
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(
      base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  for (auto* descriptor =
           reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
       descriptor->FirstThunk != 0; ++descriptor) {
    const auto* names =
        reinterpret_cast<const IMAGE_THUNK_DATA*>(base + descriptor->OriginalFirstThunk);
    auto* slots = reinterpret_cast<const std::uintptr_t*>(base + descriptor->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++slots) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const auto* name =
          reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char*>(name->Name), "CreateThread") == 0) return slots;
    }
  }
  return nullptr;
}

// The untouched bytes come from the file, since the ones in memory may already be changed. The
// routine counts as changed when its bytes differ from the file and begin with 0xE9. The slot
// counts as changed when it no longer holds kernel32's CreateThread. Both are checked again after
// TCrashLog::Stop, and the test expects "yes yes" each time.
void CheckHooksAreUndone() {
  const void* code = HandleExceptionCode();
  const std::string original = FileBytes(code, 16);
  const auto slot = static_cast<const std::uintptr_t*>(CreateThreadSlot());
  const auto real = reinterpret_cast<std::uintptr_t>(win32::GetFunction<decltype(&CreateThread)>(
      GetModuleHandleA("kernel32.dll"), "CreateThread"));
  const bool patched = std::memcmp(code, original.data(), original.size()) != 0 &&
                       *static_cast<const unsigned char*>(code) == 0xE9;
  Print(std::string("PATCHED ") + (patched ? "yes" : "no") + " " +
        (slot != nullptr && *slot != real ? "yes" : "no"));
  TCrashLog::Stop();
  const bool restored = std::memcmp(code, original.data(), original.size()) == 0;
  Print(std::string("RESTORED ") + (restored ? "yes" : "no") + " " +
        (slot != nullptr && *slot == real ? "yes" : "no"));
}

// A thread body that returns at once. It serves only the last-error comparisons.
DWORD WINAPI Idle(LPVOID) {
  return 0;
}

// What the real function leaves as the last error, and what its hook leaves.
void CheckLastErrorIsKept() {
  // Each pair starts from the same marker last error. The verdict stays "same" only if every pair
  // matches; otherwise it names the last pair that differed. The threads are created suspended so
  // that ResumeThread can be compared too. The huge stack size makes both creations fail, and the
  // caught throw is compared with doing nothing.
  const auto real_create =
      win32::GetFunction<decltype(&CreateThread)>(GetModuleHandleA("kernel32.dll"), "CreateThread");
  std::string verdict = "same";
  const auto compare = [&](const char* what, const std::function<void()>& real,
                           const std::function<void()>& hooked) {
    SetLastError(0x1234);
    real();
    const DWORD expected = GetLastError();
    SetLastError(0x1234);
    hooked();
    if (GetLastError() != expected) verdict = std::string("differs after ") + what;
  };
  HANDLE threads[2] = {};
  compare(
      "CreateThread",
      [&] { threads[0] = real_create(nullptr, 0, Idle, nullptr, CREATE_SUSPENDED, nullptr); },
      [&] { threads[1] = CreateThread(nullptr, 0, Idle, nullptr, CREATE_SUSPENDED, nullptr); });
  compare(
      "ResumeThread", [&] { ResumeThread(threads[0]); }, [&] { ResumeThread(threads[1]); });
  compare(
      "a failed CreateThread",
      [&] { real_create(nullptr, ~SIZE_T{0} >> 1, Idle, nullptr, 0, nullptr); },
      [&] { CreateThread(nullptr, ~SIZE_T{0} >> 1, Idle, nullptr, 0, nullptr); });
  compare(
      "a caught throw", [] {},
      [] {
        try {
          ThrowConfigurationMissing();
        } catch (const ESubjectFailure&) {
        }
      });
  // Waits for both idle threads to end before their handles are closed.
  WaitForMultipleObjects(2, threads, TRUE, INFINITE);
  CloseHandle(threads[0]);
  CloseHandle(threads[1]);
  Print("LASTERROR " + verdict);
}

// Modes without a window: each ends the program its own way.
bool RunWithoutWindow(const std::string& mode) {
  // These modes run before the options are fetched and before the application starts. A true
  // result makes Run return 0. The uncaught, access, divide and overflow modes fail on the main
  // thread, and the test expects exit code 1 for them.
  if (mode == "thread") {
    HANDLE thread = CreateThread(nullptr, 0, ThreadThatThrows, nullptr, 0, nullptr);
    WaitForSingleObject(thread, INFINITE);
    DWORD code = 0;
    GetExitCodeThread(thread, &code);
    Print("THREAD ENDED " + std::to_string(code));
  } else if (mode == "stdthread") {
    // The std::thread case expects the report to name ReadConfiguration at its calls-thrower line.
    std::thread worker([] { ReadConfiguration(); });  // MARK:std-thread-calls
    worker.join();
    Print("THREAD JOINED");
  } else if (mode == "uncaught") {
    ReadConfiguration();  // MARK:main-calls
  } else if (mode == "access") {
    WriteNowhere();
  } else if (mode == "divide") {
    sink = Divide(7);
  } else if (mode == "overflow") {
    sink = Recurse(0);
  } else if (mode == "restore") {
    CheckHooksAreUndone();
  } else if (mode == "lasterror") {
    CheckLastErrorIsKept();
  } else {
    return false;
  }
  return true;
}

// The second instance of a restart says how it was started.
void AnswerRestart(int argc, char** argv) {
  // Writes the current folder, then each argument, one per line. The test expects the case's
  // folder followed by "restart".
  std::ofstream second("second.txt", std::ios::binary);
  char folder[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, folder);
  second << folder << "\n";
  for (int i = 1; i < argc; ++i) second << argv[i] << "\n";
}

// The first instance of a restart writes first.txt. The instance started again finds it, answers
// and returns 0 without a window.
int Run(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (RunWithoutWindow(mode)) return 0;
  TCrashModuleOptionsEx& options = CurrentCrashLogOptions();
  if (mode == "restart" && GetFileAttributesA("first.txt") != INVALID_FILE_ATTRIBUTES) {
    AnswerRestart(argc, argv);
    return 0;
  }

  Application.Initialize();
  Application.SetTitle("Crash subject");
  auto* form = Application.CreateForm<SubjectForm>();
  // This default handler serves "window" and every mode below that does not replace it, so the
  // failure escapes the window handler.
  form->OnAct = [&] { ReadConfiguration(); };  // MARK:handler-calls
  if (mode == "caught") {
    form->OnAct = [] {
      try {
        ReadConfiguration();
      } catch (const ESubjectFailure& error) {
        Print(std::string("CAUGHT ") + error.what());
      }
    };
  } else if (mode == "nested") {
    // The second failure is posted before the first is raised, so it is handled while the first
    // report's box shows. The test expects just one report.
    form->OnAct = [form] {
      PostMessageA(form->Handle(), kSecondFailure, 0, 0);
      ReadConfiguration();
    };
    form->OnSecondFailure = [] {
      Print("SECOND FAILURE RAISED");
      throw std::runtime_error("Seconde erreur pendant le rapport");
    };
  } else if (mode == "filter-message" || mode == "filter-silent") {
    // The class and message lists pair up by position, so ESubjectFailure takes the second
    // message. A message shows only that text in an Information box, while an empty one makes the
    // exception vanish. Either way nothing is stored.
    options.SetFilterClasses({"EOther", "ESubjectFailure"});
    options.SetFilterMessages(
        {"", mode == "filter-message" ? "Merci de vérifier l'installation." : ""});
    form->OnAct = [] {
      Print("FAILING");
      ReadConfiguration();
    };
  } else if (mode == "cancel") {
    // Refusing in BeforeReport stores nothing and leaves the framework's own box, titled with the
    // application title.
    TCrashLog::Active()->Procedures().BeforeReport = [](const TCrashExceptionRecord&,
                                                        bool& allowed) { allowed = false; };
  } else if (mode == "crashloop" || mode == "restart") {
    // No dialog, and error times are recorded for the crash-loop rule. Restart ends at the first
    // report with action 1. Crashloop allows ten reports with action 0, and the test expects exit
    // code 1.
    options.SetDialogFlags({});
    options.SetBehaviourFlags(options.BehaviourFlags().With(BehaviourFlag::kRecordErrorTimes));
    options.SetCrashLoopCount(mode == "restart" ? 1 : 10);
    options.SetCrashLoopMinutes(1);
    options.SetCrashLoopAction(mode == "restart" ? 1 : 0);
    // first.txt must exist before the failure so the instance started again takes the answering
    // path.
    if (mode == "restart") std::ofstream("first.txt") << "first\n";
    // One failure after the other, each handled as the window layer
    // handles a handler's: a report each, until the rule ends the program.
    form->OnAct = [] {
      // Twelve tries, so a program that outlived its tenth report would print "REPORT 11".
      for (int report = 1; report <= 12; ++report) {
        Print("REPORT " + std::to_string(report));
        try {
          ReadConfiguration();
        } catch (...) {
          Application.HandleException(std::current_exception());
        }
      }
    };
  } else if (mode == "deliver" || mode == "deliver-background") {
    // crash_subject deliver[-background] PORT TEMPORARY_FOLDER: the report
    // goes to the test's upload server on this loopback port with a
    // screenshot, without a dialog but with the dialog's progress window;
    // the program ends once ActionEvent 7 says the upload is over.
    if (argc < 4) return 2;
    // Temporary files go to the folder given as the third argument. The port comes from the second
    // argument.
    SetEnvironmentVariableA("TMP", argv[3]);
    options.SetDialogFlags({});
    options.SetWebMode(WebMode::kHttp);
    options.SetUploadUrl("127.0.0.1/crash/in");
    options.SetUploadPort(static_cast<std::uint32_t>(std::stoul(argv[2])));
    SendFlagSet flags{SendFlag::kAttachScreenshot, SendFlag::kShowSendProgress};
    if (mode == "deliver-background") flags = flags.With(SendFlag::kSendInBackground);
    options.SetSendFlags(flags);
    TCrashLog::Active()->SetDeliveryProgressWindow(OpenSendProgressWindow);
    // These are static so the capture-less lambdas below can reach them. The handler waits up to
    // 60 seconds for kAfterUpload before ending the program.
    static HANDLE uploaded = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    static const DWORD main_thread = GetCurrentThreadId();
    TCrashLog::Active()->Procedures().ActionEvent = [](const TCrashExceptionRecord&,
                                                       TCrashAction action, bool&) {
      Print("ACTION " + std::to_string(static_cast<int>(action)) +
            (GetCurrentThreadId() == main_thread ? " main" : " other"));
      if (action == TCrashAction::kAfterUpload) SetEvent(uploaded);
    };
    form->OnAct = [] {
      try {
        ReadConfiguration();
      } catch (...) {
        Application.HandleException(std::current_exception());
      }
      Print("REPORTED");
      Print(WaitForSingleObject(uploaded, 60000) == WAIT_OBJECT_0 ? "UPLOAD OVER" : "NO UPLOAD");
      Application.Terminate();
    };
  } else if (mode == "window-access") {
    // The fault passes through the frame holding the guard, so "UNWOUND" is printed on the way
    // out.
    form->OnAct = [] { WriteNowhereFromAHandler(); };
  } else if (mode == "window-divide") {
    form->OnAct = [] { sink = Divide(7); };
  } else if (mode == "dialog-fault") {
    TCrashLog::Active()->SetReportDialog(std::make_unique<FaultingDialog>());
  } else if (mode == "receiver-fault") {
    TCrashLog::Active()->Procedures().ActionEvent = [](const TCrashExceptionRecord&,
                                                       TCrashAction action, bool&) {
      // Faults on the main thread while its report is open. The test expects that report stored
      // and exit code 1.
      if (action == TCrashAction::kBeforeShow) WriteNowhere();
    };
  } else if (mode == "threads") {
    StartThreadsOfEveryKind();
    // With other threads' stacks off, the raw thread gets no heading.
    options.SetCallStackFlags(options.CallStackFlags().Without(CallStackFlag::kOtherThreadStacks));
  } else if (mode == "hang") {
    options.SetDialogFlags({});
    // Two-second timeout with no dialog. The handler stays blocked until two hang reports are
    // stored.
    options.SetHangTimeoutSecs(2);
    options.SetHangWatch(true);
    form->OnAct = [] { BlockMainThread(2); };  // MARK:handler-blocks
  } else if (mode != "window") {
    // An unknown mode returns 2 without running the message loop.
    return 2;
  }
  // kAct is posted before Run, so it is the first of these messages the loop handles.
  PostMessageA(form->Handle(), kAct, 0, 0);
  Application.Run();
  return 0;
}

}  // namespace
}  // namespace hv::crash_subject

int main(int argc, char** argv) {
  return hv::crash_subject::Run(argc, argv);
}
