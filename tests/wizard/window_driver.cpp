/*
 * Starts a program with its standard output and error piped back, ends it if a test leaves it
 * running, and finds, reads and drives windows through the Win32 API. The window searches call
 * EnumWindows or EnumChildWindows with a small search record passed through LPARAM. The callback
 * fills that record and the caller then reads it. Window texts are read with a bounded
 * SendMessageTimeoutA, and clicks and keys are posted, so only the text read ever waits on the
 * other program's message loop.
 */
#include "tests/wizard/window_driver.h"

#include <algorithm>
#include <stdexcept>

#include "platform/windows/gdi_object.h"

namespace hv::testing {

ProgramUnderTest::ProgramUnderTest(const std::string& exe, const std::string& arguments,
                                   const std::string& folder) {
  // The pipe handles are made inheritable so the child can take the write end as its stdout and
  // stderr; 1 << 16 asks for a 65536-byte pipe buffer.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE output_write = nullptr;
  if (!::CreatePipe(&output_read_, &output_write, &inherit, 1 << 16))
    throw std::runtime_error("CreatePipe failed");
  ::SetHandleInformation(output_read_, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = output_write;
  startup.hStdError = output_write;
  startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  // The exe path is quoted as the first token so a path with spaces stays one argument; the
  // arguments follow after one space.
  std::string command = "\"" + exe + "\" " + arguments;
  // bInheritHandles is TRUE so the write end reaches the child; an empty folder passes null, so
  // the child starts in the test's own current directory.
  BOOL started = ::CreateProcessA(exe.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                  folder.empty() ? nullptr : folder.c_str(), &startup, &process_);
  ::CloseHandle(output_write);
  // The parent's copy of the write end is already closed here on both paths, so only the child
  // holds a writer on the pipe.
  if (!started)
    throw std::runtime_error("cannot start " + exe + ": error " + std::to_string(::GetLastError()));
}

ProgramUnderTest::~ProgramUnderTest() {
  // A zero-millisecond wait tells whether the child still runs; only then is it killed with exit
  // code 99 and given up to 5000 ms to go before the handles are closed.
  if (::WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
    ::TerminateProcess(process_.hProcess, 99);
    ::WaitForSingleObject(process_.hProcess, 5000);
  }
  ::CloseHandle(process_.hThread);
  ::CloseHandle(process_.hProcess);
  ::CloseHandle(output_read_);
}

// WAIT_TIMEOUT and WAIT_FAILED both give nullopt; only a signalled process has its exit code read.
std::optional<DWORD> ProgramUnderTest::WaitForExit(std::chrono::milliseconds wait) {
  if (::WaitForSingleObject(process_.hProcess, static_cast<DWORD>(wait.count())) != WAIT_OBJECT_0)
    return std::nullopt;
  DWORD code = 0;
  ::GetExitCodeProcess(process_.hProcess, &code);
  return code;
}

// Reads only what PeekNamedPipe reports as pending, so ReadFile never blocks, and appends it to
// output_; output_ keeps every byte read since the start, so each call returns the whole text so
// far.
std::string ProgramUnderTest::Output() {
  char buffer[4096];
  DWORD available = 0;
  while (::PeekNamedPipe(output_read_, nullptr, 0, nullptr, &available, nullptr) && available > 0) {
    DWORD read = 0;
    if (!::ReadFile(output_read_, buffer, sizeof buffer, &read, nullptr) || read == 0) break;
    output_.append(buffer, read);
  }
  return output_;
}

std::string ProgramFolder() {
  char path[MAX_PATH];
  DWORD length = ::GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path, length);
  // Cuts at the last backslash, so a module path C:\t\tests.exe gives C:\t.
  return folder.substr(0, folder.find_last_of('\\'));
}

namespace {

std::string ClassOf(HWND window) {
  char name[256];
  int length = ::GetClassNameA(window, name, sizeof name);
  // A failed GetClassNameA returns 0, which yields an empty name.
  return std::string(name, length > 0 ? static_cast<size_t>(length) : 0);
}

struct TopSearch {
  DWORD process_id;
  std::string title;
  HWND found = nullptr;
};

// On the first visible window of the process whose text equals the title, returning FALSE stops
// EnumWindows, so found keeps that first match.
BOOL CALLBACK MatchTop(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<TopSearch*>(param);
  DWORD owner = 0;
  ::GetWindowThreadProcessId(window, &owner);
  if (owner == search->process_id && ::IsWindowVisible(window) &&
      WindowText(window) == search->title) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

struct ChildSearch {
  std::string class_name;
  std::vector<HWND> found;
};

// Collects each descendant whose class matches, ignoring case, and always returns TRUE so the walk
// covers the whole tree below parent.
BOOL CALLBACK CollectChild(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<ChildSearch*>(param);
  if (::lstrcmpiA(ClassOf(window).c_str(), search->class_name.c_str()) == 0)
    search->found.push_back(window);
  return TRUE;
}

}  // namespace

HWND FindTopWindow(DWORD process_id, const std::string& title) {
  TopSearch search{process_id, title};
  ::EnumWindows(&MatchTop, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND WaitForTopWindow(DWORD process_id, const std::string& title) {
  HWND found = nullptr;
  // found holds the last search's result, so it stays null when the wait ends without a match.
  WaitUntil([&] { return (found = FindTopWindow(process_id, title)) != nullptr; });
  return found;
}

std::vector<HWND> FindControls(HWND parent, const std::string& class_name) {
  ChildSearch search{class_name, {}};
  ::EnumChildWindows(parent, &CollectChild, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND FindControl(HWND parent, const std::string& class_name, const std::string& text) {
  // Returns the first match in EnumChildWindows order, hidden controls included.
  for (HWND window : FindControls(parent, class_name))
    if (WindowText(window) == text) return window;
  return nullptr;
}

HWND ControlAfter(HWND label) {
  // GW_HWNDNEXT gives the next sibling in z-order; a label is paired with the control right after
  // it that way.
  return ::GetWindow(label, GW_HWNDNEXT);
}

std::string WindowText(HWND window) {
  // Bounded: the window's thread may be busy or stuck in the program under
  // test, and a test must fail on that, not wait with it for ever.
  char text[4096];
  DWORD_PTR length = 0;
  if (!::SendMessageTimeoutA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text),
                             SMTO_ABORTIFHUNG, 10000, &length)) {
    return "";
  }
  // The copy is capped at 4095 characters, which is the buffer size less its terminator; a failed
  // or timed-out send gives an empty string.
  return std::string(text, std::min<std::size_t>(length, sizeof text - 1));
}

bool IsShown(HWND window) {
  return window && ::IsWindowVisible(window);
}
bool IsEnabledWindow(HWND window) {
  return window && ::IsWindowEnabled(window);
}
bool IsChecked(HWND check_box) {
  return ::SendMessageA(check_box, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

RECT ScreenRect(HWND window) {
  RECT r{};
  ::GetWindowRect(window, &r);
  return r;
}

HWND FocusOf(HWND window) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  // The focus is looked up in the GUI thread that owns window, not in the caller's thread; null
  // when GetGUIThreadInfo fails.
  if (!::GetGUIThreadInfo(::GetWindowThreadProcessId(window, nullptr), &info)) return nullptr;
  return info.hwndFocus;
}

COLORREF ScreenColorAt(HWND window, int x, int y) {
  POINT point{x, y};
  ::ClientToScreen(window, &point);
  // Client coordinates are turned into screen coordinates because the pixel is read from the
  // screen's device context, so it shows whatever covers that point.
  return ::GetPixel(hv::win32::WindowDC::Screen().get(), point.x, point.y);
}

// The posted BM_CLICK returns at once; the button acts when its own thread reaches the message.
void Click(HWND button) {
  ::PostMessageA(button, BM_CLICK, 0, 0);
}

void PressKey(HWND window, WORD key) {
  // lParam carries repeat count 1 and the scan code in bits 16 to 23; the key-up also sets bits 30
  // and 31, meaning the key was down and is being released.
  UINT scan = ::MapVirtualKeyA(key, MAPVK_VK_TO_VSC);
  ::PostMessageA(window, WM_KEYDOWN, key, 1 | (static_cast<LPARAM>(scan) << 16));
  ::PostMessageA(window, WM_KEYUP, key, 1 | (static_cast<LPARAM>(scan) << 16) | (3LL << 30));
}

void ClickAt(HWND window, int x, int y, bool double_click) {
  // MAKELPARAM puts x in the low word and y in the high word, both in window's client coordinates.
  LPARAM where = MAKELPARAM(x, y);
  ::PostMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, where);
  ::PostMessageA(window, WM_LBUTTONUP, 0, where);
  // A double click adds a second down and up with WM_LBUTTONDBLCLK in place of the second down,
  // which is the order Windows itself delivers.
  if (double_click) {
    ::PostMessageA(window, WM_LBUTTONDBLCLK, MK_LBUTTON, where);
    ::PostMessageA(window, WM_LBUTTONUP, 0, where);
  }
}

}  // namespace hv::testing
