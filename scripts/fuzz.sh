#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for SECONDS (default
# 60) on a working copy of its seed corpus. Usage: fuzz.sh [SECONDS] [TARGET...]
#
#   FUZZ_FORK=N      run each target in N worker processes (libFuzzer -fork)
#   FUZZ_SEED=N      a fixed random seed, so that a run repeats exactly (CI);
#                    campaigns leave it unset and explore anew each time
#   FUZZ_BUILD_JOBS  parallel compile jobs (default: the number of cores)
#
# A crash, leak, timeout or sanitizer report fails the script; the input that
# caused it is left in build-fuzz/findings/ (replay it with
# build-fuzz/bin/fuzz_<target> <file>). The number of executions of each
# target is printed at its end.
set -euo pipefail
source "$(dirname "$0")/deps.sh"
kvr_install_deps
seconds=${1:-60}
shift || true
fork=${FUZZ_FORK:-1}
build="$KVR_ROOT/build-fuzz"

generator=()
[ -f "$build/CMakeCache.txt" ] || generator=(-G "Unix Makefiles")
CC=clang-14 CXX=clang++-14 cmake -S "$KVR_ROOT" -B "$build" "${generator[@]}" -DKVR_BUILD_FUZZ=ON \
  -DKVR_BUILD_APP=OFF -DKVR_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "${FUZZ_BUILD_JOBS:-$(nproc)}" >/dev/null

targets=("$@")
if ((${#targets[@]} == 0)); then
  for t in "$build"/bin/fuzz_*; do targets+=("$(basename "$t" | sed 's/^fuzz_//')"); done
fi

# Inputs go to a private folder in memory when there is one (FuzzFile.h).
# The default quarantine of freed memory (256 MB) is what made a process's
# RSS climb to ~450 MB within seconds; 16 MB still catches a use after free
# of the same input, and short allocation stacks halve the cost of malloc.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:quarantine_size_mb=16:malloc_context_size=8}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# The executions a run made: the final count of a single process, or the
# highest progress count of a -fork run (whose log also holds its workers'
# lines).
executions() {
  local log=$1
  local n
  if ((fork > 1)); then
    n=$(grep -oE '^#[0-9]+:' "$log" | tr -d '#:' | sort -n | tail -n 1)
  else
    n=$(grep -E '^stat::number_of_executed_units' "$log" | awk '{print $2}' | tail -n 1)
  fi
  echo "${n:-0}"
}

mkdir -p "$build/findings"
status=0
for t in "${targets[@]}"; do
  work="$build/corpus/$t"
  mkdir -p "$work"
  seeds="$KVR_ROOT/tests/fuzz/corpus/$t"
  options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
           -artifact_prefix="$build/findings/$t-")
  [ -f "$KVR_ROOT/tests/fuzz/$t.dict" ] && options+=(-dict="$KVR_ROOT/tests/fuzz/$t.dict")
  # Expression texts long enough to nest past the parser's depth limit.
  [ "$t" = expr ] && options+=(-max_len=65536)
  ((fork > 1)) && options+=(-fork="$fork")
  [ -n "${FUZZ_SEED:-}" ] && options+=(-seed="$FUZZ_SEED")
  log="$build/fuzz_$t.log"
  echo "== fuzz_$t for ${seconds}s"
  if ! "$build/bin/fuzz_$t" "${options[@]}" "$work" "$seeds" >"$log" 2>&1; then
    echo "fuzz_$t: finding (see $log and $build/findings/)"
    tail -n 40 "$log"
    status=1
  fi
  echo "fuzz_$t: $(executions "$log") executions"
done
exit $status
