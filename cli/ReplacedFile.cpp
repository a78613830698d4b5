#include "cli/ReplacedFile.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/TemporaryFile.h"
#include "platform/Cp1252.h"
#include "platform/Exception.h"

namespace kvr::cli {

TReplacedFile::TReplacedFile(std::string path) : path_(std::move(path)) {
  fd_ = CreateTemporaryBeside(path_, temporary_);
  if (fd_ < 0) Failed();
}

TReplacedFile::~TReplacedFile() { Discard(); }

std::string TReplacedFile::DisplayName() const { return TextOfOsPath(path_); }

void TReplacedFile::Failed() const {
  throw Exception("Cannot write \"" + DisplayName() + "\": " + std::strerror(errno));
}

void TReplacedFile::Write(const std::string& bytes) {
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = ENOSPC;
    if (n <= 0) Failed();
    done += static_cast<size_t>(n);
  }
}

void TReplacedFile::Commit() {
  int error = 0;
  if (::fsync(fd_) != 0) error = errno;
  if (::close(fd_) != 0 && error == 0) error = errno;
  fd_ = -1;
  if (error == 0 && ::rename(temporary_.c_str(), path_.c_str()) != 0) error = errno;
  if (error == 0) {
    temporary_.clear();
    return;
  }
  Discard();
  errno = error;
  Failed();
}

void TReplacedFile::Discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) std::remove(temporary_.c_str());
  temporary_.clear();
}

}  // namespace kvr::cli
