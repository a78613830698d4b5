#pragma once
// Runs a command line through /bin/sh (a child process, ChildProcess.h) and
// collects its standard output, for tests that run the built tools or an
// independent reader as oracle; its standard error is the test's.
#include <string>

namespace kvr::test {

struct TShellResult {
  int status = -1;  // the exit status; -1 when the shell did not start or exit normally
  std::string out;  // standard output (standard error only where the command redirects it)
};

TShellResult RunShellCommand(const std::string& command);

}  // namespace kvr::test
