#pragma once
// TScratchFile: a file without a name in a given folder, for data a process
// keeps on disk for a while instead of in its memory (the sorted runs of an
// index build, a sorted order of rows). It is gone when closed, however the
// process ends, and never meets another file of the folder. Written by
// appending (or sized, then written in place), then read in pieces or
// through a mapping of the whole file, whose pages are the file's and not
// the process's private memory. Nothing else can reach the file, so the
// mapped bytes never change under the reader.
#include <cstddef>
#include <cstdint>
#include <string>

namespace kvr {

class TScratchFile {
 public:
  TScratchFile() = default;
  ~TScratchFile();
  TScratchFile(const TScratchFile&) = delete;
  TScratchFile& operator=(const TScratchFile&) = delete;

  // Makes the file in folder (the file system's name; "" is the current
  // folder); false when the system refuses.
  bool Create(const std::string& folder);
  bool IsOpen() const { return fd_ >= 0; }
  // For a writer that writes the file by itself (by the name
  // /proc/self/fd/N); Append and Map know nothing of those bytes.
  int Descriptor() const { return fd_; }
  // Appends size bytes; false when the disk takes fewer.
  bool Append(const void* data, size_t size);
  // Makes the file size bytes long (zeros past the old end), to be written
  // in place by WriteAt; false when the system refuses.
  bool Resize(uint64_t size);
  // Writes size bytes at offset, within the file's size; false when the
  // disk takes fewer. Calls for distinct bytes may run on several threads
  // at once, while nothing else is done with the file.
  bool WriteAt(uint64_t offset, const void* data, size_t size) const;
  uint64_t Size() const { return size_; }
  // Reads size bytes from offset at (all within Size()); false when the
  // system refuses.
  bool Read(uint64_t at, void* data, size_t size) const;
  // The bytes appended so far, mapped read-only; nullptr when the system
  // refuses or the file is empty. Valid until the next Append or Close.
  const uint8_t* Map();
  void Close();

 private:
  void Unmap();

  int fd_ = -1;
  uint64_t size_ = 0;
  void* mapped_ = nullptr;
  uint64_t mappedSize_ = 0;
};

}  // namespace kvr
