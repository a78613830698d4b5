/*
 * Puts each fuzz input on disk under a folder that is created on the first request and shared by
 * later ones. Inputs of the same name overwrite each other, and a failed setup or write aborts the
 * process, so no target runs on a partial file.
 */
#include "tests/fuzz/FuzzFile.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace kvr::fuzz {

namespace {

// $TMPDIR when set, else /dev/shm when it exists (memory, no disk writes per
// input), else /tmp.
std::string BaseFolder() {
  const char* base = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset.
  if (base && *base) return base;
  std::error_code ignored;
  return std::filesystem::is_directory("/dev/shm", ignored) ? "/dev/shm" : "/tmp";
}

struct TFolder {
  std::string path;
  TFolder() {
    // mkdtemp replaces the six X characters in place, so pattern holds the real name afterwards.
    std::string pattern = BaseFolder() + "/kvr-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    path = pattern + "/";
  }
  ~TFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

}  // namespace

const std::string& FuzzFolder() {
  // Built on the first call and destroyed at normal exit; an abort skips the removal.
  static TFolder folder;
  return folder.path;
}

std::string WriteFuzzFile(const std::string& name, const uint8_t* data, size_t size) {
  const std::string path = FuzzFolder() + name;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) std::abort();
  // write may take fewer bytes than asked, so the loop continues from there; an empty input just
  // leaves an empty file.
  for (size_t done = 0; done < size;) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n <= 0) std::abort();
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  return path;
}

}  // namespace kvr::fuzz
