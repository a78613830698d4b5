// What the programs say about themselves: their version, kvr-cli's help in
// Portuguese, and the example generator's usage instead of a folder named
// after an option.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/ShellCommand.h"
#include "tests/support/TempDir.h"

namespace kvr::test {
namespace {

TEST(UsageTest, VersionIsPrintedAndNothingElseRuns) {
  std::vector<std::pair<std::string, std::string>> programs = {{KVR_CLI_PATH, "kvr-cli "}};
#ifdef KVR_APP_PATH
  programs.push_back({KVR_APP_PATH, "kvr "});  // before any window or display is needed
#endif
  for (const auto& [path, name] : programs) {
    const TShellResult run = RunShellCommand("env -u DISPLAY -u WAYLAND_DISPLAY " + path + " --version");
    EXPECT_EQ(run.status, 0) << path;
    EXPECT_EQ(run.out, name + KVR_VERSION + "\n");
  }
}

// Every help page: Portuguese labels and descriptions, none of CLI11's or
// the former English ones.
TEST(UsageTest, HelpIsPortuguese) {
  const struct {
    const char* arguments;
    std::vector<std::string> present;
  } cases[] = {
      {"--help", {"Uso: ", "[OP\xc3\x87\xc3\x95" "ES] COMANDO", "Comandos:", "Mostra esta ajuda e termina",
                  "Mostra a vers\xc3\xa3o do programa e termina", "Cria um \xc3\xad" "ndice NTX"}},
      {"criticar --help", {"RISCOS SINISTROS", "Argumentos:", "OBRIGAT\xc3\x93RIO", "--output ARQUIVO",
                           "Grava cada ocorr\xc3\xaancia", "--limite-diferenca PCT ", "Exemplo:"}},
      {"dump --help", {"Mostra tamb\xc3\xa9m os registros exclu\xc3\xad" "dos", "--encoding CODIFICACAO"}},
      {"index --help", {"--key EXPRESSAO", "Ordem decrescente das chaves", "O arquivo NTX a gravar"}},
      {"lote --help", {"[OP\xc3\x87\xc3\x95" "ES] LISTA", "--output-dir PASTA", "-j,--jobs N ", "Exemplo:"}},
  };
  for (const auto& c : cases) {
    const TShellResult help = RunShellCommand(std::string(KVR_CLI_PATH) + " " + c.arguments);
    EXPECT_EQ(help.status, 0) << c.arguments;
    for (const std::string& text : c.present) EXPECT_NE(help.out.find(text), std::string::npos) << text;
    for (const char* english : {"Usage", "Options", "Positionals", "REQUIRED", "TEXT", "Print this", " the "})
      EXPECT_EQ(help.out.find(english), std::string::npos) << c.arguments << ": " << english;
  }
}

// A mistyped command is named and the commands are listed: bad usage (2).
TEST(UsageTest, UnknownCommandIsNamedWithTheCommands) {
  const TShellResult run = RunShellCommand(std::string(KVR_CLI_PATH) + " critica a.dbf b.dbf 2>&1");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out.rfind("kvr-cli: comando desconhecido \"critica\"; os comandos s\xc3\xa3o: ", 0), 0u)
      << run.out;
  for (const char* command : {"criticar", "dump", "index"})
    EXPECT_NE(run.out.find(command), std::string::npos) << command;
}

TEST(UsageTest, ExampleGeneratorHelpPrintsUsageAndCreatesNothing) {
  TTempDir dir;
  const std::string inDir = "cd '" + dir.Dir() + "' && " + KVR_EXAMPLE_DATA_PATH;
  const TShellResult help = RunShellCommand(inDir + " --help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("FOLDER"), std::string::npos) << help.out;
  EXPECT_FALSE(std::filesystem::exists(dir.Path("--help")));
  EXPECT_EQ(RunShellCommand(inDir + " 2>/dev/null").status, 2);
  EXPECT_EQ(RunShellCommand(inDir + " out 10 2>/dev/null").status, 2);  // RISKS without CLAIMS

  const TShellResult made = RunShellCommand(inDir + " novo/pasta 4 2");
  EXPECT_EQ(made.status, 0);
  for (const char* file : {"tabelas.dbf", "anexos.dbf", "DadosQdl.DBF", "riscos.dbf", "sinistros.dbf"})
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.Path(std::string("novo/pasta/") + file))) << file;
}

}  // namespace
}  // namespace kvr::test
