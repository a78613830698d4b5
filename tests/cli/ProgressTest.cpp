// kvr-cli criticar --progress as the user sees it: on a terminal of its own
// one line redrawn in place per phase, the positions elsewhere. The child's
// standard error is the slave side of a pseudo-terminal the test reads.
#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

namespace kvr::test {
namespace {

struct TTerminalRun {
  int status = -1;
  std::string terminal;  // what the child wrote to the terminal
};

// Runs kvr-cli criticar on copies of the example catalogue and files in
// `dir` (another test's run may hold the originals, each run opens its files
// exclusively) with `options`, its standard error on a terminal and its
// standard output there too (logOnTerminal) or thrown away.
TTerminalRun RunOnTerminal(const TTempDir& dir, const std::vector<std::string>& options,
                           bool logOnTerminal) {
  TTerminalRun run;
  for (const char* file : {"tabelas.dbf", "anexos.dbf", "DadosQdl.DBF", "riscos.dbf", "sinistros.dbf"})
    std::filesystem::copy_file(std::string(KVR_EXAMPLES_DIR "/") + file, dir.Path(file));
  int master = -1, slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return run;
  std::vector<std::string> args = {KVR_CLI_PATH, "criticar", "--progress", "--program-dir", dir.Dir()};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back(dir.Path("riscos.dbf"));
  args.push_back(dir.Path("sinistros.dbf"));
  TChildRun child;
  child.argv = args;
  child.errFd = slave;
  child.outFd = logOnTerminal ? ::dup(slave) : ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  child.watchedFd = master;  // the reads end when the child exits
  const TChildResult result = RunChild(child);
  run.terminal = result.watched;
  if (result.status >= 0 && result.status < 128) run.status = result.status;
  return run;
}

TEST(ProgressTest, OwnTerminalShowsOneLineWithThePhaseAndTheShareDone) {
  TTempDir dir;
  const TTerminalRun run = RunOnTerminal(dir, {"--output", dir.Path("log.txt")}, false);
  ASSERT_EQ(run.status, 0) << run.terminal;
  size_t at = 0;
  for (const std::string phase : {"riscos", "sinistros", "ap\xc3\xb3lices"}) {
    at = run.terminal.find("\r" + phase + ": 100%", at);
    EXPECT_NE(at, std::string::npos) << phase << " in " << run.terminal;
  }
  // Blanks over the last line ("apólices: 100%", 14 columns), back to its start.
  EXPECT_TRUE(run.terminal.ends_with("\r" + std::string(14, ' ') + "\r")) << run.terminal;
  EXPECT_EQ(run.terminal.find("progress "), std::string::npos);
}

// The log written to the same terminal would be torn by a redrawn line.
TEST(ProgressTest, TerminalTheLogGoesToGetsThePositions) {
  TTempDir dir;
  const TTerminalRun run = RunOnTerminal(dir, {}, true);
  ASSERT_EQ(run.status, 0);
  for (const char* line : {"progress 25 riscos\r\n", "progress 50 sinistros\r\n",
                           "progress 75 ap\xc3\xb3lices\r\n", "progress 90 encerramento\r\n",
                           "progress 0 fim\r\n"})
    EXPECT_NE(run.terminal.find(line), std::string::npos) << line;
  EXPECT_EQ(run.terminal.find("riscos: "), std::string::npos);
}

}  // namespace
}  // namespace kvr::test
