// Attacks on the run's policy index from outside while the run is under
// way, each made at a known point of the run: when the claims listing's
// header line reaches the log, the index is built and no claim has been
// looked up yet. Whatever the attack, the run ends with the engine's error
// or completes with the right listing, removes only what it created and
// leaves every other file as it was.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "platform/Exception.h"
#include "platform/ProgramFolders.h"
#include "platform/RemovedOnSignal.h"
#include "platform/SameFile.h"
#include "run/CriticismRun.h"
#include "tests/hardening/CliProcess.h"
#include "tests/support/FileBytes.h"
#include "tests/support/QuietHost.h"
#include "tests/support/TempDir.h"

namespace kvr::test {
namespace {

namespace fs = std::filesystem;

// The known points of the run where a test acts: the index build's first
// progress report (every record read, the tree not written yet), and the
// claims listing's header line (the index built, no claim looked up).
enum class TPoint { WhileBuilt, BeforeLookups };

// A host that does `act` once, at its point of the run.
class TActingHost : public TQuietHost {
 public:
  TActingHost(const std::string& folder, std::function<void()> act, TPoint point)
      : TQuietHost(folder), act_(std::move(act)), point_(point) {
    Log().SetListener([this](TResultLog::Change change, size_t index) {
      if (change == TResultLog::Change::Added && Log()[index].rfind("Tipo ", 0) == 0) Act(TPoint::BeforeLookups);
    });
  }
  void ShowRecordProgress(TPhase phase, uint64_t, uint64_t) override {
    if (phase == TPhase::Policies) Act(TPoint::WhileBuilt);
  }

 private:
  void Act(TPoint reached) {
    if (act_ && reached == point_) std::exchange(act_, nullptr)();
  }

  std::function<void()> act_;
  TPoint point_;
};

// Private folders are made under `base` while the object lives.
class TPrivateFoldersUnder {
 public:
  explicit TPrivateFoldersUnder(const std::string& base) {
    for (auto& [name, value] : saved_)
      if (const char* v = std::getenv(name)) value = v;
    ::unsetenv("XDG_RUNTIME_DIR");
    ::setenv("TMPDIR", base.c_str(), 1);
  }
  ~TPrivateFoldersUnder() {
    for (const auto& [name, value] : saved_)
      value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
  }

 private:
  std::pair<const char*, std::optional<std::string>> saved_[2] = {{"XDG_RUNTIME_DIR", {}}, {"TMPDIR", {}}};
};

class IndexAttackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"tabelas.dbf", "anexos.dbf", "DadosQdl.DBF", "riscos.dbf", "sinistros.dbf"})
      fs::copy_file(fs::path(KVR_EXAMPLE_DATA_DIR) / name, fs::path(dir_.Dir()) / name);
    folder_ = dir_.Dir() + "/";
    index_ = folder_ + "apolice.ntx";
  }
  // The run's error message and where-line, "" when it completed.
  std::string Run(std::function<void()> act = nullptr, std::string* log = nullptr,
                  TPoint point = TPoint::BeforeLookups, unsigned threads = 1) {
    TActingHost host(folder_, std::move(act), point);
    TCriticismRun run(host);
    std::string error;
    try {
      run.Execute(folder_ + "riscos.dbf", folder_ + "sinistros.dbf", {}, {threads});
    } catch (const Exception& e) {
      error = e.Message() + "\n" + ContextText(e.Context());
    }
    if (log) *log = host.Log().ExportText();
    return error;
  }
  // The log of an undisturbed run.
  std::string UndisturbedLog() {
    std::string log;
    EXPECT_EQ(Run(nullptr, &log), "");
    return log;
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

// One row per attack on the index while it is built (on one thread, and
// with workers evaluating and sorting its keys) or looked up.
TEST_F(IndexAttackTest, AnIndexCutShortEndsTheRunWithTheEnginesError) {
  struct TCase {
    const char* what;
    int64_t size;
    TPoint point;
    unsigned threads = 1;
  };
  const TCase cases[] = {
      {"cut to nothing while built", 0, TPoint::WhileBuilt},
      {"cut to nothing while built with workers", 0, TPoint::WhileBuilt, 4},
      {"cut to nothing before the lookups", 0, TPoint::BeforeLookups},
      {"cut to its header", 1024, TPoint::BeforeLookups},
      {"cut inside its pages", 8192, TPoint::BeforeLookups},
  };
  for (const TCase& c : cases) {
    const std::string error = Run([&] { ASSERT_EQ(::truncate(index_.c_str(), c.size), 0) << c.what; },
                                  nullptr, c.point, c.threads);
    EXPECT_EQ(error.rfind("TNTX", 0), 0u) << c.what << ": " << error;
    EXPECT_NE(error.find("\"" + index_ + "\"\nErro no arquivo \"" + index_ + "\"."), std::string::npos)
        << c.what << ": " << error;  // the index's error, not placed on a claim's record
    EXPECT_EQ(Others(), std::vector<std::string>()) << c.what;
  }
}

// One row per moment a run is killed (kill -9: no clean-up of its own):
// its apolice.ntx stays behind, held by no process, and the next run
// builds over it and removes it.
TEST_F(IndexAttackTest, AKilledRunsIndexIsRemovedByTheNextRun) {
  const std::string expected = UndisturbedLog();
  for (const TPoint point : {TPoint::WhileBuilt, TPoint::BeforeLookups}) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      Run([] { ::raise(SIGKILL); }, nullptr, point);
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << int(point);
    EXPECT_EQ(Others(), std::vector<std::string>{"apolice.ntx"}) << int(point);
    std::string log;
    EXPECT_EQ(Run(nullptr, &log), "") << int(point);
    EXPECT_EQ(log, expected) << int(point);
    EXPECT_EQ(Others(), std::vector<std::string>()) << int(point);
  }
}

// One row per program that touches the index's name during the run: the
// run completes with the listing of an undisturbed run, and its clean-up
// removes its own file only, never the one now under that name.
TEST_F(IndexAttackTest, TheRunRemovesOnlyTheIndexItCreated) {
  const std::string expected = UndisturbedLog();
  struct TCase {
    const char* what;
    std::function<void()> act;
    const char* leftBehind;  // the bytes apolice.ntx holds after the run; nullptr: none
  };
  TCliResult index;
  TTempDir other;  // the data file the run holds is refused before the index is made
  fs::copy_file(folder_ + "riscos.dbf", other.Path("riscos.dbf"));
  const TCase cases[] = {
      {"kvr-cli index --output onto the run's index",
       [&] { index = RunCli({"index", "--key", "apolice", "--output", index_, other.Path("riscos.dbf")}); },
       nullptr},
      {"another program renames its file over the index",
       [&] {
         WriteFileBytes(folder_ + "mine", "my own bytes");
         ASSERT_EQ(::rename((folder_ + "mine").c_str(), index_.c_str()), 0);
       },
       "my own bytes"},
  };
  for (const TCase& c : cases) {
    std::string log;
    EXPECT_EQ(Run(c.act, &log), "") << c.what;
    EXPECT_EQ(log, expected) << c.what;
    EXPECT_EQ(ReadFileBytes(index_), c.leftBehind ? c.leftBehind : "") << c.what;
    EXPECT_EQ(Others(), c.leftBehind ? std::vector<std::string>{"apolice.ntx"} : std::vector<std::string>())
        << c.what;
    fs::remove(index_);
  }
  EXPECT_EQ(index.status, 1);
  EXPECT_EQ(index.err,
            "Erro ao criar o arquivo \"" + index_ + "\": o arquivo est\xc3\xa1 aberto em outro programa.\n"
            "TNTXIndex.CreateIndex: Create error \"" + index_ + "\"\n");
}

// One row per apolice.ntx found in the program folder at the start: a file
// of other names is never written through; a leftover that no process holds
// is built over and removed; one that a live process holds is left alone
// while the run builds its own in a private folder.
TEST_F(IndexAttackTest, AnExistingIndexIsWrittenOnlyWhenItIsALeftover) {
  const std::string expected = UndisturbedLog();
  const std::string document = folder_ + "carta.txt", bytes = "a letter the user keeps";
  TTempDir temporary;
  struct TCase {
    const char* what;
    std::function<int()> make;  // makes apolice.ntx; a descriptor to close after the run, or -1
    std::string error;          // "" when the run completes
    bool indexStays;
  };
  const auto hardLink = [&] {
    WriteFileBytes(document, bytes);
    EXPECT_EQ(::link(document.c_str(), index_.c_str()), 0);
    return -1;
  };
  const auto leftover = [&] {
    WriteFileBytes(index_, bytes);
    return -1;
  };
  const auto held = [&] {
    WriteFileBytes(index_, bytes);
    const int fd = ::open(index_.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_EQ(::flock(fd, LOCK_EX), 0);
    return fd;
  };
  const TCase cases[] = {
      {"a hard link to a user's document", hardLink,
       "TNTXIndex.CreateIndex: Create error \"apolice\"\nErro ao criar o arquivo \"" + index_ +
           "\": o arquivo tem outros nomes (links f\xedsicos), que a escrita alteraria.",
       true},
      {"a leftover of a killed run", leftover, "", false},
      {"the index of a run under way", held, "", true},
  };
  const TPrivateFoldersUnder under(temporary.Dir());
  for (const TCase& c : cases) {
    const int holder = c.make();
    std::string log;
    EXPECT_EQ(Run(nullptr, &log), c.error) << c.what;
    EXPECT_TRUE(!c.error.empty() || log == expected) << c.what;
    if (holder >= 0) ::close(holder);
    EXPECT_EQ(ReadFileBytes(index_), c.indexStays ? bytes : "") << c.what;
    EXPECT_EQ(fs::exists(index_), c.indexStays) << c.what;
    EXPECT_EQ(ReadFileBytes(document), fs::exists(document) ? bytes : "") << c.what;
    EXPECT_TRUE(fs::is_empty(temporary.Dir())) << c.what;
    fs::remove(index_);
    fs::remove(document);
  }
}

// One row per folder of the private folders' name found where a new one is
// made: the next run removes those that killed runs left, and only those.
TEST(PrivateIndexFolderTest, ANewOneTakesOnlyTheLeftoversOfKilledRuns) {
  TTempDir base;
  struct TCase {
    const char* what;
    std::vector<std::string> files;  // in the folder
    bool held;                       // a live process holds its apolice.ntx
    bool removed;
  };
  const TCase cases[] = {
      {"an index no process holds", {"apolice.ntx"}, false, true},
      {"an index a live run holds", {"apolice.ntx"}, true, false},
      {"a folder just made, still empty", {}, false, false},
      {"an index beside another file", {"apolice.ntx", "notas.txt"}, false, false},
      {"another file alone", {"notas.txt"}, false, false},
  };
  std::vector<int> holders;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string folder = base.Path("kvr-index-row" + std::to_string(i)) + "/";
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    for (const std::string& name : cases[i].files) WriteFileBytes(folder + name, "x");
    if (cases[i].held) {
      holders.push_back(::open((folder + "apolice.ntx").c_str(), O_RDONLY | O_CLOEXEC));
      ASSERT_EQ(::flock(holders.back(), LOCK_EX), 0);
    }
  }
  const std::string made = [&] {
    const TPrivateFoldersUnder under(base.Dir());
    return MakePrivateFolder();
  }();
  EXPECT_EQ(made.rfind(base.Dir() + "/kvr-index-", 0), 0u) << made;
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(fs::exists(base.Path("kvr-index-row" + std::to_string(i))), !cases[i].removed) << cases[i].what;
  for (const int fd : holders) ::close(fd);
  ::rmdir(made.c_str());
}

// One row per state of a made file's name when a termination ends the
// process: the signal's clean-up removes the file it made, never a file
// another program has put under that name since.
TEST(EndingSignalIdentityTest, TheSignalRemovesOnlyTheFileThatWasMade) {
  TTempDir dir;
  const std::string made = dir.Path("apolice.ntx"), other = dir.Path("mine");
  struct TCase {
    const char* what;
    bool replaced;
  };
  for (const TCase& c : {TCase{"the file made", false}, TCase{"another program's file renamed over it", true}}) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      RemoveOnEndingSignals();
      TRemovedOnSignal removal(made);
      WriteFileBytes(made, "index");
      const int fd = ::open(made.c_str(), O_RDONLY | O_CLOEXEC);
      removal.OnlyWhileItIs(*IdentityOf(fd));
      if (c.replaced) {
        WriteFileBytes(other, "my own bytes");
        (void)!::rename(other.c_str(), made.c_str());
      }
      ::raise(SIGTERM);
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << c.what;
    EXPECT_EQ(ReadFileBytes(made), c.replaced ? "my own bytes" : "") << c.what;
    EXPECT_EQ(fs::exists(made), c.replaced) << c.what;
    fs::remove(made);
  }
}

}  // namespace
}  // namespace kvr::test
