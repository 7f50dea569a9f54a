#!/bin/bash
# One run of the arcunzip tool: arcunzip_case.sh RC REGEX OUTDIR COMMAND...
# Makes OUTDIR empty, runs COMMAND and passes when it exits with RC and its
# output (standard output then standard error, lines joined by blanks) holds a
# match for the extended regular expression REGEX, read across lines.
set -u
expected_rc=$1 regex=$2 outdir=$3
shift 3
rm -rf "$outdir" && mkdir -p "$outdir"
output=$("$@" 2>&1 | tr -d '\r')
rc=${PIPESTATUS[0]}
printf '%s\n' "$output"
# $(...) with a pipe loses the command's status; run once more for it.
"$@" >/dev/null 2>&1
rc=$?
if [ "$rc" != "$expected_rc" ]; then
  echo "exit code $rc, expected $expected_rc"
  exit 1
fi
# Byte for byte: names in the output need not be valid in any encoding. Only
# for the match: Wine cannot name files outside ASCII in the C locale.
if ! printf '%s\n' "$output" | paste -sd' ' | LC_ALL=C grep -Eq -- "$regex"; then
  echo "output does not match: $regex"
  exit 1
fi
