#pragma once
// The tests' one way to run a program as a child process: kvr-cli, the
// example generator, a shell command or an independent reader as oracle.
// What the child writes to its standard output and error is captured
// through pipes, both read as it runs (a child writing much to one must not
// block while the other is read), unless the caller hands it descriptors of
// its own for them (a terminal, /dev/null).
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace kvr::test {

struct TChildRun {
  // The program and its arguments; a program named without a '/' is looked
  // up on the PATH.
  std::vector<std::string> argv;
  // LC_ALL and LANG set to it, the environment's other locale variables
  // dropped; unset: the environment as it is.
  std::optional<std::string> locale;
  // The child is killed after this many seconds (the alarm survives exec),
  // so a hang fails the test instead of stalling the suite; 0: no limit.
  unsigned seconds = 0;
  // Run as this user (and the nobody group) when the test runs as root;
  // 0: as the test runs. The child ends with status 126 when it cannot.
  uid_t user = 0;
  // Descriptors the child gets as its standard output or error instead of
  // a pipe (-1: captured). They are the child's: they are closed in this
  // process once it has them.
  int outFd = -1, errFd = -1;
  // The capacity of the captured pipes in bytes (0: the system's).
  int pipeBytes = 0;
  // A further descriptor read to its end while the child runs (the master
  // side of a terminal the child writes to), into TChildResult::watched,
  // and closed.
  int watchedFd = -1;
};

struct TChildResult {
  int status = -1;  // the exit status, 128 + the signal that ended it, -1 when it did not start
  std::string out, err, watched;
};

// Runs the child to its end.
TChildResult RunChild(const TChildRun& run);

// A child left running: its process and this side of its captured pipes
// (-1 where not captured), for a test that watches it while it runs. The
// test ends it (WaitChild, or a signal and WaitChild).
struct TStartedChild {
  pid_t pid = -1;  // -1 when it did not start
  int out = -1, err = -1;
};
TStartedChild StartChild(const TChildRun& run);
// Reaps the child: its status as in TChildResult.
int WaitChild(pid_t pid);

}  // namespace kvr::test
