#!/usr/bin/env bash
# A private Wine session for one build folder: a prefix inside the build
# folder, a persistent wineserver and (unless told to use the caller's display)
# a private Xvfb on a free display number. Everything is started and stopped by
# PID; nothing is ever killed by name.
#
#   wine-session.sh start BUILD_DIR [--use-display] [--arch win32|win64]
#                                    start, write BUILD_DIR/wine/session.env
#   wine-session.sh stop BUILD_DIR   stop what start started
#
# The architecture is the build's: a 32-bit prefix (WINEARCH=win32, the
# 32-bit loader) for an i686 build, a 64-bit one for an x86_64 build, as the
# build folder's configure step wrote it; --arch chooses for a folder
# that is no build (the demo's). A prefix keeps the architecture it was made
# with: a session of the other one needs a new prefix.
#
# Programs then run through scripts/wine-exec.sh BUILD_DIR PROGRAM ARGS...
# The private Xvfb's screen is HV_XVFB_SCREEN (WIDTHxHEIGHTxDEPTH, default
# 1280x1024x24).
set -euo pipefail
source "$(dirname "$(realpath "$0")")/process_control.sh"

usage() { echo "usage: $0 start|stop BUILD_DIR [--use-display] [--arch win32|win64]" >&2; exit 2; }
[ $# -ge 2 ] || usage
action=$1
build_dir=$(realpath -m "$2")
shift 2
use_display=""
arch=""
while [ $# -gt 0 ]; do
  case "$1" in
    --use-display) use_display=--use-display ;;
    --arch) [ $# -ge 2 ] || usage; arch=$2; shift ;;
    *) usage ;;
  esac
  shift
done
state="$build_dir/wine"
env_file="$state/session.env"

# The build's own architecture when none is given (its configure step
# writes it).
if [ -z "$arch" ]; then
  arch=win64
  [ -f "$build_dir/wine-architecture" ] && arch=$(tr -d '[:space:]' <"$build_dir/wine-architecture")
fi
case "$arch" in win32 | win64) ;; *) usage ;; esac

wine_environment() {
  export WINEPREFIX="$state/prefix"
  export WINEARCH=$arch
  if [ "$arch" = win32 ]; then
    export WINELOADER=/usr/lib/wine/wine
  else
    export WINELOADER=/usr/lib/wine/wine64
  fi
  # The 64-bit server serves 32-bit programs as well.
  export WINESERVER=/usr/lib/wine/wineserver64
  export WINEDEBUG=-all
  # winedbg disabled: a crashing program then ends at once (exit code 5)
  # instead of hanging in Wine's debugger or exiting 0 with the crash dialog
  # off. winemenubuilder disabled: no Linux desktop entries for our .lnk files.
  export WINEDLLOVERRIDES="winemenubuilder.exe=d;winedbg.exe=d;mscoree=d;mshtml=d"
  # WinINet reads these; the proxy tests set the system proxy themselves.
  unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY no_proxy NO_PROXY
}

start_xvfb() {
  local display_file="$state/xvfb.display"
  rm -f "$display_file"
  # -displayfd lets Xvfb pick a free display number itself, without races.
  Xvfb -displayfd 3 -screen 0 "${HV_XVFB_SCREEN:-1280x1024x24}" -nolisten tcp -nolisten unix-abstract \
    3>"$display_file" >"$state/xvfb.log" 2>&1 &
  echo $! >"$state/xvfb.pid"
  for _ in $(seq 100); do
    [ -s "$display_file" ] && break
    sleep 0.05
  done
  [ -s "$display_file" ] || { echo "Xvfb did not start (see $state/xvfb.log)" >&2; exit 1; }
  export DISPLAY=":$(tr -d '\n' <"$display_file")"
}

prepare_prefix() {
  if [ -f "$WINEPREFIX/system.reg" ] && ! grep -qx "#arch=$arch" "$WINEPREFIX/system.reg"; then
    echo "wine-session: $WINEPREFIX was made for another architecture than $arch; making it anew" >&2
    rm -rf "$WINEPREFIX"
  fi
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    "$WINELOADER" wineboot -i </dev/null >/dev/null 2>&1
    # Waits for the new prefix's background services to settle. Once, on a
    # loaded machine, one of them never did and the wait never ended; the
    # prefix is complete when wineboot returns, so the wait is bounded.
    timeout 120 "$WINESERVER" -w || echo "wine-session: the new prefix's services did not settle; going on" >&2
    # A new prefix links Desktop, Documents, ... to $HOME: shortcuts written by
    # tests would land in the real home folder.
    for link in "$WINEPREFIX"/drive_c/users/*/*; do
      if [ -L "$link" ]; then rm "$link" && mkdir -p "$link"; fi
    done
    # Tahoma and MS Sans Serif are missing from a bare prefix; window captions
    # then show as boxes.
    mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
    cp -n /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
  fi
}

start() {
  if [ -f "$env_file" ]; then stop; fi
  mkdir -p "$state"
  wine_environment
  if [ -n "$use_display" ] && [ -n "${DISPLAY:-}" ]; then
    rm -f "$state/xvfb.pid"
  else
    start_xvfb
  fi
  # The persistent server must run before any program: Wine's background
  # services inherit the standard output of whichever Wine process starts
  # them, and a pipe reader such as ctest would then wait for them forever.
  "$WINESERVER" -p -f </dev/null >/dev/null 2>&1 &
  echo $! >"$state/wineserver.pid"
  prepare_prefix
  "$WINELOADER" wineboot </dev/null >/dev/null 2>&1
  {
    for v in WINEPREFIX WINEARCH WINELOADER WINESERVER WINEDEBUG WINEDLLOVERRIDES DISPLAY; do
      printf 'export %s=%q\n' "$v" "${!v}"
    done
    echo 'unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY no_proxy NO_PROXY'
  } >"$env_file"
}

stop() {
  wine_environment
  if [ -f "$state/wineserver.pid" ]; then
    "$WINESERVER" -k >/dev/null 2>&1 || true
  fi
  stop_pid_file "$state/wineserver.pid"
  stop_pid_file "$state/xvfb.pid"
  rm -f "$env_file"
}

case "$action" in
  start) start ;;
  stop) stop ;;
  *) usage ;;
esac
