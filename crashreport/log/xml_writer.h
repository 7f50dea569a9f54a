#pragma once
// A small XML writer for the log export: elements with attributes, each child
// on its own line indented two blanks deeper. It writes each element as it
// comes, so that a log of any size costs no more memory than its largest
// value: the export also runs inside a crashed program.
#include <string>
#include <string_view>
#include <vector>

#include "base/stream.h"

namespace hv {

class XmlWriter {
 public:
  explicit XmlWriter(Stream& out) : out_(out) {}
  XmlWriter(const XmlWriter&) = delete;
  XmlWriter& operator=(const XmlWriter&) = delete;

  // A child of the element started last and not yet ended.
  void StartElement(std::string_view name);
  // An attribute of the element started last, before any child of it.
  void Attribute(std::string_view name, std::string_view value);
  void EndElement();
  // Writes out what is still buffered, once every element has ended.
  // EWriteError when the stream takes less.
  void Finish();

 private:
  void AppendEscaped(std::string_view text);
  void FlushWhenFull();
  void Flush();

  Stream& out_;
  std::string buffer_;
  std::vector<std::string> open_;  // the open elements' names, outermost first
  bool start_tag_open_ = false;    // the innermost element's start tag still takes attributes
};

}  // namespace hv
