#pragma once
// The root of the program's exception classes. Every failure the program
// raises is an Exception with a fixed message in the ANSI code page and a class
// name that error reports print, as users and support staff know them.
#include <exception>
#include <string>
#include <string_view>

namespace hv {

class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}

  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& Message() const noexcept { return message_; }
  virtual const char* ClassName() const noexcept { return "Exception"; }

 private:
  std::string message_;
};

// The class name of any exception, for reports and tools: our own classes say
// their name, anything else is named by its C++ kind.
const char* ExceptionClassName(const std::exception& error) noexcept;
// Whether the exception's class or one of its ancestors has this name: its
// own ClassName, then the C++ names of its base classes without their
// namespaces (hv::Exception is "Exception"). Every exception descends from
// "Exception".
bool ExceptionInheritsFrom(const std::exception& error, std::string_view class_name);

}  // namespace hv

// Declares an exception class that keeps its base's constructors and answers
// its own name. The base may be named with its namespace (hv::Exception).
#define HV_DECLARE_EXCEPTION(Name, Base)                              \
  class Name : public Base {                                          \
    using Inherited = Base;                                           \
                                                                      \
   public:                                                            \
    using Inherited::Inherited;                                       \
    const char* ClassName() const noexcept override { return #Name; } \
  }
