// kvr-cli: the batch front end. Each subcommand lives in its own file and
// registers itself (Command.h).
#include <cstdio>
#include <iostream>
#include <memory>

#include "cli/Command.h"
#include "cli/ErrorReport.h"
#include "platform/Cp1252.h"
#include "platform/Exception.h"
#include "platform/QtLocale.h"
#include "platform/RemovedOnSignal.h"

namespace kvr::cli {

namespace {
// A function's static is built on first use, so a TCommand at namespace scope in another file can
// register whatever order the files' globals are set up in.
std::vector<TRegisteredCommand>& Registry() {
  static std::vector<TRegisteredCommand> commands;
  return commands;
}
}  // namespace

TCommand::TCommand(std::string name, std::string description, Setup setup) {
  Registry().push_back({std::move(name), std::move(description), std::move(setup)});
}

const std::vector<TRegisteredCommand>& RegisteredCommands() { return Registry(); }

}  // namespace kvr::cli

int main(int argc, char** argv) {
  using namespace kvr::cli;
  kvr::RemoveOnEndingSignals();
  kvr::SetFormatSettings(kvr::SystemFormatSettings());

  CLI::App app{"kvr-cli: batch front end of kvr, the Seguro Verurivizoru data criticism"};
  app.set_version_flag("--version", std::string("kvr-cli ") + KVR_VERSION);
  // Makes sure that a parse which succeeds has set run; calling an empty function would throw.
  app.require_subcommand(1);
  std::function<int()> run;
  for (const auto& command : RegisteredCommands()) {
    CLI::App* sub = app.add_subcommand(command.name, command.description);
    auto body = command.setup(*sub);
    // Only notes the chosen body; it runs after the parse, outside the handler for usage errors.
    sub->callback([&run, body] { run = body; });
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int status = app.exit(e);
    // Help and version requests end with 0; a usage error becomes 2, which keeps it apart from the
    // 1 of a failed command.
    return status == 0 ? 0 : 2;
  }
  try {
    return run();
  } catch (const kvr::Exception& e) {
    WriteError(e, e.Message());
    return 1;
  }
}
