#pragma once
// An output of a run written the way the commands write theirs: into a
// temporary file beside the target (TReplacementFile) that replaces the
// target only on Commit, with the commands' error text on any failure.
#include <optional>
#include <string>

#include "cli/TemporaryFile.h"

namespace kvr::cli {

class TReplacedFile {
 public:
  // Creates the temporary file, under a name (TemporaryPath) when `named`,
  // for a writer that opens the file itself by name; raises kvr::Exception
  // with CannotWriteText (platform/OutputGuard.h) when it cannot.
  explicit TReplacedFile(std::string path, bool named = false);

  int Descriptor() const { return file_->Descriptor(); }
  // The temporary file's name; empty unless made named.
  const std::string& TemporaryPath() const { return file_->TemporaryPath(); }
  // The target as error texts name it (Windows-1252).
  std::string DisplayName() const;
  void Write(const std::string& bytes);
  // Flushes to disk and renames the temporary file over the target.
  void Commit();
  // Removes the temporary file; the target stays as it was.
  void Discard() { file_.reset(); }

 private:
  [[noreturn]] void Failed() const;

  std::string path_;
  std::optional<TReplacementFile> file_;
};

}  // namespace kvr::cli
