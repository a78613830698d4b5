#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for SECONDS (default
# 60) on a working copy of its seed corpus. Usage: fuzz.sh [SECONDS] [TARGET...]
# A crash, leak, timeout or sanitizer report fails the script; the input that
# caused it is left in build-fuzz/findings/.
set -euo pipefail
source "$(dirname "$0")/deps.sh"
kvr_install_deps
seconds=${1:-60}
shift || true
build="$KVR_ROOT/build-fuzz"
CC=clang-14 CXX=clang++-14 kvr_build "$build" -G "Unix Makefiles" -DKVR_BUILD_FUZZ=ON -DKVR_BUILD_APP=OFF \
  -DKVR_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
targets=("$@")
if ((${#targets[@]} == 0)); then
  for t in "$build"/bin/fuzz_*; do targets+=("$(basename "$t" | sed 's/^fuzz_//')"); done
fi
mkdir -p "$build/findings"
status=0
for t in "${targets[@]}"; do
  work="$build/corpus/$t"
  mkdir -p "$work"
  seeds="$KVR_ROOT/tests/fuzz/corpus/$t"
  dict=()
  [ -f "$KVR_ROOT/tests/fuzz/$t.dict" ] && dict=(-dict="$KVR_ROOT/tests/fuzz/$t.dict")
  echo "== fuzz_$t for ${seconds}s"
  if ! ASAN_OPTIONS=detect_leaks=1 "$build/bin/fuzz_$t" "${dict[@]}" -max_total_time="$seconds" \
      -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/findings/$t-" \
      "$work" "$seeds" 2>"$build/fuzz_$t.log"; then
    echo "fuzz_$t: finding (see $build/fuzz_$t.log and $build/findings/)"
    tail -n 40 "$build/fuzz_$t.log"
    status=1
  fi
  grep -E '^stat::number_of_executed_units' "$build/fuzz_$t.log" || true
done
exit $status
