#!/usr/bin/env bash
# The call-stack benchmark under Wine: builds the win64 preset's program and
# runs it in the build folder's Wine session.
#
#   bench/crashreport/run_bench.sh [RUNS]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
cmake --preset win64 >/dev/null
cmake --build --preset win64 -j2 --target call_stack_bench
scripts/with-wine.sh build/win64 scripts/wine-exec.sh build/win64 build/win64/bin/call_stack_bench.exe "${1:-15}"
