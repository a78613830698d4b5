#include "tests/support/ShellCommand.h"

#include <unistd.h>

#include "tests/support/ChildProcess.h"

namespace kvr::test {

TShellResult RunShellCommand(const std::string& command) {
  TChildRun run;
  run.argv = {"/bin/sh", "-c", command};
  run.errFd = ::dup(STDERR_FILENO);  // the command's errors show in the test's output
  const TChildResult child = RunChild(run);
  return {child.status < 128 ? child.status : -1, child.out};
}

}  // namespace kvr::test
