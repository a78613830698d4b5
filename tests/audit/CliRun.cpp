/*
 * Runs kvr-cli as a child with its output sent to two files, and reads them back once the child's
 * status is known.
 */
#include "tests/audit/CliRun.h"

#include <fcntl.h>

#include "platform/Exception.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileBytes.h"

namespace kvr::test {

TCliResult RunCli(const std::vector<std::string>& args, const std::string& locale,
                  const std::string& scratchDir, const std::vector<std::string>& launcher) {
  const std::string outPath = scratchDir + "/cli.stdout";
  const std::string errPath = scratchDir + "/cli.stderr";
  TChildRun run;
  // The launcher's words go first, so argv[0] is the launcher if there is one, else kvr-cli.
  run.argv = launcher;
  run.argv.push_back(KVR_CLI_PATH);
  run.locale = locale;
  run.argv.insert(run.argv.end(), args.begin(), args.end());
  // Truncation keeps an earlier run's output in the same folder out of this result.
  run.outFd = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  run.errFd = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const TChildResult child = RunChild(run);
  if (child.status == -1 || child.status == 127) throw Exception("cannot start " + run.argv[0]);
  TCliResult result;
  // By shell convention 139 means signal 11 (128 + 11) and becomes -1; 1 stays 1.
  result.exitStatus = child.status >= 128 ? -1 : child.status;
  result.out = ReadFileBytes(outPath);
  result.err = ReadFileBytes(errPath);
  return result;
}

}  // namespace kvr::test
