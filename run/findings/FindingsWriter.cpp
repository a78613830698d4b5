#include "run/findings/FindingsWriter.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/Exception.h"
#include "platform/OutputGuard.h"

namespace kvr {

namespace {
constexpr size_t kBufferBytes = 64 * 1024;
}  // namespace

TFindingsWriter::TFindingsWriter(int fd, std::string fileName, TFindingsFormat format,
                                 std::string runId)
    : fd_(fd), fileName_(std::move(fileName)), format_(format), runId_(std::move(runId)) {
  buffer_.reserve(kBufferBytes + 1024);
  buffer_ = FindingsPreamble(format_);
}

void TFindingsWriter::Found(const TFinding& finding) {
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

void TFindingsWriter::Flush() { WriteBuffer(); }

void TFindingsWriter::WriteBuffer() {
  size_t done = 0;
  while (done < buffer_.size()) {
    const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      buffer_.clear();
      failed_ = true;
      const std::string reason = n == 0 ? "sem espa\xe7o no disco" : std::strerror(errno);
      throw Exception(CannotWriteText(fileName_, reason));
    }
    done += static_cast<size_t>(n);
  }
  buffer_.clear();
}

}  // namespace kvr
