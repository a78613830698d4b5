#!/usr/bin/env bash
# The findings files against the run without them, on the realistic pair
# (about one record in sixteen fails a field check, half the records meet a
# coverage criticism and a quarter of the claims have no policy: some 0.8
# finding rows per record, so a million records each give more rows than a
# sheet holds and the workbook goes on in a second sheet):
#   bash bench/findings.sh [BUILD_DIR [BASELINE_BUILD_DIR]]
#                                           (bench/run.sh runs it too)
# Four commands in interleaved rounds (bench/interleaved.py): the whole
# kvr-cli criticar without findings, with --findings .csv, .jsonl and .xlsx;
# with a baseline build (main's, say) its kvr-cli's runs without findings,
# with .csv and with .jsonl join the same rounds, and their ratios follow.
# The runs open the catalogue exclusively: for a pair of one's own while
# others run the benchmark, KVR_PAIR_BENCH_DIR names another folder prefix.
# Medians of wall and CPU time, peak RssAnon over the rounds, at 100,000 and
# 1,000,000 records each, and their ratios (the workbook's against the
# CSV's); then the workbook's sheets, read from its zip directory and each
# sheet's dimension, against the CSV's rows.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
bin=$build/bin
baseline=${2:-}
pair=${KVR_PAIR_BENCH_DIR:-/tmp/kvr-pair-bench}
rounds=${KVR_BENCH_ROUNDS:-5}

echo "== --findings on the realistic pair (median of $rounds interleaved rounds; wall s, CPU s, peak RssAnon KiB)"
for n in 100000 1000000; do
  dir=$pair-$n
  [ -f "$dir/sinistros.dbf" ] || "$bin/pair_bench" --generate="$dir" --records=$n
  run="$bin/kvr-cli criticar --program-dir $dir --output $dir/log.txt"
  data="$dir/riscos.dbf $dir/sinistros.dbf"
  base=()
  if [ -n "$baseline" ]; then
    brun="$baseline/bin/kvr-cli criticar --program-dir $dir --output $dir/log.txt"
    base=(base-none "$brun $data" base-csv "$brun --findings $dir/ocorrencias.csv $data"
          base-jsonl "$brun --findings $dir/ocorrencias.jsonl $data")
  fi
  times=$(/usr/bin/python3 "$root/bench/interleaved.py" "$rounds" \
    none "$run $data" \
    csv "$run --findings $dir/ocorrencias.csv $data" \
    jsonl "$run --findings $dir/ocorrencias.jsonl $data" \
    xlsx "$run --findings $dir/ocorrencias.xlsx $data" "${base[@]}")
  rows=$(($(wc -l < "$dir/ocorrencias.csv") - 1))
  echo "$times" | awk -v n=$n -v rows=$rows '
      { wall[$1] = $2; cpu[$1] = $3; anon[$1] = $4; print "  " $0 }
      END {
        printf "%s records each, %d rows: csv/none = %.2f, jsonl/none = %.2f (targets <= 1.3), xlsx/csv = %.2f (target <= 2.0)\n",
          n, rows, wall["csv"] / wall["none"], wall["jsonl"] / wall["none"], wall["xlsx"] / wall["csv"]
        printf "  CPU time beside: csv/none = %.2f, jsonl/none = %.2f, xlsx/csv = %.2f\n",
          cpu["csv"] / cpu["none"], cpu["jsonl"] / cpu["none"], cpu["xlsx"] / cpu["csv"]
        printf "  RssAnon over the run without: csv %+d, jsonl %+d, xlsx %+d KiB (target <= 16384)\n",
          anon["csv"] - anon["none"], anon["jsonl"] - anon["none"], anon["xlsx"] - anon["none"]
        if ("base-none" in wall)
          printf "  baseline: csv/none = %.2f, jsonl/none = %.2f (CPU %.2f, %.2f); its none against this none = %.2f\n",
            wall["base-csv"] / wall["base-none"], wall["base-jsonl"] / wall["base-none"],
            cpu["base-csv"] / cpu["base-none"], cpu["base-jsonl"] / cpu["base-none"], wall["base-none"] / wall["none"]
      }'
  /usr/bin/python3 - "$dir/ocorrencias.xlsx" "$rows" <<'PY'
import re, sys, zipfile
# The sheets' names from the workbook part, each findings sheet's rows from
# its dimension (the library writes it first): the rows go on past a sheet's
# 1,048,576, header included, and add up to the CSV's.
book = zipfile.ZipFile(sys.argv[1])
names = re.findall(r'<sheet name="([^"]*)"', book.read("xl/workbook.xml").decode())
rows = []
for i, name in enumerate(names, start=1):
    with book.open("xl/worksheets/sheet%d.xml" % i) as part:
        ref = re.search(rb'<dimension ref="A1(?::[A-Z]+(\d+))?"', part.read(4096)).group(1)
    if name.startswith("Ocorr"):
        rows.append(int(ref or 1) - 1)
ok = sum(rows) == int(sys.argv[2]) and all(r == 1048575 for r in rows[:-1])
print("  workbook sheets %s; findings rows per sheet %s: %s" % (names, rows, "as the CSV" if ok else "NOT as the CSV"))
PY
done
