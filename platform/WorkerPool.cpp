/*
 * Run queues tasks that the constructor's threads take out in Work, with mutex_ guarding the queue
 * and stop_.
 */
#include "platform/WorkerPool.h"

#include <utility>

namespace kvr {

TWorkerPool::TWorkerPool(unsigned workers) {
  threads_.reserve(workers);
  for (unsigned w = 0; w < workers; ++w) threads_.emplace_back([this, w] { Work(w); });
}

TWorkerPool::~TWorkerPool() {
  {
    // Setting stop_ under the mutex keeps a worker from missing the wake-up between testing its
    // condition and falling asleep.
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  queued_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void TWorkerPool::Run(TTask task) {
  if (threads_.empty()) return task(0);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  queued_.notify_one();
}

TWorkerPool::TTicket TWorkerPool::RunClaimable(TTask task) {
  auto ticket = std::make_shared<std::atomic<bool>>(false);
  Run([ticket, task = std::move(task)](unsigned worker) {
    if (Claim(ticket)) task(worker);
  });
  return ticket;
}

void TWorkerPool::Work(unsigned worker) {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    queued_.wait(lock, [this] { return stop_ || !tasks_.empty(); });
    if (tasks_.empty()) return;  // stopped, every task run
    TTask task = std::move(tasks_.front());
    tasks_.pop_front();
    // Released while the task runs, so that other workers can take tasks and the task itself may
    // call Run.
    lock.unlock();
    task(worker);
    lock.lock();
  }
}

}  // namespace kvr
