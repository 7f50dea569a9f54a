// Log files come from anywhere (support staff receive them by mail), and the
// crashed program exports its own: whatever bytes a log holds, its XML export
// must be a document that any XML parser takes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/memory_stream.h"
#include "crashreport/log/log_file.h"
#include "crashreport/log/log_xml.h"

namespace {

bool IsNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The export's own shape, read strictly: one tag per line, indented two
// blanks per level, CR LF line ends, names of letters, attribute values in
// double quotes holding plain ASCII and character references only, every
// element closed in order, attribute names unique per element. Returns the
// number of elements at the second level (one Log per report).
class ExportReader {
 public:
  explicit ExportReader(std::string_view xml) : xml_(xml) {}

  std::size_t Read() {
    std::size_t second_level = 0;
    while (at_ < xml_.size()) {
      const std::size_t depth = Indentation();
      Expect('<');
      if (Take('/')) {
        Check(depth + 1 == open_.size() && Name() == open_.back());
        open_.pop_back();
        Expect('>');
      } else {
        Check(depth == open_.size() && (depth > 0 || !seen_root_));
        seen_root_ = true;
        if (depth == 1) ++second_level;
        const std::string name = Name();
        Attributes();
        if (!Take('/')) open_.push_back(name);
        Expect('>');
      }
      Expect('\r');
      Expect('\n');
    }
    Check(seen_root_ && open_.empty());
    return second_level;
  }

 private:
  static void Check(bool condition) {
    if (!condition) __builtin_trap();
  }
  bool Take(char c) {
    if (at_ < xml_.size() && xml_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  void Expect(char c) { Check(Take(c)); }
  std::size_t Indentation() {
    std::size_t blanks = 0;
    while (Take(' ')) ++blanks;
    Check(blanks % 2 == 0);
    return blanks / 2;
  }
  std::string Name() {
    const std::size_t start = at_;
    while (at_ < xml_.size() && IsNameChar(xml_[at_])) ++at_;
    Check(at_ > start);
    return std::string(xml_.substr(start, at_ - start));
  }
  void Attributes() {
    std::vector<std::string> names;
    while (Take(' ')) {
      const std::string name = Name();
      for (const auto& other : names) Check(other != name);
      names.push_back(name);
      Expect('=');
      Expect('"');
      while (!Take('"')) Character();
    }
  }
  // A printable ASCII character that may stand in a value, or a reference
  // to a character that XML 1.0 allows.
  void Character() {
    Check(at_ < xml_.size());
    const char c = xml_[at_++];
    const auto code = static_cast<unsigned char>(c);
    Check(code >= 32 && code < 127 && c != '<' && c != '>' && c != '\'');
    if (c != '&') return;
    Expect('#');
    unsigned long value = 0;
    std::size_t digits = 0;
    while (at_ < xml_.size() && xml_[at_] >= '0' && xml_[at_] <= '9' && digits < 8) {
      value = value * 10 + static_cast<unsigned long>(xml_[at_++] - '0');
      ++digits;
    }
    Expect(';');
    Check(digits >= 3 &&
          (value == 9 || value == 10 || value == 13 || (value >= 32 && value <= 0xD7FF) ||
           (value >= 0xE000 && value <= 0xFFFD)));
  }

  std::string_view xml_;
  std::size_t at_ = 0;
  std::vector<std::string> open_;
  bool seen_root_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto reports = hv::ParseLogText(text);
  hv::MemoryStream log;
  hv::WriteLogXml(reports, log);
  if (ExportReader(log.View()).Read() != reports.size()) __builtin_trap();
  // The reader also meets texts that were never cut from a log.
  hv::MemoryStream one;
  hv::XmlWriter xml(one);
  xml.StartElement("Doc");
  hv::WriteReportXml(std::string(text), xml);
  xml.EndElement();
  xml.Finish();
  if (ExportReader(one.View()).Read() != 1) __builtin_trap();
  return 0;
}
