#include "table/ntx/RangeMerge.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/ByteOrder.h"

namespace kvr {

namespace {

// Keys taken from the runs to choose the splitters: about this many, at
// least a few of each run.
constexpr size_t kSamples = 8192;
constexpr size_t kLeastSamplesPerRun = 4;
// Ranges per worker: more than one, so that a worker whose ranges are
// smaller takes others'.
constexpr size_t kRangesPerWorker = 4;
// The merged entries of a range are written out through a buffer of this size.
constexpr size_t kWriteBytes = size_t(1) << 18;

}  // namespace

std::vector<const uint8_t*> TRangeMerge::Splitters(const std::vector<TRunBytes>& runs,
                                                   size_t ranges) const {
  const size_t perRun = std::max(kLeastSamplesPerRun, kSamples / std::max<size_t>(runs.size(), 1));
  std::vector<const uint8_t*> samples;
  for (const TRunBytes& run : runs) {
    const size_t entries = size_t(run.end - run.begin) / stride_;
    for (size_t i = 0; i < perRun && entries > 0; ++i)
      samples.push_back(run.begin + (i * entries / perRun) * stride_ + kRunRecNoBytes);
  }
  std::sort(samples.begin(), samples.end(), [this](const uint8_t* a, const uint8_t* b) {
    return CompareNTXKeys(a, b, keySize_, descending_) < 0;
  });
  std::vector<const uint8_t*> splitters;
  for (size_t j = 1; j < ranges && !samples.empty(); ++j) splitters.push_back(samples[j * samples.size() / ranges]);
  return splitters;
}

// The first entry of the run whose key is not before the splitter.
const uint8_t* TRangeMerge::Cut(const TRunBytes& run, const uint8_t* splitter) const {
  size_t low = 0, high = size_t(run.end - run.begin) / stride_;
  while (low < high) {
    const size_t middle = low + (high - low) / 2;
    if (CompareNTXKeys(run.begin + middle * stride_ + kRunRecNoBytes, splitter, keySize_, descending_) < 0)
      low = middle + 1;
    else
      high = middle;
  }
  return run.begin + low * stride_;
}

bool TRangeMerge::Merge(const std::vector<TRunBytes>& runs, const std::string& folder,
                        TWorkerPool& workers) {
  const std::vector<const uint8_t*> splitters =
      Splitters(runs, kRangesPerWorker * std::max(workers.Workers(), 1u));
  ranges_.assign(splitters.size() + 1, TRange{});
  for (const TRunBytes& run : runs) {
    const uint8_t* from = run.begin;
    for (size_t j = 0; j < ranges_.size(); ++j) {
      const uint8_t* to = j < splitters.size() ? Cut(run, splitters[j]) : run.end;
      to = std::max(to, from);  // equal splitters leave an empty range
      if (to != from) ranges_[j].parts.push_back(TRunBytes{from, to});
      from = to;
    }
  }
  uint64_t offset = 0;
  for (TRange& range : ranges_) {
    range.offset = offset;
    for (const TRunBytes& part : range.parts) offset += uint64_t(part.end - part.begin);
  }
  if (!file_.Create(folder) || !file_.Resize(offset) || (offset > 0 && !(mapped_ = file_.Map())))
    return false;
  shared_ = std::make_shared<TShared>(ranges_.size());
  for (unsigned w = 0; w < workers.Workers(); ++w)
    workers.Run([this, shared = shared_](unsigned) { TakeRanges(this, *shared); });
  if (!unique_) {
    count_ = offset / stride_;
    return true;
  }
  TakeRanges(this, *shared_);
  for (size_t j = 0; j < ranges_.size(); ++j) {
    WaitFor(j);
    if (ranges_[j].failed) return false;
    count_ += ranges_[j].written / stride_;
  }
  return true;
}

// No range is taken from now on; those taken are waited for.
TRangeMerge::~TRangeMerge() {
  if (!shared_) return;
  const size_t taken = std::min(shared_->next.exchange(SIZE_MAX / 2), shared_->count);
  std::unique_lock<std::mutex> lock(shared_->mutex);
  for (size_t j = 0; j < taken; ++j) shared_->merged.wait(lock, [&] { return ranges_[j].done; });
}

// A range is taken by raising the shared count past it: whoever does,
// merges it. The merge is touched only for a range taken, which it waits
// for before it goes.
void TRangeMerge::TakeRanges(TRangeMerge* merge, TShared& shared) {
  for (size_t j; (j = shared.next++) < shared.count;) {
    merge->MergeRange(merge->ranges_[j]);
    Merged(shared, merge->ranges_[j]);
  }
}

void TRangeMerge::Merged(TShared& shared, TRange& range) {
  std::lock_guard<std::mutex> lock(shared.mutex);
  range.done = true;
  shared.merged.notify_all();
}

// Range j merged: by this thread when nobody has taken it (every range
// before it is taken), else by whoever took it.
void TRangeMerge::WaitFor(size_t j) {
  size_t expected = j;
  if (shared_->next.compare_exchange_strong(expected, j + 1)) {
    MergeRange(ranges_[j]);
    Merged(*shared_, ranges_[j]);
    return;
  }
  std::unique_lock<std::mutex> lock(shared_->mutex);
  shared_->merged.wait(lock, [&] { return ranges_[j].done; });
}

void TRangeMerge::MergeRange(TRange& range) const {
  try {
    TRunMerge merge(keySize_, descending_, unique_);
    merge.Start(range.parts);
    std::vector<uint8_t> out;
    out.reserve(std::max(kWriteBytes, stride_));
    uint32_t recNo = 0;
    const uint8_t* key = nullptr;
    for (bool more = true; more;) {
      more = merge.Next(recNo, key);
      if (more) {
        const size_t at = out.size();
        out.resize(at + stride_);
        WriteLE32(&out[at], recNo);
        std::memcpy(&out[at + kRunRecNoBytes], key, size_t(keySize_));
      }
      if (out.size() + stride_ > out.capacity() || (!more && !out.empty())) {
        if (!file_.WriteAt(range.offset + range.written, out.data(), out.size())) {
          range.failed = true;
          return;
        }
        range.written += out.size();
        out.clear();
      }
    }
  } catch (const std::bad_alloc&) {
    range.failed = true;
  }
}

bool TRangeMerge::Next(uint32_t& recNo, const uint8_t*& key) {
  while (range_ < ranges_.size()) {
    if (range_ == ready_) {
      WaitFor(range_);
      ready_ = range_ + 1;
      if ((failed_ = ranges_[range_].failed)) return false;
    }
    if (at_ < ranges_[range_].written) {
      const uint8_t* entry = mapped_ + ranges_[range_].offset + at_;
      recNo = ReadLE32(entry);
      key = entry + kRunRecNoBytes;
      at_ += stride_;
      return true;
    }
    ++range_;
    at_ = 0;
  }
  return false;
}

}  // namespace kvr
