#!/usr/bin/env bash
# Writes the user guide's example report (docs/ajuda/exemplo.html): builds,
# runs the criticism of the bundled example files with Brazilian settings as
# scripts/run-example.sh does, and wraps the report in a page of the guide.
# The invalid-date messages of the run are listed under it. The same run's
# report page (--report-html) is docs/ajuda/exemplo-relatorio.html.
set -euo pipefail
source "$(dirname "$0")/deps.sh"
kvr_install_deps
kvr_build "$KVR_ROOT/build"
cd "$KVR_ROOT"
page=docs/ajuda/exemplo.html
messages=$(mktemp)
trap 'rm -f "$messages"' EXIT
escape() { sed -e 's/&/\&amp;/g' -e 's/</\&lt;/g' -e 's/>/\&gt;/g'; }
{
  cat <<'HEAD'
<!DOCTYPE html>
<html lang="pt-BR">
<head>
<meta charset="utf-8">
<title>VERURIVIZORU KVR — Relatório de exemplo</title>
<link rel="stylesheet" href="estilo.css">
</head>
<body>
<h1>Relatório de exemplo</h1>
<p>O relatório completo da crítica dos arquivos de exemplo
(<code>examples/data/riscos.dbf</code> e <code>examples/data/sinistros.dbf</code>, 3000
riscos e 1500 sinistros com alguns defeitos de propósito), com o catálogo de
exemplo e as configurações regionais do Brasil. O <a href="index.html#relatorio">guia</a>
explica cada bloco.</p>
<pre>
HEAD
  LC_ALL=pt_BR.UTF-8 build/bin/kvr-cli criticar examples/data/riscos.dbf examples/data/sinistros.dbf \
    2>"$messages" | escape
  echo '</pre>'
  echo '<p>Durante a crítica, estas datas impossíveis foram mostradas, uma caixa de cada vez:</p>'
  echo '<pre>'
  escape <"$messages"
  echo '</pre>'
  echo '<p><a href="index.html">Voltar ao guia</a></p>'
  echo '</body>'
  echo '</html>'
} >"$page"
echo "Wrote $page"
LC_ALL=pt_BR.UTF-8 build/bin/kvr-cli criticar --report-html docs/ajuda/exemplo-relatorio.html \
  examples/data/riscos.dbf examples/data/sinistros.dbf >/dev/null 2>&1
echo "Wrote docs/ajuda/exemplo-relatorio.html"
