#include "cli/LogOutput.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "platform/Cp1252.h"
#include "platform/Exception.h"

namespace kvr::cli {

namespace {
// The file's bytes are written in pieces of about this size.
constexpr size_t kWriteBytes = size_t(1) << 16;
}  // namespace

TLogOutput::TLogOutput(std::string path) : path_(std::move(path)) {
  if (path_.empty()) return;
  file_.emplace(path_);
  if (!file_->Create()) Latch();
}

void TLogOutput::Write(const std::string& line) {
  if (!file_) {
    std::cout << Cp1252ToUtf8(line) << "\n";
    return;
  }
  if (error_) return;
  buffer_ += line;
  buffer_ += "\r\n";
  if (buffer_.size() >= kWriteBytes) Flush();
}

void TLogOutput::Flush() {
  for (size_t done = 0; done < buffer_.size() && !error_;) {
    const ssize_t n = ::write(file_->Descriptor(), buffer_.data() + done, buffer_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      Latch();
    } else {
      done += size_t(n);
    }
  }
  buffer_.clear();
}

void TLogOutput::Latch() {
  if (!error_) error_ = errno;
}

void TLogOutput::Finish() {
  if (!file_) {
    std::cout.flush();
    return;
  }
  if (!error_) Flush();
  if (!error_ && (!file_->Close(true) || !file_->ReplaceTarget())) Latch();
  if (error_) {
    file_.reset();  // removes the temporary file
    throw Exception("Cannot write \"" + TextOfOsPath(path_) + "\": " + std::strerror(error_));
  }
}

}  // namespace kvr::cli
