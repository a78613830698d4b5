#pragma once
// A findings sink that writes every finding as a row of a findings file
// (FindingsFormat.h) to an open file descriptor, through buffers of fixed
// size: only whole rows are handed to the file, so what reaches it is always
// a sequence of complete rows, and memory does not grow with the number of
// findings.
//
// The rows are made on a thread of the writer's own (ThreadedFindingSink.h)
// and written by another (BlockThread.h): the caller's thread only copies
// each finding. The file is byte for byte the one made and written on the
// caller's thread, which the writer can be asked to do instead. Every few
// MiB the system is asked to start writing the rows to the disk, so that a
// caller who syncs the file at its end does not wait for all of them then.
//
// A write the file refuses (a full disk) does not stop the run: nothing more
// is written, and the failure is kept for the caller, who ends the run with
// it and does not put the file in place.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "run/findings/BlockThread.h"
#include "run/findings/CriticismTexts.h"
#include "run/findings/Finding.h"
#include "run/findings/FindingsFormat.h"
#include "run/findings/ThreadedFindingSink.h"

namespace kvr {

class TFindingsWriter : public TFindingSink {
 public:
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
  int64_t Count() const { return rows_.count; }
  // A write failed: the file may end inside a row.
  bool Failed() const { return rows_.failed; }
  // The system's reason of the failed write (errno; ENOSPC when the file
  // took no bytes without one), once flushed.
  int FailureError() const { return rows_.failureError; }

 private:
  struct TBytes {
    std::string bytes;
    bool Empty() const { return bytes.empty(); }
    void Clear() { bytes.clear(); }
  };

  // The rows as they are made, on the writer's first thread when it has
  // them, and written, on its second.
  struct TRows : TFindingSink {
    TRows(int fd, TFindingsFormat format, std::string runId, TThreading threading);
    void Found(const TFinding& finding) override;
    void Flush();
    std::string& Buffer() { return writes ? writes->Filling().bytes : buffer; }
    void Write(const std::string& bytes);

    int fd;
    TFindingsFormat format;
    std::string runId;
    std::string buffer;  // without threads
    TCriticismTexts criticismTexts;  // for a criticism handed over without them
    // The ends of the rows of the criticisms last met (FindingsFormat.h),
    // each made once for what it is made of: the criticism's numbers, its
    // texts from campo on and whether its item is empty.
    struct TCriticismEnd {
      TFinding numbers;  // critica 0: none made here yet
      bool withItem = false;
      std::string texts;  // campo, verificacao, valor, depende, mensagem, each after its size
      std::string bytes;
    };
    std::array<TCriticismEnd, TCriticismTexts::kKept> criticismEnds;
    std::string endTexts;  // the texts of the row being made, packed as TCriticismEnd's
    const std::string& CriticismEnd(const TFinding& finding);
    // The start of the rows of the last tabela and arquivo, made once.
    std::string tabela, arquivo, start;
    bool startMade = false;
    int64_t count = 0;
    int failureError = 0;
    size_t notWrittenBack = 0;  // bytes written since the disk was last asked to take them
    std::unique_ptr<TBlockThread<TBytes>> writes;
    // Read by every thread at any time, set once: on a cache line of its
    // own, which the others' writes leave alone.
    alignas(64) std::atomic<bool> failed{false};
  };

  TRows rows_;
  std::unique_ptr<TThreadedFindingSink> thread_;  // none on the caller's thread
};

}  // namespace kvr
