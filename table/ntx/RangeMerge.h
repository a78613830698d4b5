#pragma once
// TRangeMerge: sorted runs merged on the workers of a pool, range of keys
// by range, into a scratch file of its own, which then hands the entries
// out in index order. A few keys of every run, sorted, give the splitters;
// each run is cut before its first key not before each splitter, and range
// j (the entries of every run from splitter j - 1 up to splitter j) is
// merged by one worker (TRunMerge) into its place in the file, which the
// sizes of the ranges before it fix. Equal keys fall in one range, so
// unique drops them there. The entries handed out are those of one merge
// of all the runs, whatever the workers.
//
// The ranges are taken in order, by the workers and by the calling thread:
// Next hands a range's entries out as soon as it is merged, while later
// ones are being merged, and merges the range it wants itself when no
// worker has taken it yet. Without unique the number of entries is known
// before any is merged; with unique, Merge merges every range first (the
// calling thread taking its share) to count them.
//
// Memory: per worker at work, a write buffer and a cursor per run; the
// merged entries are file pages, as the runs are.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ScratchFile.h"
#include "platform/WorkerPool.h"
#include "table/ntx/RunMerge.h"

namespace kvr {

class TRangeMerge {
 public:
  TRangeMerge(int keySize, bool descending, bool unique)
      : keySize_(keySize), stride_(size_t(keySize) + kRunRecNoBytes), descending_(descending),
        unique_(unique) {}
  // Waits for the ranges a worker is merging; no worker takes another.
  ~TRangeMerge();
  TRangeMerge(const TRangeMerge&) = delete;
  TRangeMerge& operator=(const TRangeMerge&) = delete;

  // Sets the merge of runs (whose bytes stay while the merge lives) going,
  // into a scratch file in folder (the file system's name); false when the
  // file cannot be made or (with unique) written.
  bool Merge(const std::vector<TRunBytes>& runs, const std::string& folder, TWorkerPool& workers);
  // The entries Next hands out.
  uint64_t Count() const { return count_; }
  // The next entry in order; false after the last, and when the file could
  // not be written (Failed).
  bool Next(uint32_t& recNo, const uint8_t*& key);
  bool Failed() const { return failed_; }

 private:
  struct TRange {
    std::vector<TRunBytes> parts;  // of each run
    uint64_t offset = 0;           // in the file
    uint64_t written = 0;          // bytes, after the merge
    bool failed = false;
    bool done = false;  // under the shared lock
  };
  // What the workers share with the merge; a worker that comes after the
  // last range was taken touches nothing else, so it may outlive the merge.
  // A range's done flag is set under its lock.
  struct TShared {
    explicit TShared(size_t n) : count(n) {}
    const size_t count;  // the ranges
    std::atomic<size_t> next{0};  // the next range to take
    std::mutex mutex;
    std::condition_variable merged;
  };

  std::vector<const uint8_t*> Splitters(const std::vector<TRunBytes>& runs, size_t ranges) const;
  const uint8_t* Cut(const TRunBytes& run, const uint8_t* splitter) const;
  static void TakeRanges(TRangeMerge* merge, TShared& shared);
  void MergeRange(TRange& range) const;
  static void Merged(TShared& shared, TRange& range);
  void WaitFor(size_t j);

  const int keySize_;
  const size_t stride_;
  const bool descending_, unique_;
  TScratchFile file_;
  std::vector<TRange> ranges_;
  std::shared_ptr<TShared> shared_;
  uint64_t count_ = 0;
  const uint8_t* mapped_ = nullptr;
  size_t range_ = 0;  // the range Next reads
  uint64_t at_ = 0;   // the bytes of it read
  size_t ready_ = 0;  // the ranges known merged
  bool failed_ = false;
};

}  // namespace kvr
