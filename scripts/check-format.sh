#!/usr/bin/env bash
# Fails, naming them, on C++ sources that differ from what the repository's
# .clang-format makes of them (`clang-format -i FILE` mends one).
#
#   scripts/check-format.sh        every tracked .h and .cpp file
set -uo pipefail
cd "$(dirname "$(realpath "$0")")/.."
mapfile -t files < <(git ls-files '*.h' '*.cpp')
# One clang-format for many files: it names each file that differs in its
# warnings ("FILE:LINE:COLUMN: error: code should be clang-formatted").
mapfile -t differing < <(printf '%s\0' "${files[@]}" |
  xargs -0 clang-format --dry-run --Werror 2>&1 |
  sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' | sort -u)
if [ ${#differing[@]} -gt 0 ]; then
  printf 'not formatted as .clang-format says (clang-format -i FILE):\n'
  printf '  %s\n' "${differing[@]}"
  exit 1
fi
echo "formatting: ${#files[@]} files as .clang-format says"
