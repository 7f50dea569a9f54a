#!/usr/bin/env bash
# Runs one Windows program in the Wine session of a build folder; CMake uses it
# as the cross-compiling emulator of the win64 build, so ctest runs the Windows
# tests through it.
#
#   wine-exec.sh BUILD_DIR PROGRAM [ARGS...]
set -uo pipefail
build_dir=$1
shift
env_file="$build_dir/wine/session.env"
if [ ! -f "$env_file" ]; then
  echo "no Wine session for $build_dir: run through scripts/with-wine.sh $build_dir ..." >&2
  exit 125
fi
# shellcheck source=/dev/null
source "$env_file"
"$WINELOADER" "$@"
status=$?
# With Wine's debugger disabled a crash ends the program silently: say so.
case $status in
  3) echo "wine-exec: $1 aborted (exit code 3)" >&2 ;;
  5) echo "wine-exec: $1 crashed (exit code 5, access violation)" >&2 ;;
esac
exit $status
