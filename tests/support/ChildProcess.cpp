#include "tests/support/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kvr::test {

namespace {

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

// The pipe a captured stream goes through, or none when the caller gives
// the child a descriptor of its own.
struct TStream {
  int given;
  int pipe[2] = {-1, -1};
  bool Open() { return given >= 0 || ::pipe2(pipe, O_CLOEXEC) == 0; }
  int ChildEnd() const { return given >= 0 ? given : pipe[1]; }
};

}  // namespace

TChildResult RunChild(const TChildRun& run) {
  TChildResult result;
  TStream out{run.outFd}, err{run.errFd};
  if (run.argv.empty() || !out.Open() || !err.Open()) return result;
  std::vector<std::string> argv = run.argv, env = ChildEnvironment(run.locale);
  std::vector<char*> argvPointers = Pointers(argv), envPointers = Pointers(env);
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out.ChildEnd(), 1);
    ::dup2(err.ChildEnd(), 2);
    if (run.watchedFd >= 0) ::close(run.watchedFd);
    if (run.seconds > 0) ::alarm(run.seconds);
    environ = envPointers.data();
    ::execvp(argvPointers[0], argvPointers.data());
    ::_exit(127);
  }
  std::vector<std::pair<int, std::string*>> sources;
  for (auto [stream, sink] : {std::pair{&out, &result.out}, std::pair{&err, &result.err}}) {
    if (stream->given >= 0) continue;
    ::close(stream->pipe[1]);
    sources.push_back({stream->pipe[0], sink});
  }
  if (run.outFd >= 0) ::close(run.outFd);
  if (run.errFd >= 0 && run.errFd != run.outFd) ::close(run.errFd);
  if (run.watchedFd >= 0) sources.push_back({run.watchedFd, &result.watched});
  Drain(sources);
  int status = 0;
  if (child > 0 && ::waitpid(child, &status, 0) == child)
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

}  // namespace kvr::test
