/*
 * Drains a child's output through a pipe to its end, then collects its status.
 */
#include "tests/support/ShellCommand.h"

#include <sys/wait.h>

#include <cstdio>

namespace kvr::test {

TShellResult RunShellCommand(const std::string& command) {
  TShellResult result;
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return result;
  char chunk[65536];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) result.out.append(chunk, n);
  const int status = ::pclose(pipe);
  // `exit 3` gives 3; a shell killed by a signal gives -1.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace kvr::test
