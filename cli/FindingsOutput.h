#pragma once
// The findings file of `criticar --findings FILE`, in the form its name asks
// for (.csv, .jsonl: FindingsWriter.h; .xlsx: FindingsWorkbook.h), written
// under a temporary file beside FILE and renamed into place when the run
// ends, also when it ends by an error (the rows up to it are whole). One
// that a write failed is discarded, the earlier file of its name kept: it
// then holds none of the run's rows.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cli/ReplacedFile.h"
#include "run/findings/FindingsWorkbook.h"
#include "run/findings/FindingsWriter.h"

namespace kvr::cli {

// True when --findings may name the file: its form is known.
bool IsFindingsFileName(std::string_view fileName);

class TFindingsOutput {
 public:
  explicit TFindingsOutput(const std::string& path);
  TFindingSink& Sink();
  // The rows the file holds once in place (none after a failed write).
  int64_t Count() const;
  bool Failed() const;
  // Writes what is left (the workbook's whole file); raises the failure of
  // a write, now or earlier in the run.
  void Write(const TRunReport& report, const TWorkbookRunFacts& facts);
  // Renames the file into place; after a failed write, discards it.
  void Commit();

 private:
  TReplacedFile file_;
  std::optional<TFindingsWriter> writer_;
  std::optional<TFindingsWorkbook> workbook_;
};

}  // namespace kvr::cli
