#pragma once
// How routine names are written in call-stack entries: a class (or other
// enclosing scope) and the routine's own name, without parameters.
#include <string>
#include <string_view>

namespace hv {

// Added to unit names that have no extension of their own.
inline constexpr const char* kSourceExtension = ".cpp";

struct RoutineName {
  std::string ClassName;
  std::string Routine;
};

// "Class.Routine" as symbol tables store it: split at the first "."; a name
// starting with "@" has it replaced by "_".
RoutineName SplitStoredRoutineName(std::string_view stored);

// A demangled C++ name ("int hv::T::Run(int) const [clone .isra.0]") as
// {"hv::T", "Run"}: the return type, parameters, qualifiers and clone
// suffixes go; everything before the last "::" is the scope. A symbol name
// does not tell a namespace from a class, so both count as the class.
RoutineName CppRoutineName(std::string_view demangled);

// The demangled form of an Itanium C++ symbol name ("_Z..."), or empty when
// it is none.
std::string DemangleCppName(const std::string& symbol);

// A unit name with the source extension added when it has none.
std::string UnitNameWithExtension(std::string_view name);

}  // namespace hv
