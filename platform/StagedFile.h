#pragma once
// A staged file: one that replaces a target only once it is whole. Every
// output the program writes (criticar's outputs, index, the window's
// export) is written to a temporary file in the target's folder and renamed
// over the target at the end, so that a failed write leaves no partial file and an earlier file of that
// name as it was. The temporary file is unnamed until the rename where the
// file system allows it, else named by the program's pattern, whatever the
// target is called (platform/TemporaryFiles.h); leftovers of runs that died
// in that folder are removed first.
//
// The new file takes the replaced file's permission bits, and its owner and
// group where the process may give them; a new target gets what a file
// created the ordinary way gets (0666 less the umask).
#include <sys/stat.h>

#include <optional>
#include <string>

#include "platform/RemovedOnSignal.h"

namespace kvr {

// Invariant: until ReplaceTarget succeeds the temporary file, if made, is
// removed when the object goes (its descriptor closed first) or when a
// signal ends the process (RemovedOnSignal.h); after it, the file is the
// target's. The calls report failures with false and errno set;
// the commands raise their own texts.
class TStagedFile {
 public:
  explicit TStagedFile(std::string target);
  ~TStagedFile();
  TStagedFile(const TStagedFile&) = delete;
  TStagedFile& operator=(const TStagedFile&) = delete;

  // Creates the empty temporary file, open for writing (and reading),
  // unnamed where possible.
  bool Create();
  // Creates it under a temporary name (TemporaryPath), for a writer that
  // opens the file itself by that name.
  bool CreateNamed();
  // Empty while the file has no name.
  const std::string& TemporaryPath() const { return temporary_; }
  int Descriptor() const { return fd_; }
  // Flushes the file to disk.
  bool Sync();
  // Closes the descriptor (after an fsync when sync is true); for a file
  // made by CreateNamed only (an unnamed file would go with it).
  bool Close(bool sync);
  // Names the file if it has no name yet, renames it over the target and
  // closes its descriptor.
  bool ReplaceTarget();

 private:
  bool Opened(int fd);

  std::string target_;
  std::string temporary_;
  std::optional<struct stat> created_;  // the temporary file, while it is ours
  std::optional<TRemovedOnSignal> removal_;
  int fd_ = -1;
  bool replaced_ = false;
};

}  // namespace kvr
