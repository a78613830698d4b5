/*
 * Wraps a nameless temporary file in a QFile and turns errno into a readable reason.
 */
#include "app/SpoolFile.h"

#include <QDir>
#include <unistd.h>

#include <cerrno>

#include "platform/Cp1252.h"
#include "platform/ErrorContext.h"
#include "platform/TemporaryFiles.h"

namespace kvr {

std::unique_ptr<QFile> OpenSpoolFile(QString& reason) {
  const int fd = CreateAnonymousFile(QFile::encodeName(QDir::tempPath()).toStdString() + "/");
  if (fd < 0) {
    reason = SpoolFailureReason();
    return nullptr;
  }
  auto file = std::make_unique<QFile>();
  // Once open succeeds, the QFile owns the descriptor and closes it.
  if (!file->open(fd, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle)) {
    // The reason is taken before close, which may overwrite errno.
    reason = SpoolFailureReason();
    ::close(fd);  // a QFile that did not open does not take the descriptor
    return nullptr;
  }
  return file;
}

QString SpoolFailureReason() { return QString::fromStdString(Cp1252ToUtf8(WriteReasonText(errno))); }

}  // namespace kvr
