#!/usr/bin/env bash
# Makes the test builds' throw-away code-signing certificate in DIR: an
# authority (authority.pem), and a code-signing certificate it issued
# (signing-certificate.pem, with the authority's certificate after it, as a
# vendor's chain file holds it) with its key (signing-key.pem). Nothing of it
# is secret or kept: every build folder makes its own.
#
#   make-test-signing-certificate.sh DIR
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 DIR" >&2; exit 2; }
dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
openssl req -x509 -newkey rsa:2048 -nodes -days 3650 -subj "/CN=Quorvane Test Authority" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
  -keyout "$work/authority-key.pem" -out "$work/authority.pem" 2>/dev/null
openssl req -newkey rsa:2048 -nodes -subj "/CN=Quorvane Test Signing/O=Quorvane" \
  -keyout "$work/signing-key.pem" -out "$work/signing.csr" 2>/dev/null
printf '%s\n' "basicConstraints=CA:FALSE" "keyUsage=critical,digitalSignature" "extendedKeyUsage=codeSigning" \
  >"$work/extensions.cnf"
openssl x509 -req -days 3650 -in "$work/signing.csr" -CA "$work/authority.pem" -CAkey "$work/authority-key.pem" \
  -CAcreateserial -extfile "$work/extensions.cnf" -out "$work/signing.pem" 2>/dev/null
mkdir -p "$dir"
cat "$work/signing.pem" "$work/authority.pem" >"$dir/signing-certificate.pem"
cp "$work/signing-key.pem" "$dir/signing-key.pem"
cp "$work/authority.pem" "$dir/authority.pem"
