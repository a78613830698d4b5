#include "app/ExportFile.h"

#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <QSaveFile>

#include "platform/Cp1252.h"
#include "platform/Exception.h"

namespace kvr {

void ThrowCreateError(const QString& fileName, const QString& reason) {
  throw Exception("Cannot create file \"" + Utf8ToCp1252(QDir::toNativeSeparators(fileName).toStdString()) +
                  "\". " + Utf8ToCp1252(reason.toStdString()));
}

// A short write (a full disk, a file-size limit) is a smaller count without
// an error; the writer writes the rest again, which yields the error.
void WriteFileSafely(const QString& fileName, const TFileWriter& write) {
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly)) ThrowCreateError(fileName, file.errorString());
  QString reason;
  if (!write(file, reason) || !file.commit()) {
    if (reason.isEmpty()) reason = file.errorString();
    file.cancelWriting();
    ThrowCreateError(fileName, reason);
  }
}

bool WriteAll(QIODevice& out, const char* data, qint64 size) {
  for (qint64 done = 0; done < size;) {
    const qint64 n = out.write(data + done, size - done);
    if (n <= 0) return false;
    done += n;
  }
  return true;
}

bool CopyAll(QIODevice& source, QIODevice& out) {
  if (!source.seek(0)) return false;
  char block[64 * 1024];
  for (qint64 n; (n = source.read(block, sizeof block)) != 0;)
    if (n < 0 || !WriteAll(out, block, n)) return false;
  return true;
}

QString WithSuffix(const QString& fileName, const QString& suffix) {
  return QFileInfo(fileName).suffix().isEmpty() ? fileName + "." + suffix : fileName;
}

bool IsTextDocumentName(const QString& fileName) {
  return fileName.endsWith(".txt", Qt::CaseInsensitive);
}

}  // namespace kvr
