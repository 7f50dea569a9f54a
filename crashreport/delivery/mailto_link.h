#pragma once
// The "mailto:" link of the fallback when the mail client fails, and the
// command line of the registered mail handler that opens it.
#include <string>
#include <string_view>

namespace hv {

// "-", digits, letters and bytes from 128 up stay; every other byte becomes
// "%" and two upper-case hexadecimal digits.
std::string MailtoEncode(std::string_view text);

// "mailto:" + recipients + "?Subject=" + subject + "&Body=" + body, subject
// and body encoded. The recipients keep the characters of addresses and
// their separators; any other byte is encoded too, so that no recipient
// text can end the handler's argument.
std::string MailtoUrl(std::string_view recipients, std::string_view subject, std::string_view body);

// The handler's command with the link in place of each "%1".
std::string MailtoCommandLine(std::string_view command, std::string_view url);

}  // namespace hv
