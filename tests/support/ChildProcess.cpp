/*
 * Starts a program with fork and exec, gathers what it writes and turns its end into one status
 * number. RunChild is the whole path: StartChild sets up the streams and forks, Drain reads the
 * descriptors to their end, and WaitChild reaps the process. Reading comes before waiting, because
 * a child blocked on a full pipe would never exit.
 */
#include "tests/support/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kvr::test {

namespace {

constexpr gid_t kNobodyGroup = 65534;

bool IsLocaleVariable(const std::string& entry) {
  return entry.rfind("LC_", 0) == 0 || entry.rfind("LANG=", 0) == 0 || entry.rfind("LANGUAGE=", 0) == 0;
}

std::vector<std::string> ChildEnvironment(const std::optional<std::string>& locale) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e)
    if (!locale || !IsLocaleVariable(*e)) env.emplace_back(*e);
  if (locale) {
    env.push_back("LC_ALL=" + *locale);
    env.push_back("LANG=" + *locale);
  }
  return env;
}

// The pointers borrow the strings' own buffers, so texts must outlive them and stay unchanged; the
// closing null is how exec finds the end of the list.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& t : texts) pointers.push_back(t.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Reads every descriptor to its end (a read error, such as a terminal's
// once its other side is closed, ends it too).
void Drain(std::vector<std::pair<int, std::string*>> sources) {
  std::vector<pollfd> fds;
  for (const auto& source : sources) fds.push_back({source.first, POLLIN, 0});
  size_t open = fds.size();
  char buffer[4096];
  while (open > 0 && ::poll(fds.data(), fds.size(), -1) >= 0) {
    for (size_t i = 0; i < fds.size(); ++i) {
      // A closed entry holds -1, which poll skips. Any event on an open one, a hang-up included,
      // leads to a read, and a result of 0 or -1 ends that source.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sources[i].second->append(buffer, static_cast<size_t>(n));
      } else {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
}

// A standard stream of the child: a descriptor the caller gave it, or a
// pipe whose reading end stays here.
struct TStream {
  int given;
  int pipe[2] = {-1, -1};
  bool Open(int bytes) {
    if (given >= 0) return true;
    // With O_CLOEXEC the child's spare copies of the pipe ends vanish at exec; the copies dup2
    // makes as 1 and 2 lack the flag and stay.
    if (::pipe2(pipe, O_CLOEXEC) != 0) return false;
    if (bytes > 0) ::fcntl(pipe[0], F_SETPIPE_SZ, bytes);
    return true;
  }
  int ChildEnd() const { return given >= 0 ? given : pipe[1]; }
  // This side's end once the child runs: the reading end, or -1.
  int Keep() {
    // For a pipe, this side must give up its copy of the writing end, or reads would never reach
    // an end.
    if (given >= 0) {
      ::close(given);
      return -1;
    }
    ::close(pipe[1]);
    return pipe[0];
  }
};

[[noreturn]] void BecomeChild(const TChildRun& run, const TStream& out, const TStream& err,
                              std::vector<char*>& argv, std::vector<char*>& env) {
  ::dup2(out.ChildEnd(), 1);
  ::dup2(err.ChildEnd(), 2);
  if (run.watchedFd >= 0) ::close(run.watchedFd);
  if (run.seconds > 0) ::alarm(run.seconds);
  // The group changes first, since setuid gives up the root rights that setgid needs.
  if (run.user != 0 && ::geteuid() == 0 && (::setgid(kNobodyGroup) != 0 || ::setuid(run.user) != 0))
    ::_exit(126);
  environ = env.data();
  ::execvp(argv[0], argv.data());
  ::_exit(127);
}

}  // namespace

TStartedChild StartChild(const TChildRun& run) {
  TStartedChild started;
  TStream out{run.outFd}, err{run.errFd};
  if (run.argv.empty() || !out.Open(run.pipeBytes) || !err.Open(run.pipeBytes)) return started;
  std::vector<std::string> argv = run.argv, env = ChildEnvironment(run.locale);
  std::vector<char*> argvPointers = Pointers(argv), envPointers = Pointers(env);
  started.pid = ::fork();
  if (started.pid == 0) BecomeChild(run, out, err, argvPointers, envPointers);
  // With 5 for both streams, out.Keep() closes 5 and err.Keep() closes the duplicate instead of 5
  // again.
  if (run.outFd >= 0 && run.outFd == run.errFd) err.given = ::dup(run.errFd);  // closed once each
  started.out = out.Keep();
  started.err = err.Keep();
  return started;
}

int WaitChild(pid_t pid) {
  int status = 0;
  // waitpid takes 0 or -1 as a wait for other children, so such a pid is turned away first.
  if (pid <= 0 || ::waitpid(pid, &status, 0) != pid) return -1;
  // Exit 3 gives 3; an end by SIGALRM, signal 14 on Linux, gives 142.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TChildResult RunChild(const TChildRun& run) {
  TChildResult result;
  const TStartedChild child = StartChild(run);
  if (child.pid < 0) {
    if (run.watchedFd >= 0) ::close(run.watchedFd);
    return result;
  }
  std::vector<std::pair<int, std::string*>> sources;
  if (child.out >= 0) sources.push_back({child.out, &result.out});
  if (child.err >= 0) sources.push_back({child.err, &result.err});
  if (run.watchedFd >= 0) sources.push_back({run.watchedFd, &result.watched});
  Drain(sources);
  result.status = WaitChild(child.pid);
  return result;
}

}  // namespace kvr::test
