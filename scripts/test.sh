#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test:
#   scripts/test.sh          the whole suite (CI runs this): the code's shape; the C++ tests in a
#                            plain build, under AddressSanitizer + UBSan and, for the multi-
#                            threaded ones, ThreadSanitizer; the Debian package; the fuzzers; the
#                            page's tests in node and Chromium; the Windows build under Wine
#   scripts/test.sh --quick  the plain build's unit tests and the page's node tests
# Every tree is configured from a preset of CMakePresets.json, so an earlier command's cache
# (scripts/run.sh, a hand-made tree) changes nothing of what is built and run.
set -euo pipefail
cd "$(dirname "$0")/.."
quick=0
case "${1:-}" in
  --quick) quick=1 ;;
  "") ;;
  -h | --help) sed -n '2,9p' "$0"; exit 0 ;;
  *) echo "scripts/test.sh: unknown argument $1" >&2; exit 2 ;;
esac
scripts/deps.sh --test
jobs=$(nproc)

# node's runner over the given options and test files; fails when no file or no test is found.
node_tests() {
  local what=$1 files=0 arg
  shift
  for arg in "$@"; do [[ $arg == *.test.mjs && -f $arg ]] && files=$((files + 1)); done
  [ $files -gt 0 ] || { echo "test: no $what test files found" >&2; exit 1; }
  local log rc=0
  log=$(mktemp)
  node --test "$@" 2>&1 | tee "$log" || rc=$?
  grep -Eq '^# pass [1-9]' "$log" || { echo "test: no $what test passed" >&2; rc=1; }
  rm -f "$log"
  [ $rc -eq 0 ] || exit $rc
}

# Unity builds: a batch of a target's files compiles as one, so the headers they share (Asio,
# Beast, JSON, GoogleTest) are parsed and their templates compiled once per batch, not per file.
# The Windows build below stays file by file, which keeps every file's includes honest.
cmake --preset dev >/dev/null
cmake --build --preset dev -j"$jobs"
if [ $quick = 1 ]; then
  ctest --preset quick -j"$jobs"
  node_tests node tests/web/*.test.mjs
  echo "quick tests passed"
  exit 0
fi

scripts/lint.sh

ctest --preset dev -j"$jobs"

# The Debian package, made from the run command's Release tree (built once for both), and
# what it holds.
scripts/package.sh >/dev/null
scripts/check_package.sh build-release/tavrin710_*.deb

# AddressSanitizer + UBSan and the fuzzers share one clang tree: the libraries are built once,
# with the fuzzers' coverage instrumentation, for both. -O1 -g1: half the compile time of
# -O2 -g, with line numbers still in every report. A tree left by another compiler is remade.
grep -qs '^CMAKE_CXX_COMPILER:.*clang' build-asan/CMakeCache.txt || rm -rf build-asan
cmake --preset asan >/dev/null
cmake --build --preset asan -j"$jobs"
# The black-box scenarios run the plain program above; their time bounds are not meant for
# a sanitized one, so this tree does not build them.
ctest --preset asan -j"$jobs"
# Every fuzzer for 10 s (scripts/fuzz.sh 600 is the long run).
scripts/fuzz.sh 10 build-asan

# ThreadSanitizer over the tests labelled threads.
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j"$jobs"
ctest --preset tsan -j"$jobs"

node_tests node tests/web/*.test.mjs
[ -d node_modules/playwright-core ] || { echo "test: playwright-core missing (npm ci)" >&2; exit 1; }
[ -x build/tavrin710 ] || { echo "test: build/tavrin710 missing" >&2; exit 1; }
TAV_BIN="$PWD/build/tavrin710" node_tests browser --test-concurrency=1 tests/browser/*.test.mjs

# The Windows program, cross-built, then run under Wine and driven from the Linux side.
scripts/build_windows.sh
cmake --preset dev -DTAV_WINDOWS_EXE="$PWD/build-win/tavrin710.exe" >/dev/null
cmake --build build -j"$jobs" --target test_windows_smoke
ctest --preset dev -L windows
# The next plain configure forgets the .exe again (the dev preset names none).
echo "all tests passed"
