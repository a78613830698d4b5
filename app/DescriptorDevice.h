#pragma once
// TDescriptorDevice: a write-only, unbuffered device over an open file
// descriptor (which stays the caller's), for the writers of the window's
// exports. A failed write leaves as the device's errorString the system's
// reason in Portuguese (platform/ErrorContext.h, WriteReasonText), where a
// QFile would give the system's own words.
#include <QIODevice>

namespace kvr {

class TDescriptorDevice : public QIODevice {
 public:
  explicit TDescriptorDevice(int fd);  // opened WriteOnly

  bool isSequential() const override { return true; }

 protected:
  qint64 readData(char* data, qint64 size) override;
  qint64 writeData(const char* data, qint64 size) override;

 private:
  int fd_;
};

}  // namespace kvr
