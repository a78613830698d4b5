#include "platform/TemporaryFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

namespace kvr {

namespace {

constexpr size_t kUniqueLetters = 6;
constexpr int kNamingTries = 100;

// Failures of an unnamed create that say the file system (or the kernel)
// cannot make one, as opposed to a folder that is missing or closed to us.
bool UnnamedUnsupported(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

// A link to an open descriptor is made through /proc; without it no unnamed
// file could be named later.
bool CanNameUnnamedFiles() { return ::access("/proc/self/fd", X_OK) == 0; }

std::string RandomLetters() {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[kUniqueLetters];
  if (::getrandom(bytes, sizeof bytes, 0) != ssize_t(sizeof bytes))
    for (size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<unsigned char>(std::rand());
  std::string letters;
  for (const unsigned char b : bytes) letters += kLetters[b % (sizeof kLetters - 1)];
  return letters;
}

bool IsTemporaryName(const char* name) {
  const size_t length = std::strlen(name), suffix = std::strlen(kTemporarySuffix) + kUniqueLetters;
  return length >= suffix && std::strncmp(name + length - suffix, kTemporarySuffix, suffix - kUniqueLetters) == 0;
}

// The temporary name beside target with the given unique letters.
std::string TemporaryName(const std::string& target, const std::string& letters) {
  const std::string folder = FolderOf(target);
  const long longest = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  const size_t limit = longest > 0 ? size_t(longest) : 255;
  const std::string tail = kTemporarySuffix + letters;
  const size_t slash = target.rfind('/');
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  return folder + (name.size() + tail.size() <= limit ? name : "") + tail;
}

bool SameInode(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// True when the name still leads to the open file fd.
bool NameLeadsTo(const std::string& name, int fd) {
  struct stat byName, byFd;
  return ::lstat(name.c_str(), &byName) == 0 && ::fstat(fd, &byFd) == 0 && SameInode(byName, byFd);
}

// Closes fd keeping errno, for the failure being reported.
int CloseFailed(int fd) {
  const int error = errno;
  ::close(fd);
  errno = error;
  return -1;
}

// Opens a leftover for its lock: read where allowed, else write.
int OpenForLock(const std::string& path) {
  const int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  const int fd = ::open(path.c_str(), O_RDONLY | flags);
  return fd >= 0 ? fd : ::open(path.c_str(), O_WRONLY | flags);
}

void RemoveIfLeftover(const std::string& path) {
  const int fd = OpenForLock(path);
  if (fd < 0) return;
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
      ::flock(fd, LOCK_EX | LOCK_NB) == 0 && NameLeadsTo(path, fd))
    ::unlink(path.c_str());
  ::close(fd);
}

}  // namespace

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

int CreateTemporaryFile(const std::string& target, mode_t mode, std::string& name) {
  name.clear();
  if (CanNameUnnamedFiles()) {
    const int fd = ::open(FolderOf(target).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) {
      if (::fchmod(fd, mode) != 0 || ::flock(fd, LOCK_EX) != 0) return CloseFailed(fd);
      return fd;
    }
    if (!UnnamedUnsupported(errno)) return -1;
  }
  return CreateNamedTemporaryFile(target, mode, name);
}

// mkostemp makes the name; the lock is taken after it, so a leftover sweep
// of another process may remove the new name first: the name is checked
// under the lock and made again when it was lost.
int CreateNamedTemporaryFile(const std::string& target, mode_t mode, std::string& name) {
  for (int attempt = 0; attempt < kNamingTries; ++attempt) {
    name = TemporaryName(target, std::string(kUniqueLetters, 'X'));
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
      name.clear();
      return -1;
    }
    if (::flock(fd, LOCK_EX) != 0 || ::fchmod(fd, mode) != 0) {
      ::unlink(name.c_str());
      name.clear();
      return CloseFailed(fd);
    }
    if (NameLeadsTo(name, fd)) return fd;
    ::close(fd);
  }
  name.clear();
  errno = EEXIST;
  return -1;
}

bool NameTemporaryFile(int fd, const std::string& target, std::string& name) {
  const std::string source = "/proc/self/fd/" + std::to_string(fd);
  for (int attempt = 0; attempt < kNamingTries; ++attempt) {
    name = TemporaryName(target, RandomLetters());
    if (::linkat(AT_FDCWD, source.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
    if (errno != EEXIST) break;
  }
  name.clear();
  return false;
}

int CreateAnonymousFile(const std::string& folder) {
  const std::string place = folder.empty() ? "./" : folder.back() == '/' ? folder : folder + "/";
  const int fd = ::open(place.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0 || !UnnamedUnsupported(errno)) return fd;
  std::string name = place + kTemporarySuffix + std::string(kUniqueLetters, 'X');
  const int named = ::mkostemp(name.data(), O_CLOEXEC);
  if (named >= 0) ::unlink(name.c_str());
  return named;
}

std::string SystemTemporaryFolder() {
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
  return error ? "/tmp" : folder.string();
}

void RemoveLeftoverTemporaryFiles(const std::string& folder) {
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
  if (!dir) return;
  const int error = errno;
  while (const dirent* entry = ::readdir(dir.get()))
    if (IsTemporaryName(entry->d_name)) RemoveIfLeftover(folder + entry->d_name);
  errno = error;
}

}  // namespace kvr
