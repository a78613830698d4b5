#!/usr/bin/env bash
# The whole kvr-cli criticar on the realistic pair (pair_bench's) with
# --threads 1 and --threads N beside pgdbf dumping both files, at 100,000
# and 1,000,000 records each (and 3,000,000 with KVR_BENCH_3M=1): rounds
# alternating the three, medians of wall and CPU time (user + system), then
# peak private memory (RssAnon) of each thread count.
#   bash bench/threads_bench.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-$root/build}/bin
pair=${KVR_PAIR_BENCH_DIR:-/tmp/kvr-pair-bench}
rounds=${KVR_BENCH_RUNS:-5}
threads=${KVR_BENCH_THREADS:-8}
sizes=(100000 1000000)
[ "${KVR_BENCH_3M:-0}" = 1 ] && sizes+=(3000000)

# "wall cpu" of one run.
timed() {
  /usr/bin/time -f "%e %U %S" -o "$pair-time.txt" "$@" > /dev/null 2>&1 || true
  awk '{printf "%s %.2f\n", $1, $2 + $3}' "$pair-time.txt"
}
median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

echo "== criticar --threads 1 / --threads $threads against pgdbf (medians of $rounds alternating rounds)"
for n in "${sizes[@]}"; do
  dir=$pair-$n
  [ -f "$dir/sinistros.dbf" ] || "$bin/pair_bench" --generate="$dir" --records="$n" > /dev/null
  args=(--program-dir "$dir" --output "$dir/log.txt" "$dir/riscos.dbf" "$dir/sinistros.dbf")
  : > "$dir/t1.txt"; : > "$dir/tn.txt"; : > "$dir/pg.txt"
  for _ in $(seq "$rounds"); do
    timed "$bin/kvr-cli" criticar --threads 1 "${args[@]}" >> "$dir/t1.txt"
    timed "$bin/kvr-cli" criticar --threads "$threads" "${args[@]}" >> "$dir/tn.txt"
    timed sh -c "pgdbf '$dir/riscos.dbf' && pgdbf '$dir/sinistros.dbf'" >> "$dir/pg.txt"
  done
  for f in t1 tn pg; do
    read -r "${f}_w" < <(cut -d' ' -f1 "$dir/$f.txt" | median)
    read -r "${f}_c" < <(cut -d' ' -f2 "$dir/$f.txt" | median)
  done
  a1=$(/usr/bin/python3 "$root/bench/peak_memory.py" "$bin/kvr-cli" criticar --threads 1 "${args[@]}" | cut -d' ' -f2)
  an=$(/usr/bin/python3 "$root/bench/peak_memory.py" "$bin/kvr-cli" criticar --threads "$threads" "${args[@]}" |
         cut -d' ' -f2)
  echo "$n records each:"
  echo "  --threads 1   $t1_w s wall, $t1_c s CPU, RssAnon $a1 KiB, /pgdbf = $(awk "BEGIN{printf \"%.2f\", $t1_w / $pg_w}")"
  echo "  --threads $threads   $tn_w s wall, $tn_c s CPU, RssAnon $an KiB, /pgdbf = $(awk "BEGIN{printf \"%.2f\", $tn_w / $pg_w}")"
  echo "  pgdbf         $pg_w s wall, $pg_c s CPU"
  echo "  --threads 1 / --threads $threads wall = $(awk "BEGIN{printf \"%.2f\", $t1_w / $tn_w}")," \
       "RssAnon + $(( (an - a1) / 1024 )) MiB for $((threads - 1)) workers (target <= 4 MiB each)"
done
