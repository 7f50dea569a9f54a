#include "crashreport/callstack/routine_names.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace hv {
namespace {

constexpr std::string_view kOperator = "operator";

// Where an operator's own name ends: its symbol characters are not brackets.
std::size_t OperatorEnd(std::string_view name, std::size_t at) {
  at += kOperator.size();
  if (name.substr(at, 2) == "()") return at + 2;
  if (name.substr(at, 2) == "[]") return at + 2;
  const std::string_view symbols = "+-*/%^&|~!=<>,[]";
  if (at < name.size() && symbols.find(name[at]) != std::string_view::npos) {
    while (at < name.size() && symbols.find(name[at]) != std::string_view::npos) ++at;
    return at;
  }
  return at;  // conversion and new/delete operators: the words follow
}

bool StartsOperatorAt(std::string_view name, std::size_t at) {
  if (name.substr(at, kOperator.size()) != kOperator) return false;
  return at == 0 || name[at - 1] == ':' || name[at - 1] == ' ';
}

// Splits at depth 0 of brackets; an operator's symbols are skipped whole.
struct TopLevel {
  std::size_t LastScope = std::string_view::npos;  // position of the last "::"
  std::size_t LastSpace = std::string_view::npos;
  std::size_t ParameterList = std::string_view::npos;  // the last "(" opened at depth 0
};

TopLevel ScanTopLevel(std::string_view name) {
  TopLevel found;
  int depth = 0;
  for (std::size_t at = 0; at < name.size(); ++at) {
    if (depth == 0 && StartsOperatorAt(name, at)) {
      at = OperatorEnd(name, at) - 1;
      continue;
    }
    const char c = name[at];
    if (c == '(' || c == '<' || c == '[' || c == '{') {
      if (depth == 0 && c == '(') found.ParameterList = at;
      ++depth;
    } else if (c == ')' || c == '>' || c == ']' || c == '}') {
      if (depth > 0) --depth;
    } else if (depth == 0 && c == ':' && at + 1 < name.size() && name[at + 1] == ':') {
      found.LastScope = at;
      ++at;
    } else if (depth == 0 && c == ' ') {
      found.LastSpace = at;
    }
  }
  return found;
}

std::string_view WithoutCloneSuffixes(std::string_view name) {
  for (;;) {
    const std::size_t clone = name.rfind(" [clone ");
    if (clone == std::string_view::npos || name.back() != ']') return name;
    name = name.substr(0, clone);
  }
}

}  // namespace

RoutineName SplitStoredRoutineName(std::string_view stored) {
  std::string name(stored);
  if (!name.empty() && name[0] == '@') name[0] = '_';
  const std::size_t dot = name.find('.');
  if (dot == std::string::npos) return {"", name};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

RoutineName CppRoutineName(std::string_view demangled) {
  std::string_view name = WithoutCloneSuffixes(demangled);
  // The parameter list and what follows it (qualifiers) go.
  const TopLevel whole = ScanTopLevel(name);
  if (whole.ParameterList != std::string_view::npos && whole.ParameterList > 0) {
    name = name.substr(0, whole.ParameterList);
  }
  // A return type stands before the name, separated by a blank at depth 0
  // that comes before the last scope ("operator new" keeps its blank).
  const TopLevel qualified = ScanTopLevel(name);
  if (qualified.LastSpace != std::string_view::npos &&
      (qualified.LastScope == std::string_view::npos ||
       qualified.LastSpace < qualified.LastScope) &&
      !name.substr(0, qualified.LastSpace).ends_with(kOperator)) {
    name = name.substr(qualified.LastSpace + 1);
  }
  const TopLevel scopes = ScanTopLevel(name);
  if (scopes.LastScope == std::string_view::npos) return {"", std::string(name)};
  return {std::string(name.substr(0, scopes.LastScope)),
          std::string(name.substr(scopes.LastScope + 2))};
}

std::string DemangleCppName(const std::string& symbol) {
  if (symbol.rfind("_Z", 0) != 0) return {};
  int status = 0;
  const std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(symbol.c_str(), nullptr, nullptr, &status), std::free);
  if (status != 0 || demangled == nullptr) return {};
  return demangled.get();
}

std::string UnitNameWithExtension(std::string_view name) {
  if (name.empty() || name.find('.') != std::string_view::npos) return std::string(name);
  return std::string(name) + kSourceExtension;
}

}  // namespace hv
