#pragma once
// kvr-cli's words, in Portuguese, for the command lines it refuses: what
// CLI11 raises while parsing (an unknown option, an extra argument, a
// missing argument, option or value, a value an option does not take, an
// option given twice or without the one it needs) told as one line
//   kvr-cli COMANDO: <what is wrong> (kvr-cli COMANDO --help)
// and the checks of the numeric options, whose refusals say what the option
// takes. The exit status stays CLI11's business (bad usage).
#include <string>

#include <CLI/CLI.hpp>

namespace kvr::cli {

// An unsigned number from low to high (what an unsigned option converts).
CLI::Validator WholeNumberFrom(unsigned low, unsigned high);
// A number of 0 or more (what a double option converts).
CLI::Validator NonNegativeNumber();

// On the top-level app: its refusals are told by UsageErrorText.
void UsePortugueseUsageErrors(CLI::App& app);

// Once every option is added: a flag of app or of its commands given a
// value ("--hashes=2") is refused as a value the option does not take. CLI11
// reads a bare flag as the value "true", so "--hashes=true" is the bare flag.
void RefuseFlagValues(CLI::App& app);

// The line (UTF-8, with its LF) for error, raised by parsing app's command
// line.
std::string UsageErrorText(const CLI::App& app, const CLI::Error& error);

}  // namespace kvr::cli
