#pragma once
// The system's SMTP way: for one message, the recipient domain's mail
// exchanger looked up when the message goes straight there, the host
// resolved, then the module's SMTP client over a socket.
#include <vector>

#include "crashreport/delivery/delivery_services.h"
#include "crashreport/delivery/mx_lookup.h"

namespace hv {

// `dns_servers` serve the mail exchanger lookup of a direct job.
SendOutcome SendSmtpMessage(const SmtpJob& job, const std::vector<DnsServer>& dns_servers,
                            SmtpProgress& progress, const SmtpTimings& timings = {});

}  // namespace hv
