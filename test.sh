#!/usr/bin/env bash
# Builds the three products (native, x86_64 and i686 Windows) and runs every
# test: native plain, native under AddressSanitizer+UBSan, the fuzzers'
# corpora, and the x86_64 Windows tests under Wine on a private X display.
# Exits non-zero on any build or test failure.
set -uo pipefail

root=$(dirname "$(realpath "$0")")
cd "$root"

scripts/install-deps.sh || { echo "test.sh: installing the build and test packages failed" >&2; exit 1; }

# The compiler cache survives between runs on this machine; keyed on paths
# relative to the checkout, so another clone of the same sources hits it too.
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1 CCACHE_MAXSIZE=5G

logs="$root/build/logs"
mkdir -p "$logs"
started=$(date +%s)
failures=()
retried=()
total_passed=0
total_failed=0

step() { printf '\n== %s (%ss)\n' "$1" $(( $(date +%s) - started )); }

build() {
  local preset=$1
  step "build $preset"
  if ! cmake --preset "$preset" >"$logs/configure-$preset.log" 2>&1; then
    tail -40 "$logs/configure-$preset.log"
    failures+=("configure $preset")
    return 1
  fi
  if ! cmake --build --preset "$preset" -j "$(nproc)" >"$logs/build-$preset.log" 2>&1; then
    grep -E -B2 -A12 'error|FAILED' "$logs/build-$preset.log" | head -80
    failures+=("build $preset")
    return 1
  fi
  echo "built: build/$preset/bin"
}

# Runs ctest for a preset (through the given wrapper, if any) and prints its
# summary, with the output of failed tests.
run_tests() {
  local preset=$1
  shift
  step "test $preset"
  local log="$logs/test-$preset.log"
  "$@" ctest --preset "$preset" --output-on-failure --no-tests=ignore >"$log" 2>&1
  local status=$?
  # The failed tests' output, then ctest's closing summary.
  if [ $status -ne 0 ]; then
    sed -n '/^[0-9]*\/[0-9]* Test *#[0-9]*: .*\*\*\*/,/^ *Start /p' "$log" | head -300
    failures+=("tests $preset")
  fi
  sed -n '/tests passed, /,$p' "$log"
  # A test that failed and then passed when repeated (the win64 preset
  # repeats a failed test once) is named, so that a flaky test is seen.
  local name
  while IFS= read -r name; do
    [ -n "$name" ] && retried+=("$preset: $name")
  done < <(awk '/Test +#[0-9]+: / {
      name = $0; sub(/^.*Test +#[0-9]+: /, "", name); sub(/ \.+.*$/, "", name)
      if ($0 ~ /\*\*\*/) failed[name] = 1
      else if ($0 ~ / Passed / && failed[name]) print name
    }' "$log")
  local line
  line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -1)
  if [ -n "$line" ]; then
    local failed all
    failed=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")
    all=$(sed -E 's/.* failed out of ([0-9]+).*/\1/' <<<"$line")
    total_failed=$((total_failed + failed))
    total_passed=$((total_passed + all - failed))
  elif [ $status -ne 0 ]; then
    tail -20 "$log"
  fi
}

build native && run_tests native
build native-san && run_tests native-san
build fuzz && run_tests fuzz
build win64 && run_tests win64 scripts/with-wine.sh build/win64
build win32

step "done"
for name in "${retried[@]}"; do
  echo "passed only when repeated: $name"
done
if [ ${#failures[@]} -gt 0 ]; then
  echo "FAILED: ${failures[*]}"
fi
echo "all presets: $total_passed passed, $total_failed failed"
[ ${#failures[@]} -eq 0 ]
