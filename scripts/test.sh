#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the C++ tests in a plain build and
# under AddressSanitizer + UndefinedBehaviorSanitizer, then the page's tests, then the Windows
# build under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh --test
jobs=$(nproc)
# Unity builds: a batch of a target's files compiles as one, so the headers they share (Asio,
# Beast, JSON, GoogleTest) are parsed and their templates compiled once per batch, not per file.
# The Windows build below stays file by file, which keeps every file's includes honest.
unity=-DCMAKE_UNITY_BUILD=ON

# The Wine smoke test joins this build only at the end, once its .exe is fresh.
cmake -S . -B build -DTAV_WINDOWS_EXE= $unity >/dev/null
cmake --build build -j"$jobs"
(cd build && ctest --output-on-failure -j"$jobs")

# AddressSanitizer + UBSan and the fuzzers share one clang tree: the libraries are built once,
# with the fuzzers' coverage instrumentation, for both. -O1 -g1: half the compile time of
# -O2 -g, with line numbers still in every report. A tree left by another compiler is remade.
grep -qs '^CMAKE_CXX_COMPILER:.*clang' build-asan/CMakeCache.txt || rm -rf build-asan
CC=clang CXX=clang++ cmake -S . -B build-asan -DTAV_FUZZ=ON -DTAV_BENCH=OFF -DTAV_BLACKBOX=OFF $unity \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" >/dev/null
cmake --build build-asan -j"$jobs"
# The black-box scenarios run the plain program above; their time bounds are not meant for
# a sanitized one, so this tree does not build them.
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j"$jobs" -LE blackbox)
# Every fuzzer for 10 s (scripts/fuzz.sh 600 is the long run).
scripts/fuzz.sh 10 build-asan

# ThreadSanitizer over the multi-threaded tests.
tsan_targets="test_cat test_engine_sim test_connection test_app_server test_protocol test_rigctl test_scope test_scope_page"
cmake -S . -B build-tsan -DTAV_SANITIZE=thread -DTAV_BENCH=OFF $unity \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" >/dev/null
cmake --build build-tsan -j"$jobs" --target $tsan_targets
(cd build-tsan && TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  ctest --output-on-failure -j"$jobs" -E '_NOT_BUILT$')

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
