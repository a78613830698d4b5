#pragma once
// TWorkerPool: a fixed set of worker threads that run the tasks handed to
// them, in the order they come, each on the first worker free. A task is
// told which worker runs it (0 .. Workers() - 1), so that it can use that
// worker's own state. A pool of no workers runs each task at once on the
// caller's thread, as worker 0.
//
// Tasks must not raise: a task keeps its failure for its owner. Whoever
// hands tasks in waits for them itself before the state they use goes; the
// pool's destructor runs the tasks still queued and joins the workers.
//
// A claimable task is run by a worker or by its owner, whichever claims
// its ticket first: an owner about to wait for a task that no worker has
// started yet (the workers busy, or the machine's processors taken by
// others) runs it itself instead, so that workers never make it slower
// than doing without them. A worker skips a task claimed already; an owner
// waits only for the tasks a worker claimed.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kvr {

class TWorkerPool {
 public:
  using TTask = std::function<void(unsigned worker)>;

  explicit TWorkerPool(unsigned workers);
  ~TWorkerPool();
  TWorkerPool(const TWorkerPool&) = delete;
  TWorkerPool& operator=(const TWorkerPool&) = delete;

  using TTicket = std::shared_ptr<std::atomic<bool>>;

  unsigned Workers() const { return unsigned(threads_.size()); }
  void Run(TTask task);
  TTicket RunClaimable(TTask task);
  // True when the caller claimed the task before any worker: it is the
  // caller's to run. False once a worker has claimed it (or ran it, as the
  // caller's own thread does in a pool of no workers).
  static bool Claim(const TTicket& ticket) { return !ticket->exchange(true); }

 private:
  void Work(unsigned worker);

  std::mutex mutex_;
  std::condition_variable queued_;
  std::deque<TTask> tasks_;
  bool stop_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace kvr
