#!/usr/bin/env bash
# Screenshots of the wizard's four pages and of the message window for the
# codes 70, 80 and 721, taken from the x86_64 build under Wine on a private
# display with a window manager (so frames and titles show):
#
#   scripts/screenshots.sh [BUILD_DIR] [OUT_DIR]     (default build/win64, BUILD_DIR/screenshots)
#
# Needs install.exe, message_probe.exe and click_button.exe in BUILD_DIR/bin
# (cmake --build BUILD_DIR --target install_wizard message_probe click_button).
set -euo pipefail
# shellcheck source=scripts/wizard-driving.sh
source "$(dirname "$(realpath "$0")")/wizard-driving.sh"
open_screenshot_session "${1:-build/win64}" "${2:-}"

(cd "$bin" && exec "$WINELOADER" install.exe) >/dev/null 2>&1 &
driver_pids+=($!)
shot page0-avertissement 3
click "Quorvane - Installation" "Suivant" && shot page1-emplacement
click "Quorvane - Installation" "Suivant" && shot page2-procedures
click "Quorvane - Installation" "Procéder" && shot page3-installation
# No distribution server answers here: the run stops with its warning, and
# page 3 stays as the user then finds it.
click "Quorvane  Attention!" "Enter-OK" && shot page3-stopped
click "Quorvane - Installation" "Abandonner l'installation" && shot message-721-from-wizard
click "Quorvane  Information!" "&Oui" || true

message() {
  local code=$1 text=$2 title=$3 button=$4
  (cd "$bin" && exec "$WINELOADER" message_probe.exe "$code" "$text") >/dev/null 2>&1 &
  local pid=$!
  shot "message-$code" 2
  click "$title" "$button" || true
  wait "$pid" || true
}
message 70 "Installation client effectué avec succès! " "Quorvane  Information!" "Enter-OK"
message 80 "impossible de récupérer GDS32.DLL" "Quorvane  Attention!" "Enter-OK"
message 721 "Abandonner l'installation" "Quorvane  Information!" "&Non"
