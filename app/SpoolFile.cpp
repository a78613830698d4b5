#include "app/SpoolFile.h"

#include <QDir>

#include <cerrno>
#include <cstring>

#include "platform/TemporaryFiles.h"

namespace kvr {

std::unique_ptr<QFile> OpenSpoolFile(QString& reason) {
  const int fd = CreateAnonymousFile(QFile::encodeName(QDir::tempPath()).toStdString() + "/");
  if (fd < 0) {
    reason = QString::fromLocal8Bit(std::strerror(errno));
    return nullptr;
  }
  auto file = std::make_unique<QFile>();
  if (!file->open(fd, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle)) {
    reason = file->errorString();
    return nullptr;
  }
  return file;
}

}  // namespace kvr
