/*
 * Builds the fixed report inputs the header declares: two modules added to the list, a call stack
 * over three threads that mixes entry kinds, thread summaries, application and system facts, an
 * exception, and a register context with stack and code bytes. The input keeps pointers to the
 * fixture's own options, stack, threads and modules. A fixture must therefore outlive any use of
 * its input, and a copy would still point at the original's members.
 */
#include "tests/crashreport/report_fixture.h"

#include "crashreport/machine/cpu_architecture.h"

namespace hv::testing {
namespace {

// Gives every module the same last write time, so reports built from the fixture are repeatable.
std::unique_ptr<TCrashModuleInfo> Module(std::uintptr_t handle, const char* path,
                                         const char* description, const char* version,
                                         std::uint64_t size) {
  auto module = std::make_unique<TCrashModuleInfo>();
  module->Handle = handle;
  module->FileName = path;
  module->Description = description;
  module->Version = version;
  module->FileSize = size;
  module->LastWriteTime = DateTime{2026, 3, 4, 5, 6, 7, 0};
  return module;
}

// Fills one call stack entry field by field from the arguments, in the order the stack initializer
// below lists them.
TCrashDebugInfo Entry(std::uint8_t kind, const TCrashModuleInfo* module, std::uint32_t thread,
                      std::uint8_t running, std::uintptr_t address, const char* unit,
                      const char* class_name, const char* procedure, std::uint32_t line,
                      std::uint32_t offset) {
  TCrashDebugInfo entry;
  entry.EntryKind = kind;
  entry.Module = module;
  entry.ThreadId = thread;
  entry.Running = running;
  entry.Address = address;
  entry.UnitName = unit;
  entry.ClassName = class_name;
  entry.ProcedureName = procedure;
  entry.Line = line;
  entry.LineOffset = offset;
  return entry;
}

}  // namespace

ReportFixture::ReportFixture(CpuArchitecture architecture) {
  modules.Add(Module(0x00400000, "C:\\Program Files\\Helvin\\setup.exe", "Installation de Quorvane",
                     "26.0.0.0", 1234567));
  modules.Add(Module(0x7C800000, "C:\\kernel32.dll", "Windows NT BASE API Client DLL", "", 989696));
  // Index 0 is the program and index 1 the second module, in the order they were added. These
  // pointers are stored in stack entries, so the list must keep both entries alive for the
  // fixture's lifetime.
  const TCrashModuleInfo* program = &modules[0];
  const TCrashModuleInfo* kernel = &modules[1];
  using namespace entry_kind;
  // Thread 1204 has three frames, the last an export name. Thread 1000 has one frame flagged not
  // running, and thread 1100 has a frame in its Execute followed by a qualified export.
  stack = {
      Entry(kSymbolTable, program, 1204, 1, 0x00401A2B, "Unit1.pas", "TForm1", "SpeedButton7Click",
            812, 14),
      Entry(kModuleOnly, program, 1204, 1, 0x00401F00, "", "", "", 0, 0),
      Entry(kExportName, kernel, 1204, 1, 0x7C816FD7, "", "", "RegisterWaitForInputIdle", 0, 0),
      Entry(kSymbolTable, program, 1000, 0, 0x00402000, "Main.pas", "", "StartWorker", 40, 2),
      Entry(kSymbolTable, program, 1100, 1, 0x00403000, "Worker.pas", "TWorker", "Execute", 77, 5),
      Entry(kQualifiedExportName, kernel, 1100, 1, 0x7C810000, "Classes.pas", "TThread",
            "Synchronize", 0, 0),
  };
  // One summary per thread id used in the stack. The second field is given as 0, as empty and as
  // -1 to cover each form, and only the first summary is flagged true.
  threads = {
      {1204, 0, "", true},
      {1000, std::nullopt, "", false},
      {1100, -1, "TWorker", false},
  };

  input.Options = &options;
  input.Architecture = architecture;
  input.Application = {"C:\\Program Files\\Helvin\\setup.exe",
                       "Installation de Quorvane",
                       "26.0.0.0",
                       {"/silent", "C:\\Quorvane"},
                       true};
  SystemFacts& system = input.System;
  system.ComputerName = "POSTE-ACCUEIL-01";  // 16 characters: the report keeps 15
  system.UserName = "secretariat";
  // 2047 MB in bytes, one megabyte short of 2 GB.
  system.TotalMemory = 2047ull << 20;
  system.FreeMemory = (512ull << 20) + (600u << 10);  // rounds up to 513
  system.TotalDisk = 80ull << 30;
  system.FreeDisk = 12345678901ull;
  // One day, two hours, three minutes and four seconds plus 999 ms: (26 × 3600 + 184) × 1000 + 999
  // = 93,784,999 ms.
  system.UpTimeMs = ((1 * 24 + 2) * 3600 + 3 * 60 + 4) * 1000ull + 999;
  system.ProcessorNameString = "  Intel(R) Pentium(R) 4 CPU 3.00GHz ";
  system.ScreenWidth = 1280;
  system.ScreenHeight = 1024;
  system.BitsPerPixel = 32;
  system.PlatformId = 2;
  system.MajorVersion = 5;
  system.MinorVersion = 1;
  system.BuildNumber = 2600;
  system.ServicePack = "Service Pack 3 ";
  system.LanguageName = "French";
  system.Adapters = std::vector<NetworkAdapterFacts>{
      {"192.168.1.20", "255.255.255.0", "192.168.1.1", {"192.168.1.1", "8.8.8.8"}, true},
      {"10.0.0.5", "255.0.0.0", "", {"10.0.0.1"}, false},
  };
  system.UtcOffsetMinutes = 60;
  input.StartTime = DateTime{2026, 12, 12, 9, 5, 3, 0};
  input.BuildDate = DateTime{2026, 12, 1, 23, 30, 0, 0};
  input.ReportTime = DateTime{2026, 12, 12, 9, 7, 41, 0};
  input.Exception.ObjectKind = ExceptionFacts::Kind::kRuntimeException;
  input.Exception.ClassName = "EInOutError";
  // The message spans several lines with an empty one between them, and it contains accented
  // letters.
  input.Exception.Message = "Impossible de créer le dossier: C:\\Quorvane\r\n\r\nAccès refusé";
  input.Exception.Address = 0x00401A2B;
  input.Exception.ModuleName = "setup.exe";
  input.Controls = {"TForm1", "Installation\tde Quorvane", "TBitBtn", "Procéder"};
  input.CallStack = &stack;
  input.Threads = &threads;
  input.Modules = &modules;
  TCrashRegisters registers;
  registers.Architecture = architecture;
  registers.Ax = 0x11;
  registers.Di = 0x22;
  registers.Bx = 0x33;
  registers.Si = 0x44;
  registers.Cx = 0x55;
  registers.Sp = 0x0012F000;
  registers.Dx = 0x66;
  // The instruction pointer and CodeAddress both equal the exception address and the first stack
  // entry's address.
  registers.Ip = 0x00401A2B;
  input.Cpu.Registers = registers;
  input.Cpu.CodeAddress = 0x00401A2B;
  std::string stack_bytes;
  // 128 stack bytes count up from 0 and 256 code bytes count down from 255, so each byte's
  // position can be read from its value in a dump.
  for (int i = 0; i < 128; ++i) stack_bytes += static_cast<char>(i);
  std::string code_bytes;
  for (int i = 0; i < 256; ++i) code_bytes += static_cast<char>(255 - i);
  input.Cpu.StackBytes = stack_bytes;
  input.Cpu.CodeBytes = code_bytes;
}

}  // namespace hv::testing
