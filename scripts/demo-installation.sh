#!/usr/bin/env bash
# The demo installation without a user: drives install.exe (in BIN_DIR) inside
# the current Wine session through its pages to the end of the run, saving a
# screenshot of each page and of the closing message into OUT_DIR.
#
#   scripts/demo-installation.sh BIN_DIR OUT_DIR     (inside scripts/with-wine.sh)
set -euo pipefail
bin=$(realpath "$1")
shots=$(realpath -m "$2")
mkdir -p "$shots"
: "${WINELOADER:?run inside scripts/with-wine.sh}"
# shellcheck source=scripts/wizard-driving.sh
source "$(dirname "$(realpath "$0")")/wizard-driving.sh"

trap stop_driver_programs EXIT
start_window_manager

(cd "$bin" && exec "$WINELOADER" install.exe) >/dev/null 2>&1 &
installer=$!
shot 1-avertissement 3
click "Quorvane - Installation" "Suivant" && shot 2-emplacement
click "Quorvane - Installation" "Suivant" && shot 3-procedures
click "Quorvane - Installation" "Procéder"
start=$(date +%s%N)
shot 4-installation 0.3
# The run ends with its message: success (information) or a failure.
title=""
for _ in $(seq 600); do
  for candidate in "Quorvane  Information!" "Quorvane  Attention!"; do
    if xdotool search --name "^$candidate\$" >/dev/null 2>&1; then title=$candidate; break 2; fi
  done
  sleep 0.1
done
end=$(date +%s%N)
echo "installation run, from \"Procéder\" to its closing message: $(((end - start) / 1000000)) ms"
if [ -n "$title" ]; then
  # Moved aside so the screenshot shows page 3 with its log and gauges too.
  xdotool search --name "^$title\$" windowmove 0 0 >/dev/null 2>&1 || true
  shot 5-message 1
  click "$title" "Enter-OK" || true
fi
wait "$installer" || true
