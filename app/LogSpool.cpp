#include "app/LogSpool.h"

#include <QIODevice>

namespace kvr {

namespace {

// Writes every byte, or fails: a device may take fewer bytes than asked.
bool WriteAll(QIODevice& out, const char* data, qint64 size) {
  for (qint64 done = 0; done < size;) {
    const qint64 n = out.write(data + done, size - done);
    if (n <= 0) return false;
    done += n;
  }
  return true;
}

constexpr qint64 kCopyBytes = qint64(1) << 16;

}  // namespace

TLogSpool::TLogSpool(TResultLog& log) : log_(log) {
  if (!file_.open()) failure_ = file_.errorString();
  log_.SetSink([this](const std::string& line) { Append(line); }, [this] { Restart(); });
}

TLogSpool::~TLogSpool() { log_.SetSink(nullptr); }

void TLogSpool::Append(const std::string& line) {
  if (!failure_.isEmpty()) return;
  const std::string bytes = line + "\r\n";
  if (!WriteAll(file_, bytes.data(), qint64(bytes.size()))) failure_ = file_.errorString();
}

void TLogSpool::Restart() {
  if (!file_.isOpen()) return;
  failure_.clear();
  if (!file_.resize(0) || !file_.seek(0)) failure_ = file_.errorString();
}

bool TLogSpool::CopyTo(QIODevice& out, QString& reason) {
  if (failure_.isEmpty() && (!file_.flush() || !file_.seek(0))) failure_ = file_.errorString();
  if (!failure_.isEmpty()) {
    reason = failure_;
    return false;
  }
  QByteArray chunk;
  bool written = true;
  while (written && !(chunk = file_.read(kCopyBytes)).isEmpty())
    written = WriteAll(out, chunk.constData(), chunk.size());
  file_.seek(file_.size());  // the next line goes at the end again
  const std::string held = log_.ExportText();
  if (written) written = WriteAll(out, held.data(), qint64(held.size()));
  if (!written) reason = out.errorString();
  return written;
}

}  // namespace kvr
