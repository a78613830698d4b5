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
}

TClaimsBlock* TParallelClaims::Next() {
  if (handedOut_) {
    ++listed_;
    handedOut_ = false;
  }
  FillAhead();
  if (listed_ == filled_) return nullptr;
  TSlot& slot = SlotOf(listed_);
  {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return slot.done; });
  }
  slot.block.Settle(searchers_.front()->PagesLost());
  handedOut_ = true;
  return &slot.block;
}

// Fills every free slot in turn while claims are left, and hands each to
// the workers: nothing follows a block whose filling failed.
void TParallelClaims::FillAhead() {
  while (!ended_ && filled_ - listed_ < slots_.size()) {
    TSlot& slot = SlotOf(filled_);
    if (!slot.block.FillRecords()) {
      ended_ = true;
      return;
    }
    ended_ = slot.block.FillFailed() || claims_.Eof();
    slot.done = false;
    ++filled_;
    workers_.Run([this, &slot](unsigned worker) {
      slot.block.Process(*searchers_[worker], line_ ? &*line_ : nullptr);
      std::lock_guard<std::mutex> lock(mutex_);
      slot.done = true;
      done_.notify_one();
    });
  }
}

}  // namespace kvr
