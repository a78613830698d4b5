"""Reads a findings workbook with openpyxl, as another maker's spreadsheet
tools read it, and checks it:

  * the sheets: "Ocorrências", "Ocorrências 2", ... then "Resumo" and
    "Execução"; every findings sheet but the last full (sheet_rows rows,
    the header's included), each with the bold header row, frozen below it,
    and an autofilter over the header and all its rows;
  * every cell: never a formula; registro a number; every other one text,
    whose value, the workbook's _xHHHH_ escapes read back, is the finding's
    value, or, when that is longer than a cell holds, its start followed by
    "[…]";
  * the findings rows equal the run's JSON Lines rows, "Resumo" equals the
    JSON report's rule lines, criticisms and claims without policy (ErroDom
    split into tamanho, data and dominio counted from the rows), "Execução"
    tells the findings' count and how the run ended;

or, with --expected, equal what an expected document lists; and the zip
whole (every entry's CRC-32 right). With --same-as, every entry of the zip
but the library's creation time (docProps/core.xml) is the same bytes, still
deflated, as the other workbook's. With --part
the JSON Lines rows are a part of the run's findings (the rows a window
shows): "Resumo" splits ErroDom by those rows alone, so the split need not
add up to the report's ErroDom.

Prints what failed and exits 1, or exits 0.
"""

import argparse
import json
import re
import struct
import sys
import zipfile

import openpyxl

COLUMNS = ["tabela", "arquivo", "registro", "apolice", "endosso", "item",
           "campo", "verificacao", "valor", "depende", "mensagem", "gravidade"]
SUMMARY = ["tabela", "campo ou cr\u00edtica", "ErroNulo", "ErroDom", "tamanho", "data",
           "dominio", "quantidade"]
SHEET_ROWS = 1048576
CELL_LIMIT = 32767
CUT = "[\u2026]"
ESCAPE = re.compile(r"_x([0-9A-Fa-f]{4})_")

failures = []


def expect(condition, message):
    if not condition:
        failures.append(message)


def unescape(text):
    return ESCAPE.sub(lambda m: chr(int(m.group(1), 16)), text)


def written_length(text):
    """The characters a text takes in a cell: an escape for each control
    character but tab and LF, and for the underscore of a text's own escape."""
    n = 0
    for i, c in enumerate(text):
        own_escape = c == "_" and ESCAPE.match(text, i) is not None
        n += 7 if (ord(c) < 0x20 and c not in "\t\n") or own_escape else 1
    return n


def check_text(cell, expected, where):
    raw = "" if cell.value is None else cell.value
    expect(cell.data_type in ("s", "n") and isinstance(raw, str),
           "%s: not text (%s, %r)" % (where, cell.data_type, cell.value))
    if not isinstance(raw, str):
        return
    expect(len(raw) <= CELL_LIMIT, "%s: %d characters" % (where, len(raw)))
    if written_length(expected) <= CELL_LIMIT:
        expect(unescape(raw) == expected, "%s: %r, expected %r" % (where, raw[:80], expected[:80]))
    else:
        kept = raw[:-len(CUT)]
        expect(raw.endswith(CUT) and expected.startswith(unescape(kept)) and len(raw) > CELL_LIMIT - 7,
               "%s: a long text not cut as it should be (%d characters)" % (where, len(raw)))


def check_cell(cell, expected, where):
    expect(cell.data_type != "f", "%s: a formula" % where)
    if isinstance(expected, str):
        check_text(cell, expected, where)
    else:
        expect(cell.data_type == "n" and cell.value == expected,
               "%s: %r (%s), expected the number %r" % (where, cell.value, cell.data_type, expected))


def check_table(sheet, rows, where, first_row=1):
    for r, expected_row in enumerate(rows, start=first_row):
        for c, expected in enumerate(expected_row, start=1):
            cell = sheet.cell(r, c)
            if expected is None:
                expect(cell.value is None, "%s row %d column %d: %r, expected none" % (where, r, c, cell.value))
            else:
                check_cell(cell, expected, "%s row %d column %d" % (where, r, c))


def check_header(sheet, header, last_row):
    check_table(sheet, [header], sheet.title)
    expect(all(sheet.cell(1, c).font.b for c in range(1, len(header) + 1)),
           "%s: header not bold" % sheet.title)
    expect(sheet.freeze_panes == "A2", "%s: frozen at %r" % (sheet.title, sheet.freeze_panes))
    last_column = openpyxl.utils.get_column_letter(len(header))
    expect(sheet.auto_filter.ref == "A1:%s%d" % (last_column, last_row),
           "%s: autofilter %r" % (sheet.title, sheet.auto_filter.ref))
    for c in range(1, len(header) + 1):
        width = sheet.column_dimensions[openpyxl.utils.get_column_letter(c)].width
        expect(width is not None and width >= 6, "%s: column %d width %r" % (sheet.title, c, width))


def check_findings(book, rows, sheet_rows):
    per_sheet = sheet_rows - 1
    sheets = max(1, -(-len(rows) // per_sheet))
    names = ["Ocorr\u00eancias"] + ["Ocorr\u00eancias %d" % n for n in range(2, sheets + 1)]
    expect(book.sheetnames == names + ["Resumo", "Execu\u00e7\u00e3o"], "sheets %r" % book.sheetnames)
    for n, name in enumerate(names):
        if name not in book.sheetnames:
            continue
        sheet = book[name]
        mine = rows[n * per_sheet:(n + 1) * per_sheet]
        expect(sheet.max_row == len(mine) + 1, "%s: %d rows, expected %d" % (name, sheet.max_row, len(mine) + 1))
        check_header(sheet, COLUMNS, len(mine) + 1)
        check_table(sheet, [[v if v != "" else None for v in row] for row in mine], name, first_row=2)


def summary_of(report, rows, part=False):
    split = {}
    for row in rows:
        if row[7] in ("tamanho", "data", "dominio"):
            counts = split.setdefault((row[0], row[6]), {"tamanho": 0, "data": 0, "dominio": 0})
            counts[row[7]] += 1
    out, claims_table = [], None
    for p in report["arquivos"]:
        if p["tipo"] == "sinistros":
            claims_table = p["tabela"]
        if p["relatorio"] is None:
            continue
        for r in p["relatorio"]["regras"]:
            counts = split.get((p["tabela"], r["campo"]), {"tamanho": 0, "data": 0, "dominio": 0})
            expect(part or sum(counts.values()) == r["erro_dom"], "split of %s %s" % (p["tabela"], r["campo"]))
            out.append([p["tabela"], r["campo"], r["erro_nulo"], r["erro_dom"], counts["tamanho"],
                        counts["data"], counts["dominio"], None])
        for c in p["relatorio"]["criticas"]:
            out.append([p["tabela"], "Cr\u00edtica %d - %s" % (c["numero"], c["rotulo"])] + [None] * 5
                       + [c["quantidade"]])
    if report["sinistros_sem_apolice"] is not None:
        out.append([claims_table, "Sinistros sem ap\u00f3lice"] + [None] * 5
                   + [report["sinistros_sem_apolice"]["quantidade"]])
    return out


def check_summary(book, summary):
    if "Resumo" not in book.sheetnames:
        return
    sheet = book["Resumo"]
    expect(sheet.max_row == len(summary) + 1, "Resumo: %d rows, expected %d" % (sheet.max_row, len(summary) + 1))
    check_header(sheet, SUMMARY, len(summary) + 1)
    check_table(sheet, summary, "Resumo", first_row=2)


def run_facts(book):
    if "Execu\u00e7\u00e3o" not in book.sheetnames:
        return {}
    sheet = book["Execu\u00e7\u00e3o"]
    for row in sheet.iter_rows():
        for cell in row:
            expect(cell.data_type != "f", "Execu\u00e7\u00e3o: a formula")
    return {row[0]: "" if row[1] is None else row[1] for row in sheet.iter_rows(values_only=True)}


def check_run_facts(book, report, rows):
    facts = run_facts(book)
    company = report["seguradora"]["codigo"]
    if report["seguradora"]["nome"].strip():
        company += " - " + report["seguradora"]["nome"].rstrip()
    expect(facts.get("Seguradora") == company, "Seguradora %r" % facts.get("Seguradora"))
    period = report["periodo_analise"].split(": ", 1)[-1]
    expect(facts.get("Per\u00edodo de an\u00e1lise") == period, "period %r" % facts.get("Per\u00edodo de an\u00e1lise"))
    for p in report["arquivos"]:
        expect(facts.get("Arquivo (%s)" % p["tabela"]) == p["arquivo"], "file of %s" % p["tabela"])
    expect(facts.get("In\u00edcio"), "no start")
    expect(facts.get("Vers\u00e3o do programa"), "no version")
    expect(facts.get("Ocorr\u00eancias") == len(rows), "count %r, rows %d" % (facts.get("Ocorr\u00eancias"), len(rows)))
    if report["erro"] is None:
        expect(facts.get("Resultado") == "Conclu\u00edda" and facts.get("Fim"), "result %r" % facts.get("Resultado"))
        expect("Erro" not in facts, "an error in a completed run")
    else:
        expect(str(facts.get("Resultado")).startswith("Interrompida por erro") and not facts.get("Fim"),
               "result %r of a run ended by an error" % facts.get("Resultado"))
        expect(facts.get("Erro") == report["erro"]["mensagem"], "Erro %r" % facts.get("Erro"))


def raw_entries(path):
    """Each entry's name, CRC-32, size and deflated bytes, in order."""
    entries = []
    with zipfile.ZipFile(path) as book, open(path, "rb") as f:
        for info in book.infolist():
            f.seek(info.header_offset)
            name_size, extra_size = struct.unpack("<HH", f.read(30)[26:30])
            f.seek(info.header_offset + 30 + name_size + extra_size)
            entries.append((info.filename, info.CRC, info.file_size, f.read(info.compress_size)))
    return entries


def check_zip(path, same_as):
    with zipfile.ZipFile(path) as book:
        bad = book.testzip()
    expect(bad is None, "zip entry %r damaged" % bad)
    if same_as:
        ours = [e for e in raw_entries(path) if e[0] != "docProps/core.xml"]
        theirs = [e for e in raw_entries(same_as) if e[0] != "docProps/core.xml"]
        expect([e[0] for e in ours] == [e[0] for e in theirs], "entries differ")
        for a, b in zip(ours, theirs):
            expect(a == b, "%s differs from %s's" % (a[0], same_as))


def read_jsonl(path):
    with open(path, "rb") as f:
        return [[obj[c] if obj[c] is not None else "" for c in COLUMNS]
                for obj in map(json.loads, f.read().decode("utf-8").splitlines())]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--xlsx", required=True)
    parser.add_argument("--jsonl", help="the same run's findings as JSON Lines")
    parser.add_argument("--report", help="the same run's JSON report")
    parser.add_argument("--expected", help="a document: sheet_rows, rows, resumo, execucao")
    parser.add_argument("--part", action="store_true", help="the JSON Lines rows are a part of the run's")
    parser.add_argument("--same-as", help="a workbook of the same rows")
    args = parser.parse_args()

    check_zip(args.xlsx, args.same_as)

    book = openpyxl.load_workbook(args.xlsx)
    if args.expected:
        expected = json.load(open(args.expected, encoding="utf-8"))
        check_findings(book, expected["rows"], expected["sheet_rows"])
        check_summary(book, expected["resumo"])
        facts = run_facts(book)
        for name, value in expected["execucao"].items():
            expect(facts.get(name) == value, "Execu\u00e7\u00e3o %s: %r, expected %r" % (name, facts.get(name), value))
    else:
        rows = read_jsonl(args.jsonl)
        report = json.load(open(args.report, encoding="utf-8"))
        check_findings(book, rows, SHEET_ROWS)
        check_summary(book, summary_of(report, rows, args.part))
        check_run_facts(book, report, rows)
    for failure in failures[:50]:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
