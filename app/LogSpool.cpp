/*
 * Stores each line the log passes on in a temporary file and records where it starts, so that
 * lines can be read back by number or the whole copied out. Clearing the log empties the file.
 * After a failed write, lines are still counted but not stored until the next clear.
 */
#include "app/LogSpool.h"

#include <QIODevice>
#include <algorithm>

#include "app/ExportFile.h"
#include "app/SpoolFile.h"

namespace kvr {

TLogSpool::TLogSpool(TResultLog& log) : log_(log), file_(OpenSpoolFile(failure_)) {
  log_.SetSink([this](const std::string& line) { Append(line); }, [this] { Restart(); });
}

// The callbacks hold this object, so they are taken off before it goes.
TLogSpool::~TLogSpool() { log_.SetSink(nullptr); }

void TLogSpool::Append(const std::string& line) {
  ++count_;
  widest_ = std::max(widest_, line.size());
  if (!failure_.isEmpty()) return;
  std::string bytes;
  AppendExportLine(bytes, line);
  if (!WriteAll(*file_, bytes.data(), qint64(bytes.size()))) {
    failure_ = SpoolFailureReason();
    return;
  }
  // Added only after a whole write: lines of 3 and 5 bytes give 0, 5, 12, each with its CR LF.
  starts_.push_back(starts_.back() + qint64(bytes.size()));
}

void TLogSpool::Restart() {
  count_ = 0;
  widest_ = 0;
  starts_.assign(1, 0);
  starts_.shrink_to_fit();
  if (!file_) return;
  failure_.clear();
  if (!file_->resize(0) || !file_->seek(0)) failure_ = SpoolFailureReason();
}

std::vector<std::string> TLogSpool::Read(std::size_t first, std::size_t count) {
  // count is cut first so that a very large one cannot overflow the sum: with 8 lines, first 5
  // gives min(8, 13) = 8.
  const std::size_t end = std::min(count_, first + std::min(count, count_));
  std::vector<std::string> lines(first < end ? end - first : 0);
  const std::size_t stored = std::min(end, Written());
  if (first >= stored || !file_->flush() || !file_->seek(starts_[first])) return lines;
  const QByteArray bytes = file_->read(starts_[stored] - starts_[first]);
  file_->seek(file_->size());  // the next line goes at the end again
  for (std::size_t i = first; i < stored; ++i) {
    const qint64 from = starts_[i] - starts_[first];
    const qint64 size = starts_[i + 1] - starts_[i] - 2;  // without its CR LF
    // After a short read, a line not wholly there stays empty.
    if (from + size <= bytes.size()) lines[i - first].assign(bytes.constData() + from, std::size_t(size));
  }
  return lines;
}

bool TLogSpool::CopyTo(QIODevice& out, QString& reason) {
  // CopyAll works on the file's handle and would miss bytes still in QFile's buffer.
  if (failure_.isEmpty() && !file_->flush()) failure_ = SpoolFailureReason();
  if (!failure_.isEmpty()) {
    reason = failure_;
    return false;
  }
  if (!CopyAll(file_->handle(), out, reason)) return false;
  const std::string held = log_.ExportText();
  const bool written = WriteAll(out, held.data(), qint64(held.size()));
  if (!written) reason = out.errorString();
  return written;
}

}  // namespace kvr
