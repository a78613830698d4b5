#include "tests/hardening/CliProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace kvr::test {

namespace {

// Reads both pipes to their ends (a child writing much to one of them must
// not block on it while the other is read).
void Drain(int outFd, int errFd, TCliResult& result) {
  pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  char buffer[4096];
  while (open > 0 && ::poll(fds, 2, -1) >= 0) {
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(n));
      } else {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
}

constexpr gid_t kNobodyGroup = 65534;

[[noreturn]] void ExecCli(const std::vector<std::string>& args) {
  std::vector<char*> argv{const_cast<char*>(KVR_CLI_PATH)};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  ::execv(KVR_CLI_PATH, argv.data());
  ::_exit(127);
}

// The state letter of /proc/PID/stat ('S' sleeping, 'Z' ended, ...) and the
// kernel function it waits in.
char ProcessState(pid_t pid, std::string& waitingIn) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const size_t close = line.rfind(')');
  std::ifstream wchan("/proc/" + std::to_string(pid) + "/wchan");
  std::getline(wchan, waitingIn);
  return close == std::string::npos || close + 2 >= line.size() ? 'Z' : line[close + 2];
}

}  // namespace

TCliResult RunCli(const std::vector<std::string>& args, unsigned seconds, uid_t user) {
  TCliResult result;
  int out[2], err[2];
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return result;
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    ::alarm(seconds);  // survives exec: a hung kvr-cli is killed
    if (user != 0 && ::geteuid() == 0 && (::setgid(kNobodyGroup) != 0 || ::setuid(user) != 0)) ::_exit(126);
    ExecCli(args);
  }
  ::close(out[1]);
  ::close(err[1]);
  Drain(out[0], err[0], result);
  int status = 0;
  if (child > 0 && ::waitpid(child, &status, 0) == child)
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

TStalledCli::TStalledCli(const std::vector<std::string>& args) {
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return;
  ::fcntl(out[0], F_SETPIPE_SZ, 4096);
  pid_ = ::fork();
  if (pid_ == 0) {
    ::dup2(out[1], 1);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 2);
    ::alarm(60);
    ExecCli(args);
  }
  ::close(out[1]);
  out_ = out[0];
}

TStalledCli::~TStalledCli() {
  Kill();
  if (out_ >= 0) ::close(out_);
}

bool TStalledCli::WaitUntilStalled() {
  for (int polls = 0; polls < 60000 && pid_ > 0; ++polls) {
    std::string waitingIn;
    const char state = ProcessState(pid_, waitingIn);
    if (state == 'Z') return false;
    if (state == 'S' && waitingIn.find("pipe_write") != std::string::npos) return true;
    ::usleep(1000);
  }
  return false;
}

std::vector<std::string> TStalledCli::OpenFiles() const {
  std::vector<std::string> files;
  std::error_code ignored;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid_) + "/fd", ignored))
    files.push_back(std::filesystem::read_symlink(fd.path(), ignored));
  return files;
}

void TStalledCli::Kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

}  // namespace kvr::test
