/*
 * Creates system EDIT windows for single-line text and for multi-line memos, whose content is the
 * window text read and written through Caption and SetCaption. The memo's style flags map one to
 * one onto edit styles.
 */
#include "ui/edit.h"

TEdit::TEdit(TControl* parent, std::string name, TBounds bounds, const std::string& text)
    : TControl(parent, std::move(name)) {
  SetColor(clWindow);
  CreateWindowHandle(
      {"EDIT", WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, text, bounds});
}

TMemo::TMemo(TControl* parent, std::string name, TBounds bounds, const std::string& text,
             TMemoStyle style)
    : TControl(parent, std::move(name)) {
  DWORD kind = WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL;
  // A multi-line edit wraps unless ES_AUTOHSCROLL is set, so it is added only when wrapping is
  // off.
  if (!style.word_wrap) kind |= ES_AUTOHSCROLL;
  if (style.read_only) kind |= ES_READONLY;
  if (style.centered) kind |= ES_CENTER;
  if (style.tab_stop) kind |= WS_TABSTOP;
  SetColor(clWindow);
  CreateWindowHandle(
      {"EDIT", kind, style.border ? DWORD{WS_EX_CLIENTEDGE} : DWORD{0}, text, bounds});
}

void TMemo::AddLine(const std::string& line) {
  // The whole text is read and written back, so each call costs time in proportion to the memo's
  // length.
  std::string text = Text();
  // An empty memo gets no leading break: "" plus "b" gives "b", and "a" plus "b" gives "a\r\nb".
  if (!text.empty()) text += "\r\n";
  SetText(text + line);
  // The caret goes to the start of the new last line: the log then shows its
  // newest line and the beginning of every line, not their ends.
  const auto lines = ::SendMessageA(Handle(), EM_GETLINECOUNT, 0, 0);
  const auto start = ::SendMessageA(Handle(), EM_LINEINDEX, static_cast<WPARAM>(lines - 1), 0);
  ::SendMessageA(Handle(), EM_SETSEL, static_cast<WPARAM>(start), start);
  ::SendMessageA(Handle(), EM_SCROLLCARET, 0, 0);
}

int TMemo::DisplayedLineCount() const {
  auto lines = static_cast<int>(::SendMessageA(Handle(), EM_GETLINECOUNT, 0, 0));
  if (lines > 0) {
    // EM_LINELENGTH takes a character index, here that of the last line's start: "a\r\n" reports 2
    // lines with an empty second one and counts as 1, and an empty memo counts as 0.
    LRESULT last_start = ::SendMessageA(Handle(), EM_LINEINDEX, static_cast<WPARAM>(lines - 1), 0);
    if (last_start >= 0 &&
        ::SendMessageA(Handle(), EM_LINELENGTH, static_cast<WPARAM>(last_start), 0) == 0)
      --lines;
  }
  return lines;
}
