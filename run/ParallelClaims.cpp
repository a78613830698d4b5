#include "run/ParallelClaims.h"

namespace kvr {

TParallelClaims::TParallelClaims(TDBFNTX& risks, TDBFNTX& claims, TClaimKeyFields& keyFields,
                                 uint32_t blockRecords,
                                 std::vector<std::unique_ptr<TNTXSearcher>> searchers)
    : claims_(claims), searchers_(std::move(searchers)) {
  for (size_t i = 0; i < 2 * searchers_.size(); ++i)
    slots_.push_back(std::make_unique<TSlot>(TSlot{TClaimsBlock(risks, claims, keyFields, blockRecords)}));
  for (auto& searcher : searchers_) threads_.emplace_back([this, &searcher] { Work(*searcher); });
}

TParallelClaims::~TParallelClaims() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  queued_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

TClaimsBlock* TParallelClaims::Next() {
  if (handedOut_) {
    std::lock_guard<std::mutex> lock(mutex_);
    SlotOf(listed_++).state = TState::Free;
    handedOut_ = false;
  }
  FillAhead();
  if (listed_ == filled_) return nullptr;
  TSlot& slot = SlotOf(listed_);
  {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return slot.state == TState::Done; });
  }
  slot.block.Settle(searchers_.front()->PagesLost());
  handedOut_ = true;
  return &slot.block;
}

// Fills every free slot in turn while claims are left: nothing follows a
// block whose filling failed.
void TParallelClaims::FillAhead() {
  while (!ended_ && filled_ - listed_ < slots_.size()) {
    TSlot& slot = SlotOf(filled_);
    if (!slot.block.FillRecords()) {
      ended_ = true;
      return;
    }
    ended_ = slot.block.FillFailed() || claims_.Eof();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      slot.state = TState::Queued;
      ++filled_;
    }
    queued_.notify_one();
  }
}

void TParallelClaims::Work(TNTXSearcher& searcher) {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    queued_.wait(lock, [this] { return stop_ || taken_ < filled_; });
    if (stop_) return;
    TSlot& slot = SlotOf(taken_++);
    slot.state = TState::Busy;
    lock.unlock();
    slot.block.Process(searcher);
    lock.lock();
    slot.state = TState::Done;
    done_.notify_one();
  }
}

}  // namespace kvr
