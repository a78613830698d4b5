#pragma once
// The findings file of `criticar --findings FILE`, in the form its name asks
// for (.csv, .jsonl: FindingsWriter.h; .xlsx: FindingsWorkbook.h), written
// under a temporary name beside FILE and renamed into place when the run
// ends, also when it ends by an error (the rows up to it are whole).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cli/OutputFile.h"
#include "run/findings/FindingsWorkbook.h"
#include "run/findings/FindingsWriter.h"

namespace kvr::cli {

// True when --findings may name the file: its form is known.
bool IsFindingsFileName(std::string_view fileName);

class TFindingsOutput {
 public:
  explicit TFindingsOutput(const std::string& path);
  TFindingSink& Sink();
  int64_t Count() const;
  // Writes what is left (the workbook's whole file) and renames the file
  // into place; after a write that failed part-way the file is discarded.
  void Finish(const TRunReport& report, const TWorkbookRunFacts& facts);

 private:
  TOutputFile file_;
  std::optional<TFindingsWriter> writer_;
  std::optional<TFindingsWorkbook> workbook_;
};

}  // namespace kvr::cli
