/*
 * Reads and writes small files with POSIX calls and turns each failure into an exception that
 * names the path and gives the reason. TDescriptor owns the open file, so it is closed whether the
 * function returns or throws. System reasons come from errno, so a refusal must follow the failed
 * call directly, before anything else can change it.
 */
#include "cli/WholeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/Cp1252.h"
#include "platform/ErrorContext.h"
#include "platform/Exception.h"
#include "platform/OutputGuard.h"

namespace kvr::cli {

namespace {

[[noreturn]] void RefuseRead(const std::string& path, const std::string& reason) {
  throw Exception("N\xe3o foi poss\xedvel ler \"" + TextOfOsPath(path) + "\": " + reason);
}

[[noreturn]] void RefuseLarger(const std::string& path, size_t maxSize) {
  RefuseRead(path, "tem mais de " + std::to_string(maxSize) + " bytes");
}

[[noreturn]] void RefuseWrite(const std::string& path) {
  throw CannotWriteError(TextOfOsPath(path), WriteReasonText(errno));
}

// Closes the descriptor when it goes.
struct TDescriptor {
  // Is -1 after a failed open; close then merely fails, when the exception's text is already
  // built.
  int fd;
  ~TDescriptor() { ::close(fd); }
};

}  // namespace

std::string ReadWholeFile(const std::string& path, size_t maxSize) {
  // O_NONBLOCK keeps open from waiting for a writer when the path is a FIFO, which the fstat test
  // then turns away.
  const TDescriptor file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
  if (file.fd < 0) RefuseRead(path, ReadReasonText(errno));
  struct stat st;
  if (::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode)) RefuseRead(path, "n\xe3o \xe9 um arquivo comum");
  if (static_cast<uint64_t>(st.st_size) > maxSize) RefuseLarger(path, maxSize);
  std::string bytes;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(file.fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) RefuseRead(path, ReadReasonText(errno));
    if (n == 0) return bytes;
    // Checked again because the file can grow after fstat.
    if (bytes.size() + static_cast<size_t>(n) > maxSize) RefuseLarger(path, maxSize);
    bytes.append(buffer, static_cast<size_t>(n));
  }
}

void WriteNewFile(const std::string& path, const std::string& bytes) {
  const TDescriptor file{::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600)};
  if (file.fd < 0) RefuseWrite(path);
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(file.fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write of 0 bytes sets no errno, yet the reason is read from there.
    if (n == 0) errno = ENOSPC;
    if (n <= 0) RefuseWrite(path);
    done += static_cast<size_t>(n);
  }
}

}  // namespace kvr::cli
