/*
 * Recognises a file by device and inode together, as an inode number is unique only within its
 * device.
 */
#include "platform/SameFile.h"

#include <sys/stat.h>
#include <unistd.h>

namespace kvr {

// stat follows symbolic links, so a link and its target count as one file.
bool IsSameFile(const std::string& a, const std::string& b) {
  struct stat first, second;
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

std::optional<TFileIdentity> IdentityOf(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return std::nullopt;
  return TFileIdentity{uint64_t(st.st_dev), uint64_t(st.st_ino)};
}

bool RemoveIfStill(const std::string& path, const TFileIdentity& identity) {
  struct stat st;
  // lstat looks at a link itself, not at the file it leads to.
  return ::lstat(path.c_str(), &st) == 0 && TFileIdentity{uint64_t(st.st_dev), uint64_t(st.st_ino)} == identity &&
         ::unlink(path.c_str()) == 0;
}

}  // namespace kvr
