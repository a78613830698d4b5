#pragma once
// A findings sink that writes every finding as a row of a findings file
// (FindingsFormat.h) to an open file descriptor, through a buffer of fixed
// size: only whole rows are handed to the file, so what reaches it is always
// a sequence of complete rows, and memory does not grow with the number of
// findings.
//
// The rows are made and written on a thread of the writer's own
// (ThreadedFindingSink.h): the caller's thread only copies each finding.
// The file is byte for byte the one written on the caller's thread, which
// the writer can be asked to do instead.
//
// A write the file refuses (a full disk) does not stop the run: nothing more
// is written, and the failure is kept for the caller, who ends the run with
// it and does not put the file in place.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "run/findings/Finding.h"
#include "run/findings/FindingsFormat.h"
#include "run/findings/ThreadedFindingSink.h"

namespace kvr {

class TFindingsWriter : public TFindingSink {
 public:
  enum class TThreading { OwnThread, CallersThread };

  // fd stays the caller's (it is never closed here). Writes the form's
  // preamble first. runId, when not empty, is each JSON Lines row's execucao.
  TFindingsWriter(int fd, TFindingsFormat format, std::string runId = {},
                  TThreading threading = TThreading::OwnThread);

  void Found(const TFinding& finding) override;
  // Hands every row to the file; false when a write failed (now or before).
  bool Flush();
  // The rows found, once flushed.
  int64_t Count() const { return rows_.count; }
  // A write failed: the file may end inside a row.
  bool Failed() const { return rows_.failed; }
  // The system's reason of the failed write (errno; ENOSPC when the file
  // took no bytes without one), once flushed.
  int FailureError() const { return rows_.failureError; }

 private:
  // The rows as they are made and written, on the writer's thread when it
  // has one.
  struct TRows : TFindingSink {
    TRows(int fd, TFindingsFormat format, std::string runId);
    void Found(const TFinding& finding) override;
    void Write();

    int fd;
    TFindingsFormat format;
    std::string runId;
    std::string buffer;
    // The start of the rows of the last tabela and arquivo, made once.
    std::string tabela, arquivo, start;
    bool startMade = false;
    int64_t count = 0;
    int64_t written = 0, writtenBack = 0;
    std::atomic<bool> failed{false};  // read by the caller's thread at any time
    int failureError = 0;
  };

  TRows rows_;
  std::unique_ptr<TThreadedFindingSink> thread_;  // none on the caller's thread
};

}  // namespace kvr
