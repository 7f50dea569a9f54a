#pragma once
// What one way of sending a report made of it: sent, or failed with a text
// that names the failure (the message of the way's internal warning).
#include <optional>
#include <string>
#include <utility>

namespace hv {

class [[nodiscard]] SendOutcome {
 public:
  static SendOutcome Sent() { return SendOutcome(std::nullopt); }
  static SendOutcome Failed(std::string failure) { return SendOutcome(std::move(failure)); }

  bool ok() const noexcept { return !failure_.has_value(); }
  // The failure's text; std::bad_optional_access when it was sent.
  const std::string& Failure() const { return failure_.value(); }

 private:
  explicit SendOutcome(std::optional<std::string> failure) : failure_(std::move(failure)) {}

  std::optional<std::string> failure_;  // none: sent
};

}  // namespace hv
