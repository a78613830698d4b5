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
bool WriteAll(QSaveFile& file, const char* bytes, qint64 size) {
  qint64 written = 0;
  while (written < size) {
    const qint64 n = file.write(bytes + written, size - written);
    if (n <= 0) return false;
    written += n;
  }
  return true;
}

// Writes what `fill` writes into a file that replaces fileName only whole.
template <typename Fill>
void SaveSafely(const QString& fileName, Fill&& fill) {
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly)) ThrowCreateError(fileName, file.errorString());
  if (!fill(file) || !file.commit()) {
    const QString reason = file.errorString();
    file.cancelWriting();
    ThrowCreateError(fileName, reason);
  }
}

}  // namespace

void WriteFileSafely(const QString& fileName, const std::string& bytes) {
  SaveSafely(fileName, [&](QSaveFile& file) {
    return WriteAll(file, bytes.data(), static_cast<qint64>(bytes.size()));
  });
}

void CopyFileSafely(const QString& fileName, QIODevice& source) {
  SaveSafely(fileName, [&](QSaveFile& file) {
    if (!source.seek(0)) return false;
    char block[64 * 1024];
    for (qint64 n; (n = source.read(block, sizeof block)) != 0;)
      if (n < 0 || !WriteAll(file, block, n)) return false;
    return true;
  });
}

QString WithSuffix(const QString& fileName, const QString& suffix) {
  return QFileInfo(fileName).suffix().isEmpty() ? fileName + "." + suffix : fileName;
}

bool IsTextDocumentName(const QString& fileName) {
  return fileName.endsWith(".txt", Qt::CaseInsensitive);
}

}  // namespace kvr
