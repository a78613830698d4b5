/*
 * Keeps the subcommands in one list, which TCommand's constructor extends.
 */
#include "cli/Command.h"

#include <utility>

namespace kvr::cli {

namespace {
// Built at its first use, so static TCommand objects can register whatever their files'
// initialisation order.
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
