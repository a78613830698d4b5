#include "app/LogSpool.h"

#include <QIODevice>

#include "app/ExportFile.h"
#include "app/SpoolFile.h"

namespace kvr {

TLogSpool::TLogSpool(TResultLog& log) : log_(log), file_(OpenSpoolFile(failure_)) {
  log_.SetSink([this](const std::string& line) { Append(line); }, [this] { Restart(); });
}

TLogSpool::~TLogSpool() { log_.SetSink(nullptr); }

void TLogSpool::Append(const std::string& line) {
  if (!failure_.isEmpty()) return;
  const std::string bytes = line + "\r\n";
  if (!WriteAll(*file_, bytes.data(), qint64(bytes.size()))) failure_ = file_->errorString();
}

void TLogSpool::Restart() {
  if (!file_) return;
  failure_.clear();
  if (!file_->resize(0) || !file_->seek(0)) failure_ = file_->errorString();
}

bool TLogSpool::CopyTo(QIODevice& out, QString& reason) {
  if (failure_.isEmpty() && !file_->flush()) failure_ = file_->errorString();
  if (!failure_.isEmpty()) {
    reason = failure_;
    return false;
  }
  bool written = CopyAll(*file_, out);
  file_->seek(file_->size());  // the next line goes at the end again
  const std::string held = log_.ExportText();
  if (written) written = WriteAll(out, held.data(), qint64(held.size()));
  if (!written) reason = out.errorString();
  return written;
}

}  // namespace kvr
