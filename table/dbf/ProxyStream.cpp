#include "table/dbf/ProxyStream.h"

#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>


namespace kvr {

namespace {

constexpr int kOpenWrite = 1;
constexpr int kOpenReadWrite = 2;
constexpr int kShareExclusive = 0x10;
constexpr int kShareDenyWrite = 0x20;
constexpr int kShareDenyNone = 0x40;

// The access part of the combined value: 0 read, 1 write, 2 read and write.
int OpenFlagsOf(int accessMode) {
  switch (accessMode & 3) {
    case kOpenWrite: return O_WRONLY;
    case kOpenReadWrite: return O_RDWR;
    default: return O_RDONLY;
  }
}

// The share part maps onto advisory flock locks that every kvr stream takes:
// no sharing is an exclusive lock, "others may read" a shared one, "others
// may read and write" none at all.
int LockOf(int accessMode) {
  if (accessMode & kShareExclusive) return LOCK_EX;
  if (accessMode & kShareDenyWrite) return LOCK_SH;
  return 0;
}

void CloseQuietly(int fd) {
  if (fd >= 0) ::close(fd);
}

// Makes a freshly opened descriptor fit for use: a regular file only (a
// directory, FIFO or device is refused), blocking again, locked without
// waiting, and never 0 (a handle of 0 counts as not open). Returns the
// descriptor to keep, or -1 after closing it with the reason in failure.
int Prepare(int fd, int lock, TOsFailure& failure) {
  const auto refuse = [fd, &failure](TOsFailure why) {
    failure = why;
    CloseQuietly(fd);
    return -1;
  };
  struct stat st;
  if (::fstat(fd, &st) != 0) return refuse(OsFailureOf(errno));
  if (S_ISDIR(st.st_mode)) return refuse({TOsReason::Folder, EISDIR});
  if (!S_ISREG(st.st_mode)) return refuse({TOsReason::NotARegularFile, 0});
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return refuse(OsFailureOf(errno));
  if (lock != 0 && ::flock(fd, lock | LOCK_NB) != 0) return refuse(OsFailureOf(errno));
  if (fd == 0) {
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 1);  // the lock goes with it
    const int error = errno;
    CloseQuietly(fd);
    if (moved < 0) failure = OsFailureOf(error);
    return moved;
  }
  return fd;
}

}  // namespace

int TAccessMode::AccessMode() const {
  int value = 0;
  if (OpenWrite) value |= kOpenWrite;
  if (OpenReadWrite) value |= kOpenReadWrite;
  if (ShareExclusive) value |= kShareExclusive;
  if (ShareDenyWrite) value |= kShareDenyWrite;
  if (ShareDenyNone) value |= kShareDenyNone;
  return value;
}

void TAccessMode::SetAccessMode(int value) {
  OpenRead = true;
  OpenWrite = (value & kOpenWrite) != 0;
  OpenReadWrite = (value & kOpenReadWrite) != 0;
  ShareExclusive = (value & kShareExclusive) != 0;
  ShareDenyWrite = (value & kShareDenyWrite) != 0;
  ShareDenyNone = (value & kShareDenyNone) != 0;
}

TProxyStream::~TProxyStream() { Close(); }

bool TProxyStream::Open() {
  Close();
  failure_ = {TOsReason::Missing, ENOENT};
  if (StorageType != TProxyStreamType::pstFile || FileName.empty()) return false;
  // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; Prepare
  // refuses it and clears the flag for a regular file.
  const int fd = ::open(FileName.c_str(), OpenFlagsOf(AccessMode) | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    failure_ = OsFailureOf(errno);
    return false;
  }
  handle_ = Prepare(fd, LockOf(AccessMode), failure_);
  return IsOpen();
}

bool TProxyStream::Create(bool noFollow) {
  Close();
  failure_ = {TOsReason::Missing, ENOENT};
  if (StorageType != TProxyStreamType::pstFile || FileName.empty()) return false;
  // The file is truncated only once it is known to be a regular file that no
  // other stream holds and no other name leads to; O_TRUNC at open would
  // empty a file another process has locked, or a user's file of which the
  // name is a hard link.
  const int flags = O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (noFollow ? O_NOFOLLOW : 0);
  const int fd = ::open(FileName.c_str(), flags, 0666);
  if (fd < 0) {
    failure_ = OsFailureOf(errno);
  } else {
    handle_ = Prepare(fd, LOCK_EX, failure_);
    struct stat st;
    if (IsOpen() && (::fstat(handle_, &st) != 0 || st.st_nlink > 1)) {
      failure_ = st.st_nlink > 1 ? TOsFailure{TOsReason::OtherLinks, 0} : OsFailureOf(errno);
      Close();
    }
    if (IsOpen() && ::ftruncate(handle_, 0) != 0) {
      failure_ = OsFailureOf(errno);
      Close();
    }
  }
  failure_.creating = !IsOpen();
  return IsOpen();
}

void TProxyStream::Close() {
  if (handle_ >= 0) ::close(handle_);  // releases the flock
  handle_ = -1;
  position_ = 0;
}

int64_t TProxyStream::Read(void* buffer, int64_t count) {
  if (!IsOpen() || count < 0) return -1;
  auto* out = static_cast<char*>(buffer);
  int64_t done = 0;
  while (done < count) {
    const ssize_t n = ::pread(handle_, out + done, static_cast<size_t>(count - done), position_ + done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;  // end of file
    done += n;
  }
  position_ += done;
  return done;
}

int64_t TProxyStream::Write(const void* buffer, int64_t count) {
  if (!IsOpen() || count < 0) return -1;
  const auto* in = static_cast<const char*>(buffer);
  int64_t done = 0;
  while (done < count) {
    const ssize_t n = ::pwrite(handle_, in + done, static_cast<size_t>(count - done), position_ + done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return -1;
    done += n;
  }
  position_ += done;
  return done;
}

int64_t TProxyStream::Seek(int64_t offset, TSeekOrigin origin) {
  if (!IsOpen()) return -1;
  int64_t base = 0;
  if (origin == TSeekOrigin::soCurrent) base = position_;
  if (origin == TSeekOrigin::soEnd && (base = Size()) < 0) return -1;
  // Before the start of the file, or past the largest offset.
  if (offset < -base || offset > std::numeric_limits<int64_t>::max() - base) return -1;
  position_ = base + offset;
  return position_;
}

int64_t TProxyStream::Size() {
  struct stat st;
  if (!IsOpen() || ::fstat(handle_, &st) != 0) return -1;
  return st.st_size;
}

bool TProxyStream::Truncate(int64_t size) {
  return IsOpen() && size >= 0 && ::ftruncate(handle_, size) == 0;
}

bool TProxyStream::Reserve(int64_t offset, int64_t length) {
  if (!IsOpen() || offset < 0 || length <= 0) return false;
  int error;
  while ((error = ::posix_fallocate(handle_, offset, length)) == EINTR) {
  }
  if (error != 0) errno = error;  // the call gives its reason back instead of setting it
  return error == 0;
}

}  // namespace kvr
