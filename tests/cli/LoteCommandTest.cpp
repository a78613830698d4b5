// kvr-cli lote, run as a child process on copies of the example files: each
// pair's outputs are what criticar alone writes for it, the summary sums
// them up, the batch's status follows its runs, the private folders go, and
// a signal ends the runs going on and leaves nothing half made.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/ShellCommand.h"
#include "tests/support/TempDir.h"

namespace kvr::test {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

// The log with its start and end times blanked.
std::string WithoutTimes(const std::string& text) {
  static const std::regex times(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d)");
  return std::regex_replace(text, times, "T");
}

// The JSON report but what differs between any two runs: the times, the
// run's id and the place of its catalogue (a private folder in the batch).
nlohmann::json ReportWithoutExecution(const std::string& path) {
  nlohmann::json report = nlohmann::json::parse(ReadFile(path));
  report.erase("execucao");
  report.erase("inicio");
  report.erase("fim");
  return report;
}

std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

class LoteCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* folder : {"cat", "tmp", "out"}) fs::create_directory(dir_.Path(folder));
    for (const char* name : {"tabelas.dbf", "anexos.dbf", "DadosQdl.DBF"})
      fs::copy_file(fs::path(KVR_EXAMPLES_DIR) / name, dir_.Path(std::string("cat/") + name));
  }
  // Copies of the example's data files as rN.dbf and sN.dbf.
  void MakePairs(int count) {
    for (int i = 1; i <= count; ++i) {
      fs::copy_file(fs::path(KVR_EXAMPLES_DIR) / "riscos.dbf", dir_.Path("r" + std::to_string(i) + ".dbf"));
      fs::copy_file(fs::path(KVR_EXAMPLES_DIR) / "sinistros.dbf", dir_.Path("s" + std::to_string(i) + ".dbf"));
    }
  }
  std::string Manifest(const std::string& rows) {
    std::ofstream(dir_.Path("m.csv"), std::ios::binary) << "riscos;sinistros;nome\n" << rows;
    return "m.csv";
  }
  // kvr-cli in the test's folder, its private folders under tmp/.
  std::string Cli(const std::string& args) const {
    return "cd '" + dir_.Dir() + "' && exec env -u XDG_RUNTIME_DIR TMPDIR='" + dir_.Path("tmp") + "' " +
           KVR_CLI_PATH + " " + args;
  }
  TShellResult Lote(const std::string& options) const {
    return RunShellCommand(Cli("lote --program-dir cat --output-dir out " + options + " 2>&1"));
  }
  TTempDir dir_;
};

TEST_F(LoteCommandTest, EachPairGetsWhatCriticarAloneWritesAndTheSummarySumsThemUp) {
  MakePairs(3);
  const std::string manifest = Manifest("r1.dbf;s1.dbf;um\nr2.dbf;s2.dbf;\n\"r3.dbf\";s3.dbf;\"tr;es\"\n");
  const TShellResult batch = Lote("-j 3 " + manifest);
  ASSERT_EQ(batch.status, 0) << batch.out;
  EXPECT_EQ(Entries(dir_.Path("tmp")), std::vector<std::string>{});  // the private folders went
  EXPECT_EQ(Entries(dir_.Path("cat")), (std::vector<std::string>{"DadosQdl.DBF", "anexos.dbf", "tabelas.dbf"}));

  const std::vector<std::pair<std::string, std::string>> pairs = {{"um", "1"}, {"r2", "2"}, {"tr;es", "3"}};
  for (const auto& [name, n] : pairs) {
    SCOPED_TRACE(name);
    const std::string out = "out/" + name;
    const std::string findings = ReadFile(dir_.Path(out + ".ocorrencias.csv"));
    fs::create_directory(dir_.Path("ref"));
    const TShellResult alone = RunShellCommand(
        Cli("criticar --program-dir cat --exit-code --output 'ref/log' --findings '" + out +
            ".ocorrencias.csv' --report-json 'ref/json' r" + n + ".dbf s" + n + ".dbf 2>ref/err"));
    ASSERT_EQ(alone.status, 3);  // the example's data hold faults
    EXPECT_EQ(WithoutTimes(ReadFile(dir_.Path(out + ".log.txt"))), WithoutTimes(ReadFile(dir_.Path("ref/log"))));
    EXPECT_EQ(ReportWithoutExecution(dir_.Path(out + ".relatorio.json")),
              ReportWithoutExecution(dir_.Path("ref/json")));
    EXPECT_EQ(ReadFile(dir_.Path(out + ".mensagens.txt")), ReadFile(dir_.Path("ref/err")));
    EXPECT_EQ(ReadFile(dir_.Path(out + ".ocorrencias.csv")), findings);  // criticar's, at the batch's path
    fs::remove_all(dir_.Path("ref"));
  }

  const std::string csv = ReadFile(dir_.Path("out/resumo.csv"));
  const std::string row = ";3;com_falhas;;73;41;46;73;42;4;3160;\r\n";
  EXPECT_EQ(csv, "\xef\xbb\xbfnome;riscos;sinistros;status;situacao;codigos;nulo;tamanho;data;dominio;"
                 "sem_apolice;datas_invalidas;ocorrencias;erro\r\n"
                 "um;r1.dbf;s1.dbf" + row + "r2;r2.dbf;s2.dbf" + row + "\"tr;es\";r3.dbf;s3.dbf" + row);
  const auto json = nlohmann::json::parse(ReadFile(dir_.Path("out/resumo.json")));
  EXPECT_EQ(json["status"], 0);
  ASSERT_EQ(json["execucoes"].size(), 3u);
  EXPECT_EQ(json["execucoes"][2]["nome"], "tr;es");
  EXPECT_EQ(json["execucoes"][2]["relatorio"], "out/tr;es.relatorio.json");
  EXPECT_EQ(json["execucoes"][0]["sem_apolice"], 42);
  EXPECT_EQ(json["execucoes"][0]["codigos"], nlohmann::json::array());
}

// The batch's status over its runs, without and with --exit-code, and the
// summary's row of a run that ended with an error.
TEST_F(LoteCommandTest, TheBatchStatusFollowsItsRuns) {
  MakePairs(2);
  struct TCase {
    std::string rows;
    int status, withExitCode;
  };
  const std::vector<TCase> cases = {
      {"r1.dbf;s1.dbf;a\nr2.dbf;s2.dbf;b\n", 0, 3},
      {"r1.dbf;s1.dbf;a\nr2.dbf;falta.dbf;b\n", 1, 4},  // a missing file: rejeitado
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.rows);
    EXPECT_EQ(Lote("-j 2 " + Manifest(c.rows)).status, c.status);
    EXPECT_EQ(Lote("-j 1 --exit-code " + Manifest(c.rows)).status, c.withExitCode);
    EXPECT_EQ(nlohmann::json::parse(ReadFile(dir_.Path("out/resumo.json")))["status"], c.withExitCode);
  }
  const std::string csv = ReadFile(dir_.Path("out/resumo.csv"));
  EXPECT_NE(csv.find("\r\nb;r2.dbf;falta.dbf;4;rejeitado;ARQUIVO_AUSENTE;"), std::string::npos) << csv;
  EXPECT_NE(csv.find(";\"TSmartDBF.InternalOpen: Open error \"\"falta.dbf\"\"\"\r\n"), std::string::npos) << csv;
  EXPECT_NE(ReadFile(dir_.Path("out/b.mensagens.txt")).find("falta.dbf"), std::string::npos);
  EXPECT_EQ(Entries(dir_.Path("tmp")), std::vector<std::string>{});
}

// Runs the batch with its standard output on a pipe and ends it with SIGTERM
// once the first run has ended: the batch dies of that signal, the run then
// going on ends too, and no private folder, temporary file or summary stays.
TEST_F(LoteCommandTest, ASignalEndsTheRunsAndLeavesNothingHalfMade) {
  MakePairs(6);
  std::string rows;
  for (int i = 1; i <= 6; ++i) rows += "r" + std::to_string(i) + ".dbf;s" + std::to_string(i) + ".dbf;\n";
  const std::string command =
      Cli("lote -j 1 --program-dir cat --output-dir out " + Manifest(rows));
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out[1], 1);
    ::close(out[0]);
    ::execl("/bin/sh", "sh", "-c", command.c_str(), nullptr);
    ::_exit(127);
  }
  ::close(out[1]);
  std::string first;
  char c;
  while (::read(out[0], &c, 1) == 1 && c != '\n') first += c;
  ::kill(child, SIGTERM);
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(out[0]);
  EXPECT_EQ(first, "r1: com_falhas (c\xc3\xb3" "digo 3)");
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_EQ(Entries(dir_.Path("tmp")), std::vector<std::string>{});
  for (const std::string& name : Entries(dir_.Path("out"))) {
    EXPECT_EQ(name.find("resumo"), std::string::npos) << name;
    EXPECT_TRUE(name.ends_with(".txt") || name.ends_with(".csv") || name.ends_with(".json")) << name;
  }
  EXPECT_TRUE(fs::exists(dir_.Path("out/r1.relatorio.json")));
}

}  // namespace
}  // namespace kvr::test
