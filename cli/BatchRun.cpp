#include "cli/BatchRun.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <memory>
#include <optional>

#include "cli/OutputFile.h"
#include "cli/WholeFile.h"
#include "platform/Cp1252.h"
#include "platform/ErrorContext.h"
#include "platform/Exception.h"
#include "platform/ProgramFolders.h"

namespace kvr::cli {

namespace {

constexpr const char* kCatalogue[] = {kTabelasFile, kAnexosFile, kDadosQdlFile};
// A catalogue file is a few kilobytes; far beyond that it is no catalogue.
constexpr size_t kMaxCatalogueFile = size_t{64} << 20;
constexpr int kStoppingSignals[] = {SIGHUP, SIGINT, SIGTERM, SIGPIPE};

// The error of a step of the batch that failed with errno osError.
[[noreturn]] void Failed(const std::string& what, int osError) {
  throw Exception("N\xe3o foi poss\xedvel " + what + ": " + SystemReasonText(osError));
}

// A folder made for the batch; removed, once empty, when the object goes.
class TMadeFolder {
 public:
  explicit TMadeFolder(std::string path) : path_(std::move(path)) {}
  ~TMadeFolder() { ::rmdir(path_.c_str()); }
  TMadeFolder(const TMadeFolder&) = delete;
  TMadeFolder& operator=(const TMadeFolder&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// A run's program folder: the catalogue's copies; what a run leaves there
// (an index it could not remove, being killed) goes with them.
class TRunFolder {
 public:
  TRunFolder(const std::string& batchFolder, size_t pair, const std::vector<std::string>& catalogue)
      : folder_(MakeFolder(batchFolder + std::to_string(pair + 1) + "/")) {
    for (size_t i = 0; i < catalogue.size(); ++i) {
      WriteNewFile(folder_.Path() + kCatalogue[i], catalogue[i]);
      copied_ = i + 1;
    }
  }
  ~TRunFolder() {
    for (size_t i = 0; i < copied_; ++i) ::unlink((folder_.Path() + kCatalogue[i]).c_str());
    ::unlink((folder_.Path() + kPolicyIndexFile).c_str());
  }
  const std::string& Path() const { return folder_.Path(); }

 private:
  static std::string MakeFolder(std::string path) {
    if (::mkdir(path.c_str(), 0700) != 0) {
      const int error = errno;
      Failed("criar a pasta \"" + TextOfOsPath(path) + "\"", error);
    }
    return path;
  }
  TMadeFolder folder_;
  size_t copied_ = 0;
};

// The pids of the runs going on, for the signal handler.
struct TRunningPids {
  std::unique_ptr<std::atomic<pid_t>[]> pids;
  size_t size = 0;
};
TRunningPids gRunning;
volatile std::sig_atomic_t gStopSignal = 0;

void StopRuns(int signal) {
  gStopSignal = signal;
  for (size_t i = 0; i < gRunning.size; ++i)
    if (const pid_t pid = gRunning.pids[i].load(); pid > 0) ::kill(pid, SIGTERM);
}

// The stopping handlers for the length of the batch (without SA_RESTART,
// so the wait for a run returns at a signal); the earlier ones return after.
class TStopOnSignals {
 public:
  explicit TStopOnSignals(size_t jobs) {
    gRunning.pids = std::make_unique<std::atomic<pid_t>[]>(jobs);
    gRunning.size = jobs;
    gStopSignal = 0;
    for (size_t i = 0; i < std::size(kStoppingSignals); ++i) {
      ::sigaction(kStoppingSignals[i], nullptr, &old_[i]);
      if (old_[i].sa_handler == SIG_IGN) continue;
      struct sigaction action {};
      action.sa_handler = StopRuns;
      sigemptyset(&action.sa_mask);
      ::sigaction(kStoppingSignals[i], &action, nullptr);
    }
  }
  ~TStopOnSignals() {
    for (size_t i = 0; i < std::size(kStoppingSignals); ++i)
      ::sigaction(kStoppingSignals[i], &old_[i], nullptr);
    gRunning.size = 0;
  }
  TStopOnSignals(const TStopOnSignals&) = delete;
  TStopOnSignals& operator=(const TStopOnSignals&) = delete;

 private:
  struct sigaction old_[std::size(kStoppingSignals)];
};

// One run going on: its folder, its messages file and its process.
struct TRun {
  size_t pair = 0;
  std::unique_ptr<TRunFolder> folder;
  std::unique_ptr<TOutputFile> messages;
  pid_t pid = -1;
};

std::vector<std::string> CriticarArguments(const TBatchPair& pair, const TBatchSettings& settings,
                                           const std::string& programFolder) {
  const TPairOutputs out = OutputsOf(settings.outputFolder, pair.name);
  std::vector<std::string> args = {"kvr-cli", "criticar", "--program-dir", programFolder,
                                   "--output", out.log, "--findings", out.findings,
                                   "--report-json", out.report, "--exit-code"};
  args.insert(args.end(), settings.runOptions.begin(), settings.runOptions.end());
  args.insert(args.end(), {"--", pair.risks, pair.claims});
  return args;
}

// In the child: standard input from /dev/null, standard output and error to
// the messages file, no other descriptor of the batch, the default signal
// mask; ended when the batch dies.
[[noreturn]] void ExecRun(pid_t batch, int messages, const std::vector<char*>& argv) {
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (::getppid() != batch) ::_exit(128 + SIGTERM);
  const int null = ::open("/dev/null", O_RDONLY);
  if (null < 0 || ::dup2(null, STDIN_FILENO) < 0 || ::dup2(messages, STDOUT_FILENO) < 0 ||
      ::dup2(messages, STDERR_FILENO) < 0)
    ::_exit(127);
  ::close_range(3, ~0U, 0);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::execv("/proc/self/exe", argv.data());
  const char text[] = "kvr-cli lote: n\xc3\xa3o foi poss\xc3\xadvel iniciar kvr-cli criticar\n";  // UTF-8
  [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, text, sizeof text - 1);
  ::_exit(127);
}

pid_t StartRun(const std::vector<std::string>& args, int messages) {
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const pid_t batch = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) Failed("iniciar uma execu\xe7\xe3o", errno);
  if (pid == 0) ExecRun(batch, messages, argv);
  return pid;
}

int StatusOf(int waitStatus) {
  if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
  if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
  return 128;
}

std::vector<std::string> ReadCatalogue(const std::string& folder) {
  std::vector<std::string> files;
  for (const char* name : kCatalogue) files.push_back(ReadWholeFile(folder + name, kMaxCatalogueFile));
  return files;
}

// The batch: the runs going on in their slots, the pairs still to start.
class TBatch {
 public:
  TBatch(const std::vector<TBatchPair>& pairs, const TBatchSettings& settings, const TRunEnded& ended)
      : pairs_(pairs), settings_(settings), ended_(ended), catalogue_(ReadCatalogue(settings.catalogueFolder)),
        folder_(MakeBatchFolder()), slots_(std::max(1u, settings.jobs)), stop_(slots_.size()) {}
  // An error of the batch itself (a run that could not be started) ends the
  // runs going on before their folders go.
  ~TBatch() { StopAll(); }
  TBatch(const TBatch&) = delete;
  TBatch& operator=(const TBatch&) = delete;

  int Run() {
    while (!gStopSignal && (next_ < pairs_.size() || Running() > 0)) {
      StartWhileFree();
      if (Running() == 0) break;
      WaitForOne();
    }
    if (gStopSignal) StopAll();
    return gStopSignal;
  }

 private:
  static std::string MakeBatchFolder() {
    const std::string folder = MakePrivateFolder();
    if (folder.empty()) throw Exception("N\xe3o foi poss\xedvel criar uma pasta privada para as execu\xe7\xf5" "es do lote");
    return folder;
  }

  size_t Running() const {
    size_t n = 0;
    for (const auto& slot : slots_) n += slot.has_value();
    return n;
  }

  void StartWhileFree() {
    for (size_t s = 0; s < slots_.size() && next_ < pairs_.size() && !gStopSignal; ++s) {
      if (slots_[s]) continue;
      TRun& run = slots_[s].emplace();
      run.pair = next_++;
      const TBatchPair& pair = pairs_[run.pair];
      run.folder = std::make_unique<TRunFolder>(folder_.Path(), run.pair, catalogue_);
      run.messages = std::make_unique<TOutputFile>(OutputsOf(settings_.outputFolder, pair.name).messages);
      run.pid = StartRun(CriticarArguments(pair, settings_, run.folder->Path()), run.messages->Descriptor());
      gRunning.pids[s].store(run.pid);
    }
  }

  void WaitForOne() {
    int waitStatus = 0;
    const pid_t pid = ::waitpid(-1, &waitStatus, 0);
    if (pid < 0) {
      if (errno == EINTR) return;
      Failed("aguardar uma execu\xe7\xe3o", errno);
    }
    for (size_t s = 0; s < slots_.size(); ++s)
      if (slots_[s] && slots_[s]->pid == pid) return Ended(s, StatusOf(waitStatus));
  }

  void Ended(size_t slot, int status) {
    gRunning.pids[slot].store(0);
    TRun& run = *slots_[slot];
    run.messages->Commit();
    const size_t pair = run.pair;
    slots_[slot].reset();
    ended_(pair, status);
  }

  // At a stop: every run still going ends (they were sent SIGTERM) and
  // leaves its folder and no messages file.
  void StopAll() {
    for (size_t s = 0; s < slots_.size(); ++s) {
      if (!slots_[s]) continue;
      ::kill(slots_[s]->pid, SIGTERM);
      while (::waitpid(slots_[s]->pid, nullptr, 0) < 0 && errno == EINTR) {
      }
      gRunning.pids[s].store(0);
      slots_[s].reset();
    }
  }

  const std::vector<TBatchPair>& pairs_;
  const TBatchSettings& settings_;
  const TRunEnded& ended_;
  const std::vector<std::string> catalogue_;
  TMadeFolder folder_;
  std::vector<std::optional<TRun>> slots_;
  TStopOnSignals stop_;
  size_t next_ = 0;
};

}  // namespace

TPairOutputs OutputsOf(const std::string& folder, const std::string& name) {
  const std::string base = folder + name;
  return {base + ".log.txt", base + ".ocorrencias.csv", base + ".relatorio.json",
          base + ".mensagens.txt"};
}

int RunBatch(const std::vector<TBatchPair>& pairs, const TBatchSettings& settings,
             const TRunEnded& ended) {
  return TBatch(pairs, settings, ended).Run();
}

}  // namespace kvr::cli
