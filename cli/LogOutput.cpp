/*
 * Passes each log line on as it comes: straight to standard output, or through buffer_ to a staged
 * file in pieces of about 64 KiB. The first failed step is kept in error_ and drops file_, so
 * later lines are ignored until Flush or Finish raises it.
 */
#include "cli/LogOutput.h"

#include <iostream>

#include "platform/Cp1252.h"
#include "platform/ResultLog.h"

namespace kvr::cli {

namespace {
// The file's bytes are written in pieces of about this size.
constexpr size_t kWriteBytes = size_t(1) << 16;
}  // namespace

template <typename Step>
void TLogOutput::Remembering(Step&& step) {
  try {
    step();
  } catch (const Exception& e) {
    error_ = e;
    file_.reset();  // removes the temporary file
  }
}

TLogOutput::TLogOutput(std::string path) : toFile_(!path.empty()) {
  if (toFile_) file_.emplace(std::move(path));
}

void TLogOutput::Write(const std::string& line) {
  if (!toFile_) {
    std::cout << Cp1252ToUtf8(line) << "\n";
    return;
  }
  if (!file_) return;
  AppendExportLine(buffer_, line);
  if (buffer_.size() >= kWriteBytes) WriteBuffer();
}

void TLogOutput::WriteBuffer() {
  Remembering([&] { file_->Write(buffer_); });
  buffer_.clear();
}

void TLogOutput::Flush() {
  if (!toFile_) {
    std::cout.flush();
    return;
  }
  if (file_) WriteBuffer();
  if (error_) throw *error_;
}

void TLogOutput::Finish() {
  // Raises an earlier failure before Commit, so an incomplete log never replaces the target.
  Flush();
  if (file_) Remembering([&] { file_->Commit(); });
  if (error_) throw *error_;
}

}  // namespace kvr::cli
