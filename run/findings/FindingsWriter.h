#pragma once
// A findings sink that writes every finding as a row of a findings file
// (FindingsFormat.h) to an open file descriptor, through a buffer of fixed
// size: only whole rows are handed to the file, so what reaches it is always
// a sequence of complete rows, and memory does not grow with the number of
// findings.
//
// A write the file refuses (a full disk) does not stop the run: nothing more
// is written, and the failure is kept for the caller, who ends the run with
// it and does not put the file in place.
#include <cstdint>
#include <string>

#include "run/findings/Finding.h"
#include "run/findings/FindingsFormat.h"

namespace kvr {

class TFindingsWriter : public TFindingSink {
 public:
  // fd stays the caller's (it is never closed here). Writes the form's
  // preamble first. runId, when not empty, is each JSON Lines row's execucao.
  TFindingsWriter(int fd, TFindingsFormat format, std::string runId = {});

  void Found(const TFinding& finding) override;
  // Hands the buffered rows to the file; false when a write failed (now or
  // before).
  bool Flush();
  // The rows found, flushed or not.
  int64_t Count() const { return count_; }
  // A write failed: the file may end inside a row.
  bool Failed() const { return failed_; }
  // The system's reason of the failed write (errno; ENOSPC when the file
  // took no bytes without one).
  int FailureError() const { return failureError_; }

 private:
  void WriteBuffer();

  int fd_;
  TFindingsFormat format_;
  std::string runId_;
  std::string buffer_;
  // The start of the rows of the last tabela and arquivo, made once.
  std::string tabela_, arquivo_, start_;
  bool startMade_ = false;
  int64_t count_ = 0;
  bool failed_ = false;
  int failureError_ = 0;
};

}  // namespace kvr
