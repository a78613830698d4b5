/*
 * Sends a run's findings to the one form the path asks for and settles what is left at that path.
 * The constructor makes either the row writer or the workbook, never both, and the other methods
 * pick whichever exists. Rows go in through Sink(); Write() must then come before Commit(), since
 * it flushes the rows or finishes the workbook that Commit() puts in place.
 */
#include "cli/FindingsOutput.h"

#include <unistd.h>

#include <cerrno>

#include "cli/StandardOutput.h"

namespace kvr::cli {

bool IsFindingsFileName(std::string_view fileName) {
  return FindingsFormatOf(fileName) || IsWorkbookName(fileName);
}

// The workbook is written by name, into the temporary file.
TFindingsOutput::TFindingsOutput(const std::string& path, std::string runId, bool withCriticisms,
                                 unsigned threads) {
  const auto threading = TFindingsWriter::ThreadingFor(threads);
  if (path == kStandardOutput) {
    writer_.emplace(STDOUT_FILENO, TFindingsFormat::JsonLines, std::move(runId), threading);
  } else {
    file_.emplace(path, IsWorkbookName(path));
    if (IsWorkbookName(path))
      workbook_.emplace(file_->TemporaryPath(), file_->DisplayName(), kSheetRows, threads);
    else
      writer_.emplace(file_->Descriptor(), *FindingsFormatOf(path), std::move(runId), threading);
  }
  // Made last because the filter keeps a reference to the writer or workbook, which must already
  // stand in its optional.
  if (!withCriticisms) withoutCriticisms_.emplace(Written());
}

TFindingSink& TFindingsOutput::Written() {
  return writer_ ? static_cast<TFindingSink&>(*writer_) : *workbook_;
}

TFindingSink& TFindingsOutput::Sink() {
  return withoutCriticisms_ ? static_cast<TFindingSink&>(*withoutCriticisms_) : Written();
}

int64_t TFindingsOutput::Count() const {
  if (Failed()) return 0;
  return writer_ ? writer_->Count() : workbook_->Count();
}

bool TFindingsOutput::Failed() const {
  return notInPlace_ || (writer_ ? writer_->Failed() : workbook_->Failed());
}

void TFindingsOutput::Write(const TRunReport& report, const TWorkbookRunFacts& facts) {
  if (writer_ && !writer_->Flush())
    throw WriteError(file_ ? file_->Path() : std::string(kStandardOutput), writer_->FailureError());
  if (!workbook_ || workbook_->Failed()) return;
  try {
    workbook_->Finish(report, facts);
  } catch (Exception& e) {
    // The library's failure is a write's: the system's reason is still set.
    const int error = errno;
    TErrorContext& context = e.Context();
    context.cause = TErrorCause::OutputFailed;
    context.SetFile(file_->Path());
    // A system reason the exception already carries wins over errno, and an errno of 0 adds none.
    if (!context.os && error != 0) context.os = IoFailureOf(error);
    throw;
  }
}

void TFindingsOutput::Commit() {
  if (!file_) return;
  if (Failed()) return file_->Discard();
  try {
    file_->Commit();
  } catch (const Exception&) {
    // From here on Failed() is true and Count() gives 0, even if every row was written.
    notInPlace_ = true;
    throw;
  }
}

}  // namespace kvr::cli
