/*
 * Cuts a file into lines block by block, carrying an unfinished line over to the next call.
 */
#include "platform/FileLines.h"

#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace kvr {

bool TFileLines::NextBlock(const TEach& each) {
  block_.resize(blockBytes_);
  ssize_t got;
  while ((got = ::pread(fd_, block_.data(), block_.size(), off_t(offset_))) < 0 && errno == EINTR) {
  }
  if (got <= 0) return false;
  const std::string_view bytes(block_.data(), size_t(got));
  std::size_t from = 0;
  for (std::size_t end; (end = bytes.find('\n', from)) != std::string_view::npos; from = end + 1) {
    pending_.append(bytes.substr(from, end - from));
    each(lineStart_, pending_);
    pending_.clear();
    // Block offset plus index plus one: an LF at index 4 of a block read from 100 puts the next
    // start at 105.
    lineStart_ = offset_ + int64_t(end) + 1;
  }
  pending_.append(bytes.substr(from));
  offset_ += got;
  return true;
}

}  // namespace kvr
