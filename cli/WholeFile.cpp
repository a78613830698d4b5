#include "cli/WholeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/Cp1252.h"
#include "platform/Exception.h"

namespace kvr::cli {

namespace {

[[noreturn]] void Refuse(const char* what, const std::string& path, const std::string& reason) {
  throw Exception(std::string(what) + " \"" + TextOfOsPath(path) + "\": " + reason);
}

// Closes the descriptor when it goes.
struct TDescriptor {
  int fd;
  ~TDescriptor() { ::close(fd); }
};

}  // namespace

std::string ReadWholeFile(const std::string& path, size_t maxSize) {
  const TDescriptor file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
  if (file.fd < 0) Refuse("Cannot read", path, std::strerror(errno));
  struct stat st;
  if (::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode))
    Refuse("Cannot read", path, "it is not a regular file");
  if (static_cast<uint64_t>(st.st_size) > maxSize)
    Refuse("Cannot read", path, "it is larger than " + std::to_string(maxSize) + " bytes");
  std::string bytes;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(file.fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Refuse("Cannot read", path, std::strerror(errno));
    if (n == 0) return bytes;
    if (bytes.size() + static_cast<size_t>(n) > maxSize)
      Refuse("Cannot read", path, "it is larger than " + std::to_string(maxSize) + " bytes");
    bytes.append(buffer, static_cast<size_t>(n));
  }
}

void WriteNewFile(const std::string& path, const std::string& bytes) {
  const TDescriptor file{::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600)};
  if (file.fd < 0) Refuse("Cannot write", path, std::strerror(errno));
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(file.fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = ENOSPC;
    if (n <= 0) Refuse("Cannot write", path, std::strerror(errno));
    done += static_cast<size_t>(n);
  }
}

}  // namespace kvr::cli
