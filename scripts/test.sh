#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the C++ tests in a plain build and
# under AddressSanitizer + UndefinedBehaviorSanitizer, then the page's tests, then the Windows
# build under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh --test
jobs=$(nproc)

# The Wine smoke test joins this build only at the end, once its .exe is fresh.
cmake -S . -B build -DTAV_WINDOWS_EXE= >/dev/null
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
# The Windows program, cross-built, then run under Wine and driven from the Linux side.
scripts/build_windows.sh
cmake -S . -B build -DTAV_WINDOWS_EXE="$PWD/build-win/tavrin710.exe" >/dev/null
cmake --build build -j"$jobs" --target test_windows_smoke
(cd build && ctest --output-on-failure -R '^windows_smoke$')
echo "all tests passed"
