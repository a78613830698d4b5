// kvr-cli: the batch front end. Each subcommand lives in its own file of
// the kvr_cli library and registers itself (Command.h).
#include "cli/CommandLine.h"

int main(int argc, char** argv) { return kvr::cli::RunCommandLine(argc, argv); }
