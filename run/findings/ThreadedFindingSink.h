#pragma once
// A findings sink that hands the findings it takes to another sink, in the
// same order, on a thread of its own: the caller's thread only copies each
// finding into a block (FindingBlock.h), and a full block goes to the
// thread, which passes its findings on while the caller goes on. So what
// the other sink does with a finding (format it, write it) costs the
// caller's thread nothing, and what it receives is exactly what it would
// have received from the caller.
//
// Memory: kBlocks blocks of kBlockBytes, whatever the number of findings;
// the caller waits while the thread holds all of them.
//
// The other sink is called on the thread alone, from the construction until
// Drain returns or the object ends. When it raises, the thread stops
// passing findings on, and the error is raised on the caller's thread by
// the next Found or Drain (once).
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "run/findings/Finding.h"
#include "run/findings/FindingBlock.h"

namespace kvr {

class TThreadedFindingSink : public TFindingSink {
 public:
  static constexpr size_t kBlocks = 4;
  static constexpr size_t kBlockBytes = 128 * 1024;

  explicit TThreadedFindingSink(TFindingSink& out);
  // Stops the thread; the findings it was not yet given are dropped.
  ~TThreadedFindingSink() override;
  TThreadedFindingSink(const TThreadedFindingSink&) = delete;
  TThreadedFindingSink& operator=(const TThreadedFindingSink&) = delete;

  void Found(const TFinding& finding) override;
  // Returns once the other sink has had every finding taken so far.
  void Drain();

 private:
  void HandOver();
  void RaiseFailure(std::unique_lock<std::mutex>& lock);
  void PassOn();

  TFindingSink& out_;
  std::vector<TFindingBlock> blocks_;
  TFindingBlock* filling_;  // the caller's; the others are full_'s, free_'s or the thread's
  std::vector<TFindingBlock*> full_, free_;  // full_ in the order filled
  std::mutex mutex_;
  std::condition_variable changed_;
  bool passing_ = false;  // the thread holds a block
  bool stopping_ = false;
  bool failed_ = false;            // the other sink raised: blocks are dropped since
  std::exception_ptr failure_;     // what it raised, until raised to the caller
  std::thread thread_;
};

}  // namespace kvr
