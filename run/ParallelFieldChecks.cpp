#include "run/ParallelFieldChecks.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kvr {

TParallelFieldChecks::TParallelFieldChecks(TSmartDBF& data, TFieldChecks& checks, unsigned workers,
                                           uint32_t blockRecords)
    : data_(data), checks_(checks), recordLength_(static_cast<size_t>(data.RecordLength())),
      blockRecords_(blockRecords ? blockRecords
                                 : static_cast<uint32_t>(std::max<size_t>(1, kBlockBytes / recordLength_))),
      recordCount_(data.RecordCount()), headerLength_(data.HeaderLength()),
      handle_(data.Stream().Handle()), slots_(2 * size_t{std::max(1u, workers)}) {
  limit_ = slots_.size();
  for (unsigned i = 0; i < std::max(1u, workers); ++i) judges_.push_back(checks.WorkerCopy());
  for (auto& judge : judges_) threads_.emplace_back([this, &judge] { Work(*judge); });
}

TParallelFieldChecks::~TParallelFieldChecks() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

// The next block may be taken: it lies below the limit and within the file,
// and its slot is not being filled with an older block still.
bool TParallelFieldChecks::Claimable() const {
  return nextClaim_ < limit_ && nextClaim_ * blockRecords_ < recordCount_ &&
         slots_[nextClaim_ % slots_.size()].state != TSlotState::Busy;
}

void TParallelFieldChecks::Work(TFieldChecks& judge) {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stop_ || Claimable(); });
    if (stop_) return;
    TSlot& slot = slots_[nextClaim_ % slots_.size()];
    slot.state = TSlotState::Busy;
    slot.block = nextClaim_++;
    slot.ready.store(0, std::memory_order_relaxed);
    lock.unlock();
    Judge(judge, slot);
    slot.ready.store(slot.block + 1, std::memory_order_release);
    lock.lock();
    slot.state = TSlotState::Done;  // a worker may wait for this slot to be free
    changed_.notify_one();
  }
}

// Reads the block's whole records and judges each; a read that fails or
// comes short leaves the records it did not get to the run's thread.
void TParallelFieldChecks::Judge(TFieldChecks& judge, TSlot& slot) {
  const uint64_t first = slot.block * blockRecords_;
  const uint64_t count = std::min<uint64_t>(blockRecords_, recordCount_ - first);
  slot.images.resize(count * recordLength_);
  slot.verdicts.Clear();
  slot.records = 0;
  slot.judged = true;
  size_t got = 0;
  while (got < slot.images.size()) {
    const ssize_t n = ::pread(handle_, slot.images.data() + got, slot.images.size() - got,
                              static_cast<off_t>(headerLength_ + first * recordLength_ + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  try {
    for (uint32_t r = 0; r < got / recordLength_; ++r) {
      judge.JudgeImage(slot.images.data() + r * recordLength_, slot.verdicts);
      slot.records = r + 1;
    }
  } catch (...) {
    slot.judged = false;  // out of memory: the run's thread judges the block
  }
}

// The run's thread is at `block` from now on: the blocks up to the window
// beyond it may be taken, those passed by are not wanted.
void TParallelFieldChecks::Want(uint64_t block) {
  uint64_t opened = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const uint64_t limit = std::max(limit_, block + slots_.size());
    opened = limit - limit_;
    limit_ = limit;
    nextClaim_ = std::max(nextClaim_, block);
  }
  // A worker per block that may now be taken (waking them all at every
  // block would cost the run's thread more than the checks).
  for (uint64_t i = 0; i < std::min<uint64_t>(opened, threads_.size()); ++i) changed_.notify_one();
}

// The block's slot once its verdicts are drawn; null before.
const TParallelFieldChecks::TSlot* TParallelFieldChecks::Ready(uint64_t block) {
  const TSlot& slot = slots_[block % slots_.size()];
  return slot.ready.load(std::memory_order_acquire) == block + 1 ? &slot : nullptr;
}

void TParallelFieldChecks::CheckCurrentRecord() {
  const uint64_t index = data_.RecNo() - uint64_t{1};
  if (index >= recordCount_) return checks_.checkRecordFields();  // the file grew since
  const uint64_t block = index / blockRecords_;
  if (block != currentBlock_) {
    Want(block);
    currentBlock_ = block;
  }
  const TSlot* slot = Ready(block);
  const uint64_t r = index % blockRecords_;
  if (slot && slot->judged && r < slot->records &&
      std::memcmp(slot->images.data() + r * recordLength_, data_.CurrentRecordImage(), recordLength_) == 0)
    return checks_.ReplayJudged(slot->verdicts, static_cast<size_t>(r));
  checks_.checkRecordFields();
}

}  // namespace kvr
