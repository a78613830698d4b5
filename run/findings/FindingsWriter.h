#pragma once
// A findings sink that writes every finding as a row of a findings file
// (FindingsFormat.h) to an open file descriptor, through a buffer of fixed
// size: only whole rows are handed to the file, so what reaches it is always
// a sequence of complete rows, and memory does not grow with the number of
// findings.
#include <cstdint>
#include <string>

#include "run/findings/Finding.h"
#include "run/findings/FindingsFormat.h"

namespace kvr {

class TFindingsWriter : public TFindingSink {
 public:
  // fd stays the caller's (it is never closed here); fileName names the file
  // in error texts. Writes the form's preamble first.
  // runId, when not empty, is each JSON Lines row's execucao.
  TFindingsWriter(int fd, std::string fileName, TFindingsFormat format, std::string runId = {});

  // Raises kvr::Exception with CannotWriteText (platform/OutputGuard.h)
  // when the file takes no more bytes.
  void Found(const TFinding& finding) override;
  // Hands the buffered rows to the file (the same error).
  void Flush();
  int64_t Count() const { return count_; }
  // A write failed: the file may end inside a row.
  bool Failed() const { return failed_; }

 private:
  void WriteBuffer();

  int fd_;
  std::string fileName_;
  TFindingsFormat format_;
  std::string runId_;
  std::string buffer_;
  // The start of the rows of the last tabela and arquivo, made once.
  std::string tabela_, arquivo_, start_;
  bool startMade_ = false;
  int64_t count_ = 0;
  bool failed_ = false;
};

}  // namespace kvr
