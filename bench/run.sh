#!/usr/bin/env bash
# Runs the benchmarks by hand and prints their figures:
#   bash bench/run.sh [BUILD_DIR]
# BUILD_DIR defaults to build/, the tree scripts/test.sh builds (the default
# build type, RelWithDebInfo: optimised as a release is, with debug data).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
bin=$build/bin

# --- The table engine ---------------------------------------------------------
# (a) raw 4096-byte reads, (b) the cursor walk reading every field as variant,
# (c) kvr-cli dump against pgdbf, and peak memory by file size, on the
# risks-like file generated into $KVR_ENGINE_BENCH_DIR (default /tmp/kvr-bench).
(
  export KVR_BENCH_DIR=${KVR_ENGINE_BENCH_DIR:-/tmp/kvr-bench}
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
)

# --- Many fields -------------------------------------------------------------
# Peak RSS of dump, criticar and index on a file of 2,046 one-byte fields
# (character, then number) beside the same command on a one-field file, one
# record each: memory must not grow with the field count (target: within
# 16 MiB, 16384 KiB).
(
  wide=${KVR_WIDE_BENCH_DIR:-/tmp/kvr-wide-bench}
  mkdir -p "$wide"
  cp "$bin/tabelas.dbf" "$bin/anexos.dbf" "$bin/DadosQdl.DBF" "$wide/"
  /usr/bin/python3 - "$wide" <<'PY'
import struct, sys
def write(path, fields, letter):
    header = bytearray(struct.pack("<BBBBIHH20x", 3, 124, 1, 1, 1, 32 + 32 * fields + 1, 1 + fields))
    for i in range(fields):
        header += (b"F%d" % i).ljust(11, b"\0") + letter + bytes(4) + bytes([1, 0]) + bytes(14)
    open(path, "wb").write(bytes(header) + b"\r" + b" " + b"1" * fields + b"\x1a")
for name, fields, letter in [("one", 1, b"C"), ("wide_c", 2046, b"C"), ("wide_n", 2046, b"N")]:
    write(f"{sys.argv[1]}/{name}.dbf", fields, letter)
    write(f"{sys.argv[1]}/{name}_claims.dbf", fields, letter)
PY
  peak() { /usr/bin/time -f "%M" -o "$wide/peak.txt" "$@" > /dev/null 2>&1 || true; cat "$wide/peak.txt"; }
  echo "== peak RSS (KiB) with 2,046 fields against one field (target: difference <= 16384)"
  for kind in wide_c wide_n; do
    for cmd in dump criticar index; do
      for f in one "$kind"; do
        case $cmd in
          dump) set -- dump "$wide/$f.dbf" ;;
          criticar) set -- criticar --program-dir "$wide" "$wide/$f.dbf" "$wide/${f}_claims.dbf" ;;
          index) set -- index --key F0 --output "$wide/out.ntx" "$wide/$f.dbf" ;;
        esac
        if [ "$f" = one ]; then base=$(peak "$bin/kvr-cli" "$@"); else many=$(peak "$bin/kvr-cli" "$@"); fi
      done
      echo "$kind $cmd: one field $base, 2,046 fields $many, difference $((many - base))"
    done
  done
)

# --- The criticism run --------------------------------------------------------
# The whole kvr-cli criticar on a million risks and a million claims, and each
# file criticised alone, beside the plain scan of the two files (run_bench)
# and pgdbf dumping them; peak memory at two sizes.
export KVR_BENCH_DIR=${KVR_BENCH_DIR:-/tmp/kvr-run-bench}
small=$KVR_BENCH_DIR-small
mkdir -p "$KVR_BENCH_DIR" "$small"
[ -f "$KVR_BENCH_DIR/sinistros.dbf" ] || "$bin/kvr-example-data" "$KVR_BENCH_DIR" 1000000 1000000
[ -f "$small/sinistros.dbf" ] || "$bin/kvr-example-data" "$small" 100000 100000
"$bin/run_bench" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
  --benchmark_out="$KVR_BENCH_DIR/run.json" --benchmark_out_format=json
# Each file criticised alone (no claims-without-policy stage) against the
# plain scan of both files, medians of the same run.
/usr/bin/python3 - "$KVR_BENCH_DIR/run.json" <<'PY'
import json, sys
runs = {b["run_name"]: b["real_time"] for b in json.load(open(sys.argv[1]))["benchmarks"]
        if b.get("aggregate_name") == "median"}
scan = runs["BM_PlainScanBothFiles/real_time"]
alone = runs["BM_CriticismWithoutClaimsStage/real_time"]
print(f"criticism of each file alone {alone:.0f} ms, plain scan of both {scan:.0f} ms, "
      f"ratio = {alone / scan:.2f} (target <= 2)")
PY

seconds() { /usr/bin/time -f "%e s, %M KiB peak" "$@" > /dev/null 2> >(tail -1 >&2); }
for dir in "$small" "$KVR_BENCH_DIR"; do
  echo "== $(basename "$dir")"
  echo -n "kvr-cli criticar: "
  seconds "$bin/kvr-cli" criticar --program-dir "$dir" "$dir/riscos.dbf" "$dir/sinistros.dbf"
  sleep 0.2
  echo -n "kvr-cli criticar, risks alone: "
  seconds "$bin/kvr-cli" criticar --program-dir "$dir" "$dir/riscos.dbf" ""
  sleep 0.2
  echo -n "kvr-cli criticar, claims alone: "
  seconds "$bin/kvr-cli" criticar --program-dir "$dir" "" "$dir/sinistros.dbf"
  sleep 0.2
  echo -n "pgdbf both files: "
  seconds sh -c "pgdbf '$dir/riscos.dbf' > /dev/null && pgdbf '$dir/sinistros.dbf' > /dev/null"
  sleep 0.2
done

# --- The whole run on a realistic pair -------------------------------------------
# kvr-cli criticar --output on risks in random order of policy and wide
# claims (409-byte records, a quarter without policy), beside pgdbf dumping
# both files and the engine's plain scan of both (pair_bench --scan), each
# the best of $runs whole-process runs; then peak private memory (RssAnon,
# sampled) and peak resident set at 100,000 and 1,000,000 records of each.
pair=${KVR_PAIR_BENCH_DIR:-/tmp/kvr-pair-bench}
runs=${KVR_BENCH_RUNS:-3}
for n in 100000 1000000; do
  [ -f "$pair-$n/sinistros.dbf" ] || "$bin/pair_bench" --generate="$pair-$n" --records=$n
done
# The best of $runs runs: "wall_s rss_anon_kib rss_kib" of the fastest.
best_of() {
  local best="" line
  for _ in $(seq "$runs"); do
    line=$(/usr/bin/python3 "$root/bench/peak_memory.py" "$@")
    if [ -z "$best" ] || awk "BEGIN{exit !(${line%% *} < ${best%% *})}"; then best=$line; fi
    sleep 0.2
  done
  echo "${best% *}"
}
echo "== the whole run on the realistic pair (best of $runs; s, peak RssAnon KiB, peak RSS KiB)"
for n in 100000 1000000; do
  dir=$pair-$n
  read -r c_t c_anon c_rss < <(best_of "$bin/kvr-cli" criticar --program-dir "$dir" \
    --output "$dir/log.txt" "$dir/riscos.dbf" "$dir/sinistros.dbf")
  read -r p_t _ _ < <(best_of sh -c "pgdbf '$dir/riscos.dbf' && pgdbf '$dir/sinistros.dbf'")
  read -r s_t s_anon s_rss < <(best_of "$bin/pair_bench" --scan="$dir")
  echo "$n records each:"
  echo "  kvr-cli criticar --output  $c_t s  RssAnon $c_anon KiB  RSS $c_rss KiB"
  echo "  pgdbf both files           $p_t s   criticar/pgdbf = $(awk "BEGIN{printf \"%.2f\", $c_t / $p_t}") (target < 1.0)"
  echo "  engine plain scan of both  $s_t s  RssAnon $s_anon KiB  RSS $s_rss KiB"
done

# --- The index build against sort, the whole run against pgdbf ----------------
# kvr-cli index over the realistic risks file (a million risks in random
# policy order) beside LC_ALL=C sort (its defaults) of the same keys,
# extracted beforehand (not counted); then the whole kvr-cli criticar on the
# realistic pair at 100,000, 1,000,000 and 3,000,000 records each, with 1
# and 8 threads, beside pgdbf dumping both files. Medians of $rounds
# interleaved rounds, wall and CPU time (user + system), and the peak
# RssAnon over the rounds.
rounds=${KVR_BENCH_ROUNDS:-5}
interleaved() { /usr/bin/python3 "$root/bench/interleaved.py" "$rounds" "$@"; }
[ -f "$pair-3000000/sinistros.dbf" ] || "$bin/pair_bench" --generate="$pair-3000000" --records=3000000
keys=$pair-1000000/keys.txt
[ -f "$keys" ] || /usr/bin/python3 - "$pair-1000000/riscos.dbf" "$keys" <<'PY'
import struct, sys
# apolice + item of every record, a line each, read straight from the file.
with open(sys.argv[1], "rb") as f:
    count, header, length = struct.unpack_from("<IHH", f.read(32), 4)
    fields, at = {}, 1
    while (d := f.read(32))[0] != 0x0D:
        fields[d[:11].split(b"\0")[0].decode().lower()] = (at, d[16])
        at += d[16]
    (a, al), (i, il) = fields["apolice"], fields["item"]
    f.seek(header)
    with open(sys.argv[2], "wb") as out:
        for _ in range(count):
            r = f.read(length)
            out.write(r[a:a + al] + r[i:i + il] + b"\n")
PY
threads=${KVR_BENCH_THREADS:-8}
echo "== kvr-cli index of 1,000,000 shuffled risks (--threads 1 and $threads) against LC_ALL=C sort" \
  "of their keys (median of $rounds; wall s, CPU s, peak RssAnon KiB)"
ntx=$pair-1000000/apolice-bench.ntx
interleaved index1 "$bin/kvr-cli index --threads 1 --key apolice+item --output $ntx $pair-1000000/riscos.dbf" \
  index$threads "$bin/kvr-cli index --threads $threads --key apolice+item --output $ntx $pair-1000000/riscos.dbf" \
  sort "sh -c 'LC_ALL=C sort $keys > /dev/null'" | awk -v n="index$threads" '
  { wall[$1] = $2; anon[$1] = $4; print "  " $0 }
  END { printf "  index1/sort = %.2f, %s/sort = %.2f (target <= 1.5); RssAnon + %d KiB for %d workers\n",
        wall["index1"] / wall["sort"], n, wall[n] / wall["sort"], anon[n] - anon["index1"], substr(n, 6) - 1 }'
rm -f "$ntx"
# The whole run with --threads 1 and 8 against pgdbf, growth and memory, in
# one interleaved run (bench/threads_bench.sh).
KVR_BENCH_SIZES="100000 1000000 3000000" KVR_BENCH_ROUNDS=$rounds KVR_PAIR_BENCH_DIR=$pair \
  bash "$root/bench/threads_bench.sh" "$build"

# --- The findings files ----------------------------------------------------------
# Without findings, with .csv, .jsonl and .xlsx, interleaved (bench/findings.sh).
bash "$root/bench/findings.sh" "$build"

# --- The report page --------------------------------------------------------------
# The whole run with --report-html (every failing value counted within the
# 64 MiB budget) beside the run without, on the realistic pair of a million
# records each: medians of $rounds interleaved rounds; the page's size.
echo "== --report-html on the realistic pair (median of $rounds; wall s, CPU s, peak RssAnon KiB)"
dir=$pair-1000000
interleaved without "$bin/kvr-cli criticar --program-dir $dir --output $dir/log.txt $dir/riscos.dbf $dir/sinistros.dbf" \
  page "$bin/kvr-cli criticar --program-dir $dir --output $dir/log.txt --report-html $dir/relatorio.html $dir/riscos.dbf $dir/sinistros.dbf" |
  awk '{ wall[$1] = $2; anon[$1] = $4; print "  " $0 }
  END { printf "  page/without = %.2f (target <= 1.10); RssAnon difference %d KiB (target <= 65536)\n",
        wall["page"] / wall["without"], anon["page"] - anon["without"] }'
echo "  page size $(stat -c %s "$dir/relatorio.html") bytes (target <= 5000000)"

# --- The NTX index -------------------------------------------------------------
# The index build over a million risks plus one SeekKey per claim, ordered
# and shuffled, each beside the in-memory sort + binary search it is run with.
echo "== the NTX index: build and lookups against std::sort + binary search"
"$bin/ntx_bench"

# --- The window's log -----------------------------------------------------------
# Private memory from outside: the window's log path (spool + log area) and
# the plain-text edit holding the whole text (the baseline), each at an
# empty log and at a million lines, alternating, best of $runs; then the
# fill, scroll, find and export times.
echo "== the window's log: private memory (RssAnon peak, KiB) at 0 and 1,000,000 lines"
(
  runs=${KVR_BENCH_RUNS:-5}
  declare -A low
  for _ in $(seq "$runs"); do
    for with in area edit; do
      for lines in 0 1000000; do
        read -r _ anon _ _ < <(/usr/bin/python3 "$root/bench/peak_memory.py" "$bin/log_view_bench" --fill=$lines --with=$with)
        key=$with.$lines
        if [ -z "${low[$key]:-}" ] || [ "$anon" -lt "${low[$key]}" ]; then low[$key]=$anon; fi
      done
    done
  done
  for with in area edit; do
    added=$(( ${low[$with.1000000]} - ${low[$with.0]} ))
    echo "$with: empty ${low[$with.0]}  million ${low[$with.1000000]}  added $(awk "BEGIN{printf \"%.1f\", $added / 1024}") MiB"
  done
  echo "(target: the area adds at most 32 MiB)"
)
"$bin/log_view_bench"

# --- Many deliveries at once -----------------------------------------------------
# kvr-cli lote with 16 pairs of 200,000 + 200,000 records, -j 1 against -j 8.
bash "$root/bench/lote_bench.sh" "$build"

# --- Worker threads --------------------------------------------------------------
# The whole run with --threads 1 and --threads 8 against pgdbf.
bash "$root/bench/threads_bench.sh" "$build"

# --- The window's "Ocorrências" --------------------------------------------------
# The first rows of a line with a million findings, against one plain read
# of the same findings spool; the first sorted rows after a click on a
# column. Then private memory from outside, in interleaved rounds: the
# million rows read whole, and read whole and sorted by registro and by
# valor (the spool in $KVR_OCCURRENCES_BENCH_DIR, default /tmp/kvr-occurrences-bench).
echo "== Ocorrencias: the first rows of a million findings, and the first sorted rows"
"$bin/occurrences_bench"
(
  dir=${KVR_OCCURRENCES_BENCH_DIR:-/tmp/kvr-occurrences-bench}
  mkdir -p "$dir"
  spool=$dir/ocorrencias.jsonl
  [ -f "$spool" ] || "$bin/occurrences_bench" --generate="$spool"
  echo "== Ocorrencias: private memory (label, wall s, CPU s, RssAnon peak KiB)"
  /usr/bin/python3 "$root/bench/interleaved.py" "${KVR_BENCH_RUNS:-5}" \
    read "$bin/occurrences_bench --open=$spool" \
    sorted_registro "$bin/occurrences_bench --open=$spool --sort=0" \
    sorted_valor "$bin/occurrences_bench --open=$spool --sort=6"
  echo "(target: sorting adds no more than a few MiB, whatever the rows)"
)
