// The run with worker threads gives what the run on one thread gives, byte
// for byte: the log, the findings in their order, the invalid-date messages
// in their order, the progress, every count of the report, and where an
// error or the one-insurer stop ends a pass, what is left up to there. The
// deliveries are generated (faults, deleted records, a failing check, a
// record of another insurer, an error of the statistics), blocks of a few
// records put their bounds everywhere in the files. The findings files
// written on the writers' own threads are those written on the run's.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Exception.h"
#include "run/CriticismRun.h"
#include "run/RunReport.h"
#include "run/findings/FindingsFormat.h"
#include "run/findings/FindingsWriter.h"
#include "tests/audit/GeneratedDelivery.h"
#include "tests/support/QuietHost.h"
#include "tests/support/TempDir.h"

namespace kvr::test {
namespace {

// The host that keeps everything the run shows, in order.
class TRecordingHost : public TQuietHost {
 public:
  using TQuietHost::TQuietHost;
  void ShowRecordProgress(TPhase phase, uint64_t done, uint64_t total) override {
    shown += "progress " + std::to_string(static_cast<int>(phase)) + " " + std::to_string(done) + "/" +
             std::to_string(total) + "\n";
  }
  void ShowDateMessage(const std::string& text) override { shown += "date " + text + "\n"; }
  void ShowMessage(const std::string& text) override { shown += "message " + text + "\n"; }
  std::string shown;
};

class TFindingsText : public TFindingSink {
 public:
  void Found(const TFinding& finding) override { AppendFinding(text, TFindingsFormat::JsonLines, finding); }
  std::string text;
};

// Everything one run leaves, as one text.
std::string RunOf(const TTempDir& dir, const TGenerated& files, const TRunSettings& settings) {
  TRecordingHost host(dir.Dir() + "/");
  TFindingsText findings;
  TRunReport report;
  std::string out;
  try {
    TCriticismRun(host).Execute(files.risks, files.claims, {&findings, &report}, settings);
  } catch (const Exception& e) {
    const TErrorContext& where = e.Context();
    out += "error " + e.Message() + " field " + where.field.value_or("-") + " record " +
           (where.record ? std::to_string(*where.record) : "-") + "\n";
  }
  for (size_t i = host.Log().First(); i < host.Log().Count(); ++i) out += host.Log()[i] + "\n";
  out += host.shown + findings.text;
  out += "failures " + std::to_string(report.fieldFailures) + "\n";
  for (const int64_t count : report.failuresByKind) out += "kind " + std::to_string(count) + "\n";
  for (const TPassReport& pass : report.passes)
    out += "pass " + pass.tabela + " records " + std::to_string(pass.recordCount) + " dates " +
           std::to_string(pass.invalidDates) + " accepted " + std::to_string(pass.accepted) + "\n";
  return out;
}

TEST(Threads, WorkersGiveWhatOneThreadGives) {
  struct TVariant {
    const char* what;
    TGeneration generation;
  };
  std::vector<TVariant> variants;
  for (uint32_t seed = 1; seed <= 5; ++seed) {
    variants.push_back({"faults", {seed, 300, 120, true, false, 0, 0}});
    variants.push_back({"clean", {seed, 200, 80, false, false, 0, 0}});
    variants.push_back({"statistics error", {seed, 300, 120, true, true, 0, 0}});
    variants.push_back({"check error", {seed, 300, 120, true, false, static_cast<int>(40 + seed * 17), 0}});
    variants.push_back({"other insurer", {seed, 300, 120, true, false, 0, static_cast<int>(20 + seed * 19)}});
  }
  // Blocks of the default size, several per file.
  variants.push_back({"large", {1, 12000, 9000, true, false, 0, 0}});
  for (const TVariant& v : variants) {
    SCOPED_TRACE(std::string(v.what) + ", seed " + std::to_string(v.generation.seed));
    TTempDir dir;
    const TGenerated files = Generate(dir, v.generation);
    const std::string alone = RunOf(dir, files, {1, 0});
    if (v.generation.checkErrorAt) {
      ASSERT_NE(alone.find("error "), std::string::npos) << "the check error must end the run";
      ASSERT_NE(alone.find(" field TIPO "), std::string::npos) << alone.substr(0, 300);
    }
    for (const TRunSettings settings : {TRunSettings{2, 1}, TRunSettings{3, 7}, TRunSettings{8, 64},
                                        TRunSettings{4, 0}}) {
      SCOPED_TRACE("threads " + std::to_string(settings.threads) + ", blocks of " +
                   std::to_string(settings.blockRecords));
      EXPECT_EQ(RunOf(dir, files, settings), alone);
    }
  }
}

// Hands every finding to each of several sinks.
class TFindingsTee : public TFindingSink {
 public:
  void Found(const TFinding& finding) override {
    for (TFindingSink* out : outs) out->Found(finding);
  }
  std::vector<TFindingSink*> outs;
};

TEST(Threads, FindingsWritersOnTheirThreadsWriteWhatTheRunsThreadWrites) {
  TTempDir dir;
  const TGenerated files = Generate(dir, {1, 26000, 20000, true, false, 0, 0});
  struct TWritten {
    TFindingsFormat format;
    TFindingsWriter::TThreading threading;
    std::string path;
    int fd = -1;
    std::unique_ptr<TFindingsWriter> writer;
  };
  std::vector<TWritten> written;
  for (const TFindingsFormat format : {TFindingsFormat::Csv, TFindingsFormat::JsonLines})
    for (const auto threading : {TFindingsWriter::TThreading::CallersThread, TFindingsWriter::TThreading::OwnThreads})
      written.push_back({format, threading, dir.Path("f" + std::to_string(written.size())), -1, nullptr});
  TFindingsTee tee;
  for (TWritten& w : written) {
    w.fd = ::open(w.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(w.fd, 0);
    w.writer = std::make_unique<TFindingsWriter>(w.fd, w.format, "r-1", w.threading);
    tee.outs.push_back(w.writer.get());
  }
  TQuietHost host(dir.Dir() + "/");
  TCriticismRun(host).Execute(files.risks, files.claims, {&tee, nullptr}, {4, 0});
  std::vector<std::string> texts;
  for (TWritten& w : written) {
    EXPECT_TRUE(w.writer->Flush());
    ::close(w.fd);
    std::ifstream file(w.path, std::ios::binary);
    texts.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  ASSERT_GT(texts[0].size(), 2 * TFindingsWriter::kBlocks * TFindingsWriter::kBlockBytes)
      << "the findings fill each of the writer's blocks more than once";
  for (size_t i = 0; i < written.size(); i += 2) {
    EXPECT_EQ(written[i + 1].writer->Count(), written[i].writer->Count());
    EXPECT_TRUE(texts[i + 1] == texts[i]) << "form " << i / 2 << ": the files differ";
  }
}

// The claims stage's look-ups on workers: many claims without policy, claims
// of deleted risks only, keys that are prefixes of the risks' keys, and a
// claim whose search value cannot be made, in blocks of a few claims (the
// same for every thread count: the progress is told after each block), so
// that blocks are looked up ahead of the one listed and a failure falls
// amid them.
TEST(Threads, ClaimLookUpsOnWorkersGiveWhatOneThreadGives) {
  struct TVariant {
    const char* what;
    TGeneration generation;
    uint32_t claimBlock;
  };
  std::vector<TVariant> variants;
  for (uint32_t seed = 1; seed <= 3; ++seed) {
    TGeneration many{seed, 300, 400};
    many.unknownPolicies = 35;
    many.deletedPolicies = 15;
    variants.push_back({"many without policy", many, 5 + seed});
    TGeneration prefixes = many;
    prefixes.claimItemWidth = 2;
    variants.push_back({"prefix keys", prefixes, 16});
    TGeneration failing = many;
    failing.failingClaimAt = static_cast<int>(60 + seed * 83);
    variants.push_back({"failing claim", failing, 9});
  }
  TGeneration large{2, 3000, 12000};
  large.deletedPolicies = 10;
  variants.push_back({"default blocks", large, 0});
  for (const TVariant& v : variants) {
    SCOPED_TRACE(std::string(v.what) + ", seed " + std::to_string(v.generation.seed));
    TTempDir dir;
    const TGenerated files = Generate(dir, v.generation);
    const std::string alone = RunOf(dir, files, {1, 0, v.claimBlock});
    ASSERT_NE(alone.find("sem_apolice"), std::string::npos) << alone.substr(0, 300);
    if (v.generation.failingClaimAt) {
      ASSERT_NE(alone.find("record " + std::to_string(v.generation.failingClaimAt) + "\n"), std::string::npos)
          << alone.substr(0, 300);
    }
    for (const unsigned threads : {2u, 3u, 8u}) {
      SCOPED_TRACE("threads " + std::to_string(threads));
      EXPECT_EQ(RunOf(dir, files, {threads, 0, v.claimBlock}), alone);
    }
  }
}

}  // namespace
}  // namespace kvr::test
