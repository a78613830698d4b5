#!/usr/bin/env bash
# Runs the benchmarks by hand and prints their figures and ratios:
#   bash bench/run.sh [BUILD_DIR]          (default: build, configured Release)
# Data files are generated once into $KVR_BENCH_DIR (default /tmp/kvr-bench).
# Other benchmark executables (bench/*_bench.cpp) run after the engine's.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
bin=$build/bin
export KVR_BENCH_DIR=${KVR_BENCH_DIR:-/tmp/kvr-bench}
mkdir -p "$KVR_BENCH_DIR"
runs=${KVR_BENCH_RUNS:-5}

big=$KVR_BENCH_DIR/risks_1000000.dbf
small=$KVR_BENCH_DIR/risks_100000.dbf
tiny=$KVR_BENCH_DIR/risks_1.dbf
[ -f "$big" ] || "$bin/engine_bench" --generate="$big" --records=1000000
[ -f "$small" ] || "$bin/engine_bench" --generate="$small" --records=100000
[ -f "$tiny" ] || "$bin/engine_bench" --generate="$tiny" --records=1

echo "== (a) raw 4096-byte read, (b) cursor walk reading every field as variant"
"$bin/engine_bench" --benchmark_out="$KVR_BENCH_DIR/engine.json" --benchmark_out_format=json
/usr/bin/python3 - "$KVR_BENCH_DIR/engine.json" <<'PY'
import json, sys
runs = {b["name"]: b["real_time"] for b in json.load(open(sys.argv[1]))["benchmarks"]}
a, b = runs["BM_RawRead4096"], runs["BM_CursorWalkEveryFieldAsVariant"]
print(f"(a) {a:.1f} ms  (b) {b:.1f} ms  (b)/(a) = {b / a:.1f} (target <= 6)")
PY

# The best of $runs runs of a command's wall time (s) and its peak RSS (KiB).
measure=$KVR_BENCH_DIR/time.txt
best() {
  local t m best_t="" best_m=""
  for _ in $(seq "$runs"); do
    /usr/bin/time -f "%e %M" -o "$measure" "$@" > /dev/null 2>&1
    read -r t m < "$measure"
    if [ -z "$best_t" ] || awk "BEGIN{exit !($t < $best_t)}"; then best_t=$t; fi
    best_m=$m
  done
  echo "$best_t $best_m"
}

echo "== (c) whole-process dump of the 1,000,000-record file to /dev/null (best of $runs)"
read -r kvr_t kvr_m < <(best "$bin/kvr-cli" dump "$big")
read -r pg_t pg_m < <(best pgdbf "$big")
echo "kvr-cli dump $kvr_t s ($kvr_m KiB)   pgdbf $pg_t s ($pg_m KiB)   kvr/pgdbf = $(awk "BEGIN{printf \"%.2f\", $kvr_t / $pg_t}")"

echo "== peak RSS (KiB) by file size: 1 / 100,000 / 1,000,000 records"
for tool in "kvr-cli dump" "engine_bench --walk="; do
  line="$tool:"
  for f in "$tiny" "$small" "$big"; do
    if [ "$tool" = "kvr-cli dump" ]; then set -- "$bin/kvr-cli" dump "$f"; else set -- "$bin/engine_bench" --walk="$f"; fi
    read -r _ m < <(best "$@")
    line="$line $m"
  done
  echo "$line"
done

for other in "$bin"/*_bench; do
  [ "$(basename "$other")" = engine_bench ] && continue
  echo "== $(basename "$other")"
  "$other"
done
