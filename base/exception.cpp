/*
 * Names exceptions for reports and answers whether an exception descends from a class given by
 * name. ExceptionClassName prefers the program's own ClassName. ExceptionInheritsFrom checks the
 * root name and that name, then walks the C++ ABI type information of the dynamic type through
 * every base, comparing demangled names with their namespaces removed.
 */
#include "base/exception.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <stdexcept>
#include <typeinfo>

namespace hv {

const char* ExceptionClassName(const std::exception& error) noexcept {
  if (auto own = dynamic_cast<const Exception*>(&error)) return own->ClassName();
  if (dynamic_cast<const std::bad_alloc*>(&error)) return "EOutOfMemory";
  return "Exception";
}

namespace {

// The class name of a type as declared, without its namespaces.
std::string UnqualifiedName(const std::type_info& type) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  // If demangling fails, the mangled name is used as it stands.
  std::string name = status == 0 && demangled ? demangled.get() : type.name();
  const std::size_t scope = name.rfind("::");
  // Only the part after the last "::" is kept: "hv::Exception" becomes "Exception".
  return scope == std::string::npos ? name : name.substr(scope + 2);
}

// Walks the base classes through the runtime's type information.
bool TypeInheritsFrom(const std::type_info& type, std::string_view class_name) {
  if (UnqualifiedName(type) == class_name) return true;
  // A class with one plain base has single-inheritance info, and one with several or virtual bases
  // has the vmi kind. A class without bases has neither, which ends the walk.
  if (auto single = dynamic_cast<const abi::__si_class_type_info*>(&type)) {
    return TypeInheritsFrom(*single->__base_type, class_name);
  }
  if (auto multiple = dynamic_cast<const abi::__vmi_class_type_info*>(&type)) {
    for (unsigned i = 0; i < multiple->__base_count; ++i) {
      if (TypeInheritsFrom(*multiple->__base_info[i].__base_type, class_name)) return true;
    }
  }
  return false;
}

}  // namespace

bool ExceptionInheritsFrom(const std::exception& error, std::string_view class_name) {
  // The cheap name comparisons come first. typeid on the polymorphic reference gives the dynamic
  // type, not std::exception.
  return class_name == "Exception" || class_name == ExceptionClassName(error) ||
         TypeInheritsFrom(typeid(error), class_name);
}

}  // namespace hv
