#include "tests/hardening/CliProcess.h"

#include <fcntl.h>
#include <signal.h>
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
  WaitChild(pid_);
  pid_ = -1;
}

}  // namespace kvr::test
