// A library preloaded into kvr-cli (LD_PRELOAD) that makes the system fail
// transfers of some files as a broken disk or a full one would: for the
// files whose path (as /proc/self/fd shows it: an unnamed file is
// "FOLDER/#N (deleted)") contains $KVR_FAIL_FILE, $KVR_FAIL_OP "read" fails
// reads (pread) at offsets from $KVR_FAIL_FROM on (default 0), "write" fails
// writes (write and pwrite at offsets from $KVR_FAIL_FROM on, and fwrite
// from other libraries), "reserve" fails posix_fallocate and "sync" fsync;
// "rename" fails renames onto a path that contains $KVR_FAIL_FILE; all with
// errno $KVR_FAIL_ERRNO. Memory runs out as well: with $KVR_FAIL_OP
// "memory" (or "length") the reads succeed, but the first one at an offset
// from $KVR_FAIL_FROM on makes the next allocation by operator new, on any
// thread, raise std::bad_alloc (or std::length_error, a library's own
// error), once. Every other call goes to the system unchanged.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

namespace {

// True when the operation is the one to fail on the file at path.
bool FailsPath(const std::string& path, const char* operation) {
  const char* file = std::getenv("KVR_FAIL_FILE");
  const char* op = std::getenv("KVR_FAIL_OP");
  return file && op && std::strcmp(op, operation) == 0 && path.find(file) != std::string::npos;
}

// True when fd's file is the one to fail for the operation.
bool Fails(int fd, const char* operation) {
  char path[4096];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = ::readlink(link.c_str(), path, sizeof path - 1);
  return n > 0 && FailsPath(std::string(path, size_t(n)), operation);
}

int FailErrno() {
  const char* value = std::getenv("KVR_FAIL_ERRNO");
  return value ? std::atoi(value) : EIO;
}

off_t FailFrom() {
  const char* value = std::getenv("KVR_FAIL_FROM");
  return value ? off_t(std::atoll(value)) : 0;
}

template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

// The allocation failure: none yet, armed (which one), or spent.
enum TAllocationFailure { kNotYet, kOutOfMemory, kLibraryError, kSpent };
std::atomic<int> allocationFailure{kNotYet};

// A read of fd's file that arms the allocation failure, when it is the one.
void ArmAllocationFailure(int fd) {
  if (allocationFailure.load() != kNotYet) return;
  const int failure = Fails(fd, "memory") ? kOutOfMemory : Fails(fd, "length") ? kLibraryError : kNotYet;
  int expected = kNotYet;
  if (failure != kNotYet) allocationFailure.compare_exchange_strong(expected, failure);
}

}  // namespace

void* operator new(std::size_t size) {
  int armed = allocationFailure.load(std::memory_order_relaxed);
  if ((armed == kOutOfMemory || armed == kLibraryError) && allocationFailure.compare_exchange_strong(armed, kSpent)) {
    if (armed == kOutOfMemory) throw std::bad_alloc();
    throw std::length_error("vector::_M_realloc_insert");
  }
  static auto next = Next<void* (*)(std::size_t)>("_Znwm");
  return next(size);
}

extern "C" {

ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
  if (offset >= FailFrom() && Fails(fd, "read")) {
    errno = FailErrno();
    return -1;
  }
  if (offset >= FailFrom()) ArmAllocationFailure(fd);
  static auto next = Next<ssize_t (*)(int, void*, size_t, off_t)>("pread");
  return next(fd, buffer, count, offset);
}

ssize_t pread64(int fd, void* buffer, size_t count, off_t offset) { return pread(fd, buffer, count, offset); }

ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) {
  if (offset >= FailFrom() && Fails(fd, "write")) {
    errno = FailErrno();
    return -1;
  }
  static auto next = Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  return next(fd, buffer, count, offset);
}

ssize_t pwrite64(int fd, const void* buffer, size_t count, off_t offset) { return pwrite(fd, buffer, count, offset); }

ssize_t write(int fd, const void* buffer, size_t count) {
  if (fd > 2 && ::lseek(fd, 0, SEEK_CUR) >= FailFrom() && Fails(fd, "write")) {
    errno = FailErrno();
    return -1;
  }
  static auto next = Next<ssize_t (*)(int, const void*, size_t)>("write");
  return next(fd, buffer, count);
}

size_t fwrite(const void* buffer, size_t size, size_t count, FILE* stream) {
  if (Fails(::fileno(stream), "write")) {
    errno = FailErrno();
    return 0;
  }
  static auto next = Next<size_t (*)(const void*, size_t, size_t, FILE*)>("fwrite");
  return next(buffer, size, count, stream);
}

int posix_fallocate(int fd, off_t offset, off_t length) {
  if (Fails(fd, "reserve")) return FailErrno();
  static auto next = Next<int (*)(int, off_t, off_t)>("posix_fallocate");
  return next(fd, offset, length);
}

int posix_fallocate64(int fd, off_t offset, off_t length) { return posix_fallocate(fd, offset, length); }

int fsync(int fd) {
  if (Fails(fd, "sync")) {
    errno = FailErrno();
    return -1;
  }
  static auto next = Next<int (*)(int)>("fsync");
  return next(fd);
}

int rename(const char* from, const char* to) {
  if (FailsPath(to, "rename")) {
    errno = FailErrno();
    return -1;
  }
  static auto next = Next<int (*)(const char*, const char*)>("rename");
  return next(from, to);
}

}  // extern "C"
