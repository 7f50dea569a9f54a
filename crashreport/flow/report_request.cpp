/*
 * Builds the focused window's report text: with the password style and "EDIT" anywhere in the
 * class name, in any case, every byte becomes "*".
 */
#include "crashreport/flow/report_request.h"

#include "base/ansi_string.h"

namespace hv {

std::string FocusedWindowText(const std::string& class_name, const std::string& text,
                              bool password_style) {
  if (password_style && UpperCase(class_name).find("EDIT") != std::string::npos)
    return std::string(text.size(), '*');
  return text;
}

}  // namespace hv
