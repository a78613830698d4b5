#pragma once
// Runs kvr-cli as a separate process (the promises about files concern the
// program as a whole), with its standard output and error captured and a
// time limit, so a hang fails the test instead of stalling the suite.
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"

namespace kvr::test {

// status: the exit status, or 128 + the signal that ended it.
using TCliResult = TChildResult;

// kvr-cli with the arguments, in the current directory.
inline TCliResult RunCli(const std::vector<std::string>& args, unsigned seconds = 60) {
  TChildRun run;
  run.argv = {KVR_CLI_PATH};
  run.argv.insert(run.argv.end(), args.begin(), args.end());
  run.seconds = seconds;
  return RunChild(run);
}

}  // namespace kvr::test
