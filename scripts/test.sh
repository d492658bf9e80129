#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the C++ tests in a plain build and
# under AddressSanitizer + UndefinedBehaviorSanitizer, then the page's tests.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh --test
jobs=$(nproc)

cmake -S . -B build >/dev/null
cmake --build build -j"$jobs"
(cd build && ctest --output-on-failure -j"$jobs")

cmake -S . -B build-asan -DTAV_SANITIZE=address,undefined -DTAV_BENCH=OFF >/dev/null
cmake --build build-asan -j"$jobs"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j"$jobs")

if [ -d tests/web ]; then
  node --test tests/web/
fi
if [ -d tests/browser ] && [ -d node_modules/playwright-core ]; then
  TAV_BIN="$PWD/build/tavrin710" node --test --test-concurrency=1 tests/browser/
fi
echo "all tests passed"
