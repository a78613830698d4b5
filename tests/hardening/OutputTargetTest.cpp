// Outputs that must not be written: the input itself (however it is named),
// an existing file that is not a regular file, a file the run writes by
// itself, two outputs naming one file. kvr-cli refuses before anything is
// written or run, with status 1; every file of the folder stays as it was and
// nothing is left behind.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/Exception.h"
#include "platform/OutputGuard.h"
#include "tests/hardening/CliProcess.h"
#include "tests/support/DbfBuilder.h"
#include "tests/support/TempDir.h"

namespace kvr::test {
namespace {

namespace fs = std::filesystem;

// What a folder holds, read without following links or opening FIFOs: each
// entry's kind, inode, time and bytes (a link's target).
struct TEntryState {
  mode_t mode;
  ino_t inode;
  timespec modified;
  std::string content;
  bool operator==(const TEntryState& o) const {
    return mode == o.mode && inode == o.inode && modified.tv_sec == o.modified.tv_sec &&
           modified.tv_nsec == o.modified.tv_nsec && content == o.content;
  }
};
using TFolderState = std::map<std::string, TEntryState>;

TFolderState FolderState(const std::string& folder) {
  TFolderState state;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    struct stat st;
    ::lstat(entry.path().c_str(), &st);
    std::string content;
    if (S_ISREG(st.st_mode)) {
      std::ifstream file(entry.path(), std::ios::binary);
      content.assign(std::istreambuf_iterator<char>(file), {});
    } else if (S_ISLNK(st.st_mode)) {
      content = fs::read_symlink(entry.path());
    }
    state[entry.path()] = {st.st_mode, st.st_ino, st.st_mtim, content};
  }
  return state;
}

// A folder with a small DBF, the example catalogue and a file of every kind
// an output must not replace.
class OutputTargetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"tabelas.dbf", "anexos.dbf", "DadosQdl.DBF", "riscos.dbf",
                             "sinistros.dbf"})
      fs::copy_file(fs::path(KVR_EXAMPLE_DATA_DIR) / name, Path(name));
    TDbfBuilder().Field("APOLICE", 'C', 10).Record({"A1"}).Record({"B2"}).WriteTo(Path("dados.dbf"));
    std::ofstream(Path("outro.txt")) << "someone else's file";
    fs::create_directory(Path("sub"));
    fs::create_hard_link(Path("dados.dbf"), Path("duro.ntx"));
    fs::create_hard_link(Path("tabelas.dbf"), Path("duro.txt"));
    fs::create_symlink(Path("dados.dbf"), Path("elo.ntx"));
    fs::create_symlink(Path("DadosQdl.DBF"), Path("elo.txt"));
    fs::create_symlink(Path("outro.txt"), Path("alheio.ntx"));
    fs::create_symlink(Path("nada"), Path("solto.ntx"));
    ASSERT_EQ(::mkfifo(Path("fila.ntx").c_str(), 0600), 0);
  }
  std::string Path(const std::string& name) const { return dir_.Path(name); }

  // The cases every output shares; `input` is one of the command's inputs.
  std::vector<std::string> NonRegularTargets() const {
    std::vector<std::string> targets = {Path("sub"), Path("alheio.ntx"), Path("solto.ntx"),
                                        Path("fila.ntx")};
    // A device that answers every write with "no space left", where one can
    // be made (root, outside a restricted container).
    if (::geteuid() == 0 && ::mknod(Path("cheio.ntx").c_str(), S_IFCHR | 0600, makedev(1, 7)) == 0)
      targets.push_back(Path("cheio.ntx"));
    return targets;
  }

  TTempDir dir_;
};

TEST_F(OutputTargetTest, IndexRefusesTheInputAndNonRegularOutputs) {
  std::vector<std::string> targets = {
      Path("dados.dbf"),        Path("./dados.dbf"), Path("sub/../dados.dbf"),
      dir_.Dir() + "//dados.dbf", Path("duro.ntx"),  Path("elo.ntx"),
  };
  for (const std::string& target : NonRegularTargets()) targets.push_back(target);
  const TFolderState before = FolderState(dir_.Dir());
  for (const std::string& output : targets) {
    const TCliResult result =
        RunCli({"index", "--key", "APOLICE", "--output", output, Path("dados.dbf")}, 20);
    EXPECT_EQ(result.status, 1) << output;
    EXPECT_EQ(result.err, "TNTXIndex.CreateIndex: Create error \"" + output + "\"\n") << output;
    EXPECT_TRUE(FolderState(dir_.Dir()) == before) << output;
  }
  // Relative spellings from inside the folder.
  const fs::path previous = fs::current_path();
  fs::current_path(Path("sub"));
  for (const std::string output : {"../dados.dbf", ".././dados.dbf"}) {
    const TCliResult result =
        RunCli({"index", "--key", "APOLICE", "--output", output, Path("dados.dbf")}, 20);
    EXPECT_EQ(result.status, 1) << output;
    EXPECT_TRUE(FolderState(dir_.Dir()) == before) << output;
  }
  fs::current_path(previous);
}

TEST_F(OutputTargetTest, CriticarRefusesTheRunsFilesAndNonRegularOutputsBeforeTheRun) {
  std::vector<std::string> targets = {
      Path("riscos.dbf"),    Path("./sinistros.dbf"), Path("sub/../tabelas.dbf"),
      Path("anexos.dbf"),    Path("duro.txt"),        Path("elo.txt"),
      Path("apolice.ntx"),  // the run's own temporary index
  };
  for (const std::string& target : NonRegularTargets()) targets.push_back(target);
  const TFolderState before = FolderState(dir_.Dir());
  for (const std::string& output : targets) {
    const TCliResult result = RunCli({"criticar", "--program-dir", dir_.Dir(), "--output", output,
                                      Path("riscos.dbf"), Path("sinistros.dbf")});
    EXPECT_EQ(result.status, 1) << output;
    EXPECT_EQ(result.out, "") << output;
    EXPECT_EQ(result.err.rfind("N\xc3\xa3o foi poss\xc3\xadvel gravar \"" + output + "\": ", 0), 0u) << result.err;
    EXPECT_TRUE(FolderState(dir_.Dir()) == before) << output;
  }
}

TEST_F(OutputTargetTest, OutputsOfOneRunMustNameDifferentFiles) {
  const std::vector<std::string> inputs = {Path("dados.dbf")};
  const struct {
    std::vector<std::string> outputs, writtenByRun;
    bool refused;
  } cases[] = {
      {{Path("novo.txt"), Path("novo.json")}, {}, false},
      {{Path("novo.txt"), Path("sub/../novo.txt")}, {}, true},  // neither exists yet
      {{Path("outro.txt"), Path("./outro.txt")}, {}, true},
      {{Path("novo.txt"), Path("outro.txt")}, {Path("sub/../novo.txt")}, true},
      {{Path("novo.txt"), ""}, {}, false},  // an output not asked for
  };
  for (const auto& c : cases) {
    bool refused = false;
    try {
      GuardOutputs(c.outputs, inputs, c.writtenByRun);
    } catch (const Exception& e) {
      refused = true;
      EXPECT_NE(e.Message().find("outra sa\xed" "da indica o mesmo arquivo"), std::string::npos);
    }
    EXPECT_EQ(refused, c.refused) << c.outputs[0] << " " << c.outputs[1];
  }
}

}  // namespace
}  // namespace kvr::test
