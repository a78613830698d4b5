#pragma once
// TFileLines: the lines of a file read from its start a block at a time
// (through pread: the descriptor's offset is left alone and others may read
// it meanwhile), each with the offset where it starts. A last line without
// its LF is no line: a writer may still be on it.
// Memory: one block and the longest line.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace kvr {

class TFileLines {
 public:
  using TEach = std::function<void(int64_t start, const std::string& line)>;
  explicit TFileLines(int fd, size_t blockBytes = size_t(1) << 20) : fd_(fd), blockBytes_(blockBytes) {}

  // Hands each line that ends in the next block to each, without its LF;
  // false, handing nothing, at the end of the file or when it cannot be
  // read.
  bool NextBlock(const TEach& each);
  // The offset of the next byte to read.
  int64_t Offset() const { return offset_; }

 private:
  int fd_;
  size_t blockBytes_;
  int64_t offset_ = 0, lineStart_ = 0;  // the next byte to read; the start of the line being read
  std::string block_, pending_;         // the line read so far
};

}  // namespace kvr
