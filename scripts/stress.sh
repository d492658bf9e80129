#!/usr/bin/env bash
# The fault, load and security scenarios at full strength, the program run as a process
# against a pseudo-terminal radio: 100 radio vanishings, 50 trials of each way to end a
# transmission, 1000 saves cut by kill -9, 60 s of 20 pages and 20 rigctl clients, and so on.
# About half an hour; the test command runs the same scenarios with small counts.
# Usage: scripts/stress.sh [build folder, default build]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
targets=(tavrin710 tav_bb_planted)
for t in radio_faults transmit_safety interrupted_save load security trusted_files; do
  targets+=("test_bb_$t")
done
if [ "$build" = build ]; then
  cmake --preset dev >/dev/null
else
  cmake -S . -B "$build" -DTAV_TESTS=ON -DTAV_BLACKBOX=ON >/dev/null
fi
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"

log="$build/stress.log"
set +e
(cd "$build" && TAV_STRESS=1 ctest --no-tests=error -L blackbox -j1 -V) >"$log" 2>&1
status=$?
set -e
grep -E '^[0-9]+: \[ +(OK|FAILED) +\]' "$log" | sed -E 's/^[0-9]+: //'
echo "--- figures"
grep -E '^[0-9]+: figure: ' "$log" | sed -E 's/^[0-9]+: figure: //'
tail -n 3 "$log"
echo "full log: $log"
exit $status
