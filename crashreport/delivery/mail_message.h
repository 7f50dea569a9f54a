#pragma once
// The mail of a report as SMTP delivers it: the MIME message with the body
// as plain text and each attachment in Base64, and the texts the mail ways
// share (recipients, subject, body).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hv {

inline constexpr const char* kMimeBoundary = "=_ueyfmbmznuruswjalwmwxxvylg";
// The host name of the Message-ID headers.
inline constexpr const char* kMessageIdHost = "crashlog.helvin.invalid";
inline constexpr std::size_t kBase64LineLength = 80;

// "a;b , c" -> {"a", "b", "c"}: split at "," and ";", each trimmed, empty
// ones dropped.
std::vector<std::string> SplitRecipients(std::string_view recipients);

// Every run of characters below 32 replaced by one blank (subjects and
// addresses that go into headers).
std::string OneLine(std::string_view text);

// MailBody, followed with LogInMailBody by "\r\n\r\n\r\n" and the text.
std::string MailBodyText(std::string_view mail_body, bool log_in_mail_body,
                         std::string_view text_to_send);

struct MailAttachment {
  std::string SentName;
  std::string Content;
};

struct MailMessageInput {
  std::string DateText;  // the report's date
  std::string Sender;
  std::string Subject;
  std::string Recipient;
  std::string Body;
  std::uint32_t TickCount = 0;
  std::vector<MailAttachment> Attachments;
};

// The DATA payload, ending in "\r\n." (the command rule adds the last line
// break). The body's line breaks, whatever their form, are sent as CR LF,
// and its lines that start with "." with one more "." so that none of them
// ends the data early.
std::string BuildMailMessage(const MailMessageInput& input);

}  // namespace hv
