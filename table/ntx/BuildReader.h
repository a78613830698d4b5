#pragma once
// TBuildReader: the one pass of an index build over every record of its
// table (deleted ones included). The calling thread reads the data file in
// chunks of whole records; the key and FOR condition of a chunk's records
// are evaluated on a worker of the pool (each worker with its own
// TRecordKeys), several chunks ahead at once, or by the calling thread
// itself when no worker has started the chunk it wants next (a claimable
// task, TWorkerPool); the calling thread then takes
// the chunks in file order and, record by record, tells the progress,
// notes the deletion flag and adds the entry to the sort. So the sort's
// entries, the progress reports and the error a build ends with are those
// of one thread reading and evaluating record by record: the first failure
// in file order (an evaluation error, a read error, a progress report that
// raises, a run the sort could not write before it) is the one raised,
// and no report or entry of a later record precedes it.
//
// Memory: at most two chunks per worker in flight, and eight in all, each
// of four read-ahead blocks of records and their keys.
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/WorkerPool.h"
#include "table/dbf/DBFDataSet.h"
#include "table/ntx/KeySort.h"
#include "table/ntx/RecordKeys.h"

namespace kvr {

class TBuildReader {
 public:
  using TProgress = std::function<void(uint64_t read, uint64_t total)>;

  // keys: an evaluator for each worker of the pool and one for the calling
  // thread (the last).
  TBuildReader(TSmartDBF& table, std::vector<std::unique_ptr<TRecordKeys>>& keys, int keySize,
               TWorkerPool& workers);
  // Waits for the chunks in flight.
  ~TBuildReader();
  TBuildReader(const TBuildReader&) = delete;
  TBuildReader& operator=(const TBuildReader&) = delete;

  // Every record's entry into sort, in file order. progress (may be empty)
  // is told the records read so far and the table's record count before
  // each record that follows a multiple of step, and after the last.
  void Read(TKeySort& sort, const TProgress& progress, uint32_t step);

 private:
  struct TChunk {
    std::vector<uint8_t> images;
    std::vector<uint8_t> keys;  // a key per record
    std::vector<char> kept;     // whether the FOR condition took the record
    uint32_t before = 0;        // the records of the file before its first
    size_t records = 0;
    size_t evaluated = 0;  // the records before the one whose evaluation failed
    std::exception_ptr failure;
    TWorkerPool::TTicket ticket;  // of its evaluation
    bool done = true;             // no worker has it
  };

  bool ReadChunk(TChunk& chunk, int64_t& offset, uint32_t& recNo);
  void Evaluated(TChunk& chunk);
  void Evaluate(TRecordKeys& keys, TChunk& chunk) const;
  void Take(TChunk& chunk, TKeySort& sort, const TProgress& progress, uint32_t step);
  void Tell(TKeySort& sort, const TProgress& progress, uint32_t read);
  [[noreturn]] static void Fail(TKeySort& sort, std::exception_ptr failure);

  TSmartDBF& table_;
  std::vector<std::unique_ptr<TRecordKeys>>& keys_;
  const size_t keySize_, recordLength_, chunkRecords_;
  TWorkerPool& workers_;
  std::vector<TChunk> chunks_;  // chunk c of the file in chunks_[c % size]
  std::mutex mutex_;
  std::condition_variable evaluated_;
};

}  // namespace kvr
