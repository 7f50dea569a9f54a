#pragma once
// What a report is about: a C++ exception object, or a system exception
// (access violation, division by zero, stack overflow...) that no code of the
// program handled, with the address it arose at.
#include <cstdint>
#include <exception>
#include <optional>
#include <string_view>
#include <vector>

#include "crashreport/report/exception_facts.h"

namespace hv {

inline constexpr std::uint32_t kAccessViolationCode = 0xC0000005;
inline constexpr std::uint32_t kStackOverflowCode = 0xC00000FD;

// A structured exception as the system raised it.
struct SystemException {
  std::uint32_t Code = 0;
  // For an access violation: [0] 0 read, 1 write, 8 execution; [1] the
  // address accessed.
  std::vector<std::uint64_t> Information;
};

struct ReportedException {
  std::exception_ptr Object;              // a C++ exception
  std::optional<SystemException> System;  // or a system exception
  std::uint64_t Address = 0;
  // Noted at a C++ throw: the address is where the throwing call returns to.
  bool RaisedByRuntime = false;
  // It escaped its thread's start routine: no filter applies.
  bool ThreadTopLevel = false;
};

// The address the report names: a throw's is moved back onto its 5-byte
// call instruction.
std::uint64_t ReportedAddress(const ReportedException& exception);

// Class and message (the address and module names are the caller's to
// fill); a system exception is named like the runtime names it.
ExceptionFacts ReportedExceptionFacts(const ReportedException& exception);

// Whether the exception's class or one of its ancestors has this name.
bool ReportedExceptionInheritsFrom(const ReportedException& exception, std::string_view class_name);

}  // namespace hv
