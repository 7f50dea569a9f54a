/*
 * Runs a report delivery on a detached thread that owns its job. The thread raises its own
 * priority and delivers, under the report lock when UnderReportLock is set, then passes the result
 * to After.
 */
#include "crashreport/delivery/send_thread.h"

#include <system_error>
#include <thread>

#include "crashreport/callstack/own_thread_start.h"
#include "crashreport/delivery/report_delivery.h"

namespace hv {
namespace {

void RunDelivery(const BackgroundDelivery& job) {
  bool delivered = false;
  const auto deliver = [&] {
    TReportDelivery delivery(*job.Options, job.Report, *job.Platform, *job.Events, *job.Warnings);
    delivered = delivery.Deliver();
  };
  if (job.UnderReportLock) {
    job.UnderReportLock(deliver);
  } else {
    deliver();
  }
  // After is called outside UnderReportLock, so only the delivery itself holds the report lock.
  if (job.After) job.After(delivered);
}

}  // namespace

bool TSendThread::Start(std::unique_ptr<BackgroundDelivery> job) {
  try {
    StartOwnThread([owned = std::move(job)] {
      RaiseThisThreadToHighestPriority();
      RunDelivery(*owned);
    }).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

}  // namespace hv
