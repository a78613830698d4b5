#pragma once
// Runs kvr-cli as a separate process (the promises about files concern the
// program as a whole), with its standard output and error captured and a
// time limit, so a hang fails the test instead of stalling the suite.
#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"

namespace kvr::test {

// status: the exit status, or 128 + the signal that ended it.
using TCliResult = TChildResult;

// kvr-cli with the arguments, in the current directory; as the user `user`
// when the test runs as root and user is not 0.
TCliResult RunCli(const std::vector<std::string>& args, unsigned seconds = 60, uid_t user = 0);

// kvr-cli started with its standard output into a pipe of one page that
// the test does not read: a run that writes its log there stops, at a known
// point, once the pipe and the output buffer are full, until Kill. Standard
// error goes nowhere.
class TStalledCli {
 public:
  explicit TStalledCli(const std::vector<std::string>& args);
  ~TStalledCli();
  TStalledCli(const TStalledCli&) = delete;
  TStalledCli& operator=(const TStalledCli&) = delete;

  // Waits until the process is blocked writing to the full pipe (or
  // ended); true when blocked.
  bool WaitUntilStalled();
  // The targets of the process's open descriptors.
  std::vector<std::string> OpenFiles() const;
  // Ends it with SIGKILL and reaps it.
  void Kill();

 private:
  bool Stalled() const;

  pid_t pid_ = -1;
  int out_ = -1;
};

}  // namespace kvr::test
