#pragma once
// The look-ups of the claims-without-policy stage on worker threads. The
// run's thread reads the claims into blocks (their records, in file order,
// through the cursor as ever) and lists each block's claims without policy
// in file order; the workers make each block's search keys from its records
// and look them up, each through a searcher of its own on the index's
// shared pages (TNTXSearcher). While the run's thread lists a block, the
// workers look up the blocks read after it (and make the listing lines of
// the claims they find without policy). Each block is settled on the
// run's thread before it is handed out (TClaimsBlock::Settle), so its
// listing, its failure and the progress told after it are those of the
// blocks on one thread; the blocks read beyond a failure are dropped.
// The workers are a TWorkerPool's (platform/WorkerPool.h), a block a task.
//
// Memory: at most two blocks per worker in flight (TClaimsBlock::kBlockBytes
// of records each, with their keys), whatever the number of claims.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/WorkerPool.h"
#include "run/ClaimsBlock.h"
#include "table/ntx/NTXSearcher.h"

namespace kvr {

class TParallelClaims {
 public:
  // One worker for each searcher (at least one); the claims cursor is at
  // the first claim and stays the caller's thread's. Going, it waits for
  // the blocks handed to the workers.
  TParallelClaims(TDBFNTX& risks, TDBFNTX& claims, TClaimKeyFields& keyFields, uint32_t blockRecords,
                  std::vector<std::unique_ptr<TNTXSearcher>> searchers);
  TParallelClaims(const TParallelClaims&) = delete;
  TParallelClaims& operator=(const TParallelClaims&) = delete;

  // The next block in file order, looked up and settled, to be listed; null
  // after the last. The block handed out before is given back.
  TClaimsBlock* Next();

 private:
  struct TSlot {
    TClaimsBlock block;
    bool done = false;  // its look-ups ended (under the mutex)
  };

  TSlot& SlotOf(uint64_t block) { return *slots_[block % slots_.size()]; }
  void FillAhead();

  TDBFNTX& claims_;
  std::vector<std::unique_ptr<TNTXSearcher>> searchers_;  // worker w's is the w-th
  // The workers make the listing lines when every field of them is there.
  const std::optional<TClaimLine> line_;
  std::vector<std::unique_ptr<TSlot>> slots_;  // block b in slot b % size
  std::mutex mutex_;
  std::condition_variable done_;
  uint64_t filled_ = 0;  // blocks filled (and handed to the workers) so far
  uint64_t listed_ = 0;  // blocks given back after listing
  bool handedOut_ = false;  // block listed_ is out for listing
  bool ended_ = false;      // no block is left to fill
  TWorkerPool workers_;     // last: its tasks end before the slots go
};

}  // namespace kvr
