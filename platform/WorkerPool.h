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
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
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

  unsigned Workers() const { return unsigned(threads_.size()); }
  void Run(TTask task);

 private:
  void Work(unsigned worker);

  std::mutex mutex_;
  std::condition_variable queued_;
  std::deque<TTask> tasks_;
  bool stop_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace kvr
