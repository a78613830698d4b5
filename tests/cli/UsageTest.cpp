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

// The command lines users get wrong are told in Portuguese, one line naming
// what is wrong and where the options are; bad usage (2) as before.
TEST(UsageTest, BadCommandLinesAreToldInPortuguese) {
  const struct {
    const char* arguments;
    const char* message;
  } cases[] = {
      {"-x", "kvr-cli: op\xc3\xa7\xc3\xa3o desconhecida \"-x\" (kvr-cli --help)"},
      {"", "kvr-cli: falta o comando; os comandos s\xc3\xa3o: criticar, dump, index, lote (kvr-cli --help)"},
      {"criticar --foo a b",
       "kvr-cli criticar: op\xc3\xa7\xc3\xa3o desconhecida \"--foo\" (kvr-cli criticar --help)"},
      {"criticar --foo",  // CLI11 finds RISCOS missing first: the unknown option is the fault
       "kvr-cli criticar: op\xc3\xa7\xc3\xa3o desconhecida \"--foo\" (kvr-cli criticar --help)"},
      {"criticar a b c --bar",
       "kvr-cli criticar: op\xc3\xa7\xc3\xa3o desconhecida \"--bar\"; argumento a mais \"c\" "
       "(kvr-cli criticar --help)"},
      {"criticar a b c d", "kvr-cli criticar: argumentos a mais \"c\", \"d\" (kvr-cli criticar --help)"},
      {"criticar a", "kvr-cli criticar: falta o argumento SINISTROS (kvr-cli criticar --help)"},
      {"index a.dbf", "kvr-cli index: falta a op\xc3\xa7\xc3\xa3o obrigat\xc3\xb3ria --key (kvr-cli index --help)"},
      {"criticar a b --output", "kvr-cli criticar: falta o valor de --output (kvr-cli criticar --help)"},
      {"criticar --threads 1.5 a b",
       "kvr-cli criticar: valor inv\xc3\xa1lido para --threads: \"1.5\" n\xc3\xa3o \xc3\xa9 um n\xc3\xbamero inteiro de "
       "1 a 256 (kvr-cli criticar --help)"},
      {"lote -j 0 lista.csv",
       "kvr-cli lote: valor inv\xc3\xa1lido para --jobs: \"0\" n\xc3\xa3o \xc3\xa9 um n\xc3\xbamero inteiro de 1 a 1024 "
       "(kvr-cli lote --help)"},
      {"criticar --limite-diferenca 2,5 a b",
       "kvr-cli criticar: valor inv\xc3\xa1lido para --limite-diferenca: \"2,5\" n\xc3\xa3o \xc3\xa9 um n\xc3\xbamero "
       "maior ou igual a zero (o decimal com ponto: 2.5) (kvr-cli criticar --help)"},
      {"criticar --exit-code=talvez a b",
       "kvr-cli criticar: valor inv\xc3\xa1lido para --exit-code: \"talvez\" (kvr-cli criticar --help)"},
      {"criticar --hashes=2 a b",  // a flag takes no value, not even a boolean
       "kvr-cli criticar: valor inv\xc3\xa1lido para --hashes: \"2\" (kvr-cli criticar --help)"},
      {"dump --json=false a.dbf", "kvr-cli dump: valor inv\xc3\xa1lido para --json: \"false\" (kvr-cli dump --help)"},
      {"index --unique=1 --key k --output o.ntx a.dbf",
       "kvr-cli index: valor inv\xc3\xa1lido para --unique: \"1\" (kvr-cli index --help)"},
      {"lote --exit-code=0 lista.csv",
       "kvr-cli lote: valor inv\xc3\xa1lido para --exit-code: \"0\" (kvr-cli lote --help)"},
      {"--version=3", "kvr-cli: valor inv\xc3\xa1lido para --version: \"3\" (kvr-cli --help)"},
      {"criticar --threads 2 --threads 3 a b",
       "kvr-cli criticar: a op\xc3\xa7\xc3\xa3o --threads foi dada mais de uma vez (kvr-cli criticar --help)"},
      {"criticar --valores a b",
       "kvr-cli criticar: a op\xc3\xa7\xc3\xa3o --valores requer --report-json (kvr-cli criticar --help)"},
  };
  for (const auto& c : cases) {
    const TShellResult run = RunShellCommand(std::string(KVR_CLI_PATH) + " " + c.arguments + " 2>&1");
    EXPECT_EQ(run.status, 2) << c.arguments;
    EXPECT_EQ(run.out, std::string(c.message) + "\n") << c.arguments;
  }
}

// Every description of a help page starts in the same column, counted in
// characters: an accented name or label (OBRIGATÓRIO) shifts none.
TEST(UsageTest, HelpDescriptionsShareOneColumn) {
  for (const char* command : {"", "criticar ", "dump ", "index ", "lote "}) {
    const TShellResult help = RunShellCommand(std::string(KVR_CLI_PATH) + " " + command + "--help");
    std::size_t lines = 0;
    bool listed = false;  // within a list of options or commands ("Opções:" to a blank line)
    for (std::size_t at = 0, end; (end = help.out.find('\n', at)) != std::string::npos; at = end + 1) {
      const std::string line = help.out.substr(at, end - at);
      if (line.empty() || line[0] != ' ')
        listed = line == "Argumentos:" || line == "Op\xc3\xa7\xc3\xb5" "es:" || line == "Comandos:";
      const std::size_t gap = line.find("  ", 2);  // between the name and its description
      if (!listed || gap == std::string::npos || line.find_first_not_of(' ', gap) == std::string::npos) continue;
      std::size_t column = 0;
      for (std::size_t i = 0; i < line.find_first_not_of(' ', gap); ++i) column += (line[i] & 0xc0) != 0x80;
      EXPECT_EQ(column, 30u) << command << ": " << line;
      ++lines;
    }
    EXPECT_GT(lines, 1u) << command;
  }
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
