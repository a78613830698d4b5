/*
 * Stages a run's output in a temporary file and moves it over the target on Commit. After a
 * failure file_ is still held, until Discard or the end of the object.
 */
#include "cli/ReplacedFile.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/Cp1252.h"
#include "platform/Exception.h"
#include "platform/OutputGuard.h"

namespace kvr::cli {

TReplacedFile::TReplacedFile(std::string path, bool named) : path_(std::move(path)) {
  file_.emplace(path_);
  if (!(named ? file_->CreateNamed() : file_->Create())) Failed();
}

std::string TReplacedFile::DisplayName() const { return TextOfOsPath(path_); }

void TReplacedFile::Failed() const {
  throw Exception(CannotWriteText(DisplayName(), std::strerror(errno)));
}

void TReplacedFile::Write(const std::string& bytes) {
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(file_->Descriptor(), bytes.data() + done, bytes.size() - done);
    // An interrupted call wrote nothing and is simply repeated.
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = ENOSPC;
    if (n <= 0) Failed();
    done += static_cast<size_t>(n);
  }
}

void TReplacedFile::Commit() {
  // Sync comes first, so the target is not replaced by data that failed to reach the disk.
  if (!file_->Sync() || !file_->ReplaceTarget()) Failed();
}

}  // namespace kvr::cli
