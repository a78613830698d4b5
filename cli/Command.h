#pragma once
// The subcommands of kvr-cli. Each command's file registers itself with a
// static TCommand object: its name, a one-line description (Portuguese,
// Windows-1252, as the option descriptions are), a function that
// declares its options on a CLI11 subcommand, and the function that runs it.
// The commands' files are an object library (kvr_cli), so every object and
// its registration reach the program and the tests that link it.
// Exit status: 0 done, 1 an error (on standard error: where it arose, when
// known, then its message; ErrorReport.h; an error that is not the system's
// gives its Portuguese text, ForeignError.h), 2 bad usage.
#include <functional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace kvr::cli {

struct TCommand {
  using Setup = std::function<std::function<int()>(CLI::App&)>;
  TCommand(std::string name, std::string description, Setup setup);
};

struct TRegisteredCommand {
  std::string name, description;
  TCommand::Setup setup;
};
const std::vector<TRegisteredCommand>& RegisteredCommands();

}  // namespace kvr::cli
