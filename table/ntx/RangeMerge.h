#pragma once
// TRangeMerge: sorted runs merged on the workers of a pool, range of keys
// by range, into a scratch file of its own, which then hands the entries
// out in index order. A few keys of every run, sorted, give the splitters;
// each run is cut before its first key not before each splitter, and range
// j (the entries of every run from splitter j - 1 up to splitter j) is
// merged by one worker, or by the calling thread, whichever takes it first
// (TRunMerge), into its place in the file, which the
// sizes of the ranges before it fix. Equal keys fall in one range, so
// unique drops them there. The entries handed out are those of one merge
// of all the runs, whatever the workers.
//
// Memory: per worker at work, a write buffer and a cursor per run; the
// merged entries are file pages, as the runs are.
#include <cstdint>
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

  // Merges runs (whose bytes stay while the merge lives) into a scratch
  // file in folder (the file system's name); false when it cannot be made
  // or written. Waits for its workers.
  bool Merge(const std::vector<TRunBytes>& runs, const std::string& folder, TWorkerPool& workers);
  // The entries Next hands out.
  uint64_t Count() const { return count_; }
  bool Next(uint32_t& recNo, const uint8_t*& key);

 private:
  struct TRange {
    std::vector<TRunBytes> parts;  // of each run
    uint64_t offset = 0;           // in the file
    uint64_t written = 0;          // bytes, after the merge
    bool failed = false;
  };
  std::vector<const uint8_t*> Splitters(const std::vector<TRunBytes>& runs, size_t ranges) const;
  const uint8_t* Cut(const TRunBytes& run, const uint8_t* splitter) const;
  void MergeRanges(TWorkerPool& workers);
  void MergeRange(TRange& range) const;

  const int keySize_;
  const size_t stride_;
  const bool descending_, unique_;
  TScratchFile file_;
  std::vector<TRange> ranges_;
  uint64_t count_ = 0;
  const uint8_t* mapped_ = nullptr;
  size_t range_ = 0;  // the range Next reads
  uint64_t at_ = 0;   // the bytes of it read
};

}  // namespace kvr
