#!/usr/bin/env bash
# Cross-builds the Windows program with mingw-w64: build-win/tavrin710.exe, statically linked,
# so the file runs alone, and the download build-win/tavrin710-<version>-windows.zip (the .exe
# and README-Windows.txt). Needs g++-mingw-w64-x86-64-posix (scripts/deps.sh --test installs it).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset windows >/dev/null
cmake --build --preset windows -j"$(nproc)"
echo "built build-win/tavrin710.exe and" build-win/tavrin710-*-windows.zip
