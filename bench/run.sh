#!/usr/bin/env bash
# Runs the benchmarks by hand: bash bench/run.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
bin=$build/bin

# --- The criticism run --------------------------------------------------------
# The whole kvr-cli criticar on a million risks and a million claims, beside
# the plain scan of the two files (run_bench) and pgdbf dumping them; peak
# memory at two sizes.
export KVR_BENCH_DIR=${KVR_BENCH_DIR:-/tmp/kvr-run-bench}
small=$KVR_BENCH_DIR-small
mkdir -p "$KVR_BENCH_DIR" "$small"
[ -f "$KVR_BENCH_DIR/sinistros.dbf" ] || "$bin/kvr-example-data" "$KVR_BENCH_DIR" 1000000 1000000
[ -f "$small/sinistros.dbf" ] || "$bin/kvr-example-data" "$small" 100000 100000
"$bin/run_bench" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true

seconds() { /usr/bin/time -f "%e s, %M KiB peak" "$@" > /dev/null 2> >(tail -1 >&2); }
for dir in "$small" "$KVR_BENCH_DIR"; do
  echo "== $(basename "$dir")"
  echo -n "kvr-cli criticar: "
  seconds "$bin/kvr-cli" criticar --program-dir "$dir" "$dir/riscos.dbf" "$dir/sinistros.dbf"
  sleep 0.2
  echo -n "pgdbf both files: "
  seconds sh -c "pgdbf '$dir/riscos.dbf' > /dev/null && pgdbf '$dir/sinistros.dbf' > /dev/null"
  sleep 0.2
done
