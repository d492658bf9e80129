#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -DTAV_TESTS=OFF -DTAV_BENCH=OFF >/dev/null
cmake --build build -j"$(nproc)" --target tavrin710
exec build/tavrin710
