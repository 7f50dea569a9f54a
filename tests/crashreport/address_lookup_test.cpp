/*
 * Tests how a crash report names a code address. The RoutineNames tests split demangled C++ names
 * and stored "Class.Routine" names into class and routine. AddressLookupTest builds two modules: a
 * program with an enciphered symbol table (one unit, two routines, one inlined call) and a library
 * known only by five exports. It then checks what LookupAddress returns for addresses in each. The
 * last test checks that AnswerPasswordRequest writes a length-prefixed password into a caller's
 * buffer, after passing it through the procedure set with SetPasswordEventProcedure.
 */
#include "crashreport/callstack/address_lookup.h"

#include <gtest/gtest.h>

#include <cstring>

#include "crashreport/callstack/routine_names.h"
#include "crashreport/options/password_event.h"

namespace hv {
namespace {

// One expected split: the demangled text, and the class and routine that CppRoutineName should
// give for it.
struct CppNameCase {
  const char* demangled;
  const char* class_name;
  const char* routine;
};

TEST(RoutineNamesTest, DemangledCppNames) {
  // By these cases, the return type, parameter list, const and clone suffix never reach the
  // result. The class is the whole scope before the routine, even when that scope holds
  // parentheses, braces or template arguments.
  const CppNameCase cases[] = {
      {"main", "", "main"},
      {"Inner(int volatile*) [clone .constprop.0]", "", "Inner"},
      {"hv::T::M(int)", "hv::T", "M"},
      {"hv::TCrashModulesList::Find(unsigned long) const", "hv::TCrashModulesList", "Find"},
      {"void hv::Visit<int>(int&, std::function<void (int)>)", "hv", "Visit<int>"},
      {"std::vector<int, std::allocator<int> >::push_back(int const&)",
       "std::vector<int, std::allocator<int> >", "push_back"},
      {"(anonymous namespace)::Chain::Run()", "(anonymous namespace)::Chain", "Run"},
      {"hv::Form::operator()(int)", "hv::Form", "operator()"},
      {"hv::Text::operator<<(char const*)", "hv::Text", "operator<<"},
      {"hv::Text::operator new(unsigned long)", "hv::Text", "operator new"},
      {"hv::Worker::~Worker()", "hv::Worker", "~Worker"},
      {"hv::Run()::{lambda(int)#1}::operator()(int) const", "hv::Run()::{lambda(int)#1}",
       "operator()"},
  };
  for (const CppNameCase& c : cases) {
    const RoutineName name = CppRoutineName(c.demangled);
    EXPECT_EQ(name.ClassName, c.class_name) << c.demangled;
    EXPECT_EQ(name.Routine, c.routine) << c.demangled;
  }
}

// Stored names split at the first dot only, so "operator." keeps its own dot. A leading '@'
// becomes '_'. A unit without an extension gets ".cpp". A name that is not mangled demangles to an
// empty string.
TEST(RoutineNamesTest, StoredNamesSplitAtTheFirstDot) {
  EXPECT_EQ(SplitStoredRoutineName("TForm1.SpeedButton7Click").ClassName, "TForm1");
  EXPECT_EQ(SplitStoredRoutineName("hv::Text.operator.").Routine, "operator.");
  EXPECT_EQ(SplitStoredRoutineName("Run").ClassName, "");
  EXPECT_EQ(SplitStoredRoutineName("@Initialization").Routine, "_Initialization");
  EXPECT_EQ(UnitNameWithExtension("Forms"), "Forms.cpp");
  EXPECT_EQ(UnitNameWithExtension("unit1.cpp"), "unit1.cpp");
  EXPECT_EQ(DemangleCppName("_ZN2hv1T1MEi"), "hv::T::M(int)");
  EXPECT_EQ(DemangleCppName("GetProcAddress"), "");
}

class AddressLookupTest : public ::testing::Test {
 protected:
  // The program loads at 0x400000, so address 0x401025 is offset 0x1025, inside unit1's range
  // 0x1000..0x1100.
  AddressLookupTest() {
    program.Handle = 0x400000;
    program.ImageSize = 0x10000;
    SymbolTable table;
    SymbolUnit unit;
    unit.Name = "unit1.cpp";
    unit.Start = 0x1000;
    unit.Size = 0x100;
    unit.Files = {"unit1.cpp"};
    // Routines are {start, size, stored name, first line}.
    unit.Routines = {{0x1000, 0x40, "TForm1.SpeedButton7Click", 800}, {0x1040, 0x40, "Run", 900}};
    // Lines are {start, line, file index}. Index 1 is the file pushed on the next line, so Files
    // must hold it before the table is encoded.
    unit.Lines = {{0x1000, 800, 0}, {0x1020, 812, 0}, {0x1040, 900, 0}, {0x1050, 44, 1}};
    unit.Files.push_back("installation_run.cpp");
    unit.Inlines = {{0x1048, 0x10, 1, "hv::InstallationRun.Execute", 40, 0, 905}};
    table.Units.push_back(unit);
    // The table is encoded and read back under the same cipher, so its names decipher.
    const NameCipher cipher("");
    program.Symbols = std::make_shared<StoredSymbolTable>(EncodeSymbolTable(table, cipher), cipher);

    // The library has no symbol table; an export names an address only from its start up to start
    // plus size.
    library.Handle = 0x7C800000;
    library.ImageSize = 0x100000;
    library.Functions = {
        {"?Mangled@@YAXXZ", 0x7C801000, 0x100},
        {"GetProcAddress", 0x7C802000, 0x100},
        {"Classes.TThread.Synchronize", 0x7C803000, 0x100},
        {"@Forms@TApplication@Run$qqrv", 0x7C804000, 0x100},
        {"_ZN2hv6Worker3RunEv", 0x7C805000, 0x100},
    };
  }

  TCrashModuleInfo program;
  TCrashModuleInfo library;
};

// Where nothing was inlined an address has one entry.
TCrashDebugInfo OnlyEntry(const TCrashStackList& entries) {
  EXPECT_EQ(entries.size(), 1u);
  return entries.empty() ? TCrashDebugInfo() : entries.back();
}

TEST_F(AddressLookupTest, OwnSymbolTableGivesUnitClassRoutineLineAndOffset) {
  const TCrashDebugInfo entry = OnlyEntry(LookupAddress(&program, 0x401025));
  EXPECT_EQ(entry.EntryKind, entry_kind::kSymbolTable);
  EXPECT_EQ(entry.Module, &program);
  EXPECT_EQ(entry.Address, 0x401025u);
  EXPECT_EQ(entry.UnitName, "unit1.cpp");
  EXPECT_EQ(entry.ClassName, "TForm1");
  EXPECT_EQ(entry.ProcedureName, "SpeedButton7Click");
  EXPECT_EQ(entry.Line, 812u);
  EXPECT_EQ(entry.LineOffset, 12u);
  const TCrashDebugInfo plain = OnlyEntry(LookupAddress(&program, 0x401040));
  EXPECT_EQ(plain.ClassName, "");
  EXPECT_EQ(plain.ProcedureName, "Run");
  EXPECT_EQ(plain.LineOffset, 0u);
}

// A routine inlined where the address lies comes first, with its own unit,
// line and line offset; the routine that holds the code follows at the
// line of the call, and only it stands for the address.
TEST_F(AddressLookupTest, InlinedRoutineComesFirstThenItsCallerAtTheCall) {
  const TCrashStackList entries = LookupAddress(&program, 0x401052);
  ASSERT_EQ(entries.size(), 2u);
  const TCrashDebugInfo& inlined = entries[0];
  EXPECT_TRUE(inlined.Inlined);
  EXPECT_EQ(inlined.EntryKind, entry_kind::kSymbolTable);
  EXPECT_EQ(inlined.Module, &program);
  EXPECT_EQ(inlined.Address, 0x401052u);
  EXPECT_EQ(inlined.UnitName, "installation_run.cpp");
  EXPECT_EQ(inlined.ClassName, "hv::InstallationRun");
  EXPECT_EQ(inlined.ProcedureName, "Execute");
  EXPECT_EQ(inlined.Line, 44u);
  EXPECT_EQ(inlined.LineOffset, 4u);
  const TCrashDebugInfo& caller = entries[1];
  EXPECT_FALSE(caller.Inlined);
  EXPECT_EQ(caller.Address, 0x401052u);
  EXPECT_EQ(caller.UnitName, "unit1.cpp");
  EXPECT_EQ(caller.ProcedureName, "Run");
  EXPECT_EQ(caller.Line, 905u);
  EXPECT_EQ(caller.LineOffset, 5u);
}

TEST_F(AddressLookupTest, OutsideTheSymbolTableTheModuleAlone) {
  // Offset 0x2000 is inside the image but past the unit's end at 0x1100. A null module is also
  // answered with the module alone.
  const TCrashDebugInfo entry = OnlyEntry(LookupAddress(&program, 0x402000));
  EXPECT_EQ(entry.EntryKind, entry_kind::kModuleOnly);
  EXPECT_EQ(entry.Module, &program);
  EXPECT_EQ(OnlyEntry(LookupAddress(nullptr, 0x1234)).EntryKind, entry_kind::kModuleOnly);
}

struct ExportCase {
  const char* reason;
  std::uint64_t address;
  std::uint8_t kind;
  const char* unit;
  const char* class_name;
  const char* routine;
};

TEST_F(AddressLookupTest, ExportNames) {
  // 0x7C8040FF is the last byte of a 0x100-byte export, while 0x7C802100 is one past its end. In
  // the dotted name, the first part becomes the unit with ".cpp" added.
  const ExportCase cases[] = {
      {"before the first export", 0x7C800500, entry_kind::kModuleOnly, "", "", ""},
      {"a name starting with ? is not used", 0x7C801010, entry_kind::kModuleOnly, "", "", ""},
      {"plain name", 0x7C802010, entry_kind::kExportName, "", "", "GetProcAddress"},
      {"past the export's size", 0x7C802100, entry_kind::kModuleOnly, "", "", ""},
      {"unit, class and routine", 0x7C803000, entry_kind::kQualifiedExportName, "Classes.cpp",
       "TThread", "Synchronize"},
      {"mangled with @", 0x7C8040FF, entry_kind::kQualifiedExportName, "Forms.cpp", "TApplication",
       "Run"},
      {"C++ name, demangled", 0x7C805000, entry_kind::kQualifiedExportName, "", "hv::Worker",
       "Run"},
  };
  for (const ExportCase& c : cases) {
    const TCrashDebugInfo entry = OnlyEntry(LookupAddress(&library, c.address));
    EXPECT_EQ(entry.EntryKind, c.kind) << c.reason;
    EXPECT_EQ(entry.UnitName, c.unit) << c.reason;
    EXPECT_EQ(entry.ClassName, c.class_name) << c.reason;
    EXPECT_EQ(entry.ProcedureName, c.routine) << c.reason;
  }
}

TEST(PasswordRequestTest, AnswersTheBuildPasswordUnlessAProcedureChangesIt) {
  // buffer[0] holds the length and the characters follow it.
  unsigned char buffer[256] = {0};
  AnswerPasswordRequest(buffer, sizeof buffer);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer + 1), buffer[0]), BuildSymbolPassword());
  EXPECT_FALSE(BuildSymbolPassword().empty());

  std::string seen;
  SetPasswordEventProcedure([&](std::string& password) {
    seen = password;
    password = "0123456789";
  });
  // The procedure sees the password already in the buffer, here "abc".
  buffer[0] = 3;
  std::memcpy(buffer + 1, "abc", 3);
  // The ten-character password is cut to the five characters that fit.
  AnswerPasswordRequest(buffer, 6);  // room for the length and five characters
  EXPECT_EQ(seen, "abc");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer + 1), buffer[0]), "01234");
  // The procedure is set for the whole process, so it is put back to answering the build password.
  SetPasswordEventProcedure([](std::string& password) { password = BuildSymbolPassword(); });
}

}  // namespace
}  // namespace hv
