#!/usr/bin/env bash
# Builds the Debian package from the run command's Release tree (build-release/):
# build-release/tavrin710_<version>_<arch>.deb. Installs what is missing first.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)"
rm -f build-release/tavrin710_*.deb  # one package in the folder: the one just made
(cd build-release && cpack -G DEB >/dev/null)
ls build-release/tavrin710_*.deb
