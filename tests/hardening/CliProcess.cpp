#include "tests/hardening/CliProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace kvr::test {

namespace {

TChildRun CliRun(const std::vector<std::string>& args) {
  TChildRun run;
  run.argv = {KVR_CLI_PATH};
  run.argv.insert(run.argv.end(), args.begin(), args.end());
  return run;
}

}  // namespace

TCliResult RunCli(const std::vector<std::string>& args, unsigned seconds, uid_t user) {
  TChildRun run = CliRun(args);
  run.seconds = seconds;
  run.user = user;
  return RunChild(run);
}

TStalledCli::TStalledCli(const std::vector<std::string>& args) {
  TChildRun run = CliRun(args);
  run.seconds = 60;
  run.errFd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  run.pipeBytes = 4096;
  const TStartedChild child = StartChild(run);
  pid_ = child.pid;
  out_ = child.out;
}

TStalledCli::~TStalledCli() {
  Kill();
  if (out_ >= 0) ::close(out_);
}

// Blocked on the pipe: in a write to standard output (the system call the
// process waits in, as /proc shows it, is write, 1, on descriptor 1) or,
// where that is not shown, waiting in the pipe's write.
bool TStalledCli::Stalled() const {
  const std::string proc = "/proc/" + std::to_string(pid_);
  std::string call, waitingIn;
  std::getline(std::ifstream(proc + "/syscall"), call);
  std::getline(std::ifstream(proc + "/wchan"), waitingIn);
  return call.rfind("1 0x1 ", 0) == 0 || waitingIn.find("pipe_write") != std::string::npos;
}

bool TStalledCli::WaitUntilStalled() {
  for (int polls = 0; polls < 60000 && pid_ > 0; ++polls) {
    if (Stalled()) return true;
    if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = -1;  // it ended without filling the pipe
      return false;
    }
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
  WaitChild(pid_);
  pid_ = -1;
}

}  // namespace kvr::test
