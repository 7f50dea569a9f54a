#!/usr/bin/env bash
# Checks the sources' formatting, builds the products (native, x86_64 and
# i686 Windows, the i686 release) and runs every test: native plain, native
# under AddressSanitizer+UBSan, the fuzzers' corpora, and the Windows tests
# under Wine on private X displays:
# the i686 test build (the product's code) under 32-bit Wine and the x86_64
# build under 64-bit Wine, side by side. Exits non-zero on any build or test
# failure.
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
not_run=()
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

# Runs ctest for a preset (through the given wrapper, if any); its output
# goes to the preset's log and its exit status to <log>.status.
run_ctest() {
  local preset=$1
  shift
  local log="$logs/test-$preset.log"
  local selection=()
  # Beside the i686 suites, the x86_64 build runs those whose code differs
  # per architecture (registers, instruction decoding, code patching, stack
  # scans, signatures); alone, it runs them all.
  if [ "$preset" = win64 ] && [[ " ${windows_presets[*]:-} " == *" win32-test "* ]]; then
    selection=(-L architecture)
  fi
  "$@" ctest --preset "$preset" --output-on-failure --no-tests=ignore "${selection[@]}" >"$log" 2>&1
  echo $? >"$log.status"
}

# Prints a preset's test summary, with the output of failed tests, and
# counts its results.
report_tests() {
  local preset=$1
  local log="$logs/test-$preset.log"
  local status
  status=$(cat "$log.status" 2>/dev/null || echo 1)
  step "tests $preset"
  # The failed tests' output, then ctest's closing summary.
  if [ "$status" -ne 0 ]; then
    sed -n '/^[0-9]*\/[0-9]* Test *#[0-9]*: .*\*\*\*/,/^ *Start /p' "$log" | head -300
    failures+=("tests $preset")
  fi
  sed -n '/tests passed, /,$p' "$log"
  # A test that failed and then passed when repeated (the Windows presets
  # repeat a failed test once) is named, so that a flaky test is seen.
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
  elif [ "$status" -ne 0 ]; then
    tail -20 "$log"
  fi
}

run_tests() {
  step "test $1"
  run_ctest "$@"
  report_tests "$1"
}

step "format"
scripts/check-format.sh || failures+=("format")

build native && run_tests native
build native-san && run_tests native-san
build fuzz && run_tests fuzz

# 32-bit programs need the kernel's IA-32 emulation, which some machines boot
# without: the i686 suites then cannot run here, and say so.
windows_presets=()
build win64 && windows_presets+=(win64)
if scripts/can-run-32-bit.sh >"$logs/can-run-32-bit.log" 2>&1; then
  build win32-test && windows_presets+=(win32-test)
else
  not_run+=("win32-test (i686 suites): $(tail -1 "$logs/can-run-32-bit.log")")
fi
# The release artifact, for its smoke test (win32-test).
build win32

# The Windows suites mostly wait on windows and peers: each preset runs in a
# Wine session of its own (prefix, X display, server port), side by side.
step "test ${windows_presets[*]:-(no Windows build)}"
pids=()
for preset in "${windows_presets[@]}"; do
  run_ctest "$preset" scripts/with-wine.sh "build/$preset" &
  pids+=($!)
done
[ ${#pids[@]} -gt 0 ] && wait "${pids[@]}"
for preset in "${windows_presets[@]}"; do
  report_tests "$preset"
done

step "done"
for name in "${retried[@]}"; do
  echo "passed only when repeated: $name"
done
for what in "${not_run[@]}"; do
  echo "NOT RUN: $what"
done
if [ ${#failures[@]} -gt 0 ]; then
  echo "FAILED: ${failures[*]}"
fi
echo "all presets: $total_passed passed, $total_failed failed"
[ ${#failures[@]} -eq 0 ]
