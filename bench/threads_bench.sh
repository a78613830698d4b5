#!/usr/bin/env bash
# The whole kvr-cli criticar on the realistic pair (pair_bench's) with
# --threads 1 and --threads N beside pgdbf dumping both files, at 1,000,000
# and 3,000,000 records each (KVR_BENCH_SIZES to choose others), all in one
# interleaved run (bench/interleaved.py: rounds alternating every command,
# medians of wall and CPU time, user + system, and the peak RssAnon). Then
# each figure against pgdbf, the growth from the smallest size to the
# largest two sizes, the private memory each extra worker adds and the
# private memory from the smallest size to the largest.
#   bash bench/threads_bench.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-$root/build}/bin
pair=${KVR_PAIR_BENCH_DIR:-/tmp/kvr-pair-bench}
rounds=${KVR_BENCH_ROUNDS:-5}
threads=${KVR_BENCH_THREADS:-8}
read -r -a sizes <<< "${KVR_BENCH_SIZES:-1000000 3000000}"

commands=()
for n in "${sizes[@]}"; do
  dir=$pair-$n
  [ -f "$dir/sinistros.dbf" ] || "$bin/pair_bench" --generate="$dir" --records="$n" > /dev/null
  run="$bin/kvr-cli criticar --program-dir $dir --output $dir/log.txt $dir/riscos.dbf $dir/sinistros.dbf"
  commands+=("t1-$n" "${run/criticar/criticar --threads 1}"
             "t$threads-$n" "${run/criticar/criticar --threads $threads}"
             "pgdbf-$n" "sh -c 'pgdbf $dir/riscos.dbf > /dev/null && pgdbf $dir/sinistros.dbf > /dev/null'")
done
echo "== criticar --threads 1 / --threads $threads against pgdbf dumping both files" \
  "(one interleaved run, medians of $rounds rounds; wall s, CPU s, peak RssAnon KiB)"
/usr/bin/python3 "$root/bench/interleaved.py" "$rounds" "${commands[@]}" |
  awk -v t="t$threads" -v workers=$((threads - 1)) -v sizes="${sizes[*]}" '
  { wall[$1] = $2; anon[$1] = $4; print "  " $0 }
  END {
    count = split(sizes, s, " ")
    for (i = 1; i <= count; ++i)
      printf "%s records each: --threads 1 / pgdbf = %.2f (target <= 0.7), %s / pgdbf = %.2f (target <= 0.5),"  \
             " RssAnon %+d KiB for %d workers (%.0f KiB each, target <= 4096)\n", s[i],
             wall["t1-" s[i]] / wall["pgdbf-" s[i]], t, wall[t "-" s[i]] / wall["pgdbf-" s[i]],
             anon[t "-" s[i]] - anon["t1-" s[i]], workers, (anon[t "-" s[i]] - anon["t1-" s[i]]) / workers
    if (count < 2) exit
    a = s[count - 1]; b = s[count]
    printf "growth %s/%s: --threads 1 %.2f, %s %.2f, pgdbf %.2f (target <= 3.05 from 1M to 3M)\n", b, a,
           wall["t1-" b] / wall["t1-" a], t, wall[t "-" b] / wall[t "-" a], wall["pgdbf-" b] / wall["pgdbf-" a]
    printf "RssAnon %s - %s: --threads 1 %+d KiB, %s %+d KiB (target <= 8192)\n", s[count], s[1],
           anon["t1-" s[count]] - anon["t1-" s[1]], t, anon[t "-" s[count]] - anon[t "-" s[1]]
  }'
