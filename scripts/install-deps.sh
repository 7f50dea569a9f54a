#!/usr/bin/env bash
# Installs the Debian packages the project builds and tests with. Idempotent:
# when everything is present it only asks dpkg, which takes well under a second.
set -euo pipefail

packages=(
  # builds, and the sources' formatting
  cmake ninja-build ccache g++ clang libclang-rt-14-dev clang-format
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix libz-mingw-w64-dev
  zlib1g-dev googletest libgtest-dev libgmock-dev
  # the French locale some tests compile into the build folder
  locales
  # digests and signatures natively (libcrypto) for the tests and distsign;
  # openssl's command line checks distsign's signatures in the tests
  libssl-dev openssl
  # Windows programs under Wine, on a private X display: 64-bit Wine for the
  # x86_64 build, 32-bit Wine (i386 multiarch) for the i686 build, the
  # product. Wine's CNG (bcrypt.dll) verifies signatures through GnuTLS,
  # only a Recommends of Wine, in each architecture.
  wine wine64 wine32:i386 fonts-wine xvfb xauth x11-utils xdotool imagemagick openbox libgnutls30 libgnutls30:i386
  # Authenticode signatures of the Windows programs
  osslsigncode
  # peers and oracles for the tests and benchmarks
  nginx tinyproxy python3 zip unzip 7zip curl libcurl4-openssl-dev libdeflate-dev time
  # the crash reports' delivery peers: SMTP, FTP and DNS
  python3-aiosmtpd python3-pyftpdlib dnsmasq-base
)

# A name without an architecture means the machine's own (or "all"); once
# i386 is added, dpkg answers for every architecture a name is known in.
native=$(dpkg --print-architecture)
installed() {
  local name=${1%%:*} arch=${1#*:}
  [ "$arch" = "$1" ] && arch=""
  dpkg-query -W -f='${db:Status-Status} ${Architecture}\n' "$name" 2>/dev/null |
    awk -v want="$arch" -v native="$native" '
      $1 == "installed" && ((want == "" && ($2 == native || $2 == "all")) || $2 == want) { found = 1 }
      END { exit !found }'
}

missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
# 32-bit packages come from the i386 architecture, added to dpkg's list once.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${sudo_cmd[@]}" dpkg --add-architecture i386
fi
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
# The services some packages bring (nginx, tinyproxy) are left as Debian sets
# them up: the tests and the demo run private instances on ports of their own.
