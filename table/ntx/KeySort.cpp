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

// The entries a batch of memoryBytes holds (TBatchSorter's memory).
size_t BatchCapacity(int keySize, size_t memoryBytes) { return memoryBytes / (size_t(keySize) + 52); }

TWorkerPool* WorkersOf(TWorkerPool* workers) { return workers && workers->Workers() > 0 ? workers : nullptr; }

// With workers, each batch takes a share of the memory.
size_t BatchBytes(size_t memoryBytes, TWorkerPool* workers) {
  return WorkersOf(workers) ? memoryBytes / TKeySort::kWorkerBatchShare : memoryBytes;
}

}  // namespace

TKeySort::TKeySort(int keySize, size_t memoryBytes, bool descending, bool unique,
                   std::string scratchFolder, std::string fileName, TWorkerPool* workers)
    : keySize_(keySize),
      batch_(std::make_unique<TBatchSorter>(
          keySize, BatchCapacity(keySize, BatchBytes(memoryBytes, workers)), descending, unique)),
      descending_(descending),
      unique_(unique),
      scratchFolder_(std::move(scratchFolder)),
      fileName_(std::move(fileName)),
      workers_(WorkersOf(workers)),
      inFlight_(workers_ ? std::min<size_t>(workers_->Workers(), kBatchesInFlight) : 0),
      merge_(keySize, descending, unique) {}

// A batch no worker has claimed is no worker's business any more.
TKeySort::~TKeySort() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (TFlight& flight : flights_)
    if (flight.ticket && !TWorkerPool::Claim(flight.ticket))
      landed_.wait(lock, [&flight] { return flight.done; });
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
  while (!flights_.empty() && (flights_.size() >= inFlight_ || OldestDone())) LandOldest();
  std::unique_ptr<TBatchSorter> next;
  if (spare_.empty()) {
    next = std::make_unique<TBatchSorter>(keySize_, batch_->Capacity(), descending_, unique_);
  } else {
    next = std::move(spare_.back());
    spare_.pop_back();
  }
  // Only this thread changes the list; a deque's elements stay where they are.
  flights_.push_back(TFlight{std::move(batch_), nullptr});
  batch_ = std::move(next);
  TFlight& flight = flights_.back();
  flight.ticket = workers_->RunClaimable([this, &flight](unsigned) {
    const bool written = WriteRun(*flight.batch);
    std::lock_guard<std::mutex> landing(mutex_);
    flight.written = written;
    flight.done = true;
    landed_.notify_all();
  });
}

bool TKeySort::OldestDone() {
  std::lock_guard<std::mutex> lock(mutex_);
  return flights_.front().done;
}

// The oldest batch in flight, written (by this thread when no worker has
// started it) and back among the spare ones; raises the write error when
// it was not written.
void TKeySort::LandOldest() {
  TFlight& oldest = flights_.front();
  if (TWorkerPool::Claim(oldest.ticket)) {
    oldest.written = WriteRun(*oldest.batch);
  } else {
    std::unique_lock<std::mutex> lock(mutex_);
    landed_.wait(lock, [&oldest] { return oldest.done; });
  }
  const bool written = oldest.written;
  oldest.batch->Clear();
  spare_.push_back(std::move(oldest.batch));
  flights_.pop_front();
  if (!written) FailWrite();
}

void TKeySort::WaitForRuns() {
  while (!flights_.empty()) LandOldest();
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
      std::memcpy(&out[at + kRunRecNoBytes], batch.Key(i), keySize);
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
  const std::vector<TRunBytes> runs = RunBytes();
  if (workers_ && runs.size() > 1) {
    ranges_ = std::make_unique<TRangeMerge>(keySize_, descending_, unique_);
    if (!ranges_->Merge(runs, scratchFolder_, *workers_)) FailWrite();
    return ranges_->Count();
  }
  merge_.Start(runs);
  if (!unique_) return scratch_.Size() / Stride();
  // Equal keys of different runs are dropped as they meet: a first pass
  // counts the entries kept.
  uint64_t count = 0;
  uint32_t recNo = 0;
  const uint8_t* key = nullptr;
  while (merge_.Next(recNo, key)) ++count;
  merge_.Start(runs);
  return count;
}

std::vector<TRunBytes> TKeySort::RunBytes() const {
  std::vector<TRunBytes> runs;
  for (const TRun& run : runs_) runs.push_back(TRunBytes{mapped_ + run.begin, mapped_ + run.end});
  return runs;
}

bool TKeySort::Next(uint32_t& recNo, const uint8_t*& key) {
  if (ranges_) {
    if (ranges_->Next(recNo, key)) return true;
    if (ranges_->Failed()) FailWrite();
    return false;
  }
  if (mapped_) return merge_.Next(recNo, key);
  if (nextInBatch_ == batch_->Count()) return false;
  recNo = batch_->RecNo(nextInBatch_);
  key = batch_->Key(nextInBatch_);
  ++nextInBatch_;
  return true;
}

}  // namespace kvr
