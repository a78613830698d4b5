// How kvr-cli replaces and creates its outputs: the replaced file's
// permission bits and owner stay, a file the user may not write and a folder
// that is missing are refused before the run, a target of any length the
// file system accepts is written, another link of the target keeps its
// bytes, and no temporary file outlives its run, not even one killed with
// SIGKILL (a leftover of a dead run is removed by the next one).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "tests/hardening/CliProcess.h"
#include "tests/support/TempDir.h"

namespace kvr::test {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

std::string Read(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

void Write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

// An output option of one command and the arguments that write it.
struct TOutput {
  const char* name;
  std::vector<std::string> (*arguments)(const std::string& folder, const std::string& target);
  std::string extension;
};

std::vector<std::string> Criticar(const std::string& folder, std::vector<std::string> options) {
  std::vector<std::string> args = {"criticar", "--program-dir", folder};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back(folder + "/riscos.dbf");
  args.push_back(folder + "/sinistros.dbf");
  return args;
}

const TOutput kOutputs[] = {
    {"--output", [](const std::string& d, const std::string& t) { return Criticar(d, {"--output", t}); }, ".txt"},
    {"--findings", [](const std::string& d, const std::string& t) { return Criticar(d, {"--findings", t}); }, ".csv"},
    {"--report-json",
     [](const std::string& d, const std::string& t) { return Criticar(d, {"--report-json", t}); }, ".json"},
    {"index --output",
     [](const std::string& d, const std::string& t) {
       return std::vector<std::string>{"index", "--key", "apolice", "--output", t, d + "/riscos.dbf"};
     },
     ".ntx"},
};

// A folder with the example files that every user may enter and read.
class OutputReplaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"tabelas.dbf", "anexos.dbf", "DadosQdl.DBF", "riscos.dbf", "sinistros.dbf"}) {
      fs::copy_file(fs::path(KVR_EXAMPLE_DATA_DIR) / name, Path(name));
      ::chmod(Path(name).c_str(), 0644);
    }
    ::chmod(dir_.Dir().c_str(), 0777);
  }
  std::string Path(const std::string& name) const { return dir_.Path(name); }
  // The names the folder held before the test wrote any output.
  std::set<std::string> Inputs() const {
    return {"tabelas.dbf", "anexos.dbf", "DadosQdl.DBF", "riscos.dbf", "sinistros.dbf"};
  }

  TTempDir dir_;
};

TEST_F(OutputReplaceTest, ReplacedOutputKeepsItsPermissionBitsAndOwner) {
  const bool root = ::geteuid() == 0;
  for (const TOutput& output : kOutputs) {
    for (const mode_t mode : {0600, 0640, 0604}) {
      const std::string target = Path("saida" + output.extension);
      Write(target, "earlier");
      ::chmod(target.c_str(), mode);
      if (root) {
        ASSERT_EQ(::chown(target.c_str(), kNobody, kNobody), 0);
      }
      const TCliResult result = RunCli(output.arguments(dir_.Dir(), target));
      EXPECT_EQ(result.status, 0) << output.name << result.err;
      struct stat st {};
      ASSERT_EQ(::stat(target.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, mode) << output.name;
      if (root) {
        EXPECT_EQ(st.st_uid, kNobody) << output.name;
      }
      EXPECT_NE(Read(target), "earlier") << output.name;
      ::unlink(target.c_str());
    }
  }
}

// The other name of a hard-linked target is someone's file: it keeps its
// bytes; the target's name gets the new file.
TEST_F(OutputReplaceTest, HardLinkedTargetLeavesTheOtherLinkAlone) {
  for (const TOutput& output : kOutputs) {
    const std::string target = Path("saida" + output.extension), other = Path("documento");
    Write(other, "someone's document");
    fs::create_hard_link(other, target);
    EXPECT_EQ(RunCli(output.arguments(dir_.Dir(), target)).status, 0) << output.name;
    EXPECT_EQ(Read(other), "someone's document") << output.name;
    EXPECT_NE(Read(target), "someone's document") << output.name;
    ::unlink(target.c_str());
    ::unlink(other.c_str());
  }
}

// One row per output and name length, up to the longest name the file
// system takes.
TEST_F(OutputReplaceTest, TargetsOfAnyAcceptedLengthAreWritten) {
  for (const TOutput& output : kOutputs) {
    for (size_t length = 249; length <= 255; ++length) {
      const std::string name = std::string(length - output.extension.size(), 'n') + output.extension;
      const TCliResult result = RunCli(output.arguments(dir_.Dir(), Path(name)));
      EXPECT_EQ(result.status, 0) << output.name << " " << length << ": " << result.err;
      std::set<std::string> expected = Inputs();
      expected.insert(name);
      EXPECT_EQ(Names(dir_.Dir()), expected) << output.name << " " << length;
      ::unlink(Path(name).c_str());
    }
  }
}

// Refused before the run: nothing is written, the other outputs are not
// made, and an existing target keeps its bytes. As root the run goes as
// nobody, whom the modes bind.
TEST_F(OutputReplaceTest, TargetTheUserMayNotWriteIsRefusedBeforeTheRun) {
  if (RunCli({"--version"}, 10, kNobody).status != 0) GTEST_SKIP() << "kvr-cli cannot be started as nobody here";
  fs::create_directory(Path("fechada"));
  Write(Path("fechada/saida.txt"), "");
  Write(Path("somente-leitura.txt"), "earlier");
  ::chmod(Path("somente-leitura.txt").c_str(), 0444);
  if (::geteuid() == 0) ::chown(Path("somente-leitura.txt").c_str(), kNobody, kNobody);
  ::chmod(Path("fechada").c_str(), 0555);
  const struct {
    std::string target, reason;
  } cases[] = {
      {Path("somente-leitura.txt"), "o usu\xc3\xa1rio n\xc3\xa3o pode grav\xc3\xa1-lo"},
      {Path("faltando/saida.txt"), "a pasta n\xc3\xa3o existe"},
      {Path("fechada/nova.txt"), "permiss\xc3\xa3o negada"},
  };
  for (const auto& c : cases) {
    const TCliResult result = RunCli(Criticar(dir_.Dir(), {"--output", c.target, "--findings", Path("f.csv")}), 60, kNobody);
    EXPECT_EQ(result.status, 1) << c.target;
    EXPECT_EQ(result.out, "") << c.target;
    EXPECT_EQ(result.err, "N\xc3\xa3o foi poss\xc3\xadvel gravar \"" + c.target + "\": " + c.reason + "\n") << c.target;
    EXPECT_FALSE(fs::exists(Path("f.csv"))) << c.target;
  }
  const TCliResult index = RunCli(kOutputs[3].arguments(dir_.Dir(), Path("somente-leitura.txt")), 60, kNobody);
  EXPECT_EQ(index.status, 1);
  EXPECT_EQ(Read(Path("somente-leitura.txt")), "earlier");
  ::chmod(Path("fechada").c_str(), 0755);
}

// A leftover is a name of the program's pattern that no live process holds
// locked; anything else of a like name stays.
TEST_F(OutputReplaceTest, NextRunRemovesOnlyLeftoversNoLiveRunHolds) {
  const struct {
    const char* name;
    bool held, removed;
  } rows[] = {
      {"saida.txt.kvr-tmp-AbC123", false, true},
      {".kvr-tmp-Zz9Zz9", false, true},
      {"outra.csv.kvr-tmp-Live01", true, false},
      {"saida.txt.kvr-tmp-short", false, false},
      {"saida.txt.kvr-tmp-AbC1234", false, false},
  };
  std::vector<int> locks;
  for (const auto& row : rows) {
    Write(Path(row.name), "x");
    if (!row.held) continue;
    locks.push_back(::open(Path(row.name).c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_EQ(::flock(locks.back(), LOCK_EX), 0);
  }
  fs::create_directory(Path("pasta.kvr-tmp-Folder"));
  fs::create_symlink(Path("riscos.dbf"), Path("elo.kvr-tmp-Link01"));
  EXPECT_EQ(RunCli(Criticar(dir_.Dir(), {"--output", Path("saida.txt")})).status, 0);
  for (const auto& row : rows) EXPECT_EQ(fs::exists(Path(row.name)), !row.removed) << row.name;
  EXPECT_TRUE(fs::is_directory(Path("pasta.kvr-tmp-Folder")));
  EXPECT_TRUE(fs::is_symlink(Path("elo.kvr-tmp-Link01")));
  for (const int fd : locks) ::close(fd);
}

// Killed while its outputs are being written (the log blocked on a full
// pipe, the findings and the report open), the run leaves no name behind:
// its files have none until they are whole.
TEST_F(OutputReplaceTest, RunKilledMidwayLeavesNoTemporaryFile) {
  Write(Path("f.csv"), "earlier findings");
  TStalledCli run(Criticar(dir_.Dir(), {"--findings", Path("f.csv"), "--report-json", Path("r.json")}));
  ASSERT_TRUE(run.WaitUntilStalled());
  const std::vector<std::string> open = run.OpenFiles();
  EXPECT_TRUE(std::any_of(open.begin(), open.end(), [&](const std::string& file) {
    return file.rfind(dir_.Dir() + "/", 0) == 0 && file.find("(deleted)") != std::string::npos;
  })) << "the findings are being written";
  std::set<std::string> expected = Inputs();
  expected.insert("f.csv");
  EXPECT_EQ(Names(dir_.Dir()), expected);
  run.Kill();
  EXPECT_EQ(Names(dir_.Dir()), expected);
  EXPECT_EQ(Read(Path("f.csv")), "earlier findings");
}

}  // namespace
}  // namespace kvr::test
