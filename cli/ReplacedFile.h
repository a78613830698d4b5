#pragma once
// An output file written under a temporary name beside its target
// (TemporaryFile.h) and renamed over the target only by Commit, so that an
// earlier file of that name stays as it was until the new one is whole, and
// a discarded output leaves nothing behind.
#include <string>

namespace kvr::cli {

class TReplacedFile {
 public:
  // Creates the temporary file; raises kvr::Exception
  // "Cannot write "<path>": <reason>" when it cannot.
  explicit TReplacedFile(std::string path);
  ~TReplacedFile();  // discards what was not committed
  TReplacedFile(const TReplacedFile&) = delete;
  TReplacedFile& operator=(const TReplacedFile&) = delete;

  int Descriptor() const { return fd_; }
  // The target as error texts name it (Windows-1252).
  std::string DisplayName() const;
  void Write(const std::string& bytes);
  // Flushes to disk and renames the temporary over the target; on failure
  // the temporary is removed and the error raised.
  void Commit();
  // Removes the temporary file.
  void Discard();

 private:
  [[noreturn]] void Failed() const;

  std::string path_, temporary_;
  int fd_ = -1;
};

}  // namespace kvr::cli
