#pragma once
// kvr-cli as a whole: the command line parsed into one of the registered
// subcommands (Command.h), which then runs; returns the exit status. It
// sets the process up first: the user's number and date formats, and the
// removal of the run's files when a signal ends it (RemovedOnSignal.h).
namespace kvr::cli {

int RunCommandLine(int argc, char** argv);

}  // namespace kvr::cli
