#include "app/ExportFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>

#include <cerrno>

#include "platform/Cp1252.h"
#include "platform/Exception.h"
#include "platform/StagedFile.h"

namespace kvr {

void ThrowCreateError(const QString& fileName, const QString& reason) {
  throw Exception("Cannot create file \"" + Utf8ToCp1252(QDir::toNativeSeparators(fileName).toStdString()) +
                  "\". " + Utf8ToCp1252(reason.toStdString()));
}

namespace {

// The system's reason for errno, in Qt's words (translated as Qt's own
// dialogs are where Qt has the text).
QString SystemReason(int error) {
  switch (error) {
    case ENOENT: return QCoreApplication::translate("QIODevice", "No such file or directory");
    case EACCES: return QCoreApplication::translate("QIODevice", "Permission denied");
    case ENOSPC: return QCoreApplication::translate("QIODevice", "No space left on device");
    default: return qt_error_string(error);
  }
}

}  // namespace

// The file is the replacement files' (platform/StagedFile.h): unnamed
// in the target's folder until whole, then renamed over the target, keeping
// its mode. A short write (a full disk, a file-size limit) is a smaller
// count without an error; the writer writes the rest again, which yields the
// error.
void WriteFileSafely(const QString& fileName, const TFileWriter& write) {
  if (QFileInfo(fileName).isDir())
    ThrowCreateError(fileName, QCoreApplication::translate("QSaveFile", "Filename refers to a directory"));
  TStagedFile replacement(QFile::encodeName(fileName).toStdString());
  if (!replacement.Create()) ThrowCreateError(fileName, SystemReason(errno));
  QFile file;  // goes before the replacement closes the descriptor
  if (!file.open(replacement.Descriptor(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
    ThrowCreateError(fileName, file.errorString());
  QString reason;
  if (!write(file, reason) || !file.flush())
    ThrowCreateError(fileName, reason.isEmpty() ? file.errorString() : reason);
  if (!replacement.Sync() || !replacement.ReplaceTarget()) ThrowCreateError(fileName, SystemReason(errno));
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
