#!/usr/bin/env bash
# Screenshots of the crash reporter's error dialog (compact and detailed
# forms, each tab page, the custom frame), the reproduction-steps window and
# the delivery progress window, from the x86_64 build under Wine on a private
# display with a window manager, on the smallest screen a clinic
# workstation has (1024x768; HV_XVFB_SCREEN chooses another):
#
#   scripts/crash_dialog_screenshots.sh [BUILD_DIR] [OUT_DIR]   (default build/win64, BUILD_DIR/screenshots)
#
# Needs crash_dialog_subject.exe and click_button.exe in BUILD_DIR/bin
# (cmake --build BUILD_DIR --target crash_dialog_subject click_button).
set -euo pipefail
# shellcheck source=scripts/wizard-driving.sh
source "$(dirname "$(realpath "$0")")/wizard-driving.sh"
export HV_XVFB_SCREEN=${HV_XVFB_SCREEN:-1024x768x24}
open_screenshot_session "${1:-build/win64}" "${2:-}"
# The detailed form opens at its default place and size.
rm -f "$WINEPREFIX/drive_c/windows/CrashLog.ini"

# dialog NAME ARGUMENTS...: shows a report with these options, takes its
# picture, closes it.
dialog() {
  local name=$1
  shift
  (cd "$bin" && exec "$WINELOADER" crash_dialog_subject.exe "$@") >/dev/null 2>&1 &
  local pid=$!
  shot "$name" 3
  click "Error." "&OK" || true
  wait "$pid" || true
  rm -f "$WINEPREFIX/drive_c/windows/CrashLog.ini"
}

other="Other=Ticket 4711: installation on the reception desk"
dialog dialog-compact
dialog dialog-compact-send-link MailMode=1 SupportLink=http://support.helvin.example/
dialog dialog-detailed-general DialogFlags=0x3F FirstTab=0 "$other"
dialog dialog-detailed-send-link DialogFlags=0x3F MailMode=1 TerminateButtonThreshold=0 \
  SupportLink=http://support.helvin.example/
dialog dialog-detailed-callstack DialogFlags=0x3F FirstTab=1 "$other"
dialog dialog-detailed-modules DialogFlags=0x3F FirstTab=2 "$other"
dialog dialog-detailed-cpu DialogFlags=0x3F FirstTab=3 "$other"
dialog dialog-detailed-other DialogFlags=0x3F FirstTab=4 "$other"
dialog dialog-custom-frame DialogFlags=0x9F MailMode=1
dialog dialog-restart TerminateButtonThreshold=0

(cd "$bin" && exec "$WINELOADER" crash_dialog_subject.exe LogFlags=0x32 Progress=1) >/dev/null 2>&1 &
pid=$!
click "Error." "&OK" || true
shot request-window 2
click "Request" "&OK" || true
shot progress-window 2
kill "$pid" 2>/dev/null || true
wait "$pid" || true
