#include "crashreport/delivery/mail_message.h"

#include "base/ansi_string.h"
#include "base/path_text.h"
#include "crashreport/delivery/base64.h"

namespace hv {
namespace {

// The body as SMTP carries it: every line break (CR LF, a lone CR, a lone
// LF) becomes CR LF, since servers differ in which of them end a line, and
// a line that starts with "." gets one more, since on the server it would
// end the data or lose its dot (SMTP's transparency rule).
std::string DotStuffed(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  bool line_start = true;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && at + 1 < text.size() && text[at + 1] == '\n') ++at;
      out += "\r\n";
      line_start = true;
      continue;
    }
    if (line_start && c == '.') out += '.';
    out += c;
    line_start = false;
  }
  return out;
}

std::string ContentTypeOf(std::string_view sent_name) {
  return SameText(sent_name.substr(ExtensionStart(sent_name)), ".PNG") ? "image/png"
                                                                       : "application/octet-stream";
}

}  // namespace

std::vector<std::string> SplitRecipients(std::string_view recipients) {
  return SplitTrimmed(recipients, ",;");
}

std::string OneLine(std::string_view text) {
  std::string out;
  bool in_run = false;
  for (const char c : text) {
    if (static_cast<unsigned char>(c) < 32) {
      if (!in_run) out += ' ';
      in_run = true;
    } else {
      out += c;
      in_run = false;
    }
  }
  return out;
}

std::string MailBodyText(std::string_view mail_body, bool log_in_mail_body,
                         std::string_view text_to_send) {
  std::string body(mail_body);
  if (log_in_mail_body) {
    body += "\r\n\r\n\r\n";
    body += text_to_send;
  }
  return body;
}

std::string BuildMailMessage(const MailMessageInput& input) {
  const std::string boundary = kMimeBoundary;
  std::string message;
  message += "Date: " + input.DateText + "\r\n";
  message += "From: <" + OneLine(input.Sender) + ">\r\n";
  message += "Subject: " + OneLine(input.Subject) + "\r\n";
  message += "To: <" + OneLine(input.Recipient) + ">\r\n";
  message +=
      "Content-Type: multipart/mixed; boundary=\"" + boundary + "\";\r\nMIME-Version: 1.0\r\n";
  message += "Message-ID: <" + std::to_string(input.TickCount) + "@" + kMessageIdHost + ">\r\n\r\n";
  message += "This is a multi-part message in MIME format\r\n\r\n--" + boundary +
             "\r\nContent-Type: text/plain\r\nContent-Transfer-Encoding: 7bit\r\n\r\n";
  message += DotStuffed(input.Body);
  message += "\r\n";
  for (const MailAttachment& attachment : input.Attachments) {
    message += "\r\n--" + boundary + "\r\nContent-Type: " + ContentTypeOf(attachment.SentName) +
               ";\r\n" + "        name=\"" + attachment.SentName + "\"\r\n" +
               "Content-Transfer-Encoding: base64\r\n" + "Content-Disposition: attachment;\r\n" +
               "        filename=\"" + attachment.SentName + "\"\r\n\r\n";
    message += Base64Lines(attachment.Content, kBase64LineLength);
    message += "\r\n";
  }
  message += "--" + boundary + "--\r\n.";
  return message;
}

}  // namespace hv
