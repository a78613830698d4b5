#pragma once
// Blocks filled on the caller's thread and used up on a thread of their
// own, in the order filled: the caller fills one block while the thread
// uses the others, so the work of using them costs the caller's thread
// nothing. A TBlock has Empty() and Clear().
//
// Memory: the blocks given, whatever the number handed over; HandOver waits
// while the thread holds every other block.
//
// `use` is called on the thread alone, for each block handed over, which is
// cleared after. When it raises, the blocks after it are cleared unused,
// and the error is raised on the caller's thread by the next HandOver or
// Drain (once).
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace kvr {

template <typename TBlock>
class TBlockThread {
 public:
  // `blocks` >= 2.
  TBlockThread(std::vector<TBlock> blocks, std::function<void(TBlock&)> use)
      : use_(std::move(use)) {
    slots_.reserve(blocks.size());
    for (TBlock& block : blocks) slots_.push_back(TSlot{std::move(block)});
    full_.reserve(slots_.size());
    free_.reserve(slots_.size());
    for (size_t i = 1; i < slots_.size(); ++i) free_.push_back(&slots_[i].block);
    filling_ = &slots_[0].block;
    thread_ = std::thread([this] { UseEach(); });
  }
  // Stops the thread; the blocks it was not yet given are dropped.
  ~TBlockThread() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  TBlockThread(const TBlockThread&) = delete;
  TBlockThread& operator=(const TBlockThread&) = delete;

  // The block the caller fills.
  TBlock& Filling() { return *filling_; }

  // The block being filled goes to the thread; the next one is the first
  // the thread gives back.
  void HandOver() {
    std::unique_lock<std::mutex> lock(mutex_);
    full_.push_back(filling_);
    changed_.notify_all();
    changed_.wait(lock, [this] { return !free_.empty(); });
    filling_ = free_.back();
    free_.pop_back();
    RaiseFailure(lock);
  }

  // Returns once the thread has used every block handed over, the one being
  // filled too when it is not empty.
  void Drain() {
    std::unique_lock<std::mutex> lock(mutex_);
    const bool handing = !filling_->Empty();
    if (handing) {
      full_.push_back(filling_);
      changed_.notify_all();
    }
    changed_.wait(lock, [this] { return full_.empty() && !using_; });
    if (handing) {
      filling_ = free_.back();  // every block is free now
      free_.pop_back();
    }
    RaiseFailure(lock);
  }

 private:
  void RaiseFailure(std::unique_lock<std::mutex>& lock) {
    if (!failure_) return;
    const std::exception_ptr failure = std::exchange(failure_, nullptr);
    lock.unlock();
    std::rethrow_exception(failure);
  }

  // The thread: each full block in turn, used (none once `use` raised),
  // cleared, then back to the free ones.
  void UseEach() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return stopping_ || !full_.empty(); });
      if (stopping_) return;
      TBlock* block = full_.front();
      full_.erase(full_.begin());
      using_ = true;
      const bool use = !failed_;
      lock.unlock();
      std::exception_ptr failure;
      if (use) {
        try {
          use_(*block);
        } catch (...) {
          failure = std::current_exception();
        }
      }
      block->Clear();
      lock.lock();
      if (failure) failed_ = true, failure_ = failure;
      free_.push_back(block);
      using_ = false;
      changed_.notify_all();
    }
  }

  // Each block on cache lines of its own: the caller writes to one while
  // the thread reads another.
  struct alignas(64) TSlot {
    TBlock block;
  };
  std::vector<TSlot> slots_;
  std::function<void(TBlock&)> use_;
  TBlock* filling_;  // the caller's; the others are full_'s, free_'s or the thread's
  std::vector<TBlock*> full_, free_;  // full_ in the order filled
  std::mutex mutex_;
  std::condition_variable changed_;
  bool using_ = false;  // the thread holds a block
  bool stopping_ = false;
  bool failed_ = false;         // `use` raised: blocks are cleared unused since
  std::exception_ptr failure_;  // what it raised, until raised to the caller
  std::thread thread_;
};

}  // namespace kvr
