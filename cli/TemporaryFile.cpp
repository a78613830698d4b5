#include "cli/TemporaryFile.h"

#include <sys/stat.h>

#include <cstdlib>

namespace kvr::cli {

int CreateTemporaryBeside(const std::string& path, std::string& temporary) {
  temporary = path + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return fd;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);  // mkstemp makes the file 0600
  return fd;
}

}  // namespace kvr::cli
