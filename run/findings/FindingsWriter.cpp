#include "run/findings/FindingsWriter.h"

#include <unistd.h>

#include <cerrno>

namespace kvr {

namespace {
constexpr size_t kBufferBytes = 64 * 1024;
}  // namespace

TFindingsWriter::TFindingsWriter(int fd, TFindingsFormat format, std::string runId)
    : fd_(fd), format_(format), runId_(std::move(runId)) {
  buffer_.reserve(kBufferBytes + 1024);
  buffer_ = FindingsPreamble(format_);
}

void TFindingsWriter::Found(const TFinding& finding) {
  if (failed_) return;
  if (!startMade_ || finding.tabela != tabela_ || finding.arquivo != arquivo_) {
    startMade_ = true;
    tabela_ = finding.tabela;
    arquivo_ = finding.arquivo;
    start_.clear();
    AppendFindingStart(start_, format_, finding);
  }
  buffer_ += start_;
  AppendFindingRest(buffer_, format_, finding, runId_);
  ++count_;
  if (buffer_.size() >= kBufferBytes) WriteBuffer();
}

bool TFindingsWriter::Flush() {
  if (!failed_) WriteBuffer();
  return !failed_;
}

void TFindingsWriter::WriteBuffer() {
  size_t done = 0;
  while (done < buffer_.size()) {
    const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failureError_ = n == 0 ? ENOSPC : errno;
      failed_ = true;
      buffer_.clear();
      return;
    }
    done += static_cast<size_t>(n);
  }
  buffer_.clear();
}

}  // namespace kvr
