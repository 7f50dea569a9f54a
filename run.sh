#!/usr/bin/env bash
# The main job: installs what is missing, builds the installer for Windows
# (the i686 release, the i686 build with the demo servers' settings, the
# x86_64 one) and the native tools, starts the two demo distribution servers
# (nginx on 127.0.0.1 and 127.0.0.2, on the port the demo build names,
# HV_SERVER_PORT) with the sample payload and runs install.exe under Wine in a
# private prefix: the i686 program, the product, in a 32-bit prefix (on a
# machine whose kernel does not run 32-bit code, the x86_64 one in a 64-bit
# prefix, and it says so). On $DISPLAY when there is one (you drive it),
# otherwise on a private X display, where the wizard is driven to the end of
# the installation and a screenshot is saved at each page. Everything started
# is stopped at the end.
set -euo pipefail

root=$(dirname "$(realpath "$0")")
cd "$root"
scripts/install-deps.sh
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1

# The demo's build: the product's architecture when this machine runs it.
if scripts/can-run-32-bit.sh >/dev/null 2>&1; then
  demo=win32-test
  arch=win32
else
  demo=win64
  arch=win64
  echo "run.sh: $(scripts/can-run-32-bit.sh | tail -1): the demo runs the x86_64 build" >&2
fi

logs="$root/build/logs"
mkdir -p "$logs"
for preset in win32 "$demo" native; do
  echo "== building $preset"
  log="$logs/run-build-$preset.log"
  if ! { cmake --preset "$preset" && cmake --build --preset "$preset" -j "$(nproc)"; } >"$log" 2>&1; then
    # The errors first, then the end of the build's output.
    grep -E -B2 -A12 'error|FAILED' "$log" | head -80 || true
    tail -20 "$log"
    echo "run.sh: building $preset failed (whole output: $log)" >&2
    exit 1
  fi
done

echo
echo "artifacts:"
echo "  release (i686 Windows):   $root/build/win32/bin/"
echo "  demo build ($demo):   $root/build/$demo/bin/"
echo "  Linux tools and tests:    $root/build/native/bin/"

bin="$root/build/$demo/bin"
session="$root/build/run"
servers="$session/servers"
mkdir -p "$session"
# shellcheck source=/dev/null
source "$root/build/$demo/distribution-servers.env"
testservers/distribution/distribution.sh start "$servers" "$root/build/$demo/distribution" --port "$HV_SERVER_PORT"
trap 'testservers/distribution/distribution.sh stop "$servers"' EXIT
echo "distribution servers: http://$HV_PRIMARY_SERVER:$HV_SERVER_PORT/ravel/ (primary)," \
  "http://$HV_FALLBACK_SERVER:$HV_SERVER_PORT/ravel/ (fallback)"

prefix_c="$session/wine/prefix/drive_c"
if [ -n "${DISPLAY:-}" ]; then
  echo "starting the installer on $DISPLAY (it ends with the installation or when you close it)"
  scripts/with-wine.sh "$session" --use-display --arch "$arch" "$root/scripts/wine-exec.sh" "$session" "$bin/install.exe" || true
else
  echo "no display: the installation runs on a private X display"
  scripts/with-wine.sh "$session" --arch "$arch" "$root/scripts/demo-installation.sh" "$bin" "$session/screenshots"
fi

echo
echo "installed into $prefix_c/Helvin:"
ls -l "$prefix_c/Helvin" 2>/dev/null || echo "  (nothing: the installation did not run)"
echo "shortcuts:"
find "$prefix_c/users" -name helvin.lnk 2>/dev/null | sed 's/^/  /'
echo "engine library copies:"
ls "$prefix_c/windows/system32/GDS32.DLL" "$prefix_c/windows/syswow64/GDS32.DLL" 2>/dev/null | sed 's/^/  /' || true
