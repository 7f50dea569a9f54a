/*
 * Builds an XML element tree in memory and renders it as text. Each TXMLItem keeps its attributes
 * in the order they were added, an optional text and the children it owns. Text writes the element
 * and then calls itself on each child with two more blanks of indentation, so a whole tree comes
 * out as one string with CRLF line ends. XmlEscaped is applied to every attribute value and to the
 * text, but not to names.
 */
#include "crashreport/log/xml_item.h"

namespace hv {

std::string XmlEscaped(const std::string& text) {
  std::string out;
  // Only a lower bound: each escaped byte takes five or six characters instead of one.
  out.reserve(text.size());
  for (const char c : text) {
    const auto code = static_cast<unsigned char>(c);
    if (code < 32 && c != '\t' && c != '\n' && c != '\r') {
      // XML 1.0 has no way to carry these, not even as a character
      // reference: a parser refuses the whole file.
      out += '?';
    } else if (code < 32 || code >= 127 || c == '"' || c == '&' || c == '\'' || c == '<' ||
               c == '>') {
      out += "&#";
      // Three digits always suffice because a byte is at most 255. For example '<' (60) becomes
      // "&#060;" and byte 233 becomes "&#233;", the byte value itself with no code page mapping.
      out += static_cast<char>('0' + code / 100);
      out += static_cast<char>('0' + code / 10 % 10);
      out += static_cast<char>('0' + code % 10);
      out += ';';
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace hv

// Does not look for an existing attribute of that name, so calling it twice with one name writes
// the attribute twice; SetAttribute replaces instead.
void TXMLItem::AddAttribute(std::string name, std::string value) {
  attributes_.emplace_back(std::move(name), std::move(value));
}

void TXMLItem::SetAttribute(const std::string& name, std::string value) {
  for (auto& [key, old] : attributes_) {
    if (key == name) {
      old = std::move(value);
      return;
    }
  }
  attributes_.emplace_back(name, std::move(value));
}

// The returned reference stays valid as more children are added, because each child lives in its
// own heap allocation and only the pointers move when the vector grows.
TXMLItem& TXMLItem::AddChild(std::string name) {
  children_.push_back(std::make_unique<TXMLItem>(std::move(name)));
  return *children_.back();
}

TXMLItem& TXMLItem::AddChild(std::unique_ptr<TXMLItem> child) {
  children_.push_back(std::move(child));
  return *children_.back();
}

std::string TXMLItem::Attribute(const std::string& name) const {
  for (const auto& [key, value] : attributes_) {
    if (key == name) return value;
  }
  // A missing attribute and one with an empty value give the same result; with repeated names the
  // first one wins.
  return {};
}

std::string TXMLItem::Text(const std::string& indentation) const {
  std::string out = indentation + "<" + name_;
  for (const auto& [key, value] : attributes_)
    out += " " + key + "=\"" + hv::XmlEscaped(value) + "\"";
  // An element with no text and no children is written self-closed, as in <a x="1"/>.
  if (text_.empty() && children_.empty()) return out + "/>\r\n";
  // The text follows the start tag directly. Without children the end tag follows on the same line
  // (<a>hi</a>); with children, each child comes on its own deeper line and the end tag gets its
  // own line at this element's indentation.
  out += ">" + hv::XmlEscaped(text_);
  if (!children_.empty()) {
    out += "\r\n";
    for (const auto& child : children_) out += child->Text(indentation + "  ");
    out += indentation;
  }
  return out + "</" + name_ + ">\r\n";
}
