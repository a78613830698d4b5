#include "table/ntx/KeySort.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include <fmt/format.h>

#include "platform/ByteOrder.h"
#include "platform/Exception.h"
#include "table/ntx/NTXKeyOrder.h"

namespace kvr {

namespace {

// The entries of a run are written out through a buffer of this size.
constexpr size_t kRunWriteBytes = size_t(1) << 18;

// A run's entry: the record number (4 bytes, little-endian), then the key.
constexpr size_t kRecNoBytes = 4;

// The entries a batch of memoryBytes holds (TBatchSorter's memory).
size_t BatchCapacity(int keySize, size_t memoryBytes) { return memoryBytes / (size_t(keySize) + 28); }

}  // namespace

TKeySort::TKeySort(int keySize, size_t memoryBytes, bool descending, bool unique,
                   std::string scratchFolder, std::string fileName, TWorkerPool* workers)
    : keySize_(keySize),
      batch_(std::make_unique<TBatchSorter>(keySize, BatchCapacity(keySize, memoryBytes), descending,
                                            unique)),
      descending_(descending),
      unique_(unique),
      scratchFolder_(std::move(scratchFolder)),
      fileName_(std::move(fileName)),
      workers_(workers && workers->Workers() > 0 ? workers : nullptr) {}

TKeySort::~TKeySort() {
  std::unique_lock<std::mutex> lock(mutex_);
  landed_.wait(lock, [this] {
    return std::all_of(flights_.begin(), flights_.end(), [](const TFlight& f) { return f.done; });
  });
}

void TKeySort::FailWrite() const {
  throw Exception(fmt::format("TNTXBuffers.Flash: Write error in \"{}\"", fileName_),
                  TErrorContext::OfFile(fileName_));
}

void TKeySort::Add(uint32_t recNo, const uint8_t* key) {
  if (batch_->Full()) HandOff();
  batch_->Add(recNo, key);
}

// The full batch becomes a run: written at once without workers, else
// handed to one, in exchange for a batch whose run is written.
void TKeySort::HandOff() {
  handedOff_ = true;
  if (!workers_) {
    if (!WriteRun(*batch_)) FailWrite();
    batch_->Clear();
    return;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  while (!flights_.empty() && (flights_.size() >= kBatchesInFlight || flights_.front().done)) {
    landed_.wait(lock, [this] { return flights_.front().done; });
    TFlight& oldest = flights_.front();
    if (!oldest.written) FailWrite();
    oldest.batch->Clear();
    spare_.push_back(std::move(oldest.batch));
    flights_.pop_front();
  }
  std::unique_ptr<TBatchSorter> next;
  if (spare_.empty()) {
    next = std::make_unique<TBatchSorter>(keySize_, batch_->Capacity(), descending_, unique_);
  } else {
    next = std::move(spare_.back());
    spare_.pop_back();
  }
  flights_.push_back(TFlight{std::move(batch_)});
  batch_ = std::move(next);
  TFlight& flight = flights_.back();  // a deque's elements stay where they are
  lock.unlock();
  workers_->Run([this, &flight](unsigned) {
    const bool written = WriteRun(*flight.batch);
    std::lock_guard<std::mutex> landing(mutex_);
    flight.written = written;
    flight.done = true;
    landed_.notify_all();
  });
}

void TKeySort::WaitForRuns() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!flights_.empty()) {
    landed_.wait(lock, [this] { return flights_.front().done; });
    const bool written = flights_.front().written;
    flights_.pop_front();
    if (!written) FailWrite();
  }
  spare_.clear();
}

// Sorts the batch and appends it to the scratch file as one run; false when
// the file cannot be made or written (or memory for the sort is short).
bool TKeySort::WriteRun(TBatchSorter& batch) {
  try {
    batch.Sort();
    const size_t stride = Stride(), keySize = size_t(keySize_);
    std::vector<uint8_t> out;
    out.reserve(std::max(kRunWriteBytes, stride));
    std::lock_guard<std::mutex> lock(mutex_);  // a run's bytes are one stretch of the file
    if (!scratch_.IsOpen() && !scratch_.Create(scratchFolder_)) return false;
    const uint64_t begin = scratch_.Size();
    for (size_t i = 0; i < batch.Count(); ++i) {
      if (out.size() + stride > out.capacity()) {
        if (!scratch_.Append(out.data(), out.size())) return false;
        out.clear();
      }
      const size_t at = out.size();
      out.resize(at + stride);
      WriteLE32(&out[at], batch.RecNo(i));
      std::memcpy(&out[at + kRecNoBytes], batch.Key(i), keySize);
    }
    if (!scratch_.Append(out.data(), out.size())) return false;
    runs_.push_back(TRun{begin, scratch_.Size()});
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

uint64_t TKeySort::Finish() {
  if (!handedOff_) {
    batch_->Sort();
    nextInBatch_ = 0;
    return batch_->Count();
  }
  if (batch_->Count() > 0 && !WriteRun(*batch_)) FailWrite();
  WaitForRuns();
  if (!(mapped_ = scratch_.Map())) FailWrite();
  StartMerge();
  if (!unique_) return scratch_.Size() / Stride();
  // Equal keys of different runs are dropped as they meet: a first pass
  // counts the entries kept.
  uint64_t count = 0;
  uint32_t recNo = 0;
  const uint8_t* key = nullptr;
  while (NextMerged(recNo, key)) ++count;
  StartMerge();
  return count;
}

// The tree of losers is played from the leaves up: each inner node keeps
// the loser of its two subtrees' winners, the root's winner is the least.
void TKeySort::StartMerge() {
  cursors_.clear();
  for (const TRun& run : runs_) {
    const uint8_t* at = mapped_ + run.begin;
    cursors_.push_back(TCursor{NTXKeyPrefix(at + kRecNoBytes, keySize_), at, mapped_ + run.end});
  }
  const size_t n = cursors_.size();
  std::vector<size_t> winners(2 * n);
  for (size_t i = 0; i < n; ++i) winners[n + i] = i;
  losers_.assign(n, 0);
  for (size_t node = n; node-- > 1;) {
    const size_t a = winners[2 * node], b = winners[2 * node + 1];
    const bool bWins = Before(b, a);
    winners[node] = bWins ? b : a;
    losers_[node] = bWins ? a : b;
  }
  winner_ = n > 1 ? winners[1] : 0;
  lastKey_ = nullptr;
}

// Equal keys come out in record order, whichever runs hold them; an
// exhausted run comes after every other.
bool TKeySort::Before(size_t a, size_t b) const {
  const TCursor &x = cursors_[a], &y = cursors_[b];
  if (x.at == x.end || y.at == y.end) return y.at == y.end && x.at != x.end;
  if (x.prefix != y.prefix) return (x.prefix < y.prefix) != descending_;
  const int d =
      keySize_ > 16 ? CompareNTXKeys(x.at + kRecNoBytes, y.at + kRecNoBytes, keySize_, descending_) : 0;
  return d != 0 ? d < 0 : ReadLE32(x.at) < ReadLE32(y.at);
}

bool TKeySort::NextMerged(uint32_t& recNo, const uint8_t*& key) {
  const size_t n = cursors_.size();
  while (n > 0) {
    TCursor& top = cursors_[winner_];
    if (top.at == top.end) return false;
    recNo = ReadLE32(top.at);
    key = top.at + kRecNoBytes;
    top.at += Stride();
    if (top.at != top.end) top.prefix = NTXKeyPrefix(top.at + kRecNoBytes, keySize_);
    // The winner's run plays its way back up to the root.
    size_t w = winner_;
    for (size_t node = (n + w) / 2; node > 0; node /= 2)
      if (Before(losers_[node], w)) std::swap(losers_[node], w);
    winner_ = w;
    if (unique_ && lastKey_ && CompareNTXKeys(key, lastKey_, keySize_, descending_) == 0) continue;
    lastKey_ = key;
    return true;
  }
  return false;
}

bool TKeySort::Next(uint32_t& recNo, const uint8_t*& key) {
  if (mapped_) return NextMerged(recNo, key);
  if (nextInBatch_ == batch_->Count()) return false;
  recNo = batch_->RecNo(nextInBatch_);
  key = batch_->Key(nextInBatch_);
  ++nextInBatch_;
  return true;
}

}  // namespace kvr
