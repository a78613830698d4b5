#include "run/findings/FindingsWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace kvr {

namespace {
constexpr size_t kBufferBytes = 64 * 1024;
constexpr int64_t kWritebackBytes = 8 << 20;
}  // namespace

TFindingsWriter::TFindingsWriter(int fd, TFindingsFormat format, std::string runId, TThreading threading)
    : rows_(fd, format, std::move(runId)) {
  if (threading == TThreading::OwnThread) thread_ = std::make_unique<TThreadedFindingSink>(rows_);
}

void TFindingsWriter::Found(const TFinding& finding) {
  if (rows_.failed.load(std::memory_order_relaxed)) return;
  if (thread_)
    thread_->Found(finding);
  else
    rows_.Found(finding);
}

bool TFindingsWriter::Flush() {
  if (thread_) thread_->Drain();
  if (!rows_.failed) rows_.Write();
  return !rows_.failed;
}

TFindingsWriter::TRows::TRows(int fd, TFindingsFormat format, std::string runId)
    : fd(fd), format(format), runId(std::move(runId)) {
  buffer.reserve(kBufferBytes + 1024);
  buffer = FindingsPreamble(format);
}

void TFindingsWriter::TRows::Found(const TFinding& finding) {
  if (failed.load(std::memory_order_relaxed)) return;
  if (!startMade || finding.tabela != tabela || finding.arquivo != arquivo) {
    startMade = true;
    tabela = finding.tabela;
    arquivo = finding.arquivo;
    start.clear();
    AppendFindingStart(start, format, finding);
  }
  buffer += start;
  AppendFindingRest(buffer, format, finding, runId);
  ++count;
  if (buffer.size() >= kBufferBytes) Write();
}

void TFindingsWriter::TRows::Write() {
  size_t done = 0;
  while (done < buffer.size()) {
    const ssize_t n = ::write(fd, buffer.data() + done, buffer.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failureError = n == 0 ? ENOSPC : errno;
      failed = true;
      buffer.clear();
      return;
    }
    done += static_cast<size_t>(n);
  }
  written += static_cast<int64_t>(buffer.size());
  buffer.clear();
  if (written - writtenBack >= kWritebackBytes) {
    ::sync_file_range(fd, writtenBack, written - writtenBack, SYNC_FILE_RANGE_WRITE);
    writtenBack = written;
  }
}

}  // namespace kvr
