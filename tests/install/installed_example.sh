#!/usr/bin/env bash
# installed_example.sh BUILD_DIR EXAMPLES_DIR WITH_WINDOW
# Installs the build into a fresh prefix and checks the installed tree: the
# programs, the catalogue and the guide in share/kvr, the example files in
# share/doc/kvr/exemplos, the desktop entry and its icon; then runs the example with the installed kvr-cli as a user who
# cannot write the prefix (nobody, when the test runs as root; the prefix
# made read-only otherwise), with an empty home, so the catalogue can only
# come from share/kvr and apolice.ntx cannot go beside it. The report must
# equal the build tree's, timestamps aside, and nothing may be left behind.
# Last, a catalogue file in the user's data folder takes precedence.
set -euo pipefail
build=$1
examples=$2
with_window=$3

scratch=$(mktemp -d)
trap 'chmod -R u+w "$scratch" 2>/dev/null; rm -rf "$scratch"' EXIT
prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "FAIL: $*" >&2; exit 1; }
expected_files=(bin/kvr-cli share/kvr/tabelas.dbf share/kvr/anexos.dbf share/kvr/DadosQdl.DBF
                share/kvr/ajuda/index.html share/kvr/ajuda/exemplo.html share/kvr/ajuda/imagens/janela.png
                share/kvr/ajuda/modelo-relatorio.html
                share/doc/kvr/exemplos/riscos.dbf share/doc/kvr/exemplos/sinistros.dbf
                share/doc/kvr/exemplos/tabelas.dbf share/doc/kvr/exemplos/anexos.dbf
                share/doc/kvr/exemplos/DadosQdl.DBF)
[ "$with_window" = 1 ] && expected_files+=(bin/kvr share/applications/kvr.desktop share/pixmaps/kvr.xpm)
for f in "${expected_files[@]}"; do [ -f "$prefix/$f" ] || fail "$f not installed"; done
[ ! -e "$prefix/bin/tabelas.dbf" ] || fail "a catalogue was installed beside the programs"
if [ "$with_window" = 1 ]; then
  grep -qx 'Exec=kvr' "$prefix/share/applications/kvr.desktop" || fail "desktop entry does not start kvr"
  grep -qx 'Icon=kvr' "$prefix/share/applications/kvr.desktop" || fail "desktop entry names no icon"
fi

# The example files are copied, so that the other user can read them
# wherever the source tree lies.
data=$scratch/exemplo
home=$scratch/home
temporary=$scratch/tmp
pages=$scratch/paginas
mkdir -p "$data" "$home" "$temporary" "$pages"
cp "$examples/riscos.dbf" "$examples/sinistros.dbf" "$data/"
chmod 1777 "$temporary" "$pages"
run_as=()
if [ "$(id -u)" = 0 ]; then
  chmod 0755 "$scratch"
  chmod -R a+rX "$prefix" "$data"
  chown 65534:65534 "$home"
  run_as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  "${run_as[@]}" test -x "$prefix/bin/kvr-cli" || { echo "cannot run as nobody here: skipped"; exit 0; }
else
  chmod -R a-w "$prefix"
fi

installed=$scratch/installed.txt
(cd "$data" && env -u XDG_DATA_HOME -u XDG_RUNTIME_DIR HOME="$home" TMPDIR="$temporary" LC_ALL=C \
   "${run_as[@]}" "$prefix/bin/kvr-cli" criticar --report-html "$pages/relatorio.html" riscos.dbf sinistros.dbf) \
   >"$installed" 2>/dev/null || fail "the installed kvr-cli did not complete the example run"
# The report page comes from the template installed beside the guide.
grep -q '<h1>Relatório da crítica KVR</h1>' "$pages/relatorio.html" || fail "no report page from the installed template"
built=$scratch/built.txt
# The build tree's run reads a copy of its catalogue: other tests hold the
# build folder's files meanwhile.
catalogue=$scratch/catalogo
mkdir -p "$catalogue"
cp "$build/bin/tabelas.dbf" "$build/bin/anexos.dbf" "$build/bin/DadosQdl.DBF" "$catalogue/"
(cd "$data" && LC_ALL=C "$build/bin/kvr-cli" criticar --program-dir "$catalogue" riscos.dbf sinistros.dbf) >"$built" 2>/dev/null

untimed() { grep -v -e '^Início do processamento: ' -e '^Fim do processamento: ' "$1"; }
diff <(untimed "$built") <(untimed "$installed") >&2 || fail "the installed run's report differs"
grep -q ' sinistros sem apólice no período' "$installed" || fail "the claims without policy were not listed"
[ -z "$(find "$prefix" -name apolice.ntx)" ] || fail "apolice.ntx left in the installation"
[ -z "$(ls -A "$temporary")" ] || fail "the private index folder was left in $temporary"
[ -z "$(ls -A "$home")" ] || fail "the run wrote into the home folder"

# A catalogue file in the user's data folder makes that folder the catalogue
# for all three files: with tabelas.dbf alone there, the run ends with the
# open error of anexos.dbf in that folder, not with the installed one.
user_catalogue=$home/.local/share/kvr
mkdir -p "$user_catalogue"
cp "$prefix/share/kvr/tabelas.dbf" "$user_catalogue/"
chmod -R a+rX "$home"
errors=$scratch/errors.txt
status=0
(cd "$data" && env -u XDG_DATA_HOME -u XDG_RUNTIME_DIR HOME="$home" TMPDIR="$temporary" LC_ALL=C \
   "${run_as[@]}" "$prefix/bin/kvr-cli" criticar riscos.dbf sinistros.dbf) >/dev/null 2>"$errors" || status=$?
[ "$status" = 1 ] || fail "a run with an incomplete user catalogue ended with status $status"
[ "$(tail -n 1 "$errors")" = "TSmartDBF.InternalOpen: Open error \"$user_catalogue/anexos.dbf\"" ] ||
  fail "the user's catalogue folder was not the one read: $(tail -n 1 "$errors")"
echo "installed tree ok"
