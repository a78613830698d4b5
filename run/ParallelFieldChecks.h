#pragma once
// The field checks of a data file with worker threads. The run's thread
// walks the cursor as always and emits every failure, date message and
// error itself, record by record in file order; the workers only judge:
// each takes the next block of records, reads their images from the file
// ahead of the cursor (positional reads, the cursor untouched) and draws
// their verdicts with a copy of the checks (TFieldChecks::JudgeImage). At
// each record the run's thread takes the verdicts drawn for it when they
// are ready and the image they were drawn from is byte for byte the current
// record's, and otherwise (the workers behind, a file changed under the
// run, a block that could not be read) judges the record itself: it never
// waits for a worker. So the log, the findings, their order and every count
// are those of checkRecordFields, and an error or a stop at a record leaves
// what it leaves there. Verdicts drawn beyond the record where the run
// stops are dropped.
//
// Memory: at most two blocks per worker in flight (kBlockBytes of images
// each, and their verdicts), besides each worker's kept verdicts.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "run/FieldChecks.h"
#include "table/dbf/DBFDataSet.h"

namespace kvr {

class TParallelFieldChecks {
 public:
  static constexpr size_t kBlockBytes = 256 * 1024;

  // `data` is open with `checks` prepared for it; `workers` >= 1 threads.
  // blockRecords: records per block, 0 for as many as kBlockBytes hold.
  TParallelFieldChecks(TSmartDBF& data, TFieldChecks& checks, unsigned workers,
                       uint32_t blockRecords = 0);
  // Stops the workers and waits for them.
  ~TParallelFieldChecks();
  TParallelFieldChecks(const TParallelFieldChecks&) = delete;
  TParallelFieldChecks& operator=(const TParallelFieldChecks&) = delete;

  // What checks.checkRecordFields() does for the current record.
  void CheckCurrentRecord();

 private:
  enum class TSlotState { Free, Busy, Done };
  struct TSlot {
    TSlotState state = TSlotState::Free;
    uint64_t block = 0;
    // block + 1 once its verdicts are drawn (0: none); set last by the
    // worker, read by the run's thread without the lock.
    std::atomic<uint64_t> ready{0};
    uint32_t records = 0;  // whole records read
    bool judged = false;   // false: a worker could not judge it
    std::vector<uint8_t> images;
    TJudgedRecords verdicts;
  };

  void Work(TFieldChecks& judge);
  bool Claimable() const;
  void Judge(TFieldChecks& judge, TSlot& slot);
  const TSlot* Ready(uint64_t block);
  void Want(uint64_t block);

  TSmartDBF& data_;
  TFieldChecks& checks_;
  const size_t recordLength_;
  const uint32_t blockRecords_;
  const uint32_t recordCount_;
  const int64_t headerLength_;
  const int handle_;
  std::vector<std::unique_ptr<TFieldChecks>> judges_;
  std::vector<TSlot> slots_;  // block b in slot b % size
  std::mutex mutex_;
  std::condition_variable changed_;
  uint64_t nextClaim_ = 0;  // the next block a worker takes
  uint64_t limit_ = 0;      // blocks below it may be taken
  bool stop_ = false;
  // The run's thread's block: its slot is not taken for another before the
  // run's thread wants a later block.
  uint64_t currentBlock_ = UINT64_MAX;
  std::vector<std::thread> threads_;
};

}  // namespace kvr
