#pragma once
// A small XML writer for the log export: elements with attributes, text and
// children, each child on its own line indented two blanks deeper.
#include <memory>
#include <string>
#include <utility>
#include <vector>

class TXMLItem;
using TXMLItems = std::vector<std::unique_ptr<TXMLItem>>;

class TXMLItem {
 public:
  explicit TXMLItem(std::string name) : name_(std::move(name)) {}

  const std::string& Name() const noexcept { return name_; }
  void AddAttribute(std::string name, std::string value);
  // Replaces the attribute's value, or adds the attribute.
  void SetAttribute(const std::string& name, std::string value);
  void SetText(std::string text) { text_ = std::move(text); }
  TXMLItem& AddChild(std::string name);
  TXMLItem& AddChild(std::unique_ptr<TXMLItem> child);
  const TXMLItems& Children() const noexcept { return children_; }
  // The value of an attribute, empty when it has none.
  std::string Attribute(const std::string& name) const;

  // The element, its lines starting with indentation.
  std::string Text(const std::string& indentation = "") const;

 private:
  std::string name_;
  std::vector<std::pair<std::string, std::string>> attributes_;
  std::string text_;
  TXMLItems children_;
};

namespace hv {

// Tab, line feed, carriage return, the five markup characters and every byte
// from 127 up as "&#" + three decimal digits + ";", so the file is plain
// ASCII whatever code page the reader assumes; the other control characters,
// which XML 1.0 cannot carry at all, as "?".
std::string XmlEscaped(const std::string& text);

}  // namespace hv
