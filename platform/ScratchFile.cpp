/*
 * Holds scratch data in a nameless file reached through one descriptor. size_ is the length as
 * Append, Resize and Close leave it; WriteAt and Read loop until the whole request is done. Those
 * that change the length drop the mapping first, so no mapping outlives the size it was made for.
 */
#include "platform/ScratchFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

#include "platform/TemporaryFiles.h"

namespace kvr {

TScratchFile::~TScratchFile() { Close(); }

bool TScratchFile::Create(const std::string& folder) {
  Close();
  fd_ = CreateAnonymousFile(folder);
  return fd_ >= 0;
}

// The file is written at its end, so its size is where the next bytes go.
bool TScratchFile::Append(const void* data, size_t size) {
  Unmap();
  // size_ moves only on success, so after a failed write the next Append starts at the same
  // offset, over the partial bytes.
  if (!WriteAt(size_, data, size)) return false;
  size_ += size;
  return true;
}

bool TScratchFile::Resize(uint64_t size) {
  Unmap();
  if (fd_ < 0 || ::ftruncate(fd_, off_t(size)) != 0) return false;
  size_ = size;
  return true;
}

bool TScratchFile::WriteAt(uint64_t offset, const void* data, size_t size) const {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    // pwrite leaves the descriptor's position alone, so threads can share it; after 3 of 10 bytes
    // the loop goes on with 7 at offset + 3.
    const ssize_t wrote = ::pwrite(fd_, bytes, size, off_t(offset));
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    bytes += wrote;
    size -= size_t(wrote);
    offset += uint64_t(wrote);
  }
  return true;
}

bool TScratchFile::Read(uint64_t at, void* data, size_t size) const {
  auto* bytes = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t got = ::pread(fd_, bytes, size, off_t(at));
    if (got < 0 && errno == EINTR) continue;
    // 0 means the file ended before size bytes were read.
    if (got <= 0) return false;
    bytes += got;
    at += uint64_t(got);
    size -= size_t(got);
  }
  return true;
}

const uint8_t* TScratchFile::Map() {
  if (mapped_ && mappedSize_ == size_) return static_cast<const uint8_t*>(mapped_);
  Unmap();
  if (fd_ < 0 || size_ == 0) return nullptr;
  void* at = ::mmap(nullptr, size_t(size_), PROT_READ, MAP_SHARED, fd_, 0);
  if (at == MAP_FAILED) return nullptr;
  ::madvise(at, size_t(size_), MADV_SEQUENTIAL);
  mapped_ = at;
  mappedSize_ = size_;
  return static_cast<const uint8_t*>(mapped_);
}

void TScratchFile::Unmap() {
  if (mapped_) ::munmap(mapped_, size_t(mappedSize_));
  mapped_ = nullptr;
  mappedSize_ = 0;
}

void TScratchFile::Close() {
  Unmap();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  size_ = 0;
}

}  // namespace kvr
