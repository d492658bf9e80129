#!/usr/bin/env bash
# Installs what is missing, builds the program (Release, build-release/) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)"
exec build-release/tavrin710 "$@"
