#include "cli/HelpLabels.h"

#include "platform/Cp1252.h"

namespace kvr::cli {

namespace {

constexpr const char* kHelp = "Mostra esta ajuda e termina";

// The characters of a UTF-8 text: its bytes but those that continue one.
std::size_t Characters(const std::string& text) {
  std::size_t count = 0;
  for (const char c : text) count += (static_cast<unsigned char>(c) & 0xc0) != 0x80;
  return count;
}

// CLI11's layout of an option's line, with the columns counted in
// characters rather than bytes, so that an accented name or label
// (OBRIGATÓRIO) leaves its description where the others start.
class TCharacterColumns : public CLI::Formatter {
 public:
  std::string make_option(const CLI::Option* option, bool positional) const override {
    const std::string name = "  " + make_option_name(option, positional) + make_option_opts(option);
    const std::string description = make_option_desc(option);
    const std::string indent(get_column_width(), ' ');
    std::string line = name;
    if (!description.empty()) {
      const std::size_t width = Characters(name);
      line += width >= indent.size() ? "\n" + indent : std::string(indent.size() - width, ' ');
      for (const char c : description) line += c == '\n' ? "\n" + indent : std::string(1, c);
    }
    return line + "\n";
  }
};

}  // namespace

void UsePortugueseHelp(CLI::App& app, const std::string& version) {
  app.formatter(std::make_shared<TCharacterColumns>());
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
