#!/usr/bin/env bash
# Installs what the build and the tests need, from Debian's packages and npm only.
# Safe to run again: installs only what is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

want=(g++ cmake make pkg-config libboost1.81-dev nlohmann-json3-dev libserialport-dev
      librsvg2-bin dpkg-dev)  # the Debian package: its icons, its dependencies
if [ "${1:-}" = "--test" ]; then
  want+=(libgtest-dev socat libhamlib-utils libhamlib-dev chromium clang libclang-rt-dev procps
         fldigi xvfb  # fldigi itself on the flrig path, headless
         desktop-file-utils  # the package's check
         g++-mingw-w64-x86-64-posix wine64)  # the Windows build and its run under Wine
fi
command -v node >/dev/null 2>&1 || want+=(nodejs npm)

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if [ "${1:-}" = "--test" ] && [ -f package.json ]; then
  if [ ! -d node_modules ] || [ package-lock.json -nt node_modules ]; then
    npm ci --no-audit --no-fund --loglevel=error
  fi
fi
