// The verdict for pipelines, checked from outside: spoiled deliveries run
// through kvr-cli criticar --exit-code --report-json, and only the exit
// status and the report's situacao, codigos and falhas are read, as a
// pipeline would.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <sstream>
#include <memory>
#include <nlohmann/json.hpp>

#include "platform/ByteOrder.h"
#include "tests/audit/CliRun.h"
#include "tests/audit/GeneratedDelivery.h"
#include "tests/audit/StandardFiles.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ShellCommand.h"

namespace kvr::test {
namespace {

using nlohmann::json;

// A delivery: the two boxes, extra options, and what holds a file while
// the run lasts (closed when the delivery goes).
struct TDelivery {
  std::string risks, claims;
  std::vector<std::string> options;
  std::shared_ptr<void> hold;
  std::vector<std::string> launcher;  // what runs kvr-cli, when not itself
};

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The file's header and descriptors with no record after them.
std::string EmptyCopy(const std::string& path) {
  std::string bytes = ReadFileBytes(path);
  bytes.resize(ReadLE16(bytes.data() + 8));
  WriteLE32(bytes.data() + 4, 0);
  return bytes;
}

// A generated delivery in dir (faults in the data, unless clean).
TDelivery Delivery(const TTempDir& dir, TGeneration generation = {}) {
  const TGenerated files = Generate(dir, generation);
  return {files.risks, files.claims, {}, nullptr, {}};
}

TDelivery Faulty(const TTempDir& dir) { return Delivery(dir); }

// Another process holds `path` with the exclusive lock every kvr open takes.
std::shared_ptr<void> Held(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  return std::shared_ptr<void>(nullptr, [fd](void*) { ::close(fd); });
}

// Overwrites `text.size()` bytes of a DBF file: the header's record count
// (bytes 4..7), or the start of a record's first field (cod_seg).
void StateRecords(const std::string& path, uint32_t count) {
  std::string bytes = ReadFileBytes(path);
  WriteLE32(bytes.data() + 4, count);
  WriteFileBytes(path, bytes);
}

void SetFirstField(const std::string& path, uint32_t record, const std::string& text) {
  std::string bytes = ReadFileBytes(path);
  const size_t at = ReadLE16(bytes.data() + 8) + size_t(record - 1) * ReadLE16(bytes.data() + 10) + 1;
  bytes.replace(at, text.size(), text);
  WriteFileBytes(path, bytes);
}

// The delivery made by `make`, then changed by `spoil`.
std::function<TDelivery(const TTempDir&)> Spoiled(std::function<void(const TTempDir&, TDelivery&)> spoil) {
  return [spoil](const TTempDir& dir) {
    TDelivery delivery = Faulty(dir);
    spoil(dir, delivery);
    return delivery;
  };
}

struct TSpoiled {
  const char* name;
  std::function<TDelivery(const TTempDir&)> make;
  const char* situacao;
  std::vector<std::string> codes;  // in the order met
  int status;
};

const TSpoiled kSpoiled[] = {
    {"clean", [](const TTempDir& d) { return Delivery(d, {.faults = false}); }, "aprovado", {}, 0},
    {"faults in the data", Faulty, "com_falhas", {}, 3},
    {"truncated", Spoiled([](auto&, TDelivery& x) { StateRecords(x.risks, 2000); }), "rejeitado",
     {"ARQUIVO_TRUNCADO"}, 4},
    {"padded", Spoiled([](auto&, TDelivery& x) { StateRecords(x.claims, 1); }), "rejeitado",
     {"ARQUIVO_TRUNCADO", "ARQUIVO_TRUNCADO"}, 4},  // the claims file is read under two tables
    {"empty claims", Spoiled([](auto&, TDelivery& x) { WriteFileBytes(x.claims, EmptyCopy(x.claims)); }),
     "rejeitado", {"ARQUIVO_VAZIO", "ARQUIVO_VAZIO"}, 4},
    {"blank claims box", Spoiled([](auto&, TDelivery& x) { x.claims = ""; }), "rejeitado",
     {"ARQUIVO_AUSENTE"}, 4},
    {"missing risks file", Spoiled([](const TTempDir& d, TDelivery& x) { x.risks = d.Path("nada.dbf"); }),
     "rejeitado", {"ARQUIVO_AUSENTE"}, 4},
    {"not DBF", Spoiled([](auto&, TDelivery& x) { WriteFileBytes(x.claims, "no header here, just text"); }),
     "rejeitado", {"ARQUIVO_NAO_DBF"}, 4},
    {"swapped", Spoiled([](auto&, TDelivery& x) { std::swap(x.risks, x.claims); }), "rejeitado",
     {"ESTRUTURA_INCORRETA", "ESTRUTURA_INCORRETA", "ESTRUTURA_INCORRETA"}, 4},
    {"another insurer", Spoiled([](auto&, TDelivery& x) { SetFirstField(x.claims, 3, "00999"); }),
     "rejeitado", {"OUTRA_SEGURADORA", "OUTRA_SEGURADORA"}, 4},
    {"insurer missing from the reference file",
     Spoiled([](const TTempDir& d, TDelivery&) {
       std::vector<TReferenceSpec> rows;
       for (const TReferenceSpec& row : StandardReference())
         if (row.codSeg != kCompanyCode) rows.push_back(row);
       WriteReference(d.Path("DadosQdl.DBF"), rows);
     }),
     "rejeitado", {"SEGURADORA_FORA_DO_QDL"}, 4},
    {"unexpected insurer", Spoiled([](auto&, TDelivery& x) { x.options = {"--seguradora", " 00124 "}; }),
     "rejeitado", {"SEGURADORA_INESPERADA"}, 4},
    {"expected insurer", Spoiled([](auto&, TDelivery& x) { x.options = {"--seguradora", "00123 "}; }),
     "com_falhas", {}, 3},
    {"null premium", [](const TTempDir& d) { return Delivery(d, {.endWithError = true}); }, "rejeitado",
     {"DADO_INCONVERTIVEL"}, 4},
    {"locked data file", Spoiled([](auto&, TDelivery& x) { x.hold = Held(x.claims); }), "erro",
     {"ARQUIVO_BLOQUEADO"}, 1},
    {"locked catalogue", Spoiled([](const TTempDir& d, TDelivery& x) { x.hold = Held(d.Path("anexos.dbf")); }),
     "erro", {"CATALOGO_INVALIDO"}, 1},
    {"missing reference file",
     Spoiled([](const TTempDir& d, TDelivery&) { std::remove(d.Path("DadosQdl.DBF").c_str()); }), "erro",
     {"CATALOGO_INVALIDO"}, 1},
    {"findings beyond a full disk",
     [](const TTempDir& d) {
       TDelivery x = Delivery(d, {.risks = 4000, .claims = 1500});
       x.options = {"--findings", d.Path("f.csv")};
       // Files may grow to 256 KiB: the findings outgrow it, the report does not.
       x.launcher = {"sh", "-c", "trap '' XFSZ; ulimit -f 512; exec \"$0\" \"$@\""};
       return x;
     },
     "erro", {"SAIDA_NAO_GRAVADA"}, 1},
    {"differences beyond the limit",
     Spoiled([](auto&, TDelivery& x) { x.options = {"--limite-diferenca", "5"}; }), "com_falhas",
     {"DIFERENCA_ACIMA_DO_LIMITE", "DIFERENCA_ACIMA_DO_LIMITE", "DIFERENCA_ACIMA_DO_LIMITE"}, 3},
};

// Test listings name a delivery by its name.
void PrintTo(const TSpoiled& spoiled, std::ostream* out) { *out << spoiled.name; }

std::vector<std::string> CodesOf(const json& report) {
  std::vector<std::string> codes;
  for (const json& c : report["codigos"]) codes.push_back(c["codigo"]);
  return codes;
}

class SpoiledDelivery : public ::testing::TestWithParam<TSpoiled> {};

TEST_P(SpoiledDelivery, GivesItsSituationCodesAndStatus) {
  const TSpoiled& spoiled = GetParam();
  TTempDir dir, out;
  const TDelivery delivery = spoiled.make(dir);
  std::vector<std::string> args = {"criticar",      "--program-dir", dir.Dir(), "--output",
                                   out.Path("log"), "--report-json", out.Path("r.json"),
                                   "--exit-code",   "--run-id",      "fixo"};
  args.insert(args.end(), delivery.options.begin(), delivery.options.end());
  args.push_back(delivery.risks);
  args.push_back(delivery.claims);
  const TCliResult result = RunCli(args, "C", out.Dir(), delivery.launcher);
  EXPECT_EQ(result.exitStatus, spoiled.status) << result.err;
  const json report = json::parse(ReadFileBytes(out.Path("r.json")));
  EXPECT_EQ(report["situacao"], spoiled.situacao);
  EXPECT_EQ(CodesOf(report), spoiled.codes);
  EXPECT_EQ(report["execucao"]["id"], "fixo");
  for (const std::string& code : spoiled.codes) EXPECT_GE(report["falhas"][code].get<int>(), 1) << code;
  for (const json& code : report["codigos"])
    if (code["codigo"] == "SEGURADORA_FORA_DO_QDL") {
      EXPECT_EQ(code["arquivo"], dir.Path("DadosQdl.DBF"));
    }
}

std::string NameOf(const ::testing::TestParamInfo<TSpoiled>& info) {
  std::string name;
  for (const char* c = info.param.name; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Verdict, SpoiledDelivery, ::testing::ValuesIn(kSpoiled), NameOf);

// The codes carry what a pipeline needs beside the code: the numbers of a
// cut file, the modalities beyond the limit, the log's own line.
TEST(Verdict, CodesCarryTheirFacts) {
  TTempDir dir, out;
  const TDelivery x = Faulty(dir);
  const std::string bytes = ReadFileBytes(x.risks);
  const uint32_t held = (bytes.size() - ReadLE16(bytes.data() + 8)) / ReadLE16(bytes.data() + 10);
  StateRecords(x.risks, 2000);
  SetFirstField(x.claims, 3, "00999");
  const TCliResult result = RunCli({"criticar", "--program-dir", dir.Dir(), "--output", out.Path("log"),
                                    "--report-json", out.Path("r.json"), "--limite-diferenca", "0",
                                    x.risks, x.claims},
                                   "C", out.Dir());
  EXPECT_EQ(result.exitStatus, 0) << "without --exit-code the status stays as it was";
  const json report = json::parse(ReadFileBytes(out.Path("r.json")));
  const json& codes = report["codigos"];
  ASSERT_EQ(CodesOf(report), (std::vector<std::string>{"ARQUIVO_TRUNCADO", "DIFERENCA_ACIMA_DO_LIMITE",
                                                        "OUTRA_SEGURADORA", "OUTRA_SEGURADORA"}));
  EXPECT_EQ(codes[0]["registros_cabecalho"], 2000);
  EXPECT_EQ(codes[0]["registros_arquivo"], held);
  EXPECT_EQ(codes[0]["texto"], nullptr);
  // A reference premium of 0 under a file total other than 0 is always beyond.
  EXPECT_EQ(codes[1]["modalidades"], (json{"Residencial", "Condomínio", "Empresarial"}));
  EXPECT_EQ(codes[2]["texto"], "Erro: mais de uma empresa encontrada no arquivo da tabela SINISTRO2   ");
  EXPECT_EQ(codes[2]["arquivo"], x.claims);
  EXPECT_EQ(report["falhas"]["OUTRA_SEGURADORA"], 2);
  EXPECT_EQ(report["situacao"], "rejeitado");
}

// A pass refused part-way keeps no block, but its partial counts equal its
// findings rows: per field, the nulo rows and the other field-check rows;
// per criticism, its rows.
TEST(Verdict, PartialCountsOfARefusedPassEqualItsFindings) {
  TTempDir dir, out;
  const TDelivery x = Faulty(dir);
  SetFirstField(x.claims, 100, "00999");
  const TCliResult result =
      RunCli({"criticar", "--program-dir", dir.Dir(), "--output", out.Path("log"), "--report-json",
              out.Path("r.json"), "--findings", out.Path("f.jsonl"), x.risks, x.claims},
             "C", out.Dir());
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  const json report = json::parse(ReadFileBytes(out.Path("r.json")));
  std::map<std::string, std::map<std::string, int>> rows;  // tabela -> "campo|nulo" / "campo|dom" / "critica N"
  std::istringstream lines(ReadFileBytes(out.Path("f.jsonl")));
  for (std::string line; std::getline(lines, line);) {
    const json row = json::parse(line);
    const std::string check = row["verificacao"];
    const std::string key = check.rfind("critica", 0) == 0 ? check
                            : std::string(row["campo"]) + (check == "nulo" ? "|nulo" : "|dom");
    ++rows[row["tabela"]][key];
  }
  int refused = 0;
  for (const json& pass : report["arquivos"]) {
    if (pass["contagens_parciais"].is_null()) continue;
    ++refused;
    EXPECT_TRUE(pass["relatorio"].is_null());
    const std::map<std::string, int>& of = rows[pass["tabela"]];
    const auto count = [&of](const std::string& key) { return of.count(key) ? of.at(key) : 0; };
    int counted = 0;
    for (const json& rule : pass["contagens_parciais"]["regras"]) {
      EXPECT_EQ(rule["erro_nulo"], count(std::string(rule["campo"]) + "|nulo")) << rule;
      EXPECT_EQ(rule["erro_dom"], count(std::string(rule["campo"]) + "|dom")) << rule;
      counted += rule["erro_nulo"].get<int>() + rule["erro_dom"].get<int>();
    }
    for (const json& criticism : pass["contagens_parciais"]["criticas"])
      EXPECT_EQ(criticism["quantidade"], count("critica " + std::to_string(criticism["numero"].get<int>())));
    EXPECT_GT(counted, 0) << "the records before the refusal have failures";
  }
  EXPECT_EQ(refused, 2);  // the claims file, under both claims tables
}

// The findings streamed to standard output load into a real database as they
// are: nulls where a finding lacks a value, a criticism's parts as integers,
// the run's id on every row; --sem-criticas leaves the criticisms' rows out
// while the report still counts them.
TEST(Verdict, StreamedFindingsLoadIntoADatabase) {
  TTempDir dir, out;
  const TDelivery x = Faulty(dir);
  const auto run = [&](std::vector<std::string> extra) {
    std::vector<std::string> args = {"criticar", "--program-dir", dir.Dir(), "--output", out.Path("log"),
                                     "--run-id", "fixo", "--findings", "-"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(x.risks);
    args.push_back(x.claims);
    const TCliResult result = RunCli(args, "C", out.Dir());
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    return result.out;
  };
  WriteFileBytes(out.Path("f.jsonl"), run({}));
  // One table of the rows, each a JSON object, as a database loads them.
  const std::string query =
      "CREATE TABLE f AS SELECT value AS row FROM json_each('[' || replace(rtrim(CAST(readfile('" +
      out.Path("f.jsonl") + "') AS TEXT), char(10)), char(10), ',') || ']');\n"
      "SELECT count(*), count(DISTINCT json_extract(row,'$.execucao')),"
      " sum(json_type(row,'$.critica') = 'integer' AND json_type(row,'$.campo') = 'null'"
      "     AND json_extract(row,'$.gravidade') = 'critica'"
      "     AND json_extract(row,'$.valor') = printf('tipo=%d;classe=%d;cobertura=%d',"
      "         json_extract(row,'$.tipo'), json_extract(row,'$.classe'), json_extract(row,'$.cobertura'))),"
      " sum(json_type(row,'$.critica') = 'null'),"
      " sum(json_extract(row,'$.verificacao') = 'sem_apolice' AND json_type(row,'$.campo') = 'null'),"
      " sum(json_extract(row,'$.apolice') = '')"
      " FROM f;";
  const TShellResult loaded = RunShellCommand("sqlite3 :memory: <<'SQL'\n" + query + "\nSQL");
  ASSERT_EQ(loaded.status, 0) << loaded.out;
  int rows = 0, ids = 0, criticisms = 0, others = 0, claims = 0, blankPolicies = 0;
  ASSERT_EQ(std::sscanf(loaded.out.c_str(), "%d|%d|%d|%d|%d|%d", &rows, &ids, &criticisms, &others, &claims,
                        &blankPolicies),
            6)
      << loaded.out;
  EXPECT_EQ(ids, 1);
  EXPECT_GT(criticisms, 0);
  EXPECT_GT(claims, 0);
  EXPECT_EQ(criticisms + others, rows);
  EXPECT_EQ(blankPolicies, 0) << "an empty apolice is null";

  const std::string withoutCriticisms = run({"--sem-criticas", "--report-json", out.Path("r.json")});
  EXPECT_EQ(withoutCriticisms.find("\"gravidade\":\"critica\""), std::string::npos);
  EXPECT_EQ(std::count(withoutCriticisms.begin(), withoutCriticisms.end(), '\n'), others);
  const json report = json::parse(ReadFileBytes(out.Path("r.json")));
  int counted = 0;
  for (const json& pass : report["arquivos"])
    if (!pass["relatorio"].is_null())
      for (const json& c : pass["relatorio"]["criticas"]) counted += c["quantidade"].get<int>();
  EXPECT_GT(counted, 0) << "the report still counts the criticisms";
}

// The report streamed to standard output; either stream without --output,
// or both at once, is bad usage.
TEST(Verdict, StandardOutputTakesOneStreamBesideTheLogFile) {
  TTempDir dir, out;
  const TDelivery x = Faulty(dir);
  const TCliResult report = RunCli({"criticar", "--program-dir", dir.Dir(), "--output", out.Path("log"),
                                    "--report-json", "-", "--exit-code", x.risks, x.claims},
                                   "C", out.Dir());
  EXPECT_EQ(report.exitStatus, 3) << report.err;
  EXPECT_EQ(json::parse(report.out)["situacao"], "com_falhas");
  const std::vector<std::vector<std::string>> refused = {
      {"--findings", "-"},
      {"--report-json", "-"},
      {"--output", out.Path("log2"), "--findings", "-", "--report-json", "-"}};
  for (const std::vector<std::string>& options : refused) {
    std::vector<std::string> args = {"criticar", "--program-dir", dir.Dir()};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(x.risks);
    args.push_back(x.claims);
    const TCliResult result = RunCli(args, "C", out.Dir());
    EXPECT_EQ(result.exitStatus, 2) << options.size();
    EXPECT_EQ(result.out, "");
  }
}

// --hashes gives each input's SHA-256 as sha256sum computes it.
TEST(Verdict, HashesAreThoseOfSha256sum) {
  TTempDir dir, out;
  const TDelivery x = Faulty(dir);
  const TCliResult result = RunCli({"criticar", "--program-dir", dir.Dir(), "--output", out.Path("log"),
                                    "--report-json", out.Path("r.json"), "--hashes", x.risks, x.claims},
                                   "C", out.Dir());
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  const json report = json::parse(ReadFileBytes(out.Path("r.json")));
  const auto sha256sum = [](const std::string& path) {
    return RunShellCommand("sha256sum '" + path + "' | cut -c1-64").out.substr(0, 64);
  };
  const json& execution = report["execucao"];
  ASSERT_EQ(execution["dados"].size(), 3u);  // the claims file is read under two tables
  EXPECT_EQ(execution["dados"][0]["sha256"], sha256sum(x.risks));
  EXPECT_EQ(execution["dados"][1]["sha256"], sha256sum(x.claims));
  EXPECT_EQ(execution["dados"][2]["sha256"], sha256sum(x.claims));
  ASSERT_EQ(execution["catalogo"].size(), 3u);
  for (size_t i = 0; const char* name : {"tabelas.dbf", "anexos.dbf", "DadosQdl.DBF"})
    EXPECT_EQ(execution["catalogo"][i++]["arquivo"], dir.Path(name));
  for (const json& file : execution["catalogo"])
    EXPECT_EQ(file["sha256"], sha256sum(file["arquivo"])) << file["arquivo"];
}

}  // namespace
}  // namespace kvr::test
