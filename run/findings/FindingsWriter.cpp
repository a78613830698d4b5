/*
 * Turns findings into rows and writes them to a descriptor, either through a pipeline of blocks or
 * through one buffer on the caller's thread. Both ways end in TFile::Write, which keeps the first
 * failure and ignores later calls. Flush must be called at the end, as rows may still wait in a
 * block or the buffer.
 */
#include "run/findings/FindingsWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace kvr {

namespace {
constexpr size_t kWritebackBytes = 8 << 20;
}  // namespace

TFindingsWriter::TFindingsWriter(int fd, TFindingsFormat format, std::string runId, TThreading threading)
    : file_(fd) {
  const bool threaded = threading == TThreading::OwnThreads;
  makers_.assign(threaded ? kMakers : 1, TFindingRowMaker(format, std::move(runId)));
  std::string preamble = FindingsPreamble(format);
  if (!threaded) {
    buffer_.reserve(kBufferBytes + 1024);
    buffer_ = std::move(preamble);
    return;
  }
  // Written before the pipeline exists, so it comes first and no other thread is writing yet.
  file_.Write(preamble);
  pipeline_ = std::make_unique<TBlockPipeline<TRowBlock>>(
      std::vector<TRowBlock>(kBlocks), kMakers,
      [this](TRowBlock& block, size_t maker) { MakeRows(block, maker); },
      [this](TRowBlock& block) { file_.Write(block.rows); });
}

void TFindingsWriter::Found(const TFinding& finding) {
  // After a failed write, findings are dropped uncounted.
  if (file_.failed.load(std::memory_order_relaxed)) return;
  ++count_;
  if (pipeline_) {
    // A refusal means the block is full: it is handed over and the finding goes into the next one.
    if (pipeline_->Filling().findings.Add(finding)) return;
    pipeline_->HandOver();
    pipeline_->Filling().findings.Add(finding);  // an empty block takes any finding
    return;
  }
  makers_[0].Append(buffer_, finding);
  if (buffer_.size() < kBufferBytes) return;
  file_.Write(buffer_);
  buffer_.clear();
}

void TFindingsWriter::MakeRows(TRowBlock& block, size_t maker) {
  TRowsOf rows(makers_[maker], block.rows);
  block.findings.HandTo(rows);
}

bool TFindingsWriter::Flush() {
  if (pipeline_) {
    pipeline_->Drain();
  } else {
    file_.Write(buffer_);
    buffer_.clear();
  }
  return !file_.failed;
}

void TFindingsWriter::TFile::Write(const std::string& bytes) {
  if (failed) return;
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    // An interrupted write is repeated; a short one goes on from the bytes already taken.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failureError = n == 0 ? ENOSPC : errno;
      failed = true;
      return;
    }
    done += static_cast<size_t>(n);
  }
  notWrittenBack += bytes.size();
  // The disk gets the rows as they come (a hint, on a pipe refused), not
  // all at once when the file is synced into place after the run.
  if (notWrittenBack >= kWritebackBytes) {
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    notWrittenBack = 0;
  }
}

}  // namespace kvr
