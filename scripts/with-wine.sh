#!/usr/bin/env bash
# Runs a command inside a private Wine session of a build folder and stops the
# session afterwards, whatever the command's outcome:
#
#   scripts/with-wine.sh build/win64 ctest --test-dir build/win64 -R ravel
#   scripts/with-wine.sh build/run --use-display --arch win32 COMMAND...   (on $DISPLAY)
#
# The session's architecture is the build folder's (scripts/wine-session.sh);
# --arch names it for a folder that is no build.
set -euo pipefail
usage() { echo "usage: $0 BUILD_DIR [--use-display] [--arch win32|win64] COMMAND [ARGS...]" >&2; exit 2; }
[ $# -ge 2 ] || usage
here=$(dirname "$(realpath "$0")")
build_dir=$1
shift
session_options=()
while [ $# -gt 0 ]; do
  case "$1" in
    --use-display) session_options+=(--use-display) ;;
    --arch) [ $# -ge 2 ] || usage; session_options+=(--arch "$2"); shift ;;
    *) break ;;
  esac
  shift
done
[ $# -ge 1 ] || usage
trap '"$here/wine-session.sh" stop "$build_dir"' EXIT
"$here/wine-session.sh" start "$build_dir" "${session_options[@]}"
# shellcheck source=/dev/null
source "$build_dir/wine/session.env"
"$@"
