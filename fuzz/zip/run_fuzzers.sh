#!/usr/bin/env bash
# Fuzzes the ZIP directory reading, the member decoder and the inflater
# against zlib for a while each (default 300 s per target), starting from the
# committed corpora. New inputs collect in the build folder, never in the
# repository; crashes land there as crash-* files.
#
#   fuzz/zip/run_fuzzers.sh [SECONDS_PER_TARGET] [BUILD_DIR]
#   HV_FUZZ_TARGETS="member inflate" fuzz/zip/run_fuzzers.sh 1800   (some targets only)
set -euo pipefail
seconds=${1:-300}
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath -m "${2:-$root/build/zip-fuzz}")
cmake --preset fuzz -B "$build" >/dev/null
cmake --build "$build" -j2 --target zip_directory_fuzzer zip_member_fuzzer zip_inflate_fuzzer
for target in ${HV_FUZZ_TARGETS:-directory member inflate}; do
  work=$build/fuzz-zip-$target
  mkdir -p "$work/corpus"
  cp -n "$root/fuzz/zip/corpus/$target/"* "$work/corpus/"
  (cd "$work" && "$build/bin/zip_${target}_fuzzer" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=4096 \
     -timeout=20 -print_final_stats=1 corpus)
done
