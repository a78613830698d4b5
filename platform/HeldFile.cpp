#include "platform/HeldFile.h"

#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace kvr {

bool HeldByAProcess(const std::string& name, int folderFd) {
  // O_NONBLOCK: a FIFO of that name is not waited for.
  const int fd = ::openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);  // lets go of the lock when it was taken
  return held;
}

}  // namespace kvr
