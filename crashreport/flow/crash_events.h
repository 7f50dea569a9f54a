#pragma once
// The events of a report (the password request has its process-wide
// procedure in options/password_event.h). Components of the program register as receivers
// (TCrashLogList; this program registers none), and one process-wide
// procedure per event may be set. Receivers are called from the last
// registered to the first, the procedure last; what a receiver throws is
// swallowed. While the report runs on its own thread, each event is handed
// to the thread that raised the exception, so receivers run on it.
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "crashreport/callstack/debug_info.h"
#include "crashreport/callstack/modules_list.h"
#include "crashreport/flow/reported_exception.h"

namespace hv {

// What a receiver learns about the report.
struct TCrashExceptionRecord {
  const ReportedException* Exception = nullptr;
  std::uint64_t Address = 0;
  std::uint32_t ThreadId = 0;
  const TCrashStackList* CallStack = nullptr;
  TCrashModuleOptionsEx* Options = nullptr;
  TCrashModulesList* Modules = nullptr;
};

// Codes of ActionEvent and ActionErrorEvent (an "after" code raised as
// ActionErrorEvent: that step failed).
enum class TCrashAction : int {
  kBeforeShow = 0,
  kAfterShow = 1,
  kBeforeSaveLog = 2,
  kAfterSaveLog = 3,
  kBeforeEmail = 4,
  kAfterEmail = 5,
  kBeforeUpload = 6,
  kAfterUpload = 7,
  kBeforeTerminate = 8,  // before terminate or restart
};

class TCrashLogReceiver {
 public:
  enum Event : unsigned {
    kBeforeReport = 1u << 0,
    kAction = 1u << 1,
    kActionError = 1u << 2,
    kCustomData = 1u << 3,
    kAttachments = 1u << 4,
    kWebFields = 1u << 5,
  };
  virtual ~TCrashLogReceiver() = default;
  // One flag per event it takes.
  virtual unsigned Events() const = 0;

  virtual void BeforeReport(const TCrashExceptionRecord&, bool& /*allowed*/) {}
  virtual void ActionEvent(const TCrashExceptionRecord&, TCrashAction /*action*/, bool& /*go_on*/) {
  }
  virtual void ActionErrorEvent(const TCrashExceptionRecord&, TCrashAction /*action*/,
                                bool& /*retry*/) {}
  virtual void CustomDataEvent(const TCrashExceptionRecord&, std::string& /*text*/) {}
  virtual void AttachmentsEvent(const TCrashExceptionRecord&, std::vector<std::string>& /*files*/) {
  }
  virtual void WebFieldsEvent(const TCrashExceptionRecord&, std::vector<std::string>& /*names*/,
                              std::vector<std::string>& /*values*/) {}
};

class TCrashLogList {
 public:
  void Add(TCrashLogReceiver* receiver);
  void Remove(TCrashLogReceiver* receiver);
  // The receivers taking the event, the last registered first.
  std::vector<TCrashLogReceiver*> Taking(unsigned event) const;

 private:
  mutable std::mutex lock_;
  std::vector<TCrashLogReceiver*> receivers_;
};

// The process-wide procedure of each event.
struct TCrashLogProcedures {
  std::function<void(const TCrashExceptionRecord&, bool&)> BeforeReport;
  std::function<void(const TCrashExceptionRecord&, TCrashAction, bool&)> ActionEvent;
  std::function<void(const TCrashExceptionRecord&, TCrashAction, bool&)> ActionErrorEvent;
  std::function<void(const TCrashExceptionRecord&, std::string&)> CustomDataEvent;
  std::function<void(const TCrashExceptionRecord&, std::vector<std::string>&)> AttachmentsEvent;
  std::function<void(const TCrashExceptionRecord&, std::vector<std::string>&,
                     std::vector<std::string>&)>
      WebFieldsEvent;
};

// Where event calls run: the dispatch step hands them to the waiting thread.
class EventThread {
 public:
  virtual ~EventThread() = default;
  // Runs the call and returns once it has run.
  virtual void Run(const std::function<void()>& call) = 0;
};

class TCrashLogEvents {
 public:
  TCrashLogEvents(const TCrashLogList& receivers, const TCrashLogProcedures& procedures)
      : receivers_(receivers), procedures_(procedures) {}

  // The thread events run on during one report; none: the calling thread.
  void SetEventThread(EventThread* thread) noexcept { thread_ = thread; }

  // False when a receiver cleared the report-allowed flag.
  bool BeforeReport(const TCrashExceptionRecord& record);
  // False when a receiver cancelled what the action announces.
  bool Action(const TCrashExceptionRecord& record, TCrashAction action);
  // True when a receiver asks for another try.
  bool ActionError(const TCrashExceptionRecord& record, TCrashAction action);
  // The text of the Other section; empty when none.
  std::string CustomData(const TCrashExceptionRecord& record);
  void Attachments(const TCrashExceptionRecord& record, std::vector<std::string>& files);
  void WebFields(const TCrashExceptionRecord& record, std::vector<std::string>& names,
                 std::vector<std::string>& values);

 private:
  // Calls each receiver taking the event, then the procedure, on the event
  // thread.
  template <typename ReceiverCall, typename ProcedureCall>
  void Raise(unsigned event, ReceiverCall receiver_call, ProcedureCall procedure_call);

  const TCrashLogList& receivers_;
  const TCrashLogProcedures& procedures_;
  EventThread* thread_ = nullptr;
};

}  // namespace hv
