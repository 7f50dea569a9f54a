#!/usr/bin/env bash
# The main job: installs what is missing, builds the installer for Windows
# (x86_64, runnable here under Wine, and i686, the release artifact) and
# starts it under Wine: on $DISPLAY when there is one, otherwise on a private
# X display, where a screenshot is taken and the program is then closed.
set -euo pipefail

root=$(dirname "$(realpath "$0")")
cd "$root"
scripts/install-deps.sh
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1

for preset in win64 win32 native; do
  echo "== building $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$(nproc)" >/dev/null
done

echo
echo "artifacts:"
echo "  release (i686 Windows):   $root/build/win32/bin/"
echo "  x86_64 Windows (Wine):    $root/build/win64/bin/"
echo "  Linux tools and tests:    $root/build/native/bin/"

installer="$root/build/win64/bin/install.exe"
if [ ! -f "$installer" ]; then
  echo "no installer program yet: nothing to start"
  exit 0
fi

session="$root/build/run"
mkdir -p "$session"
if [ -n "${DISPLAY:-}" ]; then
  echo "starting the installer on $DISPLAY (close it to end)"
  scripts/with-wine.sh "$session" --use-display "$root/scripts/wine-exec.sh" "$session" "$installer"
else
  shots="$root/build/run/screenshots"
  mkdir -p "$shots"
  echo "no display: starting the installer on a private X display"
  scripts/with-wine.sh "$session" bash -c '
    "$0" "$1" "$2" & program=$!
    sleep 6
    import -window root "$3/wizard.png" && echo "screenshot: $3/wizard.png"
    kill $program 2>/dev/null || true
    wait $program 2>/dev/null || true' "$root/scripts/wine-exec.sh" "$session" "$installer" "$shots"
fi
