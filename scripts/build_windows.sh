#!/usr/bin/env bash
# Cross-builds the Windows program with mingw-w64: build-win/tavrin710.exe, statically linked,
# so the file runs alone. Needs g++-mingw-w64-x86-64-posix (scripts/deps.sh --test installs it).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
      -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-win -j"$(nproc)" --target tavrin710
echo "built build-win/tavrin710.exe"
