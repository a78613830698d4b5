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

// QSaveFile reports a short write (a full disk, a file-size limit) as a
// smaller count without an error; writing the rest again yields the error.
bool WriteAll(QSaveFile& file, const std::string& bytes) {
  qint64 written = 0;
  const auto size = static_cast<qint64>(bytes.size());
  while (written < size) {
    const qint64 n = file.write(bytes.data() + written, size - written);
    if (n <= 0) return false;
    written += n;
  }
  return true;
}

}  // namespace

void WriteFileSafely(const QString& fileName, const std::string& bytes) {
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly)) ThrowCreateError(fileName, file.errorString());
  if (!WriteAll(file, bytes) || !file.commit()) {
    const QString reason = file.errorString();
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
