#pragma once
// Blocks filled on the caller's thread, each made on one of a few threads of
// their own (the makers) and then used on one more (the user), in the order
// filled: while the caller fills a block, the blocks before it are made side
// by side and used one after the other. So making and using them cost the
// caller's thread nothing, and, as long as what is made of a block depends on
// that block alone, the use sees exactly what it would see if the caller made
// and used each block in turn, whatever the number of makers. A TBlock has
// Empty() and Clear().
//
// Memory: the blocks given, whatever the number handed over; HandOver waits
// while every other block is handed over and not yet used.
//
// `make(block, maker)` is called on maker thread `maker` (0 <= maker <
// makers), and `use(block)` on the user thread, for each block handed over,
// which is cleared after. When either raises for a block, the blocks after it
// are cleared unused (those before it are used), and the error is raised on
// the caller's thread by the next HandOver or Drain (once).
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace kvr {

template <typename TBlock>
class TBlockPipeline {
 public:
  using TMake = std::function<void(TBlock&, size_t maker)>;
  using TUse = std::function<void(TBlock&)>;

  // `blocks` >= 2, `makers` >= 1.
  TBlockPipeline(std::vector<TBlock> blocks, size_t makers, TMake make, TUse use)
      : make_(std::move(make)), use_(std::move(use)) {
    slots_.reserve(blocks.size());
    for (TBlock& block : blocks) slots_.push_back(TSlot{std::move(block), false, nullptr});
    for (size_t maker = 0; maker < makers; ++maker) makers_.emplace_back([this, maker] { MakeEach(maker); });
    user_ = std::thread([this] { UseEach(); });
  }
  // Stops the threads once their blocks in hand are done; the blocks they
  // were not yet given are dropped.
  ~TBlockPipeline() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    handed_cv_.notify_all();
    made_cv_.notify_all();
    for (std::thread& maker : makers_) maker.join();
    user_.join();
  }
  TBlockPipeline(const TBlockPipeline&) = delete;
  TBlockPipeline& operator=(const TBlockPipeline&) = delete;

  // The block the caller fills.
  TBlock& Filling() { return Slot(handed_).block; }

  // The block being filled goes to the makers; the next one is the oldest
  // block handed over, once used.
  void HandOver() {
    std::unique_lock<std::mutex> lock(mutex_);
    Hand();
    WaitUntil(lock, [this] { return handed_ - used_ < slots_.size(); });
    RaiseFailure(lock);
  }

  // Returns once every block handed over is used, the one being filled too
  // when it is not empty.
  void Drain() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!Filling().Empty()) Hand();
    WaitUntil(lock, [this] { return used_ == handed_; });
    RaiseFailure(lock);
  }

 private:
  // Each block on cache lines of its own: the caller writes to one while
  // the threads read others.
  struct alignas(64) TSlot {
    TBlock block;
    bool made = false;
    std::exception_ptr failure;  // what making it raised
  };

  // Block number `n` (counted from the first handed over) lives in slot n
  // modulo their number: they go round in the order filled.
  TSlot& Slot(uint64_t n) { return slots_[n % slots_.size()]; }

  // A sleeping maker is woken only when the makers at work have more
  // blocks waiting than they are: waking a thread costs the caller's
  // thread, and a maker at work takes the next block without it.
  void Hand() {
    ++handed_;
    const size_t atWork = makers_.size() - sleeping_makers_;
    if (sleeping_makers_ > 0 && handed_ - taken_ > atWork) handed_cv_.notify_one();
  }

  template <typename TDone>
  void WaitUntil(std::unique_lock<std::mutex>& lock, TDone done) {
    caller_waits_ = true;
    used_cv_.wait(lock, done);
    caller_waits_ = false;
  }

  void RaiseFailure(std::unique_lock<std::mutex>& lock) {
    if (!failure_) return;
    const std::exception_ptr failure = std::exchange(failure_, nullptr);
    lock.unlock();
    std::rethrow_exception(failure);
  }

  // A maker: the oldest block handed over that no maker took, made (none
  // after a failure), then marked made for the user.
  void MakeEach(size_t maker) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      while (!stopping_ && taken_ == handed_) {
        ++sleeping_makers_;
        handed_cv_.wait(lock);
        --sleeping_makers_;
      }
      if (stopping_) return;
      const uint64_t n = taken_++;
      TSlot& slot = Slot(n);
      const bool make = !stopped_;
      lock.unlock();
      if (make) {
        try {
          make_(slot.block, maker);
        } catch (...) {
          slot.failure = std::current_exception();
        }
      }
      lock.lock();
      slot.made = true;
      if (n == used_) made_cv_.notify_one();  // the block the user waits for
    }
  }

  // The user: each block in the order handed over, once made, used unless
  // it or one before it failed, cleared, then free for the caller.
  void UseEach() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      made_cv_.wait(lock, [this] { return stopping_ || (used_ < handed_ && Slot(used_).made); });
      if (stopping_) return;
      TSlot& slot = Slot(used_);
      std::exception_ptr failure = std::exchange(slot.failure, nullptr);
      const bool use = !stopped_ && !failure;
      lock.unlock();
      if (use) {
        try {
          use_(slot.block);
        } catch (...) {
          failure = std::current_exception();
        }
      }
      slot.block.Clear();
      lock.lock();
      if (failure && !stopped_) stopped_ = true, failure_ = failure;
      slot.made = false;
      ++used_;
      if (caller_waits_) used_cv_.notify_one();
    }
  }

  std::vector<TSlot> slots_;
  TMake make_;
  TUse use_;
  std::mutex mutex_;
  // Counts of blocks, each at most the one before: handed over, taken by a
  // maker, used. The caller fills block number handed_.
  uint64_t handed_ = 0, taken_ = 0, used_ = 0;
  std::condition_variable handed_cv_, made_cv_, used_cv_;
  size_t sleeping_makers_ = 0;
  bool caller_waits_ = false;
  bool stopping_ = false;
  bool stopped_ = false;        // a block failed: the blocks after it go unused
  std::exception_ptr failure_;  // its error, until raised to the caller
  std::vector<std::thread> makers_;
  std::thread user_;
};

}  // namespace kvr
