#pragma once
// The report's text on the clipboard, for the user to paste into a message
// when it could not be sent.
#include <string>

namespace hv {

// Replaces the clipboard's contents with `text` (CF_TEXT); does nothing
// when the clipboard is held by another program.
void PutTextOnClipboard(const std::string& text);

}  // namespace hv
