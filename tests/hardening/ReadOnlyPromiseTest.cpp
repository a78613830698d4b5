// The promises of a read-only tool: a run, completed or ended by an error,
// leaves every input file byte for byte and time for time as it was, leaves
// nothing in the program folder (no apolice.ntx) and no descriptor open; and
// while one process holds a file, a second kvr process is refused at once;
// a run ended by a signal takes its temporary files with it.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>

#include "examples/ExampleData.h"
#include "platform/Exception.h"
#include "run/CriticismRun.h"
#include "table/dbf/DBFDataSet.h"
#include "tests/hardening/CliProcess.h"
#include "tests/hardening/TableProbe.h"
#include "tests/support/QuietHost.h"
#include "tests/support/TempDir.h"

namespace kvr::test {
namespace {

namespace fs = std::filesystem;

// Every file of a folder with its bytes and modification time.
struct TFileState {
  std::string bytes;
  timespec modified;
  bool operator==(const TFileState& o) const {
    return bytes == o.bytes && modified.tv_sec == o.modified.tv_sec &&
           modified.tv_nsec == o.modified.tv_nsec;
  }
};
std::map<std::string, TFileState> FolderState(const std::string& folder) {
  std::map<std::string, TFileState> state;
  for (const auto& entry : fs::directory_iterator(folder)) {
    struct stat st;
    ::stat(entry.path().c_str(), &st);
    std::ifstream file(entry.path(), std::ios::binary);
    state[entry.path().filename()] = {std::string((std::istreambuf_iterator<char>(file)), {}),
                                      st.st_mtim};
  }
  return state;
}

int OpenDescriptors() {
  DIR* dir = ::opendir("/proc/self/fd");
  int count = 0;
  while (dir && ::readdir(dir)) ++count;
  if (dir) ::closedir(dir);
  return count;
}

class ReadOnlyPromiseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"tabelas.dbf", "anexos.dbf", "DadosQdl.DBF", "riscos.dbf",
                             "sinistros.dbf"})
      fs::copy_file(fs::path(KVR_EXAMPLE_DATA_DIR) / name, fs::path(dir_.Dir()) / name);
    folder_ = dir_.Dir() + "/";
  }
  // Runs with the two paths; true when the run completed.
  bool Run(const std::string& risks, const std::string& claims) {
    TQuietHost host(folder_);
    TCriticismRun run(host);
    try {
      run.Execute(risks, claims);
      return true;
    } catch (const Exception&) {
      return false;
    }
  }
  TTempDir dir_;
  std::string folder_;
};

TEST_F(ReadOnlyPromiseTest, RunLeavesInputsUntouchedNothingBehindAndNothingOpen) {
  struct Case { const char* what; std::string risks, claims; bool completes; };
  const Case cases[] = {
      {"a completed run", folder_ + "riscos.dbf", folder_ + "sinistros.dbf", true},
      {"claims file missing", folder_ + "riscos.dbf", folder_ + "nada.dbf", false},
      {"risks file of another structure", folder_ + "tabelas.dbf", folder_ + "sinistros.dbf",
       true},
      {"risks file is a folder", dir_.Dir(), folder_ + "sinistros.dbf", false},
  };
  const auto before = FolderState(dir_.Dir());
  for (const Case& c : cases) {
    const int descriptors = OpenDescriptors();
    EXPECT_EQ(Run(c.risks, c.claims), c.completes) << c.what;
    EXPECT_EQ(OpenDescriptors(), descriptors) << c.what;
    EXPECT_FALSE(fs::exists(folder_ + "apolice.ntx")) << c.what;
    EXPECT_TRUE(FolderState(dir_.Dir()) == before) << c.what;
  }
}

TEST_F(ReadOnlyPromiseTest, SecondProcessIsRefusedAtOnceWhileAFileIsHeld) {
  const std::string risks = folder_ + "riscos.dbf";
  int ready[2], release[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(release), 0);
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {  // holds the risks file open, as a running kvr does
    ::close(ready[0]);
    ::close(release[1]);
    TSmartDBF table("tbDados");
    table.DBFFileName = risks;
    table.AccessMode.SetAccessMode(16);
    table.Open();
    char byte = 'k';
    (void)!::write(ready[1], &byte, 1);
    (void)!::read(release[0], &byte, 1);  // until the parent closes its end
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(release[0]);
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);

  const auto start = std::chrono::steady_clock::now();
  const TCliResult run = RunCli({"criticar", "--program-dir", dir_.Dir(), risks,
                                 folder_ + "sinistros.dbf"});
  const TCliResult dump = RunCli({"dump", risks});
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err.substr(run.err.rfind('\n', run.err.size() - 2) + 1),
            "TSmartDBF.InternalOpen: Open error \"" + risks + "\"\n");
  EXPECT_EQ(dump.status, 1);
  EXPECT_EQ(dump.err, "Erro ao abrir o arquivo \"" + risks + "\": o arquivo est\xc3\xa1 aberto em outro programa.\n"
                      "TSmartDBF.InternalOpen: Open error \"" + risks + "\"\n");
  EXPECT_LT(elapsed, std::chrono::seconds(20));  // refused, not waited for
  EXPECT_FALSE(fs::exists(folder_ + "apolice.ntx"));

  ::close(release[1]);
  ::close(ready[0]);
  int status = 0;
  ::waitpid(holder, &status, 0);
  EXPECT_EQ(OpenError(risks), "");  // released with the holder
}

// kvr-cli criticar on the example pair of the folder, with the findings
// file and the JSON report, its log on the descriptor `out` and its
// messages discarded, as a pipeline would start it.
pid_t StartCriticar(const std::string& folder, int out) {
  const std::string findings = folder + "ocorrencias.csv", report = folder + "relatorio.json";
  const std::string risks = folder + "riscos.dbf", claims = folder + "sinistros.dbf";
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out, 1);
    ::dup2(::open("/dev/null", O_WRONLY), 2);
    std::signal(SIGPIPE, SIG_DFL);
    ::alarm(60);  // survives exec: a hung kvr-cli is killed
    ::execl(KVR_CLI_PATH, KVR_CLI_PATH, "criticar", "--program-dir", folder.c_str(), "--findings",
            findings.c_str(), "--report-json", report.c_str(), risks.c_str(), claims.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return child;
}

bool AppearsWithin(const std::string& path, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!fs::exists(path) && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return fs::exists(path);
}

// The temporary files of the outputs are made before the first line of the
// log; the policy index while the claims without policy are listed, a
// listing longer than a pipe holds, so the run waits there with the index
// made until the log's reader reads or the signal comes.
TEST(EndingSignalTest, ARunEndedByASignalLeavesNothingBehind) {
  TTempDir dir;
  const std::string folder = dir.Dir() + "/";
  examples::TExampleShape shape;
  shape.missingPolicyPercent = 100;
  examples::WriteExampleData(folder, 3000, 3000, shape);
  const auto before = FolderState(dir.Dir());
  struct Case { const char* what; int signal; };
  const Case cases[] = {
      {"the log's reader gone before the first line", SIGPIPE},
      {"terminated while the claims are listed", SIGTERM},
      {"hung up while the claims are listed", SIGHUP},
  };
  for (const Case& c : cases) {
    int log[2];
    ASSERT_EQ(::pipe2(log, O_CLOEXEC), 0);
    if (c.signal == SIGPIPE) ::close(log[0]);
    const pid_t child = StartCriticar(folder, log[1]);
    ::close(log[1]);
    if (c.signal != SIGPIPE) {
      EXPECT_TRUE(AppearsWithin(folder + "apolice.ntx", std::chrono::seconds(30))) << c.what;
      ::kill(child, c.signal);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (c.signal != SIGPIPE) ::close(log[0]);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << c.what << ": " << status;
    EXPECT_TRUE(FolderState(dir.Dir()) == before) << c.what;
  }
}

}  // namespace
}  // namespace kvr::test
