#!/usr/bin/env bash
# Runs one fuzz program for a bounded time, as CTest's "fuzz.<name>" test:
#   run_fuzz.sh PROGRAM SEEDS RUN SECONDS UNIT_TIMEOUT MAX_LEN [SHARED_FILES]
# The program starts from the committed seed folder SEEDS and, when present, the real files of
# SHARED_FILES (":"-separated paths, read in place through links; only their first MAX_LEN bytes
# are used). What it finds new goes to RUN/corpus, which starts empty on every run, so the
# committed seeds are never written. A crash, a sanitizer report, a leak, a unit slower than
# UNIT_TIMEOUT seconds or a broken property fails the test, and the input that did it is named
# (libFuzzer writes it into RUN/artifacts). Replay it with: PROGRAM FILE
# The random seed is fixed (QL_FUZZ_SEED, default 1) so that a run of the test command can be
# repeated; set another seed, or run a program longer by hand, to explore further.
set -uo pipefail
program=$1 seeds=$2 run=$3 seconds=$4 unit_timeout=$5 max_len=$6 shared=${7:-}

rm -rf "$run"
mkdir -p "$run/corpus" "$run/artifacts" "$run/shared"
folders=("$run/corpus" "$seeds")
if [ -n "$shared" ]; then
  IFS=: read -ra files <<<"$shared"
  for f in "${files[@]}"; do
    if [ -f "$f" ]; then ln -s "$f" "$run/shared/"; else echo "Extra seed absent (skipped): $f"; fi
  done
  [ -n "$(ls -A "$run/shared")" ] && folders+=("$run/shared")
fi

export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=0:allocator_may_return_null=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
log="$run/fuzz.log"
"$program" -seed="${QL_FUZZ_SEED:-1}" -max_total_time="$seconds" -timeout="$unit_timeout" -max_len="$max_len" -rss_limit_mb=2048 \
  -artifact_prefix="$run/artifacts/" -print_final_stats=1 "${folders[@]}" >"$log" 2>&1
status=$?

stat() { sed -n "s/^stat::$1: *//p" "$log" | tail -n 1; }
artifacts=$(ls -A "$run/artifacts")
if [ "$status" -ne 0 ] || [ -n "$artifacts" ]; then
  echo "FUZZ FAILURE: $(basename "$program") exited with $status; the end of its output ($log):"
  tail -n 80 "$log"
  for a in $artifacts; do echo "Input written: $run/artifacts/$a (replay: $program $run/artifacts/$a)"; done
  exit 1
fi
echo "$(basename "$program"): $(stat number_of_executed_units) inputs in ${seconds} s," \
  "$(stat average_exec_per_sec) per second, $(ls "$run/corpus" | wc -l) new corpus entries," \
  "peak memory $(stat peak_rss_mb) MB"
