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
#include "tests/audit/GeneratedDelivery.h"
#include "tests/audit/StandardFiles.h"
#include "tests/support/ShellCommand.h"

namespace kvr::test {
namespace {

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

  // Runs criticar three times (findings as CSV, as JSON Lines, as a
  // workbook; the report with the first) and has the checkers read back
  // what was written: the workbook is checked against the JSON Lines rows
  // and the report.
  // `previous`: an earlier run's report the first run compares with.
  void Check(const std::string& programDir, const std::string& risks, const std::string& claims,
             int expectedStatus, const std::string& previous = "") {
    std::vector<std::string> reportOptions = {"--report-json", Out("r.json"), "--valores",
                                              "--report-html", Out("r.html")};
    if (!previous.empty()) reportOptions.insert(reportOptions.end(), {"--compare-with", previous});
    const TCliResult csvRun = Run(programDir, risks, claims, "f.csv", reportOptions);
    const TCliResult jsonlRun = Run(programDir, risks, claims, "f.jsonl", {});
    const TCliResult xlsxRun = Run(programDir, risks, claims, "f.xlsx", {});
    for (const TCliResult* run : {&csvRun, &jsonlRun, &xlsxRun})
      ASSERT_EQ(run->exitStatus, expectedStatus) << run->err;
    std::string command = "/usr/bin/python3 -B " KVR_FINDINGS_CHECK " --schema " KVR_REPORT_SCHEMA
                          " --log '" + Out("log.txt") + "' --csv '" + Out("f.csv") + "' --jsonl '" +
                          Out("f.jsonl") + "' --report '" + Out("r.json") + "' --values --page '" + Out("r.html") + "'";
    if (expectedStatus == 1) command += " --error '" + LastLine(csvRun.err) + "'";
    if (!previous.empty()) command += " --previous '" + previous + "'";
    const TShellResult checked = RunShellCommand(command + " 2>&1");
    EXPECT_EQ(checked.status, 0) << checked.out;
    const TShellResult workbook = RunShellCommand("/usr/bin/python3 -B " KVR_WORKBOOK_CHECK " --xlsx '" +
                                                  Out("f.xlsx") + "' --jsonl '" + Out("f.jsonl") +
                                                  "' --report '" + Out("r.json") + "' 2>&1");
    EXPECT_EQ(workbook.status, 0) << workbook.out;
    EXPECT_EQ(FilesIn(out_.Dir()),
              (std::vector<std::string>{"cli.stderr", "cli.stdout", "f.csv", "f.jsonl", "f.xlsx",
                                        "log.txt", "r.html", "r.json"}));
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

// Two deliveries of one insurer: every figure both reports have carries the
// earlier one and the change, the lines only one run has are listed, and an
// earlier report of version 1 (no versao_esquema) is read as well.
TEST(Findings, ComparisonWithAnEarlierDeliveryGivesEachChange) {
  TTempDir earlierDir, dir, keep;
  const TGenerated earlier = Generate(earlierDir, {7, 300, 100});
  const TGenerated files = Generate(dir, {8});
  FindingsRun first;
  ASSERT_EQ(first.Run(earlierDir.Dir(), earlier.risks, earlier.claims, "f.csv",
                      {"--report-json", keep.Path("anterior.json")}).exitStatus, 0);
  const TShellResult v1 = RunShellCommand(
      "/usr/bin/python3 -c \"import json,sys; r=json.load(open(sys.argv[1])); del r['versao_esquema'];"
      " r['arquivos'][0]['relatorio']['regras'].pop(1); json.dump(r, open(sys.argv[2], 'w'))\" '" +
      keep.Path("anterior.json") + "' '" + keep.Path("v1.json") + "'");
  ASSERT_EQ(v1.status, 0) << v1.out;
  for (const char* previous : {"anterior.json", "v1.json"}) {
    SCOPED_TRACE(previous);
    FindingsRun run;
    run.Check(dir.Dir(), files.risks, files.claims, 0, keep.Path(previous));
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
  // A blank box is a file that was not read: the delivery is rejected.
  FindingsRun run;
  EXPECT_EQ(run.Run(clean.Dir(), withoutFaults.risks, "", "f.csv", {"--exit-code"}).exitStatus, 4);
}

// Outputs that cannot be used are refused before anything is written: a
// findings name of neither form and two outputs naming one file are bad
// usage (2); an output that is one of the run's inputs is refused by the
// output guard, as --output is (1), and so is an earlier report to compare
// with that is missing, no JSON, of a later version or no report.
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
      {{"--compare-with", dir.Path("anterior.json")}, 1},  // missing
      {{"--compare-with", dir.Path("tabelas.dbf")}, 1},    // no JSON
      {{"--compare-with", dir.Path("v99.json")}, 1},       // a later version
      {{"--compare-with", dir.Path("lista.json")}, 1},     // no report
  };
  std::ofstream(dir.Path("v99.json")) << R"({"versao_esquema": 99, "arquivos": []})";
  std::ofstream(dir.Path("lista.json")) << "[1, 2, 3]";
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
// log's error line, and --exit-code counts the file as not read (the
// delivery rejected).
TEST(Findings, StructureErrorIsInTheReportAndAFault) {
  TTempDir dir;
  const TGenerated files = Generate(dir, {});
  const std::string wrong = dir.Path("estrutura.dbf");
  WriteData(wrong, StandardRiskFields(), {});
  FindingsRun run;
  const TCliResult result =
      run.Run(dir.Dir(), wrong, files.claims, "f.csv", {"--report-json", run.Out("r.json"), "--exit-code"});
  EXPECT_EQ(result.exitStatus, 4) << result.err;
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
  for (const char* text : {"--findings", "--report-json", "--exit-code", "3 com_falhas", "4 rejeitado",
                           "Exemplo:\n  kvr-cli criticar --output log.txt --findings ocorrencias.csv"})
    EXPECT_NE(help.out.find(text), std::string::npos) << text;
}

}  // namespace
}  // namespace kvr::test
