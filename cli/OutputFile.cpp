/*
 * Writes a command's output through a staged file that takes the target's place only on Commit. A
 * failed write or rewind goes through Abandon, which drops the staged file before raising.
 */
#include "cli/OutputFile.h"

#include <unistd.h>

#include <cerrno>

#include "platform/Cp1252.h"
#include "platform/ErrorContext.h"
#include "platform/Exception.h"
#include "platform/OutputGuard.h"

namespace kvr::cli {

TOutputFile::TOutputFile(std::string path, bool named) : path_(std::move(path)) {
  file_.emplace(path_);
  if (!(named ? file_->CreateNamed() : file_->Create()))
    throw CannotWriteError(DisplayName(), WriteReasonText(errno));
}

std::string TOutputFile::DisplayName() const { return TextOfOsPath(path_); }

void TOutputFile::Failed() const { throw WriteError(path_, errno); }

Exception WriteError(const std::string& path, int osError) {
  Exception error = CannotWriteError(TextOfOsPath(path), WriteReasonText(osError));
  error.Context().os = TErrorContext::OfIoError(osError).os;
  error.Context().file = path;
  return error;
}

void TOutputFile::Write(const std::string& bytes) {
  for (size_t done = 0; done < bytes.size();) {
    // write may take only part of the bytes, so done marks where the next call resumes.
    const ssize_t n = ::write(file_->Descriptor(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A result of zero sets no errno, so a full disk is given as the reason.
    if (n == 0) errno = ENOSPC;
    if (n <= 0) Abandon(errno);
    done += static_cast<size_t>(n);
  }
}

void TOutputFile::Rewrite(const std::string& bytes) {
  if (!file_) return;
  // Without the seek, the new text would start at the old offset, after a gap of zero bytes.
  if (::ftruncate(file_->Descriptor(), 0) != 0 || ::lseek(file_->Descriptor(), 0, SEEK_SET) != 0) Abandon(errno);
  Write(bytes);
}

// A partial file never replaces the target.
void TOutputFile::Abandon(int osError) {
  // Dropping the file may change errno, hence the code passed by value.
  file_.reset();
  throw WriteError(path_, osError);
}

void TOutputFile::Commit() {
  if (file_ && (!file_->Sync() || !file_->ReplaceTarget())) Failed();
}

}  // namespace kvr::cli
