#pragma once
// A findings sink that hands the findings it takes to another sink, in the
// same order, on a thread of its own (BlockThread.h): the caller's thread
// only copies each finding into a block (FindingBlock.h), and a full block
// goes to the thread, which passes its findings on while the caller goes
// on. So what the other sink does with a finding (format it, write it)
// costs the caller's thread nothing, and what it receives is exactly what
// it would have received from the caller.
//
// Memory: kBlocks blocks of kBlockBytes, whatever the number of findings;
// the caller waits while the thread holds all of them.
//
// The other sink is called on the thread alone, from the construction until
// Drain returns or the object ends. When it raises, the thread stops
// passing findings on, and the error is raised on the caller's thread by
// the next Found or Drain (once).
#include <cstddef>

#include "run/findings/BlockThread.h"
#include "run/findings/Finding.h"
#include "run/findings/FindingBlock.h"

namespace kvr {

class TThreadedFindingSink : public TFindingSink {
 public:
  static constexpr size_t kBlocks = 4;
  static constexpr size_t kBlockBytes = 256 * 1024;

  explicit TThreadedFindingSink(TFindingSink& out);

  void Found(const TFinding& finding) override;
  // Returns once the other sink has had every finding taken so far.
  void Drain() { thread_.Drain(); }

 private:
  TBlockThread<TFindingBlock> thread_;
};

}  // namespace kvr
