#!/bin/bash
# Extraction into a folder that refuses new files while its files may still
# be written (the file system's immutable flag, set with chattr): the member
# cannot be decoded beside its destination and renamed, so it goes through the
# system's temporary folder and a copy onto the file that is there.
#   arcunzip_locked_folder.sh EXPECTED OUTDIR MEMBER COMMAND...
# COMMAND is arcunzip with its arguments (extracting MEMBER into OUTDIR);
# passes when it reports no failure, OUTDIR/MEMBER then equals EXPECTED and
# OUTDIR holds nothing else.
set -u
expected=$1 outdir=$2 member=$3
shift 3
chattr -i "$outdir" 2>/dev/null
rm -rf "$outdir" && mkdir -p "$outdir" || exit 1
printf 'ancien contenu\n' > "$outdir/$member"
if ! chattr +i "$outdir"; then
  echo "chattr +i failed: this test needs a file system with the immutable flag (ext4) and the right to set it"
  exit 1
fi
trap 'chattr -i "$outdir"' EXIT
if touch "$outdir/probe" 2>/dev/null; then
  echo "the locked folder still takes new files"
  exit 1
fi
output=$("$@" 2>&1 | tr -d '\r')
rc=${PIPESTATUS[0]}
printf '%s\n' "$output"
chattr -i "$outdir"
if [ "$rc" != 0 ] || [ -n "$output" ]; then
  echo "exit code $rc, output above; expected 0 and nothing"
  exit 1
fi
if ! cmp "$expected" "$outdir/$member"; then
  echo "$member is not the member's content"
  exit 1
fi
left=$(ls -A "$outdir")
if [ "$left" != "$member" ]; then
  echo "the folder holds: $left"
  exit 1
fi
