#pragma once
// The data files as the run first opened them, to tell when one changed
// while the run read it (another program truncating, appending to or
// replacing it): the file's device, inode, size and modification time,
// noted once a file is open and compared where a pass over it ends, before
// the claims stage opens the files again and when that stage ends. A change
// ends the run as an error does:
//   Arquivo alterado durante a leitura: "<path>"
// the path as the error box shows paths, the error naming the file, of
// cause TErrorCause::InputChanged. A few stat calls per run.
#include <sys/stat.h>

#include <string>
#include <vector>

namespace kvr {

class TInputStamps {
 public:
  void Clear() { stamps_.clear(); }
  // Notes the file at path as it is now, unless it was noted before (the
  // first look is the one later looks compare with).
  void Note(const std::string& path);
  // True when a noted file is no longer as noted (or gone).
  bool Changed(const std::string& path) const;
  // Raises the change error for the first noted file that changed.
  void CheckAll() const;

 private:
  struct TStamp {
    std::string path;
    struct stat st;
  };
  std::vector<TStamp> stamps_;
};

// Raises the change error of the file at path.
[[noreturn]] void InputChanged(const std::string& path);

}  // namespace kvr
