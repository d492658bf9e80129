#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, with AddressSanitizer and UndefinedBehaviorSanitizer) in
# build-fuzz and runs each one for the given number of seconds against its seed corpus in
# tests/fuzz/corpus/. A crash, a sanitizer report, a leak, an input that runs past 10 s or a
# process above 2 GB fails the run; the input that did it is left in build-fuzz/artifacts/.
# The fuzzers run side by side, one per core.
#   scripts/fuzz.sh          # 10 s per target, about half a minute in all on two cores
#   scripts/fuzz.sh 600      # the long run: 10 minutes per target
#   scripts/fuzz.sh 10 DIR   # in DIR instead, a tree already configured with TAV_FUZZ=ON
set -euo pipefail
cd "$(dirname "$0")/.."
secs=${1:-10}
dir=${2:-build-fuzz}
targets=(cat_reply rigctl_line page_message config_file sim_command ft4222_stream xmlrpc_call)

if [ "$dir" = build-fuzz ]; then
  # -O1 with assertions kept: quicker to build, and an assertion is one more detector.
  grep -qs '^CMAKE_CXX_COMPILER:.*clang' build-fuzz/CMakeCache.txt || rm -rf build-fuzz
  cmake --preset fuzz >/dev/null
elif ! grep -q '^TAV_FUZZ:BOOL=ON$' "$dir/CMakeCache.txt" 2>/dev/null; then
  echo "scripts/fuzz.sh: $dir is not a tree configured with TAV_FUZZ=ON" >&2
  exit 1
fi
cmake --build "$dir" -j"$(nproc)" --target "${targets[@]/#/fuzz_}"

# What the fuzzers find stays in build-fuzz/, whichever tree built them.
out=build-fuzz
mkdir -p "$out/artifacts" "$out/logs"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

fuzz_one() {
  local t=$1 max_len=4096 len_control=100
  # Frames are 4096 bytes and the stream keeps up to 20 KiB: its inputs must be longer.
  [ "$t" = ft4222_stream ] && max_len=24600 len_control=0
  mkdir -p "$out/corpus/$t"
  # New inputs go to the first folder (scratch, kept between runs); the seeds are only read.
  "$dir/tests/fuzz/fuzz_$t" "$out/corpus/$t" "tests/fuzz/corpus/$t" \
    -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 -max_len="$max_len" -len_control="$len_control" \
    -detect_leaks=1 -print_final_stats=1 -artifact_prefix="$out/artifacts/$t-" \
    >"$out/logs/$t.log" 2>&1
}

failed=0
report() {  # target, exit status
  local log="$out/logs/$1.log"
  if [ "$2" -eq 0 ]; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1)
    echo "fuzz $1: ok, $runs runs, $cov"
  else
    echo "fuzz $1: FAILED (log: $log)"
    tail -40 "$log"
    failed=1
  fi
}

# One fuzzer per core at a time; each still gets its full time.
par=$(nproc)
for ((i = 0; i < ${#targets[@]}; i += par)); do
  batch=("${targets[@]:i:par}")
  pids=()
  for t in "${batch[@]}"; do
    fuzz_one "$t" &
    pids+=($!)
  done
  for k in "${!batch[@]}"; do
    status=0
    wait "${pids[k]}" || status=$?
    report "${batch[k]}" "$status"
  done
done
exit $failed
