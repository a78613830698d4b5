#include "cli/LogOutput.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "cli/TemporaryFile.h"
#include "platform/Cp1252.h"
#include "platform/Exception.h"

namespace kvr::cli {

namespace {
// The file's bytes are written in pieces of about this size.
constexpr size_t kWriteBytes = size_t(1) << 16;
}  // namespace

TLogOutput::TLogOutput(std::string path) : path_(std::move(path)) {
  if (path_.empty()) return;
  fd_ = CreateTemporaryBeside(path_, temporary_);
  if (fd_ < 0) Latch();
}

TLogOutput::~TLogOutput() { Abandon(); }

void TLogOutput::Write(const std::string& line) {
  if (path_.empty()) {
    std::cout << Cp1252ToUtf8(line) << "\n";
    return;
  }
  if (error_) return;
  buffer_ += line;
  buffer_ += "\r\n";
  if (buffer_.size() >= kWriteBytes) Flush();
}

void TLogOutput::Flush() {
  for (size_t done = 0; done < buffer_.size() && !error_;) {
    const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      Latch();
    } else {
      done += size_t(n);
    }
  }
  buffer_.clear();
}

void TLogOutput::Latch() {
  if (!error_) error_ = errno;
}

void TLogOutput::Finish() {
  if (path_.empty()) {
    std::cout.flush();
    return;
  }
  if (!error_) Flush();
  if (!error_ && ::fsync(fd_) != 0) Latch();
  const int fd = fd_;
  fd_ = -1;
  if (fd >= 0 && ::close(fd) != 0) Latch();
  if (error_) Fail(error_);
  if (::rename(temporary_.c_str(), path_.c_str()) != 0) Fail(errno);
  temporary_.clear();
}

void TLogOutput::Fail(int error) {
  Abandon();
  throw Exception("Cannot write \"" + path_ + "\": " + std::strerror(error));
}

void TLogOutput::Abandon() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

}  // namespace kvr::cli
