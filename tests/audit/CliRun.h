#pragma once
// Runs the built kvr-cli as a child process with a chosen locale and
// collects what it leaves behind: exit status, standard output and error.
#include <string>
#include <vector>

namespace kvr::test {

struct TCliResult {
  int exitStatus = -1;  // -1 when the child did not exit normally
  std::string out;
  std::string err;
};

// Runs KVR_CLI_PATH with `args`, the environment's locale variables replaced
// by LC_ALL = LANG = `locale`; the child's output goes through files in
// `scratchDir`. A `launcher` (a command and its arguments, looked up on the
// PATH) runs kvr-cli in its stead, e.g. as another user. Raises
// kvr::Exception when the child cannot be started.
TCliResult RunCli(const std::vector<std::string>& args, const std::string& locale,
                  const std::string& scratchDir, const std::vector<std::string>& launcher = {});

}  // namespace kvr::test
