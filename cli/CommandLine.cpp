/*
 * Runs one kvr-cli invocation: builds the parser from the registered commands, parses the
 * arguments, then runs the chosen command's body and turns the outcome into an exit status.
 * Parsing only selects the body, so usage errors (2) and errors of the command itself (1) are
 * caught apart.
 */
#include "cli/CommandLine.h"

#include <functional>
#include <iostream>
#include <optional>
#include <string>

#include "cli/Command.h"
#include "cli/ErrorReport.h"
#include "cli/HelpLabels.h"
#include "cli/UsageErrors.h"
#include "platform/Cp1252.h"
#include "platform/Exception.h"
#include "platform/ForeignError.h"
#include "platform/QtLocale.h"
#include "platform/RemovedOnSignal.h"

namespace kvr::cli {

namespace {

// The first argument when it names no command (an option is no name).
std::optional<std::string> UnknownCommand(int argc, char** argv) {
  if (argc < 2 || argv[1][0] == '-') return std::nullopt;
  for (const TRegisteredCommand& command : RegisteredCommands())
    if (command.name == argv[1]) return std::nullopt;
  return std::string(argv[1]);
}

std::string CommandList() {
  std::string list;
  for (const TRegisteredCommand& command : RegisteredCommands())
    list += (list.empty() ? "" : ", ") + command.name;
  return list;
}

}  // namespace

int RunCommandLine(int argc, char** argv) {
  kvr::RemoveOnEndingSignals();
  kvr::SetFormatSettings(kvr::SystemFormatSettings());

  CLI::App app{kvr::Cp1252ToUtf8("kvr-cli: a cr\xedtica de dados do Seguro Verurivizoru (kvr) em lote")};
  UsePortugueseHelp(app, std::string("kvr-cli ") + KVR_VERSION);
  UsePortugueseUsageErrors(app);
  app.require_subcommand(1);
  std::function<int()> run;
  for (const auto& command : RegisteredCommands()) {
    CLI::App* sub = app.add_subcommand(command.name, kvr::Cp1252ToUtf8(command.description));
    UsePortugueseHelpIn(*sub);
    auto body = command.setup(*sub);
    // The body is copied into the callback because the loop's variable is gone by the time parsing
    // calls it.
    sub->callback([&run, body] { run = body; });
  }
  RefuseFlagValues(app);
  // Checked before parsing, so that a mistyped command gets the list of commands instead of the
  // parser's own error.
  if (const std::optional<std::string> unknown = UnknownCommand(argc, argv)) {
    std::cerr << kvr::Cp1252ToUtf8("kvr-cli: comando desconhecido \"" + *unknown +
                                   "\"; os comandos s\xe3o: " + CommandList() + " (kvr-cli --help)")
              << "\n";
    return 2;
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int status = app.exit(e);
    // CLI11 also raises ParseError for help and version requests, for which exit returns 0; its
    // various other codes all become 2.
    return status == 0 ? 0 : 2;
  }
  try {
    return kvr::RaisingOwnErrors(run);
  } catch (const kvr::Exception& e) {
    WriteError(e, e.Message());
    return 1;
  }
}

}  // namespace kvr::cli
