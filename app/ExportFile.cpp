#include "app/ExportFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include "platform/Cp1252.h"
#include "platform/Exception.h"

namespace kvr {

namespace {

[[noreturn]] void ThrowCreateError(const QString& fileName, const QString& reason) {
  throw Exception("Cannot create file \"" + Utf8ToCp1252(QDir::toNativeSeparators(fileName).toStdString()) +
                  "\". " + Utf8ToCp1252(reason.toStdString()));
}

}  // namespace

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

QString WithTextSuffix(const QString& fileName) {
  return QFileInfo(fileName).suffix().isEmpty() ? fileName + ".txt" : fileName;
}

bool IsTextDocumentName(const QString& fileName) {
  return fileName.endsWith(".txt", Qt::CaseInsensitive);
}

}  // namespace kvr
