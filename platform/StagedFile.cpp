#include "platform/StagedFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

#include "platform/TemporaryFiles.h"

namespace kvr {

namespace {

mode_t OrdinaryMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// The replaced file's owner and group, where the process may give them
// (a failure keeps the creator's), then its permission bits.
bool TakeOver(int fd, const std::string& target) {
  struct stat st;
  if (::stat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return true;
  const int error = errno;
  if (::fchown(fd, st.st_uid, st.st_gid) != 0) errno = error;
  return ::fchmod(fd, st.st_mode & 07777) == 0;
}

}  // namespace

TStagedFile::TStagedFile(std::string target) : target_(std::move(target)) {}

TStagedFile::~TStagedFile() {
  const int error = errno;  // a failure being reported keeps its cause
  if (fd_ >= 0) ::close(fd_);
  struct stat st;
  // Only the file this object made goes, not one that took its name since.
  if (!temporary_.empty() && !replaced_ && created_ && ::lstat(temporary_.c_str(), &st) == 0 &&
      st.st_dev == created_->st_dev && st.st_ino == created_->st_ino)
    std::remove(temporary_.c_str());
  errno = error;
}

bool TStagedFile::Opened(int fd) {
  fd_ = fd;
  if (fd_ < 0) return false;
  struct stat st;
  if (::fstat(fd_, &st) == 0) created_ = st;
  if (!temporary_.empty()) removal_.emplace(temporary_);
  return TakeOver(fd_, target_);
}

bool TStagedFile::Create() {
  RemoveLeftoverTemporaryFiles(FolderOf(target_));
  return Opened(CreateTemporaryFile(target_, OrdinaryMode(), temporary_));
}

bool TStagedFile::CreateNamed() {
  RemoveLeftoverTemporaryFiles(FolderOf(target_));
  return Opened(CreateNamedTemporaryFile(target_, OrdinaryMode(), temporary_));
}

bool TStagedFile::Sync() { return ::fsync(fd_) == 0; }

bool TStagedFile::Close(bool sync) {
  const bool synced = !sync || Sync();
  const int error = errno;
  const bool closed = ::close(fd_) == 0;
  fd_ = -1;
  if (!synced) errno = error;
  return synced && closed;
}

bool TStagedFile::ReplaceTarget() {
  if (temporary_.empty()) {
    if (!NameTemporaryFile(fd_, target_, temporary_)) return false;
    removal_.emplace(temporary_);
  }
  replaced_ = ::rename(temporary_.c_str(), target_.c_str()) == 0;
  if (!replaced_) return false;
  removal_.reset();
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  return true;
}

}  // namespace kvr
