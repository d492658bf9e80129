#!/usr/bin/env bash
# The code's shape, as CONTRIBUTING.md states it: clang-format over the C++ of src/, tests/ and
# bench/; clang-tidy (naming and a few fault checks, .clang-tidy) over the same through the
# compile database of the `tidy` preset; ESLint over the page, its tests and the benchmarks.
#   scripts/lint.sh          check, as the test command does; fails on any finding
#   scripts/lint.sh --fix    let clang-format and ESLint rewrite what they can, then check
set -euo pipefail
cd "$(dirname "$0")/.."
fix=0
case "${1:-}" in
  --fix) fix=1 ;;
  "") ;;
  *) echo "scripts/lint.sh: unknown argument $1" >&2; exit 2 ;;
esac

mapfile -t cxx < <(find src tests bench \( -name '*.cpp' -o -name '*.h' \) -type f | sort)
[ ${#cxx[@]} -gt 0 ] || { echo "lint: no C++ files found" >&2; exit 1; }
if [ $fix = 1 ]; then
  clang-format -i "${cxx[@]}"
fi
clang-format --dry-run --Werror "${cxx[@]}"
echo "lint: clang-format, ${#cxx[@]} files clean"

cmake --preset tidy >/dev/null
# Every translation unit of the compile database that is ours (the fuzzers and the Windows-only
# files are not in it: their trees need another compiler).
mapfile -t tidy < <(grep -o '"file": "[^"]*"' build-tidy/compile_commands.json | cut -d'"' -f4 |
                    grep -E "^$PWD/(src|tests|bench)/" | sort -u)
[ ${#tidy[@]} -gt 0 ] || { echo "lint: no files in build-tidy/compile_commands.json" >&2; exit 1; }
# run-clang-tidy takes regular expressions: one alternative per file, anchored.
pattern="^($(printf '%s|' "${tidy[@]}" | sed 's/|$//; s/\./\\./g'))\$"
run-clang-tidy -p build-tidy -quiet -j "$(nproc)" "$pattern" >build-tidy/clang-tidy.log 2>&1 || {
  grep -E 'error:|warning:' build-tidy/clang-tidy.log | sort -u >&2 || cat build-tidy/clang-tidy.log >&2
  echo "lint: clang-tidy found problems (whole log: build-tidy/clang-tidy.log)" >&2
  exit 1
}
echo "lint: clang-tidy, ${#tidy[@]} files clean"

[ -x node_modules/.bin/eslint ] || { echo "lint: ESLint missing: run npm ci" >&2; exit 1; }
eslint_args=(web tests/web tests/browser bench eslint.config.mjs)
if [ $fix = 1 ]; then
  node_modules/.bin/eslint --fix "${eslint_args[@]}" || true
fi
node_modules/.bin/eslint --max-warnings 0 "${eslint_args[@]}"
echo "lint: ESLint clean"
