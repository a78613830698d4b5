#pragma once
// kvr-cli's --help in Portuguese: the frame CLI11 draws around the texts of
// the commands (the labels, the group names, the help and version flags).
// The texts of each command and option are the commands' own.
#include <string>

#include <CLI/CLI.hpp>

namespace kvr::cli {

// On the top-level app, before any subcommand is added (they share its
// formatter and take its help flag and option defaults).
void UsePortugueseHelp(CLI::App& app, const std::string& version);

// On each subcommand as it is added: its group and its own help flag.
void UsePortugueseHelpIn(CLI::App& command);

}  // namespace kvr::cli
