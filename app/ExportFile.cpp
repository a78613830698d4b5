#include "app/ExportFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>

#include <unistd.h>

#include <cerrno>

#include "app/DescriptorDevice.h"
#include "platform/Cp1252.h"
#include "platform/ErrorContext.h"
#include "platform/Exception.h"
#include "platform/OutputGuard.h"
#include "platform/StagedFile.h"

namespace kvr {

void ThrowWriteError(const QString& fileName, const QString& reason) {
  throw CannotWriteError(Utf8ToCp1252(QDir::toNativeSeparators(fileName).toStdString()),
                         Utf8ToCp1252(reason.toStdString()));
}

namespace {

QString ReasonOf(int osError) { return QString::fromStdString(Cp1252ToUtf8(WriteReasonText(osError))); }

}  // namespace

// The file is the replacement files' (platform/StagedFile.h): unnamed
// in the target's folder until whole, then renamed over the target, keeping
// its mode. A short write (a full disk, a file-size limit) is a smaller
// count without an error; the writer writes the rest again, which yields the
// error.
void WriteFileSafely(const QString& fileName, const TFileWriter& write) {
  if (QFileInfo(fileName).isDir()) ThrowWriteError(fileName, ReasonOf(EISDIR));
  TStagedFile replacement(QFile::encodeName(fileName).toStdString());
  if (!replacement.Create()) ThrowWriteError(fileName, ReasonOf(errno));
  TDescriptorDevice file(replacement.Descriptor());
  QString reason;
  if (!write(file, reason)) ThrowWriteError(fileName, reason.isEmpty() ? file.errorString() : reason);
  if (!replacement.Sync() || !replacement.ReplaceTarget()) ThrowWriteError(fileName, ReasonOf(errno));
}

bool WriteAll(QIODevice& out, const char* data, qint64 size) {
  for (qint64 done = 0; done < size;) {
    const qint64 n = out.write(data + done, size - done);
    // Zero counts as failure too, since a device that takes nothing would keep the loop running
    // for ever.
    if (n <= 0) return false;
    done += n;
  }
  return true;
}

bool CopyAll(int sourceFd, QIODevice& out, QString& reason) {
  char block[64 * 1024];
  for (off_t at = 0;;) {
    const ssize_t n = ::pread(sourceFd, block, sizeof block, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      reason = QString::fromStdString(Cp1252ToUtf8(ReadReasonText(errno)));
      return false;
    }
    if (n == 0) return true;
    if (!WriteAll(out, block, n)) {
      reason = out.errorString();
      return false;
    }
    at += n;
  }
}

QString WithSuffix(const QString& fileName, const QString& suffix) {
  return QFileInfo(fileName).suffix().isEmpty() ? fileName + "." + suffix : fileName;
}

bool IsTextDocumentName(const QString& fileName) {
  return fileName.endsWith(".txt", Qt::CaseInsensitive);
}

}  // namespace kvr
