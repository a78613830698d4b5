"""Checks what one kvr-cli criticar run wrote besides its log, from outside.

The findings file is read back with the csv module (";" separated, UTF-8
with a byte-order mark, CR LF) and with the json module (JSON Lines); both
must hold the same rows, the CSV with an apostrophe before every cell a
spreadsheet would take for a formula. The JSON report is validated against its schema.
Then the findings are compared with the counts the log itself prints:

  * every rule line: the "nulo" rows of its table and field equal its
    ErroNulo, the "tamanho", "data" and "dominio" rows its ErroDom;
  * every criticism count of a file's report: the "critica N" rows of the
    passes over that kind of file (risks or claims) up to that report;
  * the claims without policy: one "sem_apolice" row per listed claim, of
    the table the claims file was read under last;
  * every row's mensagem, made again from its columns;

and the JSON report's figures with the log's. When the report carries the
lines' failing values (--valores), each line's most frequent values and
first findings are checked against the findings rows.

Prints what failed and exits 1, or exits 0.
"""

import argparse
import collections
import csv
import datetime
import html.parser
import io
import json
import re
import sys

import jsonschema

COLUMNS = ["tabela", "arquivo", "registro", "apolice", "endosso", "item",
           "campo", "verificacao", "valor", "depende", "mensagem", "gravidade"]
JSON_ONLY = ["critica", "tipo", "classe", "cobertura"]
FIELD_CHECKS = {"nulo", "tamanho", "data", "dominio"}
RULE_LINE = "=" * 80

failures = []


def expect(condition, message):
    if not condition:
        failures.append(message)


def csv_cell(text):
    """A JSON Lines text as the CSV form writes it: a cell a spreadsheet would
    run (a first "=", "+", "-", "@", tab or CR, not a plain number) gets an
    apostrophe."""
    if text[:1] in ("=", "+", "-", "@", "\t", "\r") and not re.fullmatch(r"[+-]?\d+(\.\d+)?", text):
        return "'" + text
    return text


def as_csv(rows):
    return [{k: v if k == "registro" else csv_cell(v) for k, v in row.items()} for row in rows]


def expected_message(row):
    campo, valor, v = row["campo"], row["valor"], row["verificacao"]
    shown = valor.rstrip("".join(chr(c) for c in range(33)))
    shown = '"%s"' % (shown if len(shown) <= 60 else shown[:60] + "[\u2026]")
    if v == "nulo":
        return campo + " sem valor"
    if v == "tamanho":
        return None  # the expected length is the rule's: checked by its form below
    if v == "data":
        return "%s %s n\u00e3o \u00e9 uma data v\u00e1lida" % (campo, shown)
    if v == "dominio":
        return "%s %s fora do dom\u00ednio" % (campo, shown) + (" para " + row["depende"] if row["depende"] else "")
    if v == "sem_apolice":
        return "Sinistro sem ap\u00f3lice correspondente no arquivo de riscos"
    tipo, classe, cobertura = re.fullmatch(r"tipo=(-?\d+);classe=(-?\d+);cobertura=(-?\d+)", valor).groups()
    return "Cr\u00edtica %s: tipo %s, classe %s, cobertura %s" % (v.split()[1], tipo, classe, cobertura)


def check_message(row):
    expected = expected_message(row)
    if expected is None:
        length = len(row["valor"].strip("".join(chr(c) for c in range(33))))
        expect(re.fullmatch(re.escape(row["campo"]) + " com tamanho %d, esperado \\d+" % length,
                            row["mensagem"]), "mensagem of %r" % row)
    else:
        expect(row["mensagem"] == expected, "mensagem %r, expected %r" % (row["mensagem"], expected))


def read_csv(path):
    data = open(path, "rb").read()
    expect(data.startswith(b"\xef\xbb\xbf"), "CSV: no byte-order mark")
    text = data[3:].decode("utf-8")
    expect(text == "" or text.endswith("\r\n"), "CSV: does not end with CR LF")
    expect("\n" not in text.replace("\r\n", ""), "CSV: a line end other than CR LF")
    rows = list(csv.reader(io.StringIO(text, newline=""), delimiter=";"))
    expect(rows and rows[0] == COLUMNS, "CSV header: %r" % (rows[:1],))
    for row in rows[1:]:
        expect(len(row) == len(COLUMNS), "CSV row of %d fields: %r" % (len(row), row))
    return [dict(zip(COLUMNS, row)) for row in rows[1:]]


def check_database_keys(obj):
    """The JSON Lines keys a database takes as they are: what a finding lacks
    is null (never ""), a criticism's number and parts are numbers that
    agree with verificacao and valor, gravidade tells criticisms apart."""
    for key in ("apolice", "endosso", "item", "campo", "valor", "depende"):
        expect(obj[key] != "", "JSONL %s is \"\" rather than null: %r" % (key, obj))
    criticism = re.fullmatch(r"critica (\d+)", obj["verificacao"])
    expect(obj["gravidade"] == ("critica" if criticism else "falha"), "gravidade of %r" % obj)
    if criticism:
        parts = "tipo=%d;classe=%d;cobertura=%d" % (obj["tipo"], obj["classe"], obj["cobertura"])
        expect(obj["critica"] == int(criticism.group(1)) and obj["valor"] == parts, "criticism parts of %r" % obj)
    else:
        expect([obj[k] for k in JSON_ONLY] == [None] * 4, "criticism parts of %r" % obj)


def read_jsonl(path):
    """The rows as the CSV holds them (null read as an empty cell)."""
    rows = []
    with open(path, "rb") as f:
        for line in f.read().decode("utf-8").splitlines():
            obj = json.loads(line)
            keys = list(obj)
            expect(keys in (COLUMNS + JSON_ONLY, COLUMNS + JSON_ONLY + ["execucao"]), "JSONL keys: %r" % keys)
            expect(isinstance(obj["registro"], int), "JSONL registro not a number")
            check_database_keys(obj)
            obj["registro"] = str(obj["registro"])
            rows.append({c: "" if obj[c] is None else obj[c] for c in COLUMNS})
    return rows


def parse_log(path):
    """The log's file blocks (table, kind, records, rule rows, criticism
    counts) and its list of claims without policy."""
    lines = open(path, "rb").read().decode("cp1252").split("\r\n")
    blocks, claims, summary = [], None, None
    i = 0
    while i < len(lines):
        line = lines[i]
        if line.startswith("Arquivo: "):
            block = {"arquivo": line[len("Arquivo: "):], "rules": [], "criticisms": {},
                     "kind": None, "records": int(lines[i + 1].split(": ")[1])}
            i += 4  # blank, header
            while i < len(lines) and lines[i] and lines[i] != RULE_LINE:
                tabela, campo, nulo, _, dom, _ = lines[i].split()
                block["rules"].append((tabela, campo, int(nulo), int(dom)))
                i += 1
            blocks.append(block)
            continue
        if line.startswith("Cr\xedticas no arquivo de "):
            blocks[-1]["kind"] = "riscos" if line.endswith("Riscos") else "sinistros"
        m = re.match(r"Cr\xedtica (\d+) - ", line)
        if m:
            blocks[-1]["criticisms"][int(m.group(1))] = int(lines[i + 1].split()[0])
            i += 2
            continue
        if line.startswith("Tipo Classe Ap\xf3lice"):
            claims = []
            i += 1
            while lines[i] != RULE_LINE:
                claims.append(lines[i])
                i += 1
        m = re.match(r"(\d+) sinistros sem ap\xf3lice", line)
        if m:
            summary = int(m.group(1))
        i += 1
    return blocks, claims, summary


def check_invariant(rows, blocks, claims, summary, passes):
    kind_of = {p["tabela"]: p["tipo"] for p in passes}
    order = [p["tabela"] for p in passes]
    claims_tables = [p["tabela"] for p in passes if p["tipo"] == "sinistros"]
    for row in rows:
        check_message(row)
        v = row["verificacao"]
        expect(v in FIELD_CHECKS or v == "sem_apolice" or re.fullmatch(r"critica ([1-9]|1[0-8])", v),
               "verificacao %r" % v)
        expect(int(row["registro"]) >= 1, "registro %r" % row["registro"])
        if v == "sem_apolice":
            expect(row["tabela"] == claims_tables[-1] and row["campo"] == "",
                   "claim row not of the last claims table, or with a field: %r" % row)
        else:
            expect(row["tabela"] in kind_of, "row of a table without pass: %r" % row)
    for block in blocks:
        if not block["rules"]:
            continue
        tabela = block["rules"][0][0]
        for t, campo, nulo, dom in block["rules"]:
            mine = [r for r in rows if r["tabela"] == t and r["campo"] == campo]
            got_nulo = sum(r["verificacao"] == "nulo" for r in mine)
            got_dom = sum(r["verificacao"] in FIELD_CHECKS - {"nulo"} for r in mine)
            expect(got_nulo == nulo, "%s %s: %d nulo rows, ErroNulo %d" % (t, campo, got_nulo, nulo))
            expect(got_dom == dom, "%s %s: %d domain rows, ErroDom %d" % (t, campo, got_dom, dom))
        seen = order[:order.index(tabela) + 1]
        same_kind = {t for t in seen if kind_of[t] == block["kind"]}
        for n, count in block["criticisms"].items():
            got = sum(r["verificacao"] == "critica %d" % n and r["tabela"] in same_kind for r in rows)
            expect(got == count, "%s criticism %d: %d rows, report %d" % (tabela, n, got, count))
    missing = [r for r in rows if r["verificacao"] == "sem_apolice"]
    if claims is None:
        expect(not missing, "sem_apolice rows without the stage")
    else:
        expect(len(missing) == summary == len(claims),
               "sem_apolice rows %d, listed %d, summary %s" % (len(missing), len(claims), summary))
        for row, line in zip(missing, claims):
            expect(line[12:34].rstrip() == row["apolice"], "claim %r vs %r" % (line, row))


def iso_date(text):
    """inivig / fimvig as the report gives them: YYYY-MM-DD for a date."""
    try:
        return datetime.datetime.strptime(text, "%Y%m%d").strftime("%Y-%m-%d") if len(text) == 8 else None
    except ValueError:
        return None


def check_tidy(report):
    """Amounts at two decimals at most (every amount field of these files
    has two), the insurer's name without trailing blanks, the period's
    bounds as ISO dates or flagged."""
    name = report["seguradora"]["nome"]
    expect(name == name.rstrip(), "insurer name %r has trailing blanks" % name)
    period = report["periodo_referencia"]
    for raw, iso, flag in (("inivig", "inicio", "inicio_e_data"), ("fimvig", "fim", "fim_e_data")):
        date = iso_date(period[raw])
        expect(period[flag] == (date is not None) and period[iso] == (date or period[raw]),
               "period %s: %r" % (raw, period))
    for p in report["arquivos"]:
        for row in (p["relatorio"] or {}).get("comparacao", []):
            for key in ("valor_qdl", "valor_arquivo"):
                text = repr(float(row[key]))
                expect("e" in text or len(text.split(".")[1]) <= 2, "%s %s %s = %s" % (p["tabela"], row["modalidade"], key, text))


def check_report(report, blocks, summary, rows, complete):
    check_tidy(report)
    reported = [p for p in report["arquivos"] if p["relatorio"] is not None]
    expect(len(reported) == len([b for b in blocks if b["rules"] or b["criticisms"]]),
           "report blocks differ from the log's")
    for p, block in zip(reported, [b for b in blocks if b["rules"] or b["criticisms"]]):
        expect(p["total_registros"] == block["records"], "Total de Registros of %s" % p["tabela"])
        got = [(p["tabela"], r["campo"], r["erro_nulo"], r["erro_dom"]) for r in p["relatorio"]["regras"]]
        expect(got == block["rules"], "rule lines of %s: %r vs %r" % (p["tabela"], got, block["rules"]))
        counts = {c["numero"]: c["quantidade"] for c in p["relatorio"]["criticas"]}
        expect(counts == block["criticisms"], "criticisms of %s" % p["tabela"])
    if summary is None:
        expect(report["sinistros_sem_apolice"] is None, "claims summary without the stage")
    else:
        expect(report["sinistros_sem_apolice"]["quantidade"] == summary, "claims summary count")
    findings = report["ocorrencias"]
    expect(findings["quantidade"] == len(rows), "ocorrencias.quantidade %d, rows %d"
           % (findings["quantidade"], len(rows)))
    expect(findings["completo"] == complete, "ocorrencias.completo")


def expected_values(mine, counted):
    """A line's drill-down as its findings rows give it."""
    samples = [{"registro": int(r["registro"]), "apolice": r["apolice"], "endosso": r["endosso"],
                "item": r["item"], "valor": r["valor"], "mensagem": r["mensagem"]} for r in mine[:20]]
    counts = collections.Counter(r["valor"] for r in mine)
    ranked = sorted(counts.items(), key=lambda vc: (-vc[1], vc[0].encode("cp1252", "replace")))
    top = [{"valor": v, "quantidade": c} for v, c in ranked[:10]] if counted else []
    return top, samples


def check_values(name, values, mine, counted=True):
    if not mine:
        expect(values is None, "%s: values without findings" % name)
        return
    if values is None:
        failures.append("%s: no values for %d findings" % (name, len(mine)))
        return
    top, samples = expected_values(mine, counted)
    got = values["amostras"]
    expect(got == samples, "%s: samples %r, findings %r" % (name, got[:3], samples[:3]))
    expect(values["contados"] == counted, "%s: contados" % name)
    if values["distintos_demais"]:
        expect(values["mais_frequentes"] == [], "%s: counts beside distintos_demais" % name)
    else:
        expect(values["mais_frequentes"] == top, "%s: top values %r, findings %r"
               % (name, values["mais_frequentes"][:3], top[:3]))


def check_drill_down(report, rows):
    seen = []  # the passes so far: a criticism's values run over those of its kind
    for p in report["arquivos"]:
        seen.append(p)
        if p["relatorio"] is None:
            continue
        mine = [r for r in rows if r["tabela"] == p["tabela"]]
        kind = {q["tabela"] for q in seen if q["tipo"] == p["tipo"]}
        for rule in p["relatorio"]["regras"]:
            check_values("%s %s" % (p["tabela"], rule["campo"]), rule["valores"],
                         [r for r in mine if r["campo"] == rule["campo"]])
        for c in p["relatorio"]["criticas"]:
            check_values("%s critica %d" % (p["tabela"], c["numero"]), c["valores"],
                         [r for r in rows if r["tabela"] in kind and r["verificacao"] == "critica %d" % c["numero"]])
    if report["sinistros_sem_apolice"] is not None:
        check_values("sem_apolice", report["sinistros_sem_apolice"]["valores"],
                     [r for r in rows if r["verificacao"] == "sem_apolice"], counted=False)


def check_changes(name, figure, now, before):
    """A figure's anterior and variacao against the earlier report's."""
    if before is None:
        expect(figure.get("anterior", 0) is None and figure.get("variacao", 0) is None,
               "%s: anterior without an earlier line" % name)
        return
    expect(figure.get("anterior") == before, "%s: anterior %r, earlier %r" % (name, figure.get("anterior"), before))
    change = {k: now[k] - before[k] for k in before}
    got = figure.get("variacao") or {}
    expect(set(got) == set(change) and all(abs(got[k] - change[k]) < 1e-6 for k in change),
           "%s: variacao %r, expected %r" % (name, got, change))


def check_comparison(report, previous):
    """Every figure both reports have against the earlier report."""
    c = report["comparacao_anterior"]
    expect(c is not None and c["versao_esquema"] == previous.get("versao_esquema", 1), "comparacao_anterior %r" % c)
    expect(c["mesma_seguradora"] == (c["seguradora"] == report["seguradora"]["codigo"].strip()
                                     == previous["seguradora"]["codigo"].strip()), "mesma_seguradora")
    earlier = {p["tabela"]: p for p in previous["arquivos"]}
    only_here, only_there = [], [t for t in earlier if t not in {p["tabela"] for p in report["arquivos"]}]
    for p in report["arquivos"]:
        was = earlier.get(p["tabela"])
        if was is None:
            only_here.append(p["tabela"])
            continue
        check_changes(p["tabela"], p, {"total_registros": p["total_registros"]},
                      {"total_registros": was["total_registros"]})
        if p["relatorio"] is None or was["relatorio"] is None:
            continue
        rules = {r["campo"]: r for r in was["relatorio"]["regras"]}
        for r in p["relatorio"]["regras"]:
            before = rules.get(r["campo"])
            if before is None:
                only_here.append("%s.%s" % (p["tabela"], r["campo"]))
            check_changes("%s %s" % (p["tabela"], r["campo"]), r, r,
                          before and {"erro_nulo": before["erro_nulo"], "erro_dom": before["erro_dom"]})
        here = {r["campo"] for r in p["relatorio"]["regras"]}
        only_there += ["%s.%s" % (p["tabela"], k) for k in rules if k not in here]
        for c_now, c_was in zip(p["relatorio"]["criticas"], was["relatorio"]["criticas"]):
            check_changes("%s critica %d" % (p["tabela"], c_now["numero"]), c_now, c_now,
                          {"quantidade": c_was["quantidade"]})
        for m_now, m_was in zip(p["relatorio"]["comparacao"], was["relatorio"]["comparacao"]):
            check_changes("%s %s" % (p["tabela"], m_now["modalidade"]), m_now, m_now,
                          {k: m_was[k] for k in ("valor_qdl", "valor_arquivo")})
    expect(sorted(c["so_nesta"]) == sorted(only_here) and sorted(c["so_na_anterior"]) == sorted(only_there),
           "so_nesta %r / so_na_anterior %r, expected %r / %r" % (c["so_nesta"], c["so_na_anterior"], only_here, only_there))
    claims, claims_was = report["sinistros_sem_apolice"], previous["sinistros_sem_apolice"]
    if claims and claims_was:
        check_changes("sem_apolice", claims, claims, {"quantidade": claims_was["quantidade"]})


class PageError(html.parser.HTMLParser):
    """The error section of a report page: its where-line and message."""

    def __init__(self):
        super().__init__()
        self.found, self.texts, self.current = False, {}, None

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if attrs.get("id") == "erro":
            self.found = True
        if attrs.get("class") in ("onde", "mensagem"):
            self.current = attrs["class"]
            self.texts[self.current] = ""

    def handle_endtag(self, tag):
        if tag == "p":
            self.current = None

    def handle_data(self, data):
        if self.current:
            self.texts[self.current] += data


def check_page_error(page, report):
    parser = PageError()
    parser.feed(open(page, encoding="utf-8").read())
    error = report["erro"]
    expect(parser.found == (error is not None), "page: error section %s" % parser.found)
    if error is not None:
        expect(parser.texts.get("mensagem") == error["mensagem"], "page: error %r" % parser.texts)
        expect(parser.texts.get("onde") == error["onde"], "page: where %r, report %r" % (parser.texts, error["onde"]))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--log", required=True)
    parser.add_argument("--csv", required=True)
    parser.add_argument("--jsonl", required=True)
    parser.add_argument("--report", required=True)
    parser.add_argument("--schema", required=True)
    parser.add_argument("--error", help="the run's error line (standard error's last line)")
    parser.add_argument("--values", action="store_true", help="the report carries the lines' values")
    parser.add_argument("--previous", help="the earlier report the run compared with")
    parser.add_argument("--page", help="the run's report page")
    args = parser.parse_args()

    rows = read_jsonl(args.jsonl)
    expect(read_csv(args.csv) == as_csv(rows), "CSV and JSON Lines rows differ")
    report = json.load(open(args.report, encoding="utf-8"))
    jsonschema.validate(report, json.load(open(args.schema, encoding="utf-8")))
    blocks, claims, summary = parse_log(args.log)
    if args.error is None:
        expect(report["erro"] is None and report["fim"] is not None, "a completed run with erro")
        check_invariant(rows, blocks, claims, summary, report["arquivos"])
    else:
        expect(report["erro"] is not None and report["erro"]["mensagem"] == args.error,
               "erro %r, standard error %r" % (report["erro"], args.error))
        expect(report["fim"] is None, "fim of a run ended by an error")
    check_report(report, blocks, summary, rows, args.error is None)
    if args.values:
        check_drill_down(report, rows)
    if args.page:
        check_page_error(args.page, report)
    if args.previous:
        check_comparison(report, json.load(open(args.previous, encoding="utf-8")))
    for failure in failures[:50]:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
