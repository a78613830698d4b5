#!/usr/bin/env bash
# kvr-cli lote on a manifest of 16 pairs of 200,000 risks + 200,000 claims
# (copies of one generated pair, each a file of its own), -j 1 against -j 8:
# rounds alternating the two, medians of wall and CPU time (user + system).
#   bash bench/lote_bench.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-$root/build}/bin
dir=${KVR_LOTE_BENCH_DIR:-/tmp/kvr-lote-bench}
rounds=${KVR_BENCH_RUNS:-3}
pairs=16

if [ ! -f "$dir/m.csv" ]; then
  mkdir -p "$dir/data" "$dir/out"
  "$bin/kvr-example-data" "$dir/data" 200000 200000 > /dev/null
  echo "riscos,sinistros,nome" > "$dir/m.csv"
  for i in $(seq $pairs); do
    cp "$dir/data/riscos.dbf" "$dir/r$i.dbf"
    cp "$dir/data/sinistros.dbf" "$dir/s$i.dbf"
    echo "$dir/r$i.dbf,$dir/s$i.dbf,p$i" >> "$dir/m.csv"
  done
fi

# "wall cpu" of one batch.
batch() {
  /usr/bin/time -f "%e %U %S" -o "$dir/time.txt" "$bin/kvr-cli" lote -j "$1" \
    --program-dir "$dir/data" --output-dir "$dir/out" "$dir/m.csv" > /dev/null
  awk '{printf "%s %.2f\n", $1, $2 + $3}' "$dir/time.txt"
}
median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

: > "$dir/j1.txt"
: > "$dir/j8.txt"
for _ in $(seq "$rounds"); do
  batch 1 >> "$dir/j1.txt"
  batch 8 >> "$dir/j8.txt"
done
w1=$(cut -d' ' -f1 "$dir/j1.txt" | median); c1=$(cut -d' ' -f2 "$dir/j1.txt" | median)
w8=$(cut -d' ' -f1 "$dir/j8.txt" | median); c8=$(cut -d' ' -f2 "$dir/j8.txt" | median)
echo "== lote, $pairs pairs of 200,000 + 200,000 records (medians of $rounds alternating rounds)"
echo "-j 1: $w1 s wall, $c1 s CPU"
echo "-j 8: $w8 s wall, $c8 s CPU"
echo "-j 1 / -j 8 wall = $(awk "BEGIN{printf \"%.2f\", $w1 / $w8}") (target >= 6)"
