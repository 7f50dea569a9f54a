#!/usr/bin/env bash
# Exit code 0 when this machine runs 32-bit Windows programs (32-bit Wine
# installed and the kernel executing 32-bit code); otherwise 1, with the
# reason on the last line of the output.
set -uo pipefail
loader=/usr/lib/wine/wine
if [ ! -x "$loader" ]; then
  echo "32-bit Wine is not installed ($loader: scripts/install-deps.sh brings it)"
  exit 1
fi
if ! output=$("$loader" --version 2>&1); then
  echo "$output"
  echo "this kernel does not execute 32-bit programs (its IA-32 emulation is off; Linux enables it with the boot parameter ia32_emulation=on)"
  exit 1
fi
echo "$output"
