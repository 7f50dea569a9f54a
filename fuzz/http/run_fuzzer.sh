#!/usr/bin/env bash
# Fuzzes the HTTP client's response side for a while (default 600 s), starting
# from the committed corpus. New inputs collect in the build folder, never in
# the repository; crashes land there as crash-* files.
#
#   fuzz/http/run_fuzzer.sh [SECONDS] [BUILD_DIR]
set -euo pipefail
seconds=${1:-600}
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${2:-$root/build/http-fuzz}
cmake --preset fuzz -B "$build" >/dev/null
cmake --build "$build" -j2 --target http_response_fuzzer
work=$build/fuzz-http
mkdir -p "$work/corpus"
cp -n "$root/fuzz/http/corpus/"* "$work/corpus/"
cd "$work"
exec "$build/bin/http_response_fuzzer" -max_total_time="$seconds" -max_len=4096 -rss_limit_mb=4096 \
  -print_final_stats=1 corpus
