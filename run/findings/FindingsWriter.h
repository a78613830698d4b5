#pragma once
// A findings sink that writes every finding as a row of a findings file
// (FindingsFormat.h) to an open file descriptor, through buffers of fixed
// size: only whole rows are handed to the file, so what reaches it is always
// a sequence of complete rows, and memory does not grow with the number of
// findings.
//
// The rows leave the caller's thread (BlockPipeline.h): the caller only
// copies each finding into a block (FindingBlock.h); a full block is turned
// into rows by one of kMakers threads, each with a row maker of its own
// (FindingRowMaker.h), and the blocks' rows are written, in the order the
// blocks were filled, by one more. The file is byte for byte the one made
// and written on the caller's thread, which the writer can be asked to do
// instead. Every few MiB the system is asked to start writing the rows to
// the disk, so that a caller who syncs the file at its end does not wait
// for all of them then.
//
// A write the file refuses (a full disk) does not stop the run: nothing more
// is written, and the failure is kept for the caller, who ends the run with
// it and does not put the file in place.
//
// Memory: kBlocks blocks of kBlockBytes of findings, each with its rows, or,
// on the caller's thread, one buffer of kBufferBytes.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "run/findings/BlockPipeline.h"
#include "run/findings/Finding.h"
#include "run/findings/FindingBlock.h"
#include "run/findings/FindingRowMaker.h"
#include "run/findings/FindingsFormat.h"

namespace kvr {

class TFindingsWriter : public TFindingSink {
 public:
  static constexpr size_t kMakers = 2;
  static constexpr size_t kBlocks = 6;
  static constexpr size_t kBlockBytes = 256 * 1024;
  static constexpr size_t kBufferBytes = 256 * 1024;

  enum class TThreading { OwnThreads, CallersThread };
  // A run on one thread makes and writes the rows on it too.
  static TThreading ThreadingFor(unsigned runThreads) {
    return runThreads == 1 ? TThreading::CallersThread : TThreading::OwnThreads;
  }

  // fd stays the caller's (it is never closed here). Writes the form's
  // preamble first. runId, when not empty, is each JSON Lines row's execucao.
  TFindingsWriter(int fd, TFindingsFormat format, std::string runId = {},
                  TThreading threading = TThreading::OwnThreads);

  void Found(const TFinding& finding) override;
  // A criticism's valor and mensagem are spelt where its row is made.
  bool SpellsCriticisms() const override { return true; }
  // Hands every row to the file; false when a write failed (now or before).
  bool Flush();
  // The rows found, once flushed without a failed write.
  int64_t Count() const { return count_; }
  // A write failed: the file may end inside a row.
  bool Failed() const { return file_.failed; }
  // The system's reason of the failed write (errno; ENOSPC when the file
  // took no bytes without one), once flushed.
  int FailureError() const { return file_.failureError; }

 private:
  // The file the rows go to, written by one thread at a time.
  struct TFile {
    explicit TFile(int fd) : fd(fd) {}
    void Write(const std::string& bytes);

    int fd;
    int failureError = 0;
    size_t notWrittenBack = 0;  // bytes written since the disk was last asked to take them
    // Read by every thread at any time, set once: on a cache line of its
    // own, which the others' writes leave alone.
    alignas(64) std::atomic<bool> failed{false};
  };

  // A block of findings and, once made, their rows: room made for rows
  // about three times the findings' size (a criticism comes as its numbers,
  // its texts are spelt in its row), so a block's rows seldom need more.
  struct TRowBlock {
    TRowBlock() { rows.reserve(3 * kBlockBytes); }
    TFindingBlock findings{kBlockBytes};
    std::string rows;
    bool Empty() const { return findings.Empty(); }
    void Clear() { findings.Clear(), rows.clear(); }
  };

  // The findings of a block, handed to a row maker.
  struct TRowsOf : TFindingSink {
    TRowsOf(TFindingRowMaker& maker, std::string& rows) : maker(maker), rows(rows) {}
    void Found(const TFinding& finding) override { maker.Append(rows, finding); }
    TFindingRowMaker& maker;
    std::string& rows;
  };

  void MakeRows(TRowBlock& block, size_t maker);

  TFile file_;
  int64_t count_ = 0;
  std::vector<TFindingRowMaker> makers_;  // one per maker thread, or one on the caller's
  std::string buffer_;                    // on the caller's thread: the rows not yet written
  std::unique_ptr<TBlockPipeline<TRowBlock>> pipeline_;  // none on the caller's thread
};

}  // namespace kvr
