#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, with AddressSanitizer and UndefinedBehaviorSanitizer) in
# build-fuzz and runs each one for the given number of seconds against its seed corpus in
# tests/fuzz/corpus/. A crash, a sanitizer report, a leak, an input that runs past 10 s or a
# process above 2 GB fails the run; the input that did it is left in build-fuzz/artifacts/.
#   scripts/fuzz.sh          # 10 s per target, about a minute in all
#   scripts/fuzz.sh 600      # the long run: 10 minutes per target
set -euo pipefail
cd "$(dirname "$0")/.."
secs=${1:-10}
targets=(cat_reply rigctl_line page_message config_file sim_command ft4222_stream)

# -O1 with assertions kept: quicker to build, and an assertion is one more detector.
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DTAV_FUZZ=ON -DTAV_TESTS=OFF -DTAV_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target "${targets[@]/#/fuzz_}"

mkdir -p build-fuzz/artifacts build-fuzz/logs
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
failed=0
for t in "${targets[@]}"; do
  # Frames are 4096 bytes and the stream keeps up to 20 KiB: its inputs must be longer.
  max_len=4096 len_control=100
  [ "$t" = ft4222_stream ] && max_len=24600 len_control=0
  mkdir -p "build-fuzz/corpus/$t"
  log="build-fuzz/logs/$t.log"
  # New inputs go to the first folder (scratch, kept between runs); the seeds are only read.
  if "build-fuzz/tests/fuzz/fuzz_$t" "build-fuzz/corpus/$t" "tests/fuzz/corpus/$t" \
      -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 -max_len="$max_len" -len_control="$len_control" \
      -detect_leaks=1 -print_final_stats=1 -artifact_prefix="build-fuzz/artifacts/$t-" \
      >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1)
    echo "fuzz $t: ok, $runs runs, $cov"
  else
    echo "fuzz $t: FAILED (log: $log)"
    tail -40 "$log"
    failed=1
  fi
done
exit $failed
