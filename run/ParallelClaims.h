#pragma once
// The look-ups of the claims-without-policy stage on worker threads. A
// reader thread reads the claims into blocks (their records, in file order,
// through the claims table's cursor, which nothing else moves meanwhile);
// the workers make each block's search keys from its records and look them
// up, each through a searcher of its own on the index's shared pages
// (TNTXSearcher), and make the listing lines of the claims they find
// without policy; the run's thread lists each block's claims without
// policy in file order. So the blocks are read, looked up and listed at
// once, each a block apart. Each block is settled on the run's thread
// before it is handed out (TClaimsBlock::Settle), so its listing, its
// failure and the progress told after it are those of the blocks on one
// thread; nothing is read after a block whose reading failed, and the
// blocks read beyond a failure are dropped. The workers are a
// TWorkerPool's (platform/WorkerPool.h), a block a task.
//
// Memory: at most two blocks per worker in flight (TClaimsBlock::kBlockBytes
// of records each, with their keys and lines), whatever the number of claims.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/WorkerPool.h"
#include "run/ClaimsBlock.h"
#include "table/ntx/NTXSearcher.h"

namespace kvr {

class TParallelClaims {
 public:
  // One worker for each searcher (at least one); the claims cursor is at
  // the first claim, and the reader's until the object goes, which waits
  // for the reader and for the blocks handed to the workers.
  TParallelClaims(TDBFNTX& risks, TDBFNTX& claims, TClaimKeyFields& keyFields, uint32_t blockRecords,
                  std::vector<std::unique_ptr<TNTXSearcher>> searchers);
  ~TParallelClaims();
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
  void Read();
  void HandOver(TSlot& slot);

  TDBFNTX& claims_;
  std::vector<std::unique_ptr<TNTXSearcher>> searchers_;  // worker w's is the w-th
  // The workers make the listing lines when every field of them is there.
  const std::optional<TClaimLine> line_;
  std::vector<std::unique_ptr<TSlot>> slots_;  // block b in slot b % size
  // Under the mutex: the counts and states below, and the slots' done.
  std::mutex mutex_;
  std::condition_variable changed_;
  uint64_t filled_ = 0;  // blocks read (and handed to the workers) so far
  uint64_t listed_ = 0;  // blocks given back after listing
  bool handedOut_ = false;  // block listed_ is out for listing
  bool ended_ = false;      // no block is left to read
  bool stop_ = false;
  TWorkerPool workers_;  // after the slots: its tasks end before they go
  std::thread reader_;
};

}  // namespace kvr
