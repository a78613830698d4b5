// Attacks on the run's policy index from outside while the run is under
// way, each made at a known point of the run: when the claims listing's
// header line reaches the log, the index is built and no claim has been
// looked up yet. Whatever the attack, the run ends with the engine's error
// or completes with the right listing, removes only what it created and
// leaves every other file as it was.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/Exception.h"
#include "run/CriticismRun.h"
#include "tests/hardening/CliProcess.h"
#include "tests/support/FileBytes.h"
#include "tests/support/QuietHost.h"
#include "tests/support/TempDir.h"

namespace kvr::test {
namespace {

namespace fs = std::filesystem;

// A host whose log does `act` once, when the claims listing's header
// line is added.
class TActingHost : public TQuietHost {
 public:
  TActingHost(const std::string& folder, std::function<void()> act)
      : TQuietHost(folder), act_(std::move(act)) {
    Log().SetListener([this](TResultLog::Change change, size_t index) {
      if (change == TResultLog::Change::Added && act_ && Log()[index].rfind("Tipo ", 0) == 0)
        std::exchange(act_, nullptr)();
    });
  }

 private:
  std::function<void()> act_;
};

class IndexAttackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"tabelas.dbf", "anexos.dbf", "DadosQdl.DBF", "riscos.dbf", "sinistros.dbf"})
      fs::copy_file(fs::path(KVR_EXAMPLE_DATA_DIR) / name, fs::path(dir_.Dir()) / name);
    folder_ = dir_.Dir() + "/";
    index_ = folder_ + "apolice.ntx";
  }
  // The run's error message, "" when it completed.
  std::string Run(std::function<void()> act, std::string* log = nullptr) {
    TActingHost host(folder_, std::move(act));
    TCriticismRun run(host);
    std::string error;
    try {
      run.Execute(folder_ + "riscos.dbf", folder_ + "sinistros.dbf");
    } catch (const Exception& e) {
      error = e.Message();
    }
    if (log) *log = host.Log().ExportText();
    return error;
  }
  // The names in the folder besides the example files.
  std::vector<std::string> Others() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_.Dir())) {
      const std::string name = entry.path().filename();
      if (!fs::exists(fs::path(KVR_EXAMPLE_DATA_DIR) / name)) names.push_back(name);
    }
    return names;
  }

  TTempDir dir_;
  std::string folder_, index_;
};

// One row per attack on the index while the claims are looked up.
TEST_F(IndexAttackTest, AnIndexCutShortEndsTheRunWithTheEnginesError) {
  struct TCase {
    const char* what;
    int64_t size;
  };
  const TCase cases[] = {
      {"cut to nothing", 0},
      {"cut to its header", 1024},
      {"cut inside its pages", 8192},
  };
  for (const TCase& c : cases) {
    const std::string error = Run([&] { ASSERT_EQ(::truncate(index_.c_str(), c.size), 0) << c.what; });
    EXPECT_EQ(error.rfind("TNTX", 0), 0u) << c.what << ": " << error;
    EXPECT_NE(error.find("\"" + index_ + "\""), std::string::npos) << c.what << ": " << error;
    EXPECT_EQ(Others(), std::vector<std::string>()) << c.what;
  }
}

}  // namespace
}  // namespace kvr::test
