#pragma once
// A file that replaces a target only once it is whole: the commands that
// write their output (criticar --output, index) write it to a temporary file
// beside the target and rename that over the target at the end, so that a
// failed write leaves no partial file and an earlier file of that name as
// it was.
#include <optional>
#include <string>

#include "platform/RemovedOnSignal.h"

namespace kvr::cli {

// Invariant: until ReplaceTarget succeeds the temporary file, if made, is
// removed when the object goes (its descriptor closed first) or when a
// signal ends the process (RemovedOnSignal.h); after it, the file is the
// target's. The calls report failures with false and errno set;
// the commands raise their own texts.
class TReplacementFile {
 public:
  explicit TReplacementFile(std::string target);
  ~TReplacementFile();
  TReplacementFile(const TReplacementFile&) = delete;
  TReplacementFile& operator=(const TReplacementFile&) = delete;

  // Creates an empty file named target + ".XXXXXX" (the X's made unique)
  // with the permissions a file created the ordinary way gets (0666 less
  // the umask), open for writing.
  bool Create();
  const std::string& TemporaryPath() const { return temporary_; }
  int Descriptor() const { return fd_; }
  // Closes the descriptor (after an fsync when sync is true).
  bool Close(bool sync);
  // Renames the temporary file over the target.
  bool ReplaceTarget();

 private:
  std::string target_;
  std::string temporary_;
  std::optional<TRemovedOnSignal> removal_;
  int fd_ = -1;
  bool replaced_ = false;
};

}  // namespace kvr::cli
