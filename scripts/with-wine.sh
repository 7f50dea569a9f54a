#!/usr/bin/env bash
# Runs a command inside a private Wine session of a build folder and stops the
# session afterwards, whatever the command's outcome:
#
#   scripts/with-wine.sh build/win64 ctest --test-dir build/win64 -R ravel
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 BUILD_DIR COMMAND [ARGS...]" >&2; exit 2; }
here=$(dirname "$(realpath "$0")")
build_dir=$1
shift
trap '"$here/wine-session.sh" stop "$build_dir"' EXIT
"$here/wine-session.sh" start "$build_dir"
# shellcheck source=/dev/null
source "$build_dir/wine/session.env"
"$@"
