#!/bin/bash
# Makes the archives the ZIP tests read, with the real tools (Info-ZIP zip,
# 7-Zip), and Info-ZIP unzip's extraction of each as the expected content.
# Usage: make_fixtures.sh OUTPUT_DIR
set -euo pipefail
out=$1
rm -rf "$out"
mkdir -p "$out/payload" "$out/expected"
cd "$out/payload"

python3 - <<'PY'
import random
rnd = random.Random(1234)
words = ["clinique", "patient", "rendez-vous", "dossier", "ordonnance", "Helvin", "Quorvane", "base"]
with open("text.txt", "w") as f:
    for i in range(6000):
        f.write(" ".join(rnd.choice(words) for _ in range(8)) + " %d\n" % i)
with open("random.bin", "wb") as f:
    f.write(bytes(rnd.getrandbits(8) for _ in range(70000)))
# A random block repeated 45,000 bytes later: deflate64 reaches it, deflate cannot.
block = bytes(rnd.getrandbits(8) for _ in range(45000))
with open("far.bin", "wb") as f:
    f.write(block + block + block)
with open("README", "w") as f:
    f.write("Lisez-moi\n")
PY
: > empty.txt
mkdir -p data/sub bin
echo "in data" > data/a.txt
echo "deeper" > data/sub/b.txt
echo "first copy" > bin/helvin26.exe
echo "second copy" > helvin26.exe
echo "read only" > readonly.txt
chmod 444 readonly.txt

zip -X -q -r "$out/infozip_deflate.zip" text.txt random.bin README empty.txt data
zip -X -q -0 -r "$out/infozip_stored.zip" text.txt README empty.txt data
zip -X -q -P secret123 "$out/crypt_deflate.zip" text.txt README
zip -X -q -0 -P secret123 "$out/crypt_stored.zip" text.txt README empty.txt
zip -X -q "$out/same_name.zip" bin/helvin26.exe helvin26.exe
zip -X -q "$out/readonly.zip" readonly.txt
zip -X -q "$out/comment1000.zip" README text.txt
python3 - "$out/comment1000.zip" <<'PY'
import sys
path = sys.argv[1]
data = bytearray(open(path, "rb").read())
assert data[-22:-18] == b"PK\x05\x06" and data[-2:] == b"\x00\x00"
data[-2:] = (1000).to_bytes(2, "little")
open(path, "wb").write(bytes(data) + b"C" * 1000)
PY
# Names meant for the terminal that prints them: an escape sequence that sets
# the window title, a C1 control introducer in UTF-8 and in Windows-1252
# (byte 0x9B), beside names that print as they are (Cyrillic in UTF-8).
python3 - "$out/terminal_names.zip" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w") as archive:
    archive.writestr("\x1b]0;titre\x07evil.txt", "title")
    archive.writestr("csi\u009b31m.txt", "red")
    archive.writestr("\u0442\u0435\u0441\u0442.txt", "test")
    archive.writestr("cQQur.txt", "heart")
data = open(sys.argv[1], "rb").read().replace(b"cQQur", b"c\x9b\x9cur")  # Windows-1252, from a Unix host
open(sys.argv[1], "wb").write(data)
PY
# Comments whose end record starts around each start of the backward search's
# windows (overlapping by 4 bytes, as the search once did, and by 21), with
# Info-ZIP unzip's verdict on each: the oracle of the search.
mkdir -p "$out/comments"
python3 - "$out/comments" <<'PY'
import sys, zipfile
folder = sys.argv[1]
lengths = {0, 1, 65535}
for overlap in (4, 21):
    size, start = 512, 512  # start: the window's start, as a distance from the end
    while start - 22 - 4 <= 65535:
        # records from 24 bytes before the window's start to 4 bytes inside it
        lengths.update(c for c in range(start - 22 - 4, start - 22 + 25) if 0 <= c <= 65535)
        size = min(size * 2, 65536)
        start += size - overlap
for c in sorted(lengths):
    with zipfile.ZipFile("%s/comment%05d.zip" % (folder, c), "w") as archive:
        archive.writestr("m.txt", "comment of %d bytes" % c)
        archive.comment = b"C" * c
PY
(cd "$out/comments" && for archive in comment*.zip; do
   rc=0; unzip -tqq "$archive" >/dev/null 2>&1 || rc=$?
   printf '%s\t%s\n' "$archive" "$rc"
 done) > "$out/comments/unzip_verdicts.tsv"
7zz a -bd -bso0 -tzip -mm=Deflate64 "$out/deflate64.zip" far.bin text.txt
7zz a -bd -bso0 -tzip -mm=BZip2 "$out/bzip2.zip" text.txt
7zz a -bd -bso0 -tzip -mm=Deflate -mem=ZipCrypto -psecret123 "$out/crypt_7z.zip" text.txt README
7zz a -bd -bso0 -tzip -mm=Deflate "$out/far_deflate.zip" far.bin
# An executable stub in front, offsets adjusted as self-extractors have them.
python3 -c "import sys; sys.stdout.buffer.write(b'MZ' + bytes(510))" > "$out/stub.bin"
cat "$out/stub.bin" "$out/infozip_deflate.zip" > "$out/mz_prefix.exe"
zip -q -A "$out/mz_prefix.exe"
chmod 644 readonly.txt

cd "$out"
for archive in infozip_deflate.zip infozip_stored.zip same_name.zip readonly.zip comment1000.zip deflate64.zip \
               far_deflate.zip; do
  unzip -o -q -d "expected/${archive%.zip}" "$archive"
done
unzip -o -q -P secret123 -d expected/crypt_deflate crypt_deflate.zip
unzip -o -q -P secret123 -d expected/crypt_stored crypt_stored.zip
unzip -o -q -P secret123 -d expected/crypt_7z crypt_7z.zip
touch "$out/stamp"
