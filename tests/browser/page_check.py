"""Checks the report page in a real browser, from outside.

Runs kvr-cli criticar on a copy of the example data, once as it is and once
with hostile texts written into a record, each time with --report-html,
--report-json --valores and --findings (JSON Lines). Each page (and the
guide's example page, made from the same data) is opened in headless
chromium, driven through its DevTools pipe, and after loading:

  * the figures in the DOM equal the JSON report's (records, rule lines,
    criticisms, totals per modality, claims without policy);
  * each drill-down's values and first findings equal those the findings
    file gives for its line, and every in-page link has its target;
  * no request leaves the file (the page's own content security policy is
    bypassed, so any outside reference would be requested) and the DOM has
    no script, link, image or frame;
  * a hostile value is shown as text, never run;
  * a screenshot is not blank;
  * printed by chromium --print-to-pdf (A4), each data file's block begins
    a page (pdftotext).

Prints what failed and exits 1, or exits 0.
"""

import argparse
import base64
import collections
import json
import os
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

failures = []


def expect(condition, message):
    if not condition:
        failures.append(message)


class Browser:
    """Headless chromium driven through --remote-debugging-pipe."""

    def __init__(self, chromium, profile):
        self.chromium = chromium
        to_browser_r, self.to_browser = os.pipe()
        self.from_browser, from_browser_w = os.pipe()

        def wire():  # the pipe's ends become the browser's fds 3 and 4
            for fd, target in ((to_browser_r, 3), (from_browser_w, 4)):
                if fd == target:
                    os.set_inheritable(fd, True)
                else:
                    os.dup2(fd, target)

        self.proc = subprocess.Popen(
            [chromium, "--headless", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
             "--remote-debugging-pipe",
             "--user-data-dir=" + profile, "--no-first-run", "--disable-background-networking",
             "--disable-component-update", "--disable-sync", "--disable-extensions",
             "--host-resolver-rules=MAP * ~NOTFOUND", "--window-size=1280,900", "about:blank"],
            preexec_fn=wire, close_fds=False, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self.buffer = b""
        self.next_id = 0
        self.events = []
        target = self.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        self.session = self.call("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        for method in ("Network.enable", "Page.enable"):
            self.call(method, session=self.session)
        self.call("Page.setBypassCSP", {"enabled": True}, session=self.session)

    def message(self):
        while b"\0" not in self.buffer:
            if not select.select([self.from_browser], [], [], 60)[0]:
                raise RuntimeError("chromium gave no answer within 60 s")
            chunk = os.read(self.from_browser, 1 << 16)
            if not chunk:
                raise RuntimeError("chromium closed its pipe")
            self.buffer += chunk
        text, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(text)

    def call(self, method, params=None, session=None):
        self.next_id += 1
        command = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            command["sessionId"] = session
        os.write(self.to_browser, json.dumps(command).encode() + b"\0")
        while True:
            reply = self.message()
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise RuntimeError("%s: %s" % (method, reply["error"]))
                return reply["result"]
            self.events.append(reply)

    def open(self, path):
        self.events = []
        self.call("Page.navigate", {"url": "file://" + os.path.abspath(path)}, session=self.session)
        while not any(e.get("method") == "Page.loadEventFired" for e in self.events):
            self.events.append(self.message())
        return [e["params"]["request"]["url"] for e in self.events
                if e.get("method") == "Network.requestWillBeSent"]

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True},
                           session=self.session)
        return json.loads(result["result"]["value"])

    def screenshot(self):
        data = self.call("Page.captureScreenshot", {"format": "png"}, session=self.session)["data"]
        return base64.b64decode(data)

    def close(self):
        try:
            self.call("Browser.close")
            self.proc.wait(timeout=30)
        except (RuntimeError, OSError, subprocess.TimeoutExpired):
            self.proc.kill()
            self.proc.wait()


# What the page shows, read from its DOM after loading.
READ_DOM = r"""JSON.stringify({
  passes: [...document.querySelectorAll('section.arquivo[data-tabela]')].map(s => ({
    tabela: s.dataset.tabela, registros: +s.dataset.registros,
    regras: [...s.querySelectorAll('tr.regra')].map(r => [r.dataset.campo, +r.dataset.nulo, +r.dataset.dom]),
    antes: [...s.querySelectorAll('tr.regra')].map(r => [...r.querySelectorAll('td.antes')].map(c => c.textContent)),
    criticas: [...s.querySelectorAll('tr.critica')].map(r => +r.dataset.n),
    modalidades: [...s.querySelectorAll('tr.modalidade')].map(r => [+r.dataset.qdl, +r.dataset.arquivo])})),
  semApolice: (e => e ? +e.dataset.n : null)(document.getElementById('sem-apolice-resumo')),
  detalhes: Object.fromEntries([...document.querySelectorAll('details.detalhe')].map(d => [d.id, {
    valores: [...d.querySelectorAll('tr.valor')].map(r => [r.cells[0].textContent, +r.dataset.n]),
    amostras: [...d.querySelectorAll('tr.amostra')].map(r => [...r.cells].map(c => c.textContent)),
    demais: !!d.querySelector('.distintos-demais')}])),
  links: [...document.querySelectorAll('a')].map(a => a.getAttribute('href')),
  ids: [...document.querySelectorAll('[id]')].map(e => e.id),
  outside: [...document.querySelectorAll('script,link,img,iframe,object,embed,image,use,[src],[srcset]')]
    .map(e => e.outerHTML.slice(0, 80)),
  styles: [...document.querySelectorAll('style')].map(s => s.textContent).join('\n'),
  cells: [...document.querySelectorAll('td')].map(c => c.textContent),
  scripts: document.scripts.length})"""


def run_cli(cli, folder, out, locale, previous=None):
    env = dict(os.environ, LC_ALL=locale, LANG=locale)
    result = subprocess.run(
        [cli, "criticar", "--program-dir", folder, "--output", os.path.join(out, "log.txt"),
         "--findings", os.path.join(out, "f.jsonl"), "--report-json", os.path.join(out, "r.json"),
         "--valores", "--report-html", os.path.join(out, "r.html")] +
        (["--compare-with", previous] if previous else []) + [
         os.path.join(folder, "riscos.dbf"), os.path.join(folder, "sinistros.dbf")],
        env=env, capture_output=True)
    expect(result.returncode in (0, 3), "kvr-cli exited %d: %s" % (result.returncode, result.stderr[-500:]))
    report = json.load(open(os.path.join(out, "r.json"), encoding="utf-8"))
    # The page shows an empty text where JSON Lines gives null.
    rows = [{k: "" if v is None else v for k, v in json.loads(line).items()}
            for line in open(os.path.join(out, "f.jsonl"), encoding="utf-8")]
    return report, rows


def line_rows(line_id, report, rows):
    """The findings of the line a drill-down's id names."""
    if line_id == "sem-apolice":
        return [r for r in rows if r["verificacao"] == "sem_apolice"], False
    pass_part, line = line_id.split("-", 1)
    index = int(pass_part[1:]) - 1
    p = report["arquivos"][index]
    if line[0] == "r":
        campo = p["relatorio"]["regras"][int(line[1:]) - 1]["campo"]
        return [r for r in rows if r["tabela"] == p["tabela"] and r["campo"] == campo], True
    # A criticism runs over the passes of its kind of file so far.
    kind = {q["tabela"] for q in report["arquivos"][:index + 1] if q["tipo"] == p["tipo"]}
    return [r for r in rows if r["tabela"] in kind and r["verificacao"] == "critica %d" % int(line[1:])], True


def earlier_cells(rule):
    """A rule line's two "Antes" cells as the JSON report's figures give them."""
    if rule["anterior"] is None:
        return ["novo", "novo"]
    return ["%d (%s%d)" % (rule["anterior"][k], "+" if rule["variacao"][k] > 0 else "", rule["variacao"][k])
            for k in ("erro_nulo", "erro_dom")]


def check_dom(name, dom, report, rows):
    blocks = [p for p in report["arquivos"]]
    expect(len(dom["passes"]) == len(blocks), "%s: %d blocks, report %d" % (name, len(dom["passes"]), len(blocks)))
    lines = 0
    for shown, p in zip(dom["passes"], blocks):
        expect(shown["tabela"] == p["tabela"] and shown["registros"] == p["total_registros"],
               "%s: block %r vs %r" % (name, shown["tabela"], p["tabela"]))
        r = p["relatorio"]
        if r is None:
            expect(not shown["regras"], "%s %s: rule lines without a report" % (name, p["tabela"]))
            continue
        expect(shown["regras"] == [[x["campo"], x["erro_nulo"], x["erro_dom"]] for x in r["regras"]],
               "%s %s: rule lines differ" % (name, p["tabela"]))
        expect(shown["criticas"] == [c["quantidade"] for c in r["criticas"]], "%s %s: criticisms" % (name, p["tabela"]))
        for (qdl, arquivo), c in zip(shown["modalidades"], r["comparacao"]):
            expect(abs(qdl - c["valor_qdl"]) < 0.006 and abs(arquivo - c["valor_arquivo"]) < 0.006,
                   "%s %s %s: totals %r vs %r" % (name, p["tabela"], c["modalidade"], (qdl, arquivo), c))
        lines += sum(x["valores"] is not None for x in r["regras"] + r["criticas"])
        if report["comparacao_anterior"] is not None:
            expect(shown["antes"] == [earlier_cells(x) for x in r["regras"]],
                   "%s %s: earlier figures %r" % (name, p["tabela"], shown["antes"][:3]))
        else:
            expect(all(not cells for cells in shown["antes"]), "%s: earlier figures without a comparison" % name)
    claims = report["sinistros_sem_apolice"]
    expect(dom["semApolice"] == (claims["quantidade"] if claims else None), "%s: claims without policy" % name)
    lines += bool(claims and claims["valores"])
    expect(len(dom["detalhes"]) == lines, "%s: %d drill-downs, report %d" % (name, len(dom["detalhes"]), lines))
    for line_id, shown in dom["detalhes"].items():
        mine, counted = line_rows(line_id, report, rows)
        samples = [[str(x["registro"]), x["apolice"], x["endosso"], x["item"], x["valor"], x["mensagem"]]
                   for x in mine[:20]]
        expect(shown["amostras"] == samples, "%s %s: samples %r, findings %r" % (name, line_id, shown["amostras"][:2], samples[:2]))
        counts = collections.Counter(x["valor"] for x in mine)
        top = sorted(counts.items(), key=lambda vc: (-vc[1], vc[0].encode("cp1252", "replace")))[:10]
        if counted and not shown["demais"]:
            expect(shown["valores"] == [list(t) for t in top], "%s %s: values %r, findings %r" % (name, line_id, shown["valores"][:2], top[:2]))
        else:
            expect(shown["valores"] == [], "%s %s: counts shown beside no counting" % (name, line_id))
    for href in dom["links"]:
        expect(href is not None and href.startswith("#") and href[1:] in dom["ids"], "%s: link %r" % (name, href))
    expect(not dom["outside"] and dom["scripts"] == 0, "%s: outside elements %r" % (name, dom["outside"]))
    for word in ("url(", "@import", "http:", "https:"):
        expect(word not in dom["styles"], "%s: style holds %r" % (name, word))


def png_pixels(data):
    """The distinct pixels of an 8-bit RGB(A) PNG and how many are not white."""
    expect(data[:8] == b"\x89PNG\r\n\x1a\n", "screenshot is no PNG")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        chunk = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", chunk)
        elif kind == b"IDAT":
            idat += chunk
        pos += 12 + length
    width, height, depth, colour = header[:4]
    step = {2: 3, 6: 4}[colour]
    raw, stride = zlib.decompress(idat), width * step
    previous, distinct, coloured = bytearray(stride), set(), 0
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - step] if i >= step else 0
            b, c = previous[i], previous[i - step] if i >= step else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        for x in range(0, stride, step * 4):
            pixel = bytes(line[x:x + 3])
            distinct.add(pixel)
            coloured += pixel != b"\xff\xff\xff"
        previous = line
    return len(distinct), coloured / (width * height / 4)


def print_to_pdf(chromium, page, path, work):
    """The page printed by chromium's own --print-to-pdf (its A4 @page)."""
    subprocess.run([chromium, "--headless", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                    "--no-first-run", "--user-data-dir=" + os.path.join(work, "print-profile"),
                    "--no-pdf-header-footer", "--print-to-pdf=" + path, "file://" + os.path.abspath(page)],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)


def check_printed(name, chromium, page, report, work):
    path = os.path.join(work, name + ".pdf")
    print_to_pdf(chromium, page, path, work)
    expect(os.path.exists(path), "%s: not printed" % name)
    text = subprocess.run(["pdftotext", "-layout", path, "-"], capture_output=True, text=True).stdout
    firsts = [page.strip().splitlines()[0].strip() for page in text.split("\f") if page.strip()]
    for p in report["arquivos"]:
        heading = "%s (%s):" % (p["tabela"], p["tipo"])
        expect(any(first.startswith(heading) for first in firsts), "%s: %r does not begin a page (%r)" % (name, heading, firsts))
    if report["sinistros_sem_apolice"]:
        expect("Sinistros sem apólice" in firsts, "%s: the claims without policy do not begin a page" % name)


def check_page(browser, name, page, report, rows, work, hostile=None):
    requests = browser.open(page)
    expect(all(url.startswith("file://") for url in requests), "%s: requests %r" % (name, requests))
    dom = browser.evaluate(READ_DOM)
    check_dom(name, dom, report, rows)
    if hostile:
        for text in hostile:
            expect(text in dom["cells"], "%s: %r not shown as text" % (name, text))
    distinct, coloured = png_pixels(browser.screenshot())
    expect(distinct > 8 and coloured > 0.02, "%s: blank screenshot (%d colours, %.3f not white)" % (name, distinct, coloured))
    check_printed(name, browser.chromium, page, report, work)


def hostile_copy(examples, folder):
    """The example data with one risk record's policy and start date made
    into markup: the date fails its check, so both reach the drill-down."""
    for name in os.listdir(examples):
        if name.lower().endswith(".dbf"):
            shutil.copy(os.path.join(examples, name), folder)
    path = os.path.join(folder, "riscos.dbf")
    data = bytearray(open(path, "rb").read())
    header, record = struct.unpack("<HH", data[8:12])
    offsets, pos = {}, 32
    at = 1
    while data[pos] != 0x0D:
        offsets[data[pos:pos + 11].split(b"\0")[0].decode()] = (at, data[pos + 16])
        at += data[pos + 16]
        pos += 32
    for field, text in (("APOLICE", b"<i>&\"'</i>"), ("INICIO_VIG", b"<script>")):
        start, width = offsets[field]
        data[header + start:header + start + width] = text.ljust(width)[:width]
    open(path, "wb").write(bytes(data))
    return ["<script>", "<i>&\"'</i>"]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", required=True)
    parser.add_argument("--examples", required=True)
    parser.add_argument("--example-page", required=True, help="the guide's page of the example data")
    parser.add_argument("--chromium", default="chromium")
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="kvr-page-")
    browser = Browser(args.chromium, os.path.join(work, "profile"))
    try:
        plain, hostile = os.path.join(work, "plain"), os.path.join(work, "hostile")
        for folder in (plain, hostile):
            os.makedirs(folder)
        for name in os.listdir(args.examples):
            if name.lower().endswith(".dbf"):
                shutil.copy(os.path.join(args.examples, name), plain)
        report, rows = run_cli(args.cli, plain, plain, "pt_BR.UTF-8")
        check_page(browser, "example (guide)", args.example_page, report, rows, work)
        check_page(browser, "example", os.path.join(plain, "r.html"), report, rows, work)
        texts = hostile_copy(args.examples, hostile)
        # Compared with the plain run: the hostile record changes two lines.
        report, rows = run_cli(args.cli, hostile, hostile, "C.UTF-8", os.path.join(plain, "r.json"))
        expect(report["comparacao_anterior"] is not None, "hostile: no comparison")
        check_page(browser, "hostile", os.path.join(hostile, "r.html"), report, rows, work, texts)
    finally:
        browser.close()
        shutil.rmtree(work, ignore_errors=True)
    for failure in failures[:50]:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
