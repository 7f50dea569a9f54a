#pragma once
// OS faults raised as C++ exceptions. A fault of the program's own code
// inside a fault boundary (platform/fault_boundary.h: a window handler) is
// turned into an ESystemFault thrown at the faulting instruction: the thread
// resumes in a raise routine whose return address is just past the start of
// that instruction, so the frames in between unwind as if it had thrown
// (every Windows program is built with -fnon-call-exceptions and
// asynchronous unwind tables). The exception then reaches the window
// layer's handler like any failure, and the program goes on. Its report
// names the fault, with the registers and stack it happened with.
#include <windows.h>

#include <cstdint>
#include <exception>
#include <optional>

#include "base/exception.h"
#include "crashreport/flow/reported_exception.h"

namespace hv {

class ESystemFault : public Exception {
 public:
  ESystemFault(SystemException fault, std::uint64_t address);

  const SystemException& Fault() const noexcept { return fault_; }
  std::uint64_t Address() const noexcept { return address_; }

 private:
  SystemException fault_;
  std::uint64_t address_;
};

// From the vectored exception handler, on the faulting thread: true when
// the fault will be raised as an ESystemFault (the thread goes on in the
// raise routine), false when it goes on as a system exception.
bool RaiseAsCxxException(EXCEPTION_POINTERS& pointers) noexcept;

// The fault an exception object stands for, when it is an ESystemFault.
std::optional<ReportedException> SystemFaultOf(const std::exception_ptr& error);

}  // namespace hv
