#pragma once
// The tests' one way to run a program as a child process: kvr-cli, the
// example generator, a shell command or an independent reader as oracle.
// What the child writes to its standard output and error is captured
// through pipes, both read as it runs (a child writing much to one must not
// block while the other is read), unless the caller hands it descriptors of
// its own for them (a terminal, /dev/null).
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
  // Descriptors the child gets as its standard output or error instead of
  // a pipe (-1: captured). They are the child's: they are closed in this
  // process once it has them.
  int outFd = -1, errFd = -1;
  // A further descriptor read to its end while the child runs (the master
  // side of a terminal the child writes to), into TChildResult::watched,
  // and closed.
  int watchedFd = -1;
};

struct TChildResult {
  int status = -1;  // the exit status, 128 + the signal that ended it, -1 when it did not start
  std::string out, err, watched;
};

TChildResult RunChild(const TChildRun& run);

}  // namespace kvr::test
