/*
 * Starts kvr-cli through posix_spawnp, waits for it to end and returns its exit status with the
 * contents of the two files that took its output. The argument and environment texts are built
 * first, because the spawn call receives only pointers into them.
 */
#include "tests/audit/CliRun.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>


#include "platform/Exception.h"
#include "tests/support/FileBytes.h"

extern char** environ;

namespace kvr::test {
namespace {

bool IsLocaleVariable(const std::string& entry) {
  // "LANG=" doesn't match LANGUAGE, which therefore needs its own test.
  return entry.rfind("LC_", 0) == 0 || entry.rfind("LANG=", 0) == 0 ||
         entry.rfind("LANGUAGE=", 0) == 0;
}

std::vector<std::string> ChildEnvironment(const std::string& locale) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e)
    if (!IsLocaleVariable(*e)) env.emplace_back(*e);
  env.push_back("LC_ALL=" + locale);
  env.push_back("LANG=" + locale);
  return env;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  // The pointers refer to the strings' own buffers, so `texts` must stay alive and unchanged until
  // the spawn; the null ends the array.
  for (std::string& t : texts) pointers.push_back(t.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

TCliResult RunCli(const std::vector<std::string>& args, const std::string& locale,
                  const std::string& scratchDir, const std::vector<std::string>& launcher) {
  const std::string outPath = scratchDir + "/cli.stdout";
  const std::string errPath = scratchDir + "/cli.stderr";
  std::vector<std::string> argv = launcher;
  // Follows the launcher's words, so argv[0] is the launcher's command, or kvr-cli without one.
  argv.push_back(KVR_CLI_PATH);
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::string> env = ChildEnvironment(locale);
  std::vector<char*> argvPointers = Pointers(argv);
  std::vector<char*> envPointers = Pointers(env);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // With files instead of pipes, the child can't block on a full pipe while the parent waits.
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  const int spawned =
      posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, argvPointers.data(), envPointers.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw Exception("cannot start " + argv[0]);

  int status = 0;
  if (waitpid(pid, &status, 0) != pid) throw Exception("cannot wait for " + argv[0]);
  TCliResult result;
  result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // Read only after waitpid, when the child has finished writing.
  result.out = ReadFileBytes(outPath);
  result.err = ReadFileBytes(errPath);
  return result;
}

}  // namespace kvr::test
