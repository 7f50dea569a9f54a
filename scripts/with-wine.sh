#!/usr/bin/env bash
# Runs a command inside a private Wine session of a build folder and stops the
# session afterwards, whatever the command's outcome:
#
#   scripts/with-wine.sh build/win64 ctest --test-dir build/win64 -R ravel
#   scripts/with-wine.sh build/run --use-display COMMAND...   (on $DISPLAY)
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 BUILD_DIR [--use-display] COMMAND [ARGS...]" >&2; exit 2; }
here=$(dirname "$(realpath "$0")")
build_dir=$1
shift
display_option=""
if [ "$1" = "--use-display" ]; then
  display_option=--use-display
  shift
fi
trap '"$here/wine-session.sh" stop "$build_dir"' EXIT
"$here/wine-session.sh" start "$build_dir" $display_option
# shellcheck source=/dev/null
source "$build_dir/wine/session.env"
"$@"
