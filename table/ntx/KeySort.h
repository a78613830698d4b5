#pragma once
// TKeySort: every (record number, key) entry of an index build handed back
// in index order (CompareNTXKeys over the key size; equal keys in ascending
// record number), however many there are, in whatever order they are
// added (chunk by chunk, say). They gather in one batch of fixed memory; a
// full batch is sorted and appended as a sorted run to a scratch file in
// the index file's folder, and the runs are then merged through a mapping
// of that file (TRunMerge). A single batch is handed back from memory.
//
// Given a worker pool, each batch takes a kWorkerBatchShare-th of the
// memory, and full batches are sorted and written on the workers (or by the
// calling thread, when it would wait for a batch no worker has started) while
// the next batch fills: one per worker at once, at most kBatchesInFlight, each
// in a batch of its own; the runs are merged on the workers too, range of
// keys by range, into a second scratch file (TRangeMerge). The entries
// handed back are the same as without workers (their order is total).
// Private memory: the batch, the batches in flight and one cursor per run,
// whatever the number of records: with workers, at most
// (1 + kBatchesInFlight) / kWorkerBatchShare times the memory given.
//
// A file the scratch cannot be made in or written to gives the write error
// of the index file (fileName), as a full disk does when the tree is written:
// at the Add that finds the batch full without workers, with workers at the
// first Add, WaitForRuns or Finish after the worker failed, or at the Next
// whose entries could not be merged.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ScratchFile.h"
#include "platform/WorkerPool.h"
#include "table/ntx/BatchSorter.h"
#include "table/ntx/NTXKeyOrder.h"
#include "table/ntx/RangeMerge.h"
#include "table/ntx/RunMerge.h"

namespace kvr {

class TKeySort {
 public:
  static constexpr size_t kWorkerBatchShare = 4;
  static constexpr size_t kBatchesInFlight = 8;

  // memoryBytes: the batch's memory (at least one entry); unique keeps only
  // the first entry of equal keys; scratchFolder: the file system's name of
  // the index file's folder; fileName names the index file in errors;
  // workers: the pool full batches are sorted on (none: on the caller).
  TKeySort(int keySize, size_t memoryBytes, bool descending, bool unique, std::string scratchFolder,
           std::string fileName, TWorkerPool* workers = nullptr);
  // Waits for the batches in flight.
  ~TKeySort();
  TKeySort(const TKeySort&) = delete;
  TKeySort& operator=(const TKeySort&) = delete;

  void Add(uint32_t recNo, const uint8_t* key);
  // Waits until every full batch is written; raises the write error when
  // one was not. A caller about to raise an error of a later entry calls
  // it first, so that the earlier failure is the one raised.
  void WaitForRuns();
  // No more entries: returns how many Next will hand out, and starts there.
  uint64_t Finish();
  // The next entry in order; false after the last. key stays valid until
  // the sort goes. With workers it may raise the write error.
  bool Next(uint32_t& recNo, const uint8_t*& key);

 private:
  struct TRun {
    uint64_t begin, end;  // byte offsets in the scratch file
  };
  // A full batch handed to a worker.
  struct TFlight {
    std::unique_ptr<TBatchSorter> batch;
    TWorkerPool::TTicket ticket;  // of its sort and write
    bool done = false, written = false;  // by a worker
  };
  size_t Stride() const { return size_t(keySize_) + 4; }
  void HandOff();
  bool OldestDone();
  void LandOldest();
  bool WriteRun(TBatchSorter& batch);
  std::vector<TRunBytes> RunBytes() const;
  [[noreturn]] void FailWrite() const;

  const int keySize_;
  std::unique_ptr<TBatchSorter> batch_;  // the batch being filled
  bool descending_, unique_;
  std::string scratchFolder_, fileName_;
  TWorkerPool* workers_;
  const size_t inFlight_;  // the batches that may be on workers at once
  TScratchFile scratch_;
  std::vector<TRun> runs_;  // in the order they were written
  std::mutex mutex_;        // the scratch file, runs_ and the flights' flags
  std::condition_variable landed_;
  std::deque<TFlight> flights_;  // oldest first
  std::vector<std::unique_ptr<TBatchSorter>> spare_;
  bool handedOff_ = false;
  const uint8_t* mapped_ = nullptr;
  TRunMerge merge_;                      // the runs merged here,
  std::unique_ptr<TRangeMerge> ranges_;  // or on the workers
  size_t nextInBatch_ = 0;
};

}  // namespace kvr
