// The call stacks of a real program under Wine: call_stack_subject fails in
// the innermost of a known chain of routines, in each of its modes, and
// prints its report's sections and entries.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "platform/windows/scoped_handle.h"

namespace hv {
namespace {

// The exit code the subject's last filter ends with once it has printed the report. A subject that
// returns from RunMode without faulting ends with 1, 2 or 3, so each test asserts this code before
// it reads any entries.
constexpr DWORD kReported = 66;

// Folder of the test executable with its trailing backslash: "C:\t\test.exe" gives "C:\t\". With
// no backslash, npos + 1 wraps to 0 and the result is empty.
std::string ProgramFolder() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder = path;
  return folder.substr(0, folder.find_last_of('\\') + 1);
}

struct SubjectRun {
  DWORD ExitCode = 0;
  std::string Output;
};

// Runs the subject with its output into a file, waiting for it to end.
SubjectRun RunSubject(const std::string& mode) {
  // One file per mode, so runs of different modes keep their own output; CREATE_ALWAYS empties a
  // file left by an earlier run.
  const std::string output_file = ProgramFolder() + "call_stack_subject_" + mode + ".txt";
  // The handle must be inheritable, and CreateProcessA is called with bInheritHandles TRUE, or the
  // child could not write to it.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  win32::ScopedFileHandle output(CreateFileA(output_file.c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                             &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                             nullptr));
  EXPECT_TRUE(output.valid());
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  // Without STARTF_USESTDHANDLES the two handles below are ignored; stdout and stderr share the
  // file, so Output holds both.
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = output.get();
  startup.hStdError = output.get();
  PROCESS_INFORMATION process{};
  // The quotes keep a folder with spaces as one argument; CreateProcessA may write into the
  // command buffer, hence a non-const string and data().
  std::string command = "\"" + ProgramFolder() + "call_stack_subject.exe\" " + mode;
  const std::string folder = ProgramFolder();
  EXPECT_TRUE(CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                             folder.c_str(), &startup, &process));
  win32::ScopedKernelHandle process_handle(process.hProcess);
  win32::ScopedKernelHandle thread_handle(process.hThread);
  SubjectRun run;
  // After 60 s the expectation fails but the run goes on; GetExitCodeProcess then gives
  // STILL_ACTIVE, and the exit-code assertion stops the test.
  EXPECT_EQ(WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0);
  GetExitCodeProcess(process.hProcess, &run.ExitCode);
  // Closes the test's own handle to the file before reading it back.
  output.reset();
  std::ifstream file(output_file, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  run.Output = text.str();
  return run;
}

// One "ENTRY" line of the subject, fields in printed order. The tests treat Kind 4 as an entry
// named down to routine and line, and Kind 1 as one named by its module alone. Thread stays text
// so it can be matched against the "ID=" text of the sections.
struct Entry {
  int Kind = 0;
  std::string Module, Unit, Class, Routine;
  int Line = 0;
  std::string Thread;
  int Running = 0;
  int Inlined = 0;
};

// Keeps empty pieces. getline drops a trailing empty one, so it is added back: "a|" gives {"a",
// ""}, "a||b" gives {"a", "", "b"}, and "" gives {}.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::stringstream in(text);
  for (std::string part; std::getline(in, part, separator);) parts.push_back(part);
  if (!text.empty() && text.back() == separator) parts.emplace_back();
  return parts;
}

// Only lines that start with "ENTRY " and have exactly nine fields are kept; the sections' text is
// skipped. A non-numeric numeric field makes stoi throw, which fails the test.
std::vector<Entry> Entries(const std::string& output) {
  std::vector<Entry> entries;
  for (const std::string& line : Split(output, '\n')) {
    if (line.rfind("ENTRY ", 0) != 0) continue;
    const std::vector<std::string> f = Split(line.substr(6), '|');
    if (f.size() != 9) continue;
    entries.push_back({std::stoi(f[0]), f[1], f[2], f[3], f[4], std::stoi(f[5]), f[6],
                       std::stoi(f[7]), std::stoi(f[8])});
  }
  return entries;
}

// Line numbers of the "MARK:" comments of the subject's sources.
int MarkedLine(const char* file, const std::string& mark) {
  // HV_CALL_STACK_SOURCES comes from the build. The subject's sources are read at test time, so
  // expected lines follow edits to them. The result is the 1-based number of the first line
  // containing "// MARK:" plus the mark.
  std::ifstream source(std::string(HV_CALL_STACK_SOURCES) + "/" + file);
  EXPECT_TRUE(source.good()) << file;
  int number = 0;
  for (std::string line; std::getline(source, line);) {
    ++number;
    if (line.find("// MARK:" + mark) != std::string::npos) return number;
  }
  // -1 never equals an entry's line, so the caller's check fails as well.
  ADD_FAILURE() << "no mark " << mark << " in " << file;
  return -1;
}

struct Expected {
  const char* Unit;
  const char* Class;
  const char* Routine;
  const char* Mark;
};

// The named entries, in order, contain these (other frames may come between).
void ExpectInOrder(const std::vector<Entry>& entries, std::size_t from,
                   const std::vector<Expected>& expected) {
  // `at` carries over from one expected routine to the next, so each must come after the previous
  // match. For entries [A, x, B] and expected [A, B], A is found at 0, the search resumes at 1,
  // and B is found at 2. Once one is missing, `at` reaches the end and every later one fails too.
  std::size_t at = from;
  for (const Expected& e : expected) {
    const int line = MarkedLine(e.Unit, e.Mark);
    bool found = false;
    for (; at < entries.size() && !found; ++at) {
      const Entry& entry = entries[at];
      // Kind 4 is required: a module-only entry with the right line does not count.
      found = entry.Kind == 4 && entry.Unit == e.Unit && entry.Class == e.Class &&
              entry.Routine == e.Routine && entry.Line == line;
    }
    EXPECT_TRUE(found) << e.Class << "." << e.Routine << " at " << e.Unit << ":" << line << " ("
                       << e.Mark << ")";
  }
}

// Scopes as the report writes them; file-local routines carry "(anonymous namespace)".
constexpr const char* kSubjectClass = "hv::call_stack_subject::TCrashSubject";
constexpr const char* kNamespace = "hv::call_stack_subject";
constexpr const char* kFileLocal = "hv::call_stack_subject::(anonymous namespace)";

TEST(CallStackTest, ChainNamesEachRoutineUnitAndLineInOrder) {
  const SubjectRun run = RunSubject("chain");
  ASSERT_EQ(run.ExitCode, kReported) << run.Output;
  const std::vector<Entry> entries = Entries(run.Output);
  ASSERT_FALSE(entries.empty()) << run.Output;
  // The exception address is reported first, at the line of the faulting write.
  EXPECT_EQ(entries.front().Routine, "ChainInnermost") << "the exception address comes first";
  EXPECT_EQ(entries.front().Line, MarkedLine("subject_chain_outer.cpp", "fault"));
  ExpectInOrder(entries, 0,
                {{"subject_chain_outer.cpp", kSubjectClass, "ChainInnermost", "fault"},
                 {"subject_chain_middle.cpp", kNamespace, "ChainMiddle", "middle-calls-innermost"},
                 {"subject_chain_outer.cpp", kSubjectClass, "ChainOuter", "outer-calls-middle"},
                 {"subject_main.cpp", kFileLocal, "RunMode", "run-calls-outer"}});
  // main's unit and class are not fixed, so only its routine cell is looked for in the raw output.
  EXPECT_NE(run.Output.find("|main|"), std::string::npos) << "main is named too";
  EXPECT_NE(run.Output.find("Call Stack Information:"), std::string::npos);
  EXPECT_NE(run.Output.find("call_stack_subject.exe"), std::string::npos);
  EXPECT_NE(run.Output.find("Modules Information:"), std::string::npos);
  EXPECT_NE(run.Output.find("kernel32.dll"), std::string::npos)
      << "the modules section lists the system's";
  // Data version 500 and a build year starting with 20.
  EXPECT_NE(run.Output.find("BUILD 500 20"), std::string::npos)
      << "build-time data with its build date";
}

// The cells of the call-stack section's rows that name `routine`.
std::vector<std::vector<std::string>> RowsNaming(const std::string& output,
                                                 const std::string& routine) {
  // Each output line is split on '|'. Each cell is trimmed of spaces and of the '\r' the sections
  // end lines with. A row is kept if it has at least 7 cells and its sixth cell names the routine.
  // ENTRY lines hold a line number in that cell, so they are not taken.
  std::vector<std::vector<std::string>> rows;
  for (const std::string& line : Split(output, '\n')) {
    std::vector<std::string> cells = Split(line, '|');
    for (std::string& cell : cells) {
      cell.erase(0, cell.find_first_not_of(' '));
      cell.erase(cell.find_last_not_of(" \r") + 1);
    }
    if (cells.size() >= 7 && cells[5] == routine) rows.push_back(cells);
  }
  return rows;
}

// The routines inlined into ChainThroughInlined have no frame of their own:
// each is an entry of its own all the same, innermost first, at the line
// of the address or of its call of the one inside it, in the unit where
// that line is, as a build without inlining would show them. Only the
// routine that holds the code has the address.
TEST(CallStackTest, InlinedRoutinesAreEntriesOfTheirOwnInnermostFirst) {
  const SubjectRun run = RunSubject("inline");
  ASSERT_EQ(run.ExitCode, kReported) << run.Output;
  const std::vector<Entry> entries = Entries(run.Output);
  ASSERT_FALSE(entries.empty()) << run.Output;
  EXPECT_EQ(entries.front().Routine, "ChainInnermost") << run.Output;
  std::size_t inner = 0;
  while (inner < entries.size() && entries[inner].Routine != "InlinedInner") ++inner;
  // If no InlinedInner entry exists, inner equals size and this fails; otherwise it ensures three
  // entries from inner on.
  ASSERT_LE(inner + 3, entries.size()) << run.Output;
  const Expected frame[] = {
      {"subject_inline.h", kNamespace, "InlinedInner", "inlined-inner-calls-innermost"},
      {"subject_inline.h", kNamespace, "InlinedOuter", "inlined-outer-calls-inner"},
      {"subject_chain_middle.cpp", kNamespace, "ChainThroughInlined", "middle-calls-inlined"}};
  for (std::size_t i = 0; i < 3; ++i) {
    const Entry& entry = entries[inner + i];
    EXPECT_EQ(entry.Kind, 4) << frame[i].Routine;
    EXPECT_EQ(entry.Unit, frame[i].Unit) << frame[i].Routine;
    EXPECT_EQ(entry.Class, frame[i].Class) << frame[i].Routine;
    EXPECT_EQ(entry.Routine, frame[i].Routine);
    EXPECT_EQ(entry.Line, MarkedLine(frame[i].Unit, frame[i].Mark)) << frame[i].Routine;
    // The two inlined routines are flagged; ChainThroughInlined, which holds their code, is not.
    EXPECT_EQ(entry.Inlined, i < 2 ? 1 : 0) << frame[i].Routine;
  }
  // RunMode has to come after the three.
  ExpectInOrder(entries, inner + 3,
                {{"subject_main.cpp", kFileLocal, "RunMode", "run-calls-inlined"}});

  // The report's rows: the inlined ones leave the address cell empty.
  for (const char* routine : {"InlinedInner", "InlinedOuter"}) {
    const auto rows = RowsNaming(run.Output, routine);
    ASSERT_EQ(rows.size(), 1u) << routine << "\n" << run.Output;
    // Cell 1 is the address cell and cell 2 the module.
    EXPECT_EQ(rows[0][1], "") << routine;
    EXPECT_EQ(rows[0][2], "call_stack_subject.exe") << routine;
  }
  // The call site, and the routine's entry as the call target of RunMode.
  const auto holder = RowsNaming(run.Output, "ChainThroughInlined");
  // A count other than two fails here before the address cells are checked.
  ASSERT_EQ(holder.size(), 2u) << run.Output;
  for (const auto& row : holder)
    EXPECT_NE(row[1], "") << "the routine on the stack has its address";
}

TEST(CallStackTest, OtherThreadAndItsCreatorAreGroupsOfTheirOwn) {
  const SubjectRun run = RunSubject("threads");
  ASSERT_EQ(run.ExitCode, kReported) << run.Output;
  const std::vector<Entry> entries = Entries(run.Output);
  ASSERT_FALSE(entries.empty()) << run.Output;
  // The fault is raised on the main thread, so the first entry's thread is the main thread.
  const std::string main_thread = entries.front().Thread;
  // The exception's thread, then the worker running, then the worker's
  // creator (the main thread) as it was when it started the worker.
  std::size_t worker_from = 0;
  while (worker_from < entries.size() && entries[worker_from].Thread == main_thread) ++worker_from;
  // The worker's group begins at the first entry of any other thread.
  ASSERT_LT(worker_from, entries.size()) << run.Output;
  const std::string worker = entries[worker_from].Thread;
  std::size_t creator_from = worker_from;
  while (creator_from < entries.size() && entries[creator_from].Thread == worker) {
    // Every entry of the worker's group is a running thread's.
    EXPECT_EQ(entries[creator_from].Running, 1);
    ++creator_from;
  }
  // The creator's group must follow the worker's.
  ASSERT_LT(creator_from, entries.size()) << run.Output;
  ExpectInOrder(entries, worker_from,
                {{"subject_threads.cpp", kFileLocal, "WorkerWait", "worker-waits"},
                 {"subject_threads.cpp", kFileLocal, "WorkerLoop", "worker-loop"}});
  // All remaining entries are the main thread's stack as copied when it started the worker, not a
  // running thread.
  for (std::size_t i = creator_from; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].Thread, main_thread);
    EXPECT_EQ(entries[i].Running, 0);
  }
  ExpectInOrder(entries, creator_from,
                {{"subject_main.cpp", kFileLocal, "RunMode", "run-starts-worker"}});
  EXPECT_NE(run.Output.find("Running Thread: ID=" + worker), std::string::npos) << run.Output;
  EXPECT_NE(run.Output.find("Calling Thread: ID=" + main_thread), std::string::npos) << run.Output;
  EXPECT_NE(run.Output.find("Class=TWorkerThread"), std::string::npos) << run.Output;
}

TEST(CallStackTest, LibraryWithoutBuildTimeDataGivesModuleOnlyEntries) {
  const SubjectRun run = RunSubject("nodata");
  ASSERT_EQ(run.ExitCode, kReported) << run.Output;
  const std::vector<Entry> entries = Entries(run.Output);
  // Counted so the check cannot pass with no library entries at all.
  int library_entries = 0;
  for (const Entry& entry : entries) {
    if (entry.Module != "call_stack_nodata.dll") continue;
    ++library_entries;
    EXPECT_EQ(entry.Kind, 1) << "named by the module alone";
  }
  EXPECT_GT(library_entries, 0) << run.Output;
  // The subject's own routines around the library are still fully named.
  ExpectInOrder(
      entries, 0,
      {{"subject_chain_outer.cpp", kSubjectClass, "ChainInnermost", "fault"},
       {"subject_chain_outer.cpp", kNamespace, "ChainCallback", "callback-calls-innermost"},
       {"subject_main.cpp", kFileLocal, "RunMode", "run-calls-library"}});
}

TEST(CallStackTest, WrongSymbolPasswordGivesNoNamesAndNoFailure) {
  const SubjectRun run = RunSubject("password");
  ASSERT_EQ(run.ExitCode, kReported) << run.Output;
  const std::vector<Entry> entries = Entries(run.Output);
  ASSERT_FALSE(entries.empty());
  for (const Entry& entry : entries) {
    if (entry.Module == "call_stack_subject.exe") {
      // With the wrong password the program's names are not read, so its entries fall back to the
      // module alone, and the subject still reaches its exit code.
      EXPECT_EQ(entry.Kind, 1) << entry.Routine;
    }
  }
  EXPECT_NE(run.Output.find("BUILD 500"), std::string::npos)
      << "the rest of the build-time data is read";
}

TEST(CallStackTest, ShippedSubjectIsStripped) {
  std::ifstream file(ProgramFolder() + "call_stack_subject.exe", std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  const std::string image = bytes.str();
  // The file is shorter than 0x200 bytes only if it is missing or damaged.
  ASSERT_GT(image.size(), 0x200u);
  std::uint32_t pe = 0;
  // Offset 0x3C of the DOS header holds the file offset of the "PE\0\0" signature. The COFF header
  // follows it, and NumberOfSymbols sits 12 bytes into that header.
  std::memcpy(&pe, image.data() + 0x3C, 4);
  std::uint32_t symbol_count = 0;
  std::memcpy(&symbol_count, image.data() + pe + 4 + 12, 4);
  EXPECT_EQ(symbol_count, 0u) << "no COFF symbols";
  // The section name is searched for as text anywhere in the image.
  EXPECT_EQ(image.find(".debug_line"), std::string::npos) << "no DWARF sections";
  // A routine name in plain text anywhere in the file fails this.
  EXPECT_EQ(image.find("ChainInnermost"), std::string::npos) << "the names are enciphered";
}

}  // namespace
}  // namespace hv
