#pragma once
// The criticism run behind the window's Criticar command and `kvr-cli
// criticar`: loads the rule catalogue, checks the risks and the claims file,
// compares totals with the reference row and lists claims without policy,
// writing every finding into the host's result log.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/Host.h"

namespace kvr {

class TFindingSink;
struct TRunReport;

// What a run hands out besides its log, when asked.
struct TRunOutputs {
  TFindingSink* findings = nullptr;  // every finding, in the order found
  TRunReport* report = nullptr;      // filled as the run goes, also up to an error
  // The report's lines get their failing values counted and their first
  // findings (TDrillDownReport, run/findings/ValueTally.h).
  bool countValues = false;
};

// How a run may use the machine; every setting gives the same results.
struct TRunSettings {
  // Threads of the field checks, of the policy index build and of the
  // look-ups of claims without policy: the run's own and threads - 1 workers
  // that judge records ahead of it (run/ParallelFieldChecks.h), evaluate and
  // sort the index's keys (TNTXIndex::BuildThreads) or look claims up
  // (run/ParallelClaims.h); 1 is the run on its own thread alone.
  unsigned threads = 1;
  // Records per block of the field checks' workers; 0 for the default
  // (tests make blocks small to cross their bounds).
  uint32_t blockRecords = 0;
  // Claims per block of the look-ups, 0 for the default; unlike the field
  // checks' blocks it shows in the progress, told after each block.
  uint32_t claimBlockRecords = 0;
};

class TCriticismRun {
 public:
  // The host lives at least as long as the run object. One object serves any
  // number of runs (the coverage-criticism tables live as long as it).
  explicit TCriticismRun(THost& host);
  ~TCriticismRun();

  // One run on the paths of the two edit boxes, used as typed (the file
  // system's names; shown in the log through TextOfOsPath). Raises
  // kvr::Exception when the run ends by an error; the log keeps the lines
  // written so far, the progress keeps its position, and no table or file of
  // the run stays open. Without findings sink the field checks only count.
  void Execute(const std::string& arqRisco, const std::string& arqSinistro,
               const TRunOutputs& outputs = {}, const TRunSettings& settings = {});

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kvr
