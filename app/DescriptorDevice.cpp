#include "app/DescriptorDevice.h"

#include <unistd.h>

#include <cerrno>

#include "platform/Cp1252.h"
#include "platform/ErrorContext.h"

namespace kvr {

TDescriptorDevice::TDescriptorDevice(int fd) : fd_(fd) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }

qint64 TDescriptorDevice::readData(char*, qint64) { return -1; }

// A write that takes nothing without an error is a full disk.
qint64 TDescriptorDevice::writeData(const char* data, qint64 size) {
  ssize_t wrote;
  while ((wrote = ::write(fd_, data, std::size_t(size))) < 0 && errno == EINTR) {
  }
  if (wrote > 0 || size == 0) return wrote;
  setErrorString(QString::fromStdString(Cp1252ToUtf8(WriteReasonText(wrote == 0 ? ENOSPC : errno))));
  return -1;
}

}  // namespace kvr
