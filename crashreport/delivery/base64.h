#pragma once
// CrashBase64: the standard alphabet with "=" filling the last group, as
// SMTP's AUTH LOGIN, the mail attachments and HTTP Basic authorization take
// it.
#include <string>
#include <string_view>

namespace hv {

std::string Base64Encode(std::string_view bytes);

// The encoding cut into lines of `line_length` characters, each full line
// followed by "\r\n" (a last, shorter line has none).
std::string Base64Lines(std::string_view bytes, std::size_t line_length);

}  // namespace hv
