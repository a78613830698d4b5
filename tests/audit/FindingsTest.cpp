// The findings file, the JSON report and --exit-code of kvr-cli criticar,
// checked from outside: each run is read back by findings_check.py (Python's
// csv and json modules, the report validated against its schema), which
// compares the findings with the counts the log prints.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/audit/AuditFixture.h"
#include "tests/audit/CliRun.h"
#include "tests/audit/StandardFiles.h"
#include "tests/support/ShellCommand.h"

namespace kvr::test {
namespace {

// Fields of the generated files: enough for every rule kind, the
// criticisms and the claims-without-policy stage.
std::vector<TDbfFieldSpec> GeneratedRiskFields() {
  return {{"COD_SEG", 'C', 5},    {"APOLICE", 'C', 10},   {"ENDOSSO", 'C', 6},
          {"ITEM", 'C', 4},       {"TIPO", 'N', 1},       {"CLASSE", 'N', 2},
          {"COBERTURA", 'N', 4},  {"INICIO_VIG", 'C', 8}, {"PREMIO", 'N', 12, 2},
          {"TIPO_FRANQ", 'C', 1}, {"UF", 'C', 2}};
}

std::vector<TDbfFieldSpec> GeneratedClaimFields() {
  return {{"COD_SEG", 'C', 5},   {"APOLICE", 'C', 10}, {"ENDOSSO", 'C', 6},
          {"ITEM", 'C', 4},      {"TIPO", 'N', 1},     {"CLASSE", 'N', 2},
          {"COBERTURA", 'N', 4}, {"D_AVISO", 'C', 8},  {"INDENIZ", 'N', 12, 2},
          {"UF", 'C', 2}};
}

// Risks rules: APOLICE missing and full length, TIPO domain, CLASSE domain
// depending on TIPO, INICIO_VIG date, PREMIO and TIPO_FRANQ missing. Two
// claims tables (the claims file is read twice): D_AVISO date, COBERTURA
// domain, CLASSE domain depending on TIPO.
std::vector<TRuleSpec> GeneratedRules() {
  std::vector<TRuleSpec> rules = RulesFor("RISCOS", GeneratedRiskFields());
  RuleOf(rules, "APOLICE").nulo = "0";
  RuleOf(rules, "APOLICE").zerosesq = "1";
  RuleOf(rules, "TIPO").dominio = "1";
  RuleOf(rules, "CLASSE").dominio = "1";
  RuleOf(rules, "CLASSE").depende = " TIPO";
  RuleOf(rules, "INICIO_VIG").data = "1";
  RuleOf(rules, "INICIO_VIG").zeros = "1";
  RuleOf(rules, "PREMIO").nulo = "0";
  RuleOf(rules, "TIPO_FRANQ").nulo = "0";
  for (const char* table : {"SINISTROS", "SINISTRO2"}) {
    std::vector<TRuleSpec> claims = RulesFor(table, GeneratedClaimFields());
    for (TRuleSpec& rule : claims) rule.ordem = std::to_string(std::stoi(rule.ordem));
    RuleOf(claims, "D_AVISO").data = "1";
    RuleOf(claims, "D_AVISO").zeros = "1";
    RuleOf(claims, "COBERTURA").dominio = "1";
    if (std::string(table) == "SINISTRO2") {
      RuleOf(claims, "CLASSE").dominio = "1";
      RuleOf(claims, "CLASSE").depende = "tipo";
    }
    rules.insert(rules.end(), claims.begin(), claims.end());
  }
  return rules;
}

std::vector<TDomainSpec> GeneratedDomains() {
  std::vector<TDomainSpec> domains;
  for (const char* tipo : {"1", "2", "3"}) domains.push_back({"RISCOS", "TIPO", tipo, ""});
  for (const char* table : {"RISCOS", "SINISTRO2"})
    for (const char* tipo : {"1", "2", "3"})
      for (const char* classe : {"1", "3", "99"}) domains.push_back({table, "CLASSE", classe, tipo});
  for (const char* table : {"SINISTROS", "SINISTRO2"})
    for (const char* cobertura : {"170", "180", "210", "640", "800", "930", "9999"})
      domains.push_back({table, "COBERTURA", cobertura, ""});
  return domains;
}

// A small deterministic generator, so that a failure can be replayed.
class TDice {
 public:
  explicit TDice(uint32_t seed) : state_(seed * 2654435761u + 1) {}
  uint32_t Next(uint32_t bound) {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(state_ >> 33) % bound;
  }
  bool Percent(uint32_t p) { return Next(100) < p; }
  template <typename T>
  const T& Pick(const std::vector<T>& values) { return values[Next(static_cast<uint32_t>(values.size()))]; }

 private:
  uint64_t state_;
};

struct TGenerated {
  std::string risks, claims;
  uint32_t errorRecord = 0;  // the risks record that ends the run, 0 for none
};

struct TGeneration {
  uint32_t seed = 1;
  int risks = 400, claims = 150;
  bool faults = true;        // failing values, deleted records, unknown policies
  bool endWithError = false;  // a TIPO 2 record in the period without PREMIO
};

std::string Digits(uint32_t value, int width) {
  std::string text = std::to_string(value);
  return std::string(text.size() < size_t(width) ? width - text.size() : 0, '0') + text;
}

std::string Date(TDice& dice, bool faults) {
  if (faults && dice.Percent(3)) return "20210230";  // no calendar date: a message
  if (faults && dice.Percent(3)) return "18990101";
  if (dice.Percent(2)) return "00000000";
  return "2021" + Digits(1 + dice.Next(12), 2) + Digits(1 + dice.Next(28), 2);
}

TGenerated Generate(const TTempDir& dir, const TGeneration& g) {
  WriteTabelas(dir.Path("tabelas.dbf"), GeneratedRules());
  WriteAnexos(dir.Path("anexos.dbf"), GeneratedDomains());
  WriteReference(dir.Path("DadosQdl.DBF"), StandardReference());
  TDice dice(g.seed);
  const std::vector<std::string> coberturas = {"170", "180", "210", "640", "800", "930", "9999", "1060"};
  std::vector<TDataRecord> risks, claims;
  std::vector<std::pair<std::string, std::string>> policies;
  TGenerated out{dir.Path("riscos.dbf"), dir.Path("sinistros.dbf")};
  for (int i = 1; i <= g.risks; ++i) {
    std::string apolice = Digits(1000000 + i, 10), item = Digits(1 + dice.Next(3), 4);
    if (g.faults && dice.Percent(4)) apolice = dice.Percent(50) ? "" : "12 3";
    std::string tipo = std::to_string(1 + dice.Next(3));
    if (g.faults && dice.Percent(4)) tipo = "4";
    std::string classe = g.faults && dice.Percent(5) ? "7" : dice.Pick<std::string>({"1", "3", "99"});
    std::string premio = g.faults && tipo == "1" && dice.Percent(10) ? "" : "150.25";
    std::string franq = g.faults && dice.Percent(3) ? "" : dice.Pick<std::string>({"1", "5"});
    std::string inicio = Date(dice, g.faults);
    if (g.endWithError && i == g.risks / 2) {
      tipo = "2", inicio = "20210615", premio = "";
      out.errorRecord = static_cast<uint32_t>(risks.size() + 1);
    }
    const bool deleted = g.faults && dice.Percent(3);
    risks.push_back({{"00123", apolice, "000001", item, tipo, classe, dice.Pick(coberturas), inicio,
                      premio, franq, "SP"},
                     deleted});
    if (!deleted) policies.push_back({apolice, item});
  }
  for (int i = 1; i <= g.claims; ++i) {
    auto [apolice, item] = dice.Pick(policies);
    if (g.faults && dice.Percent(15)) apolice = Digits(9000000 + i, 10);
    std::string cobertura = g.faults && dice.Percent(8) ? "555" : dice.Pick(coberturas);
    if (cobertura == "1060") cobertura = "930";
    const std::string classe = g.faults && dice.Percent(5) ? "7" : "1";
    claims.push_back({{"00123", apolice, "000002", item, std::to_string(1 + dice.Next(3)), classe,
                       cobertura, Date(dice, g.faults), "10.50", "RJ"},
                      g.faults && dice.Percent(3)});
  }
  WriteData(out.risks, GeneratedRiskFields(), risks);
  WriteData(out.claims, GeneratedClaimFields(), claims);
  return out;
}

std::string LastLine(const std::string& text) {
  std::string line, last;
  std::istringstream lines(text);
  while (std::getline(lines, line))
    if (!line.empty()) last = line;
  return last;
}

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class FindingsRun {
 public:
  FindingsRun() = default;

  // Runs criticar twice (findings as CSV, then as JSON Lines, the report
  // with the first) and has the checker read back what was written.
  void Check(const std::string& programDir, const std::string& risks, const std::string& claims,
             int expectedStatus) {
    const TCliResult csvRun =
        Run(programDir, risks, claims, "f.csv", {"--report-json", Out("r.json"), "--valores"});
    const TCliResult jsonlRun = Run(programDir, risks, claims, "f.jsonl", {});
    ASSERT_EQ(csvRun.exitStatus, expectedStatus) << csvRun.err;
    ASSERT_EQ(jsonlRun.exitStatus, expectedStatus) << jsonlRun.err;
    std::string command = "/usr/bin/python3 -B " KVR_FINDINGS_CHECK " --schema " KVR_REPORT_SCHEMA
                          " --log '" + Out("log.txt") + "' --csv '" + Out("f.csv") + "' --jsonl '" +
                          Out("f.jsonl") + "' --report '" + Out("r.json") + "' --values";
    if (expectedStatus == 1) command += " --error '" + LastLine(csvRun.err) + "'";
    const TShellResult checked = RunShellCommand(command + " 2>&1");
    EXPECT_EQ(checked.status, 0) << checked.out;
    EXPECT_EQ(FilesIn(out_.Dir()),
              (std::vector<std::string>{"cli.stderr", "cli.stdout", "f.csv", "f.jsonl", "log.txt",
                                        "r.json"}));
  }

  std::string Out(const std::string& name) const { return out_.Path(name); }

  TCliResult Run(const std::string& programDir, const std::string& risks, const std::string& claims,
                 const std::string& findings, std::vector<std::string> more) const {
    std::vector<std::string> args = {"criticar",   "--program-dir", programDir, "--output",
                                     Out("log.txt"), "--findings", Out(findings)};
    args.insert(args.end(), more.begin(), more.end());
    args.push_back(risks);
    args.push_back(claims);
    return RunCli(args, "pt_BR.UTF-8", out_.Dir());
  }

 private:
  TTempDir out_;
};

// On a copy: the engine opens files exclusively, and other tests read the
// example files meanwhile.
TEST(Findings, ExampleDataMatchTheReport) {
  TTempDir dir;
  for (const char* name : {"tabelas.dbf", "anexos.dbf", "DadosQdl.DBF", "riscos.dbf", "sinistros.dbf"})
    std::filesystem::copy_file(std::string(KVR_EXAMPLES_DIR) + "/" + name, dir.Path(name));
  FindingsRun run;
  run.Check(dir.Dir(), dir.Path("riscos.dbf"), dir.Path("sinistros.dbf"), 0);
}

// Every rule kind, a dependent domain, criticisms, deleted records, claims
// without policy and a claims file read under two tables, on several seeds.
TEST(Findings, GeneratedScenariosMatchTheReport) {
  for (uint32_t seed = 1; seed <= 4; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    TTempDir dir;
    const TGenerated files = Generate(dir, {seed});
    FindingsRun run;
    run.Check(dir.Dir(), files.risks, files.claims, 0);
    // The scenario reaches every kind of finding and both claims tables.
    std::ifstream csv(run.Out("f.csv"));
    const std::string rows((std::istreambuf_iterator<char>(csv)), std::istreambuf_iterator<char>());
    for (const char* expected : {";nulo;", ";tamanho;", ";data;", ";dominio;", ";critica 1;",
                                 ";sem_apolice;", "\nSINISTROS;", "\nSINISTRO2;", ";TIPO=", ";tipo="})
      EXPECT_NE(rows.find(expected), std::string::npos) << expected;
  }
}

// The run ends at a TIPO 2 record without PREMIO: the rows found up to it
// stay, whole, and the report carries the error.
TEST(Findings, RunEndedByAnErrorKeepsTheRowsFoundSoFar) {
  TTempDir dir;
  TGeneration generation;
  generation.endWithError = true;
  const TGenerated files = Generate(dir, generation);
  FindingsRun run;
  run.Check(dir.Dir(), files.risks, files.claims, 1);
  std::ifstream csv(run.Out("f.csv"));
  std::string line, last;
  int rows = 0;
  while (std::getline(csv, line)) ++rows, last = line;
  EXPECT_GT(rows, 10);
  const auto registro = [](const std::string& row) {
    size_t a = row.find(';', row.find(';') + 1);
    return std::stoul(row.substr(a + 1, row.find(';', a + 1) - a - 1));
  };
  EXPECT_LE(registro(last), files.errorRecord);
  // The report says where the run ended.
  const TShellResult where = RunShellCommand(
      "/usr/bin/python3 -c \"import json,sys; e=json.load(open(sys.argv[1]))['erro'];"
      " print(e['arquivo'], e['registro'], e['campo'], e['motivo'])\" '" + run.Out("r.json") + "'");
  EXPECT_EQ(where.out, files.risks + " " + std::to_string(files.errorRecord) + " PREMIO None\n");
}

TEST(Findings, ExitCodeTellsFaultsFromCleanRuns) {
  TTempDir faulty, clean;
  const TGenerated withFaults = Generate(faulty, {});
  TGeneration cleanGeneration;
  cleanGeneration.faults = false;
  const TGenerated withoutFaults = Generate(clean, cleanGeneration);
  struct TExpected {
    const TTempDir& dir;
    const TGenerated& files;
    std::vector<std::string> options;
    int status;
  };
  const TExpected cases[] = {
      {faulty, withFaults, {"--exit-code"}, 3},
      {faulty, withFaults, {}, 0},
      {clean, withoutFaults, {"--exit-code"}, 0},
  };
  for (const TExpected& c : cases) {
    FindingsRun run;
    const TCliResult result = run.Run(c.dir.Dir(), c.files.risks, c.files.claims, "f.csv", c.options);
    EXPECT_EQ(result.exitStatus, c.status) << result.err;
  }
  // A blank box is a file that was not read.
  FindingsRun run;
  EXPECT_EQ(run.Run(clean.Dir(), withoutFaults.risks, "", "f.csv", {"--exit-code"}).exitStatus, 3);
}

// Outputs that cannot be used are refused before anything is written: a
// findings name of neither form and two outputs naming one file are bad
// usage (2); an output that is one of the run's inputs is refused by the
// output guard, as --output is (1).
TEST(Findings, OutputsThatCannotBeUsedAreRefused) {
  TTempDir dir;
  const TGenerated files = Generate(dir, {});
  FindingsRun run;
  const std::string log = run.Out("log.txt");
  const std::string outFolder = std::filesystem::path(log).parent_path().filename().string();
  const struct {
    std::vector<std::string> options;
    int status;
  } cases[] = {
      {{"--findings", run.Out("f.txt")}, 2},
      {{"--findings", run.Out("f")}, 2},
      {{"--findings", log}, 2},
      {{"--report-json", run.Out("../" + outFolder + "/log.txt")}, 2},
      {{"--findings", run.Out("f.csv"), "--report-json", run.Out("./f.csv")}, 2},
      {{"--report-json", files.risks}, 1},
      {{"--findings", dir.Path("tabelas.csv"), "--report-json", dir.Path("anexos.dbf")}, 1},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"criticar", "--program-dir", dir.Dir(), "--output", log};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(files.risks);
    args.push_back(files.claims);
    const TCliResult result = RunCli(args, "C", dir.Dir());
    EXPECT_EQ(result.exitStatus, c.status) << c.options.back() << result.err;
    EXPECT_EQ(result.out, "");
  }
  EXPECT_EQ(FilesIn(run.Out("")), std::vector<std::string>{});
}

// A risks file that fails the structure check: the report says so, with the
// log's error line, and --exit-code counts the file as not read.
TEST(Findings, StructureErrorIsInTheReportAndAFault) {
  TTempDir dir;
  const TGenerated files = Generate(dir, {});
  const std::string wrong = dir.Path("estrutura.dbf");
  WriteData(wrong, StandardRiskFields(), {});
  FindingsRun run;
  const TCliResult result =
      run.Run(dir.Dir(), wrong, files.claims, "f.csv", {"--report-json", run.Out("r.json"), "--exit-code"});
  EXPECT_EQ(result.exitStatus, 3) << result.err;
  const TShellResult pass = RunShellCommand(
      "/usr/bin/python3 -c \"import json,sys; p=json.load(open(sys.argv[1]))['arquivos'][0];"
      " print(p['tabela'], p['estrutura_ok'], p['aceito'], p['erros'], p['relatorio'])\" '" +
      run.Out("r.json") + "'");
  EXPECT_EQ(pass.out, "RISCOS False False ['Erro: estrutura incorreta na tabela RISCOS      '] None\n");
}

TEST(Findings, HelpDocumentsTheThreeOptionsWithAnExample) {
  TTempDir dir;
  const TCliResult help = RunCli({"criticar", "--help"}, "C", dir.Dir());
  EXPECT_EQ(help.exitStatus, 0);
  for (const char* text : {"--findings", "--report-json", "--exit-code", "exit 3",
                           "Example:\n  kvr-cli criticar --output log.txt --findings ocorrencias.csv"})
    EXPECT_NE(help.out.find(text), std::string::npos) << text;
}

}  // namespace
}  // namespace kvr::test
