// The batch manifest is outside input: every form a spreadsheet or a script
// writes is read, every other text is refused with the line it fails at, and
// a batch whose pairs share a data file (however it is named) is refused
// before anything runs, by kvr-cli lote as a whole too.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cli/BatchManifest.h"
#include "platform/Exception.h"
#include "tests/hardening/CliProcess.h"
#include "tests/support/TempDir.h"

namespace kvr::test {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Binary mode keeps CR LF as written. A file that can't be opened reads as an empty string, so
// comparing the result with a non-empty text also fails when the file is gone.
std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}
using cli::ParseBatchManifest;
using cli::TBatchPair;

// The expected pairs are plain string lists that EXPECT_EQ can compare and print; the line number
// of a pair is not checked through them.
struct TReadCase {
  const char* what;
  std::string text;
  std::vector<std::vector<std::string>> pairs;  // risks, claims, name
};

TEST(BatchManifestTest, ReadsEveryFormOfTheCsv) {
  const std::vector<TReadCase> cases = {
      {"commas, no names", "riscos,sinistros\na/r1.dbf,a/s1.dbf\n",
       {{"a/r1.dbf", "a/s1.dbf", "r1"}}},
      {"semicolons, byte-order mark, CR LF, header in capitals",
       "\xef\xbb\xbfRISCOS;Sinistros;NOME\r\nr.dbf;s.dbf;lote 1\r\nr2.dbf;s2.dbf;\r\n",
       {{"r.dbf", "s.dbf", "lote 1"}, {"r2.dbf", "s2.dbf", "r2"}}},
      {"quoted fields: separator, doubled quote, line end, blanks kept",
       "riscos,sinistros,nome\n\"a,b.dbf\",\"x \"\"y\"\".dbf\",\"n\"\n\" r.dbf\",\"s\ns.dbf\",\n",
       {{"a,b.dbf", "x \"y\".dbf", "n"}, {" r.dbf", "s\ns.dbf", " r"}}},
      {"empty rows skipped, no final line end, no extension",
       "riscos;sinistros\n\n;s.dbf\r\n\r\nr;\n;\n;\"\"",
       {{"", "s.dbf", "s"}, {"r", "", "r"}, {"", "", "par6"}, {"", "", "par7"}}},
      {"a dot file keeps its name; the last extension goes",
       "riscos,sinistros\n/x/.riscos,/x/s.dbf\nr.tar.dbf,s\n",
       {{"/x/.riscos", "/x/s.dbf", ".riscos"}, {"r.tar.dbf", "s", "r.tar"}}},
  };
  for (const TReadCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::vector<std::string>> got;
    for (const TBatchPair& p : ParseBatchManifest(c.text)) got.push_back({p.risks, p.claims, p.name});
    EXPECT_EQ(got, c.pairs);
  }
}

TEST(BatchManifestTest, RefusesAnyOtherTextWithItsRow) {
  // One character over the limit of 200 that the message states.
  const std::string name201(201, 'n');
  // The expected texts are the starts of messages in a single-byte encoding. A literal is split
  // after an escape such as \xe7 when the next letter is also a hex digit, which the escape would
  // otherwise swallow. The NUL case needs the s suffix, as a plain literal would end at that byte.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "Lista de pares, linha 1: a linha de cabe\xe7" "alho"},
      {"\xef\xbb\xbf", "Lista de pares, linha 1: a linha de cabe\xe7" "alho"},
      {"riscos", "Lista de pares, linha 1: a linha de cabe\xe7" "alho"},
      {"riscos\tsinistros\nr\ts\n", "Lista de pares, linha 1: a linha de cabe\xe7" "alho"},
      {"riscos,claims\nr,s\n", "Lista de pares, linha 1: a linha de cabe\xe7" "alho"},
      {"riscos,sinistros,nome,extra\nr,s,n,x\n", "Lista de pares, linha 1: a linha de cabe\xe7" "alho"},
      {"riscos,sinistros\n", "Lista de pares: n\xe3o indica nenhum par"},
      {"riscos,sinistros\n\n\r\n", "Lista de pares: n\xe3o indica nenhum par"},
      {"riscos,sinistros\nr,s,n\n", "Lista de pares, linha 2: a linha tem 3 campos, o cabe\xe7" "alho 2"},
      {"riscos,sinistros,nome\nr.dbf\n", "Lista de pares, linha 2: a linha tem 1 campos, o cabe\xe7" "alho 3"},
      {"riscos,sinistros\n\"r,s\n", "Lista de pares, linha 2: um campo entre aspas n\xe3o tem as aspas que o fecham"},
      {"riscos,sinistros\nr,\"s\"x\n", "Lista de pares, linha 2: h\xe1 texto depois das aspas que fecham um campo"},
      {"riscos,sinistros\nr,s\nr\0x,s2\n"s, "Lista de pares, linha 3: um campo cont\xe9m um byte NUL"},
      {"riscos,sinistros,nome\nr,s,a/b\n", "Lista de pares, linha 2: o nome \"a/b\" n\xe3o pode conter"},
      {"riscos,sinistros,nome\nr,s,a\x01\n", "Lista de pares, linha 2: o nome"},
      {"riscos,sinistros,nome\nr,s,..\n", "Lista de pares, linha 2: o nome \"..\" n\xe3o \xe9 um nome de arquivo"},
      {"riscos,sinistros,nome\nr,s," + name201 + "\n", "Lista de pares, linha 2: o nome tem mais de 200"},
      {"riscos,sinistros\na/r.dbf,s1\nb/r.dbf,s2\n", "Lista de pares, linha 3: o nome \"r\" \xe9 tamb\xe9m o da linha 2"},
      {"riscos,sinistros,nome\nr1,s1,x\n\"a\nb/r2\",s2,\nr3,s3,x\n", "Lista de pares, linha 5: o nome \"x\" \xe9 tamb\xe9m o da linha 2"},
  };
  for (const auto& [text, error] : cases) {
    SCOPED_TRACE(text);
    try {
      ParseBatchManifest(text);
      ADD_FAILURE() << "accepted";
    } catch (const Exception& e) {
      // Searching backwards from position 0 can match at the start alone, so this is a prefix
      // test.
      EXPECT_EQ(e.Message().rfind(error, 0), 0u) << e.Message();
    }
  }
}

// Links and other spellings must be recognised as one file, also when it is the risks file of one
// pair and the claims file of another. A missing file has no identity on disk, so there the two
// paths themselves must be found equal despite the doubled slash.
TEST(BatchManifestTest, PairsSharingADataFileAreRefusedHoweverItIsNamed) {
  TTempDir dir;
  std::ofstream(dir.Path("r.dbf")) << "x";
  std::ofstream(dir.Path("s.dbf")) << "x";
  // Both targets must exist by now: a hard link can't be made to a missing file, and a dangling
  // symbolic link would not test identity.
  fs::create_hard_link(dir.Path("r.dbf"), dir.Path("hard.dbf"));
  fs::create_symlink(dir.Path("s.dbf"), dir.Path("link.dbf"));
  const std::string d = dir.Dir();
  // The name is built from the line, so the pairs of a case differ in name and can clash through
  // their data files alone.
  const auto pair = [](std::string r, std::string s, int line) {
    return TBatchPair{std::move(r), std::move(s), "n" + std::to_string(line), line};
  };
  const std::vector<std::pair<const char*, std::vector<TBatchPair>>> shared = {
      {"the same path", {pair(d + "/r.dbf", "", 2), pair(d + "/r.dbf", "", 3)}},
      {"another spelling", {pair(d + "/r.dbf", "", 2), pair("", d + "/./r.dbf", 3)}},
      {"a hard link", {pair(d + "/r.dbf", "", 2), pair(d + "/hard.dbf", "", 3)}},
      {"a symbolic link", {pair("", d + "/s.dbf", 2), pair(d + "/link.dbf", "", 3)}},
      {"a missing file twice", {pair(d + "/none.dbf", "", 2), pair(d + "//none.dbf", "", 3)}},
  };
  for (const auto& [what, pairs] : shared) {
    SCOPED_TRACE(what);
    try {
      cli::RefuseSharedDataFiles(pairs);
      ADD_FAILURE() << "accepted";
    } catch (const Exception& e) {
      // The later row is the one refused, and the message must also point back to the earlier one.
      EXPECT_EQ(e.Message().rfind("Lista de pares, linha 3: o arquivo de dados \"", 0), 0u) << e.Message();
      EXPECT_NE(e.Message().find("est\xe1 tamb\xe9m na linha 2"), std::string::npos) << e.Message();
    }
  }
  // Blank boxes name no file; one pair may name a file twice (its own run
  // reports that), and distinct files pass.
  EXPECT_NO_THROW(cli::RefuseSharedDataFiles(
      {pair("", "", 2), pair("", "", 3), pair(d + "/r.dbf", d + "/hard.dbf", 4),
       pair(d + "/s.dbf", d + "/other.dbf", 5)}));
}

// kvr-cli lote refuses a bad manifest, or one that cannot be read, before
// anything runs: status 1, the reason on standard error, no output made.
TEST(BatchManifestTest, LoteRefusesBeforeAnythingRuns) {
  TTempDir dir;
  const std::string d = dir.Dir();
  // Returns the full path, so the case table below can write a manifest and name it in one
  // expression.
  const auto write = [&](const std::string& name, const std::string& text) {
    std::ofstream(dir.Path(name), std::ios::binary) << text;
    return dir.Path(name);
  };
  write("r.dbf", "x");
  ::mkfifo(dir.Path("fila.csv").c_str(), 0600);
  // Must come before the case table, which writes resumo.csv into this folder; a stream does not
  // create missing folders.
  fs::create_directory(dir.Path("out"));
  // Standard error is UTF-8, unlike the exception texts above, so \xe7 becomes \xc3\xa7 here. The
  // garbage manifest passes its length, 7, to keep the NUL bytes. The FIFO has no writer, so a
  // plain blocking open for reading would hang the test instead of refusing.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {write("shared.csv", "riscos,sinistros,nome\nr.dbf,,a\n./r.dbf,,b\n"),
       "Lista de pares, linha 3: o arquivo de dados"},
      {write("garbage.csv", std::string("\x7f" "ELF\0\0\x01", 7)), "Lista de pares, linha 1: a linha de cabe\xc3\xa7" "alho"},
      {dir.Path("fila.csv"), "N\xc3\xa3o foi poss\xc3\xadvel ler \"" + dir.Path("fila.csv") + "\": n\xc3\xa3o \xc3\xa9 um arquivo comum"},
      {d, "n\xc3\xa3o \xc3\xa9 um arquivo comum"},
      {dir.Path("missing.csv"), "N\xc3\xa3o foi poss\xc3\xadvel ler \"" + dir.Path("missing.csv") + "\": o arquivo n\xc3\xa3o existe"},
      {write("input.csv", "riscos,sinistros,nome\nr.dbf,,r\n" + dir.Path("out/x.log.txt") + ",,x\n"),
       "\xc3\xa9 um dos arquivos de entrada"},
      // The manifest itself where the summary goes.
      {write("out/resumo.csv", "riscos,sinistros\nr.dbf,\n"), "\xc3\xa9 um dos arquivos de entrada"},
  };
  // This is the risks file of pair "x" in input.csv, lying where an output of that pair would go.
  std::ofstream(dir.Path("out/x.log.txt")) << "a data file named like an output";
  for (const auto& [manifest, error] : cases) {
    SCOPED_TRACE(manifest);
    // Counted anew for each manifest, since the folder already holds resumo.csv and x.log.txt; a
    // refusal must leave the number unchanged.
    const auto entries = std::distance(fs::directory_iterator(dir.Path("out")), {});
    const TCliResult r = RunCli({"lote", "--program-dir", d, "--output-dir", dir.Path("out"), manifest});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(error), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path("out")), {}), entries);
  }
  // The count can't show an overwritten file, so the manifest that lies at the summary's path is
  // compared by content.
  EXPECT_EQ(ReadFile(dir.Path("out/resumo.csv")), "riscos,sinistros\nr.dbf,\n");
  // The manifest is well formed here, so the refusal comes from the output folder, which is a
  // regular file. The whole error is compared, including the slash added to the path.
  const TCliResult file = RunCli({"lote", "--program-dir", d, "--output-dir", dir.Path("r.dbf"),
                                write("ok.csv", "riscos,sinistros\nr.dbf,\n")});
  EXPECT_EQ(file.status, 1);
  EXPECT_EQ(file.err, "--output-dir: \"" + dir.Path("r.dbf") + "/\" n\xc3\xa3o \xc3\xa9 uma pasta\n");
}

}  // namespace
}  // namespace kvr::test
