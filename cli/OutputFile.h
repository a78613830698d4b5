#pragma once
// An output file of a command, written the way the commands write theirs:
// into a staged file beside the target (TStagedFile, platform/StagedFile.h) that
// replaces the target only on Commit, with the commands' error text on any
// failure.
#include <optional>
#include <string>

#include "platform/StagedFile.h"
#include "platform/Exception.h"

namespace kvr::cli {

// The error of a write to the output at path that failed with osError:
// CannotWriteText (platform/OutputGuard.h), naming the file and the system's
// reason, of cause TErrorCause::OutputFailed.
Exception WriteError(const std::string& path, int osError);

class TOutputFile {
 public:
  // Creates the temporary file, under a name (TemporaryPath) when `named`,
  // for a writer that opens the file itself by name; raises kvr::Exception
  // with CannotWriteText (platform/OutputGuard.h) when it cannot, and
  // WriteError when a later step fails.
  explicit TOutputFile(std::string path, bool named = false);

  int Descriptor() const { return file_->Descriptor(); }
  // The temporary file's name; empty unless made named.
  const std::string& TemporaryPath() const { return file_->TemporaryPath(); }
  // The target as error texts name it (Windows-1252).
  std::string DisplayName() const;
  const std::string& Path() const { return path_; }
  // A failed write discards the temporary file (as Discard) and raises.
  void Write(const std::string& bytes);
  // Write over what was written before, as the file's whole text.
  void Rewrite(const std::string& bytes);
  // Flushes to disk and renames the temporary file over the target; does
  // nothing once the file was discarded.
  void Commit();
  // Removes the temporary file; the target stays as it was.
  void Discard() { file_.reset(); }

 private:
  [[noreturn]] void Failed() const;
  [[noreturn]] void Abandon(int osError);

  std::string path_;
  std::optional<TStagedFile> file_;
};

}  // namespace kvr::cli
