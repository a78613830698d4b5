#include "cli/HelpLabels.h"

#include "platform/Cp1252.h"

namespace kvr::cli {

namespace {
constexpr const char* kHelp = "Mostra esta ajuda e termina";
}  // namespace

void UsePortugueseHelp(CLI::App& app, const std::string& version) {
  const auto labels = app.get_formatter();
  for (const auto& [label, text] : {std::pair{"Usage", "Uso"},
                                    {"OPTIONS", "OP\xc7\xd5" "ES"},
                                    {"SUBCOMMAND", "COMANDO"},
                                    {"SUBCOMMANDS", "COMANDOS"},
                                    {"Positionals", "Argumentos"},
                                    {"REQUIRED", "OBRIGAT\xd3RIO"},
                                    {"Needs", "Requer"},
                                    {"Excludes", "Exclui"},
                                    {"Env", "Ambiente"}})
    labels->label(label, Cp1252ToUtf8(text));
  app.option_defaults()->group(Cp1252ToUtf8("Op\xe7\xf5" "es"));
  app.set_help_flag("-h,--help", kHelp);
  app.set_version_flag("--version", version, Cp1252ToUtf8("Mostra a vers\xe3o do programa e termina"));
}

// A subcommand's help flag is made before it takes the option defaults, so
// it is made again in their group.
void UsePortugueseHelpIn(CLI::App& command) {
  command.group("Comandos");
  command.set_help_flag();
  command.set_help_flag("-h,--help", kHelp);
}

}  // namespace kvr::cli
