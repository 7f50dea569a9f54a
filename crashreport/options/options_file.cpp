/*
 * Turns the text of an options file into a CrashOptionValues: the whole UTF-8 text is first
 * converted to Windows-1252, then split into lines, and each Name=Value line goes to a setter
 * looked up by name in one static table. Each setter is built by Set from a pointer to a member
 * and parses the value according to the member's type, so the name table and CrashOptionValues
 * must name the same fields. Text.N and Filter lines are handled in ParseOptions itself. Build
 * options reuse the same parser but refuse password lines, then set the passwords from the given
 * pairs through SetOptionValue.
 */
#include "crashreport/options/options_file.h"

#include <charconv>
#include <functional>
#include <limits>
#include <map>
#include <type_traits>

#include "base/ansi_string.h"

namespace hv {
namespace {

// Every parse error goes through here, so each message carries the line number; SetOptionValue
// passes 0 as the line.
[[noreturn]] void Fail(int line, const std::string& what) {
  throw EOptionsFile("options file, line " + std::to_string(line) + ": " + what);
}

// Accepts decimal digits, or hexadecimal digits after a 0x or 0X prefix, and nothing else: no
// sign, no blanks, no trailing characters, and no value above maximum. For example "0x1F" gives
// 31, while "0x", "12a" or "-1" fail.
std::uint64_t Number(const std::string& value, std::uint64_t maximum, int line) {
  std::uint64_t number = 0;
  // Requires a size above 2 so that a bare "0x" is parsed as decimal and rejected, rather than
  // being read as an empty hex number.
  const bool hex = value.size() > 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X');
  const char* first = value.data() + (hex ? 2 : 0);
  const char* last = value.data() + value.size();
  const auto [end, error] = std::from_chars(first, last, number, hex ? 16 : 10);
  if (error != std::errc() || end != last || number > maximum)
    Fail(line, "\"" + value + "\" is no valid number here");
  return number;
}

// Only the exact lowercase words are accepted; "True" or "1" fail.
bool Boolean(const std::string& value, int line) {
  if (value == "true") return true;
  if (value == "false") return false;
  Fail(line, "\"" + value + "\" is neither true nor false");
}

// For signed types a leading minus is split off and the rest is parsed up to 0x80000000, so
// "-2147483648" reaches the int32 minimum, while the positive side is bounded by the type's
// maximum. Example: "-10" parses as 10 and is negated to -10.
template <typename Int>
Int Integer(const std::string& value, int line) {
  if constexpr (std::is_signed_v<Int>) {
    if (!value.empty() && value[0] == '-') {
      return static_cast<Int>(
          -static_cast<std::int64_t>(Number(value.substr(1), 0x80000000u, line)));
    }
  }
  return static_cast<Int>(Number(value, std::numeric_limits<Int>::max(), line));
}

// Tells a FlagSet field apart from plain integers, so that Set can parse it through its Bits type.
template <typename Field>
struct IsFlagSet : std::false_type {};
template <typename Flag>
struct IsFlagSet<hv::FlagSet<Flag>> : std::true_type {};

// Modes are given by their numbers; a number above a mode's last names none.
constexpr hv::MailMode LastOf(hv::MailMode) {
  return hv::kLastMailMode;
}
constexpr hv::WebMode LastOf(hv::WebMode) {
  return hv::kLastWebMode;
}

using Setter = std::function<void(CrashOptionValues&, const std::string&, int)>;

// Builds the setter for one member and picks the parse from the member's type at compile time.
// Strings are taken as they are and bools go through Boolean. GeneralFields is read as a number of
// at most 33 bits, flag sets as their Bits integer, and modes as a number up to their last value.
// Any other integer goes through Integer.
template <typename Field>
Setter Set(Field CrashOptionValues::*field) {
  return [field](CrashOptionValues& values, const std::string& value, int line) {
    if constexpr (std::is_same_v<Field, std::string>) {
      values.*field = value;
    } else if constexpr (std::is_same_v<Field, bool>) {
      values.*field = Boolean(value, line);
    } else if constexpr (std::is_same_v<Field, hv::GeneralFieldSet>) {
      // The bound is 2^33 - 1, so "0x1FFFFFFFF" sets all 33 items and "0x200000000" fails.
      values.*field =
          hv::GeneralFieldSet(Number(value, (1ull << hv::kGeneralFieldCount) - 1, line));
    } else if constexpr (IsFlagSet<Field>::value) {
      values.*field = Field(Integer<typename Field::Bits>(value, line));
    } else if constexpr (std::is_enum_v<Field>) {
      // For example, MailMode accepts 0 to 3; "4" exceeds kLastMailMode and fails.
      values.*field =
          static_cast<Field>(Number(value, static_cast<std::uint64_t>(LastOf(Field{})), line));
    } else {
      values.*field = Integer<Field>(value, line);
    }
  };
}

// Built once, on first use, and shared by every parse. Each key is the member's own name, which is
// also the name the file uses.
const std::map<std::string, Setter>& Fields() {
  static const std::map<std::string, Setter> fields = {
      {"MailSender", Set(&CrashOptionValues::MailSender)},
      {"MailServerHost", Set(&CrashOptionValues::MailServerHost)},
      {"MailServerUser", Set(&CrashOptionValues::MailServerUser)},
      {"MailServerPassword", Set(&CrashOptionValues::MailServerPassword)},
      {"MailServerPort", Set(&CrashOptionValues::MailServerPort)},
      {"AfterErrorAction", Set(&CrashOptionValues::AfterErrorAction)},
      {"HangWatch", Set(&CrashOptionValues::HangWatch)},
      {"HangTimeoutSecs", Set(&CrashOptionValues::HangTimeoutSecs)},
      {"HangMessage", Set(&CrashOptionValues::HangMessage)},
      {"GeneralFields", Set(&CrashOptionValues::GeneralFields)},
      {"FilterEnabled", Set(&CrashOptionValues::FilterEnabled)},
      {"LogInMailBody", Set(&CrashOptionValues::LogInMailBody)},
      {"TerminateButton", Set(&CrashOptionValues::TerminateButton)},
      {"SaveLog", Set(&CrashOptionValues::SaveLog)},
      {"LogFlags", Set(&CrashOptionValues::LogFlags)},
      {"SendFlags", Set(&CrashOptionValues::SendFlags)},
      {"FirstTab", Set(&CrashOptionValues::FirstTab)},
      {"LogCapacity", Set(&CrashOptionValues::LogCapacity)},
      {"TerminateButtonThreshold", Set(&CrashOptionValues::TerminateButtonThreshold)},
      {"LogLocation", Set(&CrashOptionValues::LogLocation)},
      {"MailRecipients", Set(&CrashOptionValues::MailRecipients)},
      {"MailSubject", Set(&CrashOptionValues::MailSubject)},
      {"MailBody", Set(&CrashOptionValues::MailBody)},
      {"MailMode", Set(&CrashOptionValues::MailMode)},
      {"WebMode", Set(&CrashOptionValues::WebMode)},
      {"ExtraFiles", Set(&CrashOptionValues::ExtraFiles)},
      {"DialogFlags", Set(&CrashOptionValues::DialogFlags)},
      {"AutoCloseSecs", Set(&CrashOptionValues::AutoCloseSecs)},
      {"SupportLink", Set(&CrashOptionValues::SupportLink)},
      {"WebPageTemplate", Set(&CrashOptionValues::WebPageTemplate)},
      {"CrashLoopAction", Set(&CrashOptionValues::CrashLoopAction)},
      {"CrashLoopCount", Set(&CrashOptionValues::CrashLoopCount)},
      {"CrashLoopMinutes", Set(&CrashOptionValues::CrashLoopMinutes)},
      {"CallStackFlags", Set(&CrashOptionValues::CallStackFlags)},
      {"BehaviourFlags", Set(&CrashOptionValues::BehaviourFlags)},
      {"UploadUrl", Set(&CrashOptionValues::UploadUrl)},
      {"UploadPort", Set(&CrashOptionValues::UploadPort)},
      {"UploadPassword", Set(&CrashOptionValues::UploadPassword)},
      {"UploadUser", Set(&CrashOptionValues::UploadUser)},
      {"Enabled", Set(&CrashOptionValues::Enabled)},
  };
  return fields;
}

// A value that does not both start and end with a double quote is returned unchanged, so escapes
// work only inside quotes. Between the quotes, a backslash turns the next character into an
// escape.
std::string Unquoted(const std::string& value, int line) {
  if (value.size() < 2 || value.front() != '"' || value.back() != '"') return value;
  std::string text;
  for (std::size_t i = 1; i + 1 < value.size(); ++i) {
    if (value[i] != '\\') {
      text += value[i];
      continue;
    }
    // After stepping past the backslash, the escaped character must come before the closing quote.
    // For the value "a\" the backslash sits right before the closing quote, so the line fails
    // instead of being read as an escaped quote.
    if (++i + 1 >= value.size()) Fail(line, "a quoted value ends in a backslash");
    switch (value[i]) {
      case 'r': text += '\r'; break;
      case 'n': text += '\n'; break;
      case 't': text += '\t'; break;
      case '"': text += '"'; break;
      case '\\': text += '\\'; break;
      default: Fail(line, std::string("unknown escape \\") + value[i]);
    }
  }
  return text;
}

// Code points 0x80..0x9F of Windows-1252 (0 where it has none).
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Code points below 0x80 and from 0xA0 to 0xFF keep their value as the byte. The others are looked
// up in the table above, skipping its zero entries, and any code point not found throws.
char Windows1252Of(char32_t code_point) {
  if (code_point < 0x80 || (code_point >= 0xA0 && code_point <= 0xFF))
    return static_cast<char>(code_point);
  for (int i = 0; i < 32; ++i) {
    if (kWindows1252High[i] != 0 && kWindows1252High[i] == code_point)
      return static_cast<char>(0x80 + i);
  }
  throw EOptionsFile("options file: a character that Windows-1252 does not have");
}

}  // namespace

// Decodes one UTF-8 sequence at a time from its lead byte: one byte if it is below 0x80, or two to
// four bytes for the 110, 1110 and 11110 prefixes. A stray continuation byte, a longer lead, or a
// sequence cut off by the end of the text throws.
std::string Utf8ToWindows1252(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const int length = lead < 0x80             ? 1
                       : (lead & 0xE0) == 0xC0 ? 2
                       : (lead & 0xF0) == 0xE0 ? 3
                       : (lead & 0xF8) == 0xF0 ? 4
                                               : 0;
    if (length == 0 || i + static_cast<std::size_t>(length) > text.size())
      throw EOptionsFile("options file: not UTF-8");
    // The lead keeps its low 7 - length bits (5 for two bytes, 4 for three, 3 for four), and each
    // continuation byte adds 6 more. Example: C3 A9 gives 0x03 << 6 | 0x29 = 0xE9, stored as byte
    // 0xE9.
    char32_t code_point = length == 1 ? lead : lead & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      if ((next & 0xC0) != 0x80) throw EOptionsFile("options file: not UTF-8");
      code_point = (code_point << 6) | (next & 0x3F);
    }
    out += Windows1252Of(code_point);
    i += static_cast<std::size_t>(length);
  }
  return out;
}

void SetOptionValue(hv::CrashOptionValues& values, const std::string& name,
                    const std::string& value) {
  const auto field = Fields().find(name);
  if (field == Fields().end()) throw EOptionsFile("unknown option \"" + name + "\"");
  field->second(values, value, 0);
}

bool IsSecretOption(const std::string& name) {
  return name == "MailServerPassword" || name == "UploadPassword";
}

namespace {

enum class Secrets { kAllowed, kRefused };

// Starts from the defaults and applies lines in order, so a field named twice keeps its last
// value, while each Filter line adds an entry. The text is converted as a whole before splitting,
// so an encoding error carries no line number.
hv::CrashOptionValues ParseOptions(const std::string& text, Secrets secrets) {
  CrashOptionValues values;
  const std::string ansi = Utf8ToWindows1252(text);
  std::size_t start = 0;
  // Lines are split at '\n' only, and a last line without one runs to the end of the text. The
  // line counter also counts skipped comment and blank lines.
  for (int line = 1; start < ansi.size(); ++line) {
    std::size_t end = ansi.find('\n', start);
    if (end == std::string::npos) end = ansi.size();
    const std::string content = hv::Trim(std::string_view(ansi).substr(start, end - start));
    start = end + 1;
    if (content.empty() || content[0] == '#') continue;
    const std::size_t equals = content.find('=');
    if (equals == std::string::npos) Fail(line, "no \"=\"");
    const std::string name = hv::Trim(std::string_view(content).substr(0, equals));
    // Checked on the name before the value is read, so a password line fails even when its value
    // would not parse.
    if (secrets == Secrets::kRefused && IsSecretOption(name)) {
      Fail(line, name + " is a password: it comes from the build's settings");
    }
    const std::string value =
        Unquoted(hv::Trim(std::string_view(content).substr(equals + 1)), line);
    if (name.rfind("Text.", 0) == 0) {
      // N is bounded by the last index of Texts. For example, "Text.3=Hello" sets the fourth text,
      // and an N past the end fails.
      const auto index = Number(name.substr(5), values.Texts.size() - 1, line);
      values.Texts[static_cast<std::size_t>(index)] = value;
    } else if (name == "Filter") {
      // Without a bar, the whole value is the class and the message is empty, so FilterClasses and
      // FilterMessages grow together and stay index-aligned.
      const std::size_t bar = value.find('|');
      values.FilterClasses.push_back(value.substr(0, bar));
      values.FilterMessages.push_back(bar == std::string::npos ? std::string()
                                                               : value.substr(bar + 1));
    } else {
      const auto field = Fields().find(name);
      if (field == Fields().end()) Fail(line, "unknown option \"" + name + "\"");
      field->second(values, value, line);
    }
  }
  return values;
}

}  // namespace

hv::CrashOptionValues ParseOptionsFile(const std::string& text) {
  return ParseOptions(text, Secrets::kAllowed);
}

// Secret pairs are applied after the file, each through SetOptionValue, so their values are taken
// as given and a name given twice keeps its last value. A name that is not a password option
// throws.
hv::CrashOptionValues ParseBuildOptions(
    const std::string& text, const std::vector<std::pair<std::string, std::string>>& secrets) {
  CrashOptionValues values = ParseOptions(text, Secrets::kRefused);
  for (const auto& [name, value] : secrets) {
    if (!IsSecretOption(name)) throw EOptionsFile("\"" + name + "\" is no password option");
    SetOptionValue(values, name, value);
  }
  return values;
}

}  // namespace hv
