/*
 * Keeps the registered receivers under a mutex and raises each report event on them and then on
 * the process-wide procedure. Each event method starts a local result with its default, passes it
 * by reference through every call so that each sees and may change what the earlier ones set, and
 * returns it. Raise works on a copy of the matching receivers and runs the whole sequence on the
 * event thread when one is set.
 */
#include "crashreport/flow/crash_events.h"

#include <algorithm>

namespace hv {

void TCrashLogList::Add(TCrashLogReceiver* receiver) {
  std::lock_guard lock(lock_);
  // Duplicates are kept, so a receiver added twice is called twice per event; Remove erases every
  // copy.
  receivers_.push_back(receiver);
}

void TCrashLogList::Remove(TCrashLogReceiver* receiver) {
  std::lock_guard lock(lock_);
  std::erase(receivers_, receiver);
}

std::vector<TCrashLogReceiver*> TCrashLogList::Taking(unsigned event) const {
  std::lock_guard lock(lock_);
  std::vector<TCrashLogReceiver*> taking;
  // The receivers are copied under the lock and called after it is released, so a receiver may Add
  // or Remove during an event without blocking on it.
  for (auto it = receivers_.rbegin(); it != receivers_.rend(); ++it) {
    // Events() is a bit mask, e.g. kAction | kCustomData (binary 1010) takes only Action and
    // CustomData.
    if (((*it)->Events() & event) != 0) taking.push_back(*it);
  }
  return taking;
}

template <typename ReceiverCall, typename ProcedureCall>
void TCrashLogEvents::Raise(unsigned event, ReceiverCall receiver_call,
                            ProcedureCall procedure_call) {
  // Capturing by reference relies on EventThread::Run returning only after the call has run.
  const auto call = [&] {
    for (TCrashLogReceiver* receiver : receivers_.Taking(event)) {
      try {
        receiver_call(*receiver);
      } catch (...) {
        // A receiver's failure is not the report's: it goes on.
      }
    }
    try {
      // The procedure is called whether or not any receiver took the event, and what it throws is
      // swallowed too.
      procedure_call();
    } catch (...) {
    }
  };
  if (thread_ != nullptr) {
    thread_->Run(call);
  } else {
    call();
  }
}

bool TCrashLogEvents::BeforeReport(const TCrashExceptionRecord& record) {
  // Reports are allowed unless a receiver or the procedure clears this.
  bool allowed = true;
  Raise(
      TCrashLogReceiver::kBeforeReport,
      [&](TCrashLogReceiver& r) { r.BeforeReport(record, allowed); },
      [&] {
        // An empty std::function is skipped.
        if (procedures_.BeforeReport) procedures_.BeforeReport(record, allowed);
      });
  return allowed;
}

bool TCrashLogEvents::Action(const TCrashExceptionRecord& record, TCrashAction action) {
  bool go_on = true;
  Raise(
      TCrashLogReceiver::kAction,
      [&](TCrashLogReceiver& r) { r.ActionEvent(record, action, go_on); },
      [&] {
        if (procedures_.ActionEvent) procedures_.ActionEvent(record, action, go_on);
      });
  return go_on;
}

bool TCrashLogEvents::ActionError(const TCrashExceptionRecord& record, TCrashAction action) {
  // No retry unless a receiver or the procedure asks for one.
  bool retry = false;
  Raise(
      TCrashLogReceiver::kActionError,
      [&](TCrashLogReceiver& r) { r.ActionErrorEvent(record, action, retry); },
      [&] {
        if (procedures_.ActionErrorEvent) procedures_.ActionErrorEvent(record, action, retry);
      });
  return retry;
}

std::string TCrashLogEvents::CustomData(const TCrashExceptionRecord& record) {
  std::string text;
  Raise(
      TCrashLogReceiver::kCustomData,
      [&](TCrashLogReceiver& r) { r.CustomDataEvent(record, text); },
      [&] {
        if (procedures_.CustomDataEvent) procedures_.CustomDataEvent(record, text);
      });
  return text;
}

void TCrashLogEvents::Attachments(const TCrashExceptionRecord& record,
                                  std::vector<std::string>& files) {
  Raise(
      TCrashLogReceiver::kAttachments,
      [&](TCrashLogReceiver& r) { r.AttachmentsEvent(record, files); },
      [&] {
        if (procedures_.AttachmentsEvent) procedures_.AttachmentsEvent(record, files);
      });
}

void TCrashLogEvents::WebFields(const TCrashExceptionRecord& record,
                                std::vector<std::string>& names, std::vector<std::string>& values) {
  Raise(
      TCrashLogReceiver::kWebFields,
      [&](TCrashLogReceiver& r) { r.WebFieldsEvent(record, names, values); },
      [&] {
        if (procedures_.WebFieldsEvent) procedures_.WebFieldsEvent(record, names, values);
      });
}

}  // namespace hv
