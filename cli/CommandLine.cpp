#include "cli/CommandLine.h"

#include <functional>
#include <string>

#include "cli/Command.h"
#include "cli/ErrorReport.h"
#include "platform/Exception.h"
#include "platform/QtLocale.h"
#include "platform/RemovedOnSignal.h"

namespace kvr::cli {

int RunCommandLine(int argc, char** argv) {
  kvr::RemoveOnEndingSignals();
  kvr::SetFormatSettings(kvr::SystemFormatSettings());

  CLI::App app{"kvr-cli: batch front end of kvr, the Seguro Verurivizoru data criticism"};
  app.set_version_flag("--version", std::string("kvr-cli ") + KVR_VERSION);
  app.require_subcommand(1);
  std::function<int()> run;
  for (const auto& command : RegisteredCommands()) {
    CLI::App* sub = app.add_subcommand(command.name, command.description);
    auto body = command.setup(*sub);
    sub->callback([&run, body] { run = body; });
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int status = app.exit(e);
    return status == 0 ? 0 : 2;
  }
  try {
    return run();
  } catch (const kvr::Exception& e) {
    WriteError(e, e.Message());
    return 1;
  }
}

}  // namespace kvr::cli
