#pragma once
// The findings file of `criticar --findings FILE`, in the form its name asks
// for (.csv, .jsonl: FindingsWriter.h; .xlsx: FindingsWorkbook.h), written
// under a temporary file beside FILE and renamed into place when the run
// ends, also when it ends by an error (the rows up to it are whole). One
// that a write failed is discarded, the earlier file of its name kept: it
// then holds none of the run's rows; so does the earlier file when the
// flush or the rename that puts the file in place fails. FILE "-" streams JSON Lines to
// standard output.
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
  // runId: each JSON Lines row's execucao. Without criticisms the rows of
  // the coverage criticisms are left out (the report still counts them).
  // threads: the workbook's (FindingsWorkbook.h); the rows of .csv and
  // .jsonl are made and written on the writer's threads, or with one thread
  // on the caller's.
  TFindingsOutput(const std::string& path, std::string runId, bool withCriticisms, unsigned threads);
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
  // Passes every finding on but a coverage criticism's.
  class TWithoutCriticisms : public TFindingSink {
   public:
    explicit TWithoutCriticisms(TFindingSink& out) : out_(out) {}
    void Found(const TFinding& finding) override {
      if (finding.critica == 0) out_.Found(finding);
    }
    bool SpellsCriticisms() const override { return true; }  // it drops them

   private:
    TFindingSink& out_;
  };
  TFindingSink& Written();

  std::optional<TOutputFile> file_;  // none on standard output
  std::optional<TFindingsWriter> writer_;
  std::optional<TFindingsWorkbook> workbook_;
  std::optional<TWithoutCriticisms> withoutCriticisms_;
  bool notInPlace_ = false;  // the flush or the rename at Commit failed
};

}  // namespace kvr::cli
