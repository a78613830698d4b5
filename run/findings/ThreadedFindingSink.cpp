#include "run/findings/ThreadedFindingSink.h"

#include <utility>

namespace kvr {

TThreadedFindingSink::TThreadedFindingSink(TFindingSink& out) : out_(out) {
  blocks_.reserve(kBlocks);
  for (size_t i = 0; i < kBlocks; ++i) blocks_.emplace_back(kBlockBytes);
  full_.reserve(kBlocks);
  free_.reserve(kBlocks);
  filling_ = &blocks_[0];
  for (size_t i = 1; i < kBlocks; ++i) free_.push_back(&blocks_[i]);
  thread_ = std::thread([this] { PassOn(); });
}

TThreadedFindingSink::~TThreadedFindingSink() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void TThreadedFindingSink::Found(const TFinding& finding) {
  if (filling_->Add(finding)) return;
  HandOver();
  filling_->Add(finding);  // an empty block takes any finding
}

// The block being filled goes to the thread; the next one is the first
// the thread gives back.
void TThreadedFindingSink::HandOver() {
  std::unique_lock<std::mutex> lock(mutex_);
  full_.push_back(filling_);
  changed_.notify_all();
  changed_.wait(lock, [this] { return !free_.empty(); });
  filling_ = free_.back();
  free_.pop_back();
  RaiseFailure(lock);
}

void TThreadedFindingSink::Drain() {
  std::unique_lock<std::mutex> lock(mutex_);
  const bool handing = !filling_->Empty();
  if (handing) {
    full_.push_back(filling_);
    changed_.notify_all();
  }
  changed_.wait(lock, [this] { return full_.empty() && !passing_; });
  if (handing) {
    filling_ = free_.back();  // every block is free now
    free_.pop_back();
  }
  RaiseFailure(lock);
}

void TThreadedFindingSink::RaiseFailure(std::unique_lock<std::mutex>& lock) {
  if (!failure_) return;
  const std::exception_ptr failure = std::exchange(failure_, nullptr);
  lock.unlock();
  std::rethrow_exception(failure);
}

// The thread: each full block in turn, its findings to the other sink
// (none once it raised), then back to the free ones.
void TThreadedFindingSink::PassOn() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || !full_.empty(); });
    if (stopping_) return;
    TFindingBlock* block = full_.front();
    full_.erase(full_.begin());
    passing_ = true;
    const bool pass = !failed_;
    lock.unlock();
    std::exception_ptr failure;
    if (pass) {
      try {
        block->HandTo(out_);
      } catch (...) {
        failure = std::current_exception();
      }
    }
    block->Clear();
    lock.lock();
    if (failure) failed_ = true, failure_ = failure;
    free_.push_back(block);
    passing_ = false;
    changed_.notify_all();
  }
}

}  // namespace kvr
