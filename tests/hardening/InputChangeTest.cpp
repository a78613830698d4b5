// A data file that another program changes while the run reads it ends the
// run with the change error, naming the file, never with a quiet report of
// part of it. The change is made by the host at a known point of the run:
// when the progress of a phase reaches a record.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Exception.h"
#include "run/CriticismRun.h"
#include "tests/run/RunFixture.h"

namespace kvr::test {
namespace {

using TPhase = THost::TPhase;

// Another program's hand on a file.
void CutShort(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  ASSERT_EQ(::truncate(path.c_str(), st.st_size / 2), 0);
}
void Grow(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, " 00123", 6), 6);
  ::close(fd);
}
void TouchOnly(const std::string& path) {  // same bytes, a new time
  struct stat st {};
  ::stat(path.c_str(), &st);
  const timespec times[2] = {st.st_atim, {st.st_mtim.tv_sec + 1, st.st_mtim.tv_nsec}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}
void Replace(const std::string& path) {  // a copy renamed over it
  std::filesystem::copy_file(path, path + ".novo");
  std::filesystem::rename(path + ".novo", path);
}

// A host that acts once, when the progress of `phase` reaches record `at`.
class TMeddlingHost : public TFakeHost {
 public:
  using TFakeHost::TFakeHost;
  void ShowRecordProgress(TPhase phase, uint64_t done, uint64_t total) override {
    TFakeHost::ShowRecordProgress(phase, done, total);
    if (act && phase == when && done >= at) std::exchange(act, nullptr)();
  }
  TPhase when = TPhase::Risks;
  uint64_t at = 0;
  std::function<void()> act;
};

struct TAttack {
  const char* name;
  TPhase when;
  uint64_t at;
  bool onRisks;  // the file changed: the risks file, else the claims file
  void (*change)(const std::string&);
};

const TAttack kAttacks[] = {
    {"risks cut short when its pass ends", TPhase::Risks, 5000, true, CutShort},
    {"risks grown when its pass ends", TPhase::Risks, 5000, true, Grow},
    {"risks cut short in the middle of its pass", TPhase::Risks, 4096, true, CutShort},
    {"claims touched, bytes unchanged, when its pass ends", TPhase::Claims, 3, false, TouchOnly},
    {"risks replaced by a copy before the claims stage", TPhase::Claims, 3, true, Replace},
    {"risks cut short in the claims stage", TPhase::Policies, 1, true, CutShort},
    {"claims grown in the claims stage", TPhase::Policies, 1, false, Grow},
};

class InputChangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.WriteCatalogue(StandardRules());
    folder_.WriteReference({{"00123", "SEGURADORA EXEMPLO", "1000000", "500", "0", "200", "0", "0"}});
  }
  // 5000 risks and 3 claims, all with their policy.
  void WriteDataFiles() {
    risks_ = folder_.WriteData(
        "riscos.dbf", RiskFields(),
        std::vector<std::vector<std::string>>(5000, RiskRecord("00123", "P0001", "1", "1", "1", "170", "20210315", "10")));
    claims_ = folder_.WriteData(
        "sinistros.dbf", ClaimFields(),
        std::vector<std::vector<std::string>>(3, ClaimRecord("00123", "P0001", "1", "1", "1", "170", "20210410", "5")));
  }

  // The run's error, none when it completed.
  std::optional<Exception> RunWith(TMeddlingHost& host) {
    TCriticismRun run(host);
    try {
      run.Execute(risks_, claims_);
    } catch (const Exception& e) {
      return e;
    }
    return std::nullopt;
  }

  TRunFolder folder_;
  std::string risks_, claims_;
};

TEST_F(InputChangeTest, UntouchedFilesCompleteTheRun) {
  WriteDataFiles();
  TMeddlingHost host(folder_.Folder());
  EXPECT_FALSE(RunWith(host).has_value());
}

TEST_F(InputChangeTest, AFileChangedDuringTheRunIsTheRunsError) {
  for (const TAttack& attack : kAttacks) {
    WriteDataFiles();
    const std::string& changed = attack.onRisks ? risks_ : claims_;
    TMeddlingHost host(folder_.Folder());
    host.when = attack.when;
    host.at = attack.at;
    host.act = [&] { attack.change(changed); };
    const std::optional<Exception> error = RunWith(host);
    ASSERT_TRUE(error.has_value()) << attack.name;
    EXPECT_FALSE(host.act) << attack.name << ": the change was made";
    EXPECT_EQ(error->Message(), "Arquivo alterado durante a leitura: \"" + changed + "\"") << attack.name;
    EXPECT_EQ(error->Context().cause, TErrorCause::InputChanged) << attack.name;
    EXPECT_EQ(ContextText(error->Context()), "Erro no arquivo \"" + changed + "\".") << attack.name;
  }
}

}  // namespace
}  // namespace kvr::test
