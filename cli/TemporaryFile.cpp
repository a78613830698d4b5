/*
 * Takes one temporary file from creation through closing to the rename, in that order; the members
 * record how far it got, so the destructor undoes only what is left.
 */
#include "cli/TemporaryFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace kvr::cli {

TReplacementFile::TReplacementFile(std::string target) : target_(std::move(target)) {}

TReplacementFile::~TReplacementFile() {
  const int error = errno;  // a failure being reported keeps its cause
  if (fd_ >= 0) ::close(fd_);
  if (!temporary_.empty() && !replaced_) std::remove(temporary_.c_str());
  errno = error;
}

bool TReplacementFile::Create() {
  temporary_ = target_ + ".XXXXXX";
  fd_ = ::mkstemp(temporary_.data());
  if (fd_ < 0) {
    temporary_.clear();
    return false;
  }
  removal_.emplace(temporary_);
  // The mask can be read only by setting it, so it is put back at once; a mask of 022 gives 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd_, 0666 & ~mask);  // mkstemp makes the file 0600
  return true;
}

bool TReplacementFile::Close(bool sync) {
  const bool synced = !sync || ::fsync(fd_) == 0;
  // close may change errno, so the cause of a failed fsync is kept.
  const int error = errno;
  const bool closed = ::close(fd_) == 0;
  fd_ = -1;
  if (!synced) errno = error;
  return synced && closed;
}

bool TReplacementFile::ReplaceTarget() {
  replaced_ = ::rename(temporary_.c_str(), target_.c_str()) == 0;
  if (replaced_) removal_.reset();
  return replaced_;
}

}  // namespace kvr::cli
