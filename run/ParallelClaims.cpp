#include "run/ParallelClaims.h"

namespace kvr {

TParallelClaims::TParallelClaims(TDBFNTX& risks, TDBFNTX& claims, TClaimKeyFields& keyFields,
                                 uint32_t blockRecords,
                                 std::vector<std::unique_ptr<TNTXSearcher>> searchers)
    : claims_(claims),
      searchers_(std::move(searchers)),
      line_(TClaimLine::FindIfPresent(claims)),
      workers_(unsigned(searchers_.size())) {
  for (size_t i = 0; i < 2 * searchers_.size(); ++i)
    slots_.push_back(std::make_unique<TSlot>(TSlot{TClaimsBlock(risks, claims, keyFields, blockRecords)}));
  reader_ = std::thread([this] { Read(); });
}

TParallelClaims::~TParallelClaims() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  reader_.join();
}

TClaimsBlock* TParallelClaims::Next() {
  TSlot* slot = nullptr;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    if (handedOut_) {
      ++listed_;
      handedOut_ = false;
      changed_.notify_all();  // a slot is free for the reader
    }
    changed_.wait(lock, [&] { return listed_ < filled_ ? SlotOf(listed_).done : ended_; });
    if (listed_ == filled_) return nullptr;
    slot = &SlotOf(listed_);
    handedOut_ = true;
  }
  slot->block.Settle(searchers_.front()->PagesLost());
  return &slot->block;
}

// Reads each block into the next free slot and hands it to the workers,
// up to the end of the claims or a block whose reading failed.
void TParallelClaims::Read() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!ended_) {
    changed_.wait(lock, [this] { return stop_ || filled_ - listed_ < slots_.size(); });
    if (stop_) return;
    TSlot& slot = SlotOf(filled_);
    slot.done = false;
    lock.unlock();
    const bool read = slot.block.FillRecords();
    const bool last = !read || slot.block.FillFailed() || claims_.Eof();
    if (read) HandOver(slot);
    lock.lock();
    ended_ = last;
    if (read) ++filled_;
    changed_.notify_all();
  }
}

// When the task cannot be handed over, the run's thread looks the block up
// itself (Settle).
void TParallelClaims::HandOver(TSlot& slot) {
  try {
    workers_.Run([this, &slot](unsigned worker) {
      slot.block.Process(*searchers_[worker], line_ ? &*line_ : nullptr);
      std::lock_guard<std::mutex> lock(mutex_);
      slot.done = true;
      changed_.notify_all();
    });
  } catch (...) {
    std::lock_guard<std::mutex> lock(mutex_);
    slot.done = true;
  }
}

}  // namespace kvr
