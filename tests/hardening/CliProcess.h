#pragma once
// Runs kvr-cli as a separate process (the promises about files concern the
// program as a whole), with its standard output and error captured and a
// time limit, so a hang fails the test instead of stalling the suite.
#include <string>
#include <vector>

namespace kvr::test {

struct TCliResult {
  int status = -1;  // the exit status, or 128 + the signal that ended it
  std::string out, err;
};

// kvr-cli with the arguments, in the current directory.
TCliResult RunCli(const std::vector<std::string>& args, unsigned seconds = 60);

}  // namespace kvr::test
