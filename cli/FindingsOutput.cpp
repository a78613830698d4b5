#include "cli/FindingsOutput.h"

namespace kvr::cli {

bool IsFindingsFileName(std::string_view fileName) {
  return FindingsFormatOf(fileName) || IsWorkbookName(fileName);
}

// The library writes the workbook by name, into the temporary file.
TFindingsOutput::TFindingsOutput(const std::string& path) : file_(path, IsWorkbookName(path)) {
  if (IsWorkbookName(path))
    workbook_.emplace(file_.TemporaryPath(), file_.DisplayName());
  else
    writer_.emplace(file_.Descriptor(), file_.DisplayName(), *FindingsFormatOf(path));
}

TFindingSink& TFindingsOutput::Sink() {
  return writer_ ? static_cast<TFindingSink&>(*writer_) : *workbook_;
}

int64_t TFindingsOutput::Count() const { return writer_ ? writer_->Count() : workbook_->Count(); }

void TFindingsOutput::Finish(const TRunReport& report, const TWorkbookRunFacts& facts) {
  if (writer_ ? writer_->Failed() : workbook_->Failed()) return file_.Discard();
  if (writer_)
    writer_->Flush();
  else
    workbook_->Finish(report, facts);
  file_.Commit();
}

}  // namespace kvr::cli
