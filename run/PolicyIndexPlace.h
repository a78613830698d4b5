#pragma once
// Where the claims stage writes its temporary apolice.ntx. The program
// folder, as always, unless the user may not create the file there (no
// permission to write the folder or an existing apolice.ntx, or a read-only
// file system) or a live process holds the apolice.ntx there (another run
// building or using it, platform/HeldFile.h; one that no process holds is
// a killed run's leftover, built over and removed as before): then a
// private folder of the user's own, made for this run
// by the host (THost::PrivateFolder: under $XDG_RUNTIME_DIR, else $TMPDIR,
// else /tmp, mode 0700, so no other user can see or replace the index),
// holds it and is removed with whatever
// it holds when the place is destroyed or a signal ends the process
// (RemovedOnSignal.h), as is an index the run makes in the program folder
// where no file of that name was. An apolice.ntx in the program folder
// that is a symbolic link, a folder or another kind of file keeps the
// program folder as the place, so the build refuses it as before; one that
// is a file of the catalogue (a hard link to tabelas.dbf or anexos.dbf) is
// refused with the build's create error, as the build refuses any other
// file of several names (ProxyStream.h). Paths are
// the file system's names, like every path of the run.
#include <functional>
#include <optional>
#include <string>

#include "platform/RemovedOnSignal.h"

namespace kvr {

class TPolicyIndexPlace {
 public:
  // `programFolder` ends in a separator; `makePrivateFolder` makes the
  // private folder (THost::PrivateFolder) and may be empty: then the index
  // stays in the program folder.
  TPolicyIndexPlace(const std::string& programFolder, const std::function<std::string()>& makePrivateFolder);
  ~TPolicyIndexPlace();
  TPolicyIndexPlace(const TPolicyIndexPlace&) = delete;
  TPolicyIndexPlace& operator=(const TPolicyIndexPlace&) = delete;

  // The index file's path.
  const std::string& Path() const { return path_; }
  // Told of the index file the build made: a signal then removes its name
  // only while the name still leads to it.
  void Made(const TFileIdentity& index) {
    if (indexRemoval_) indexRemoval_->OnlyWhileItIs(index);
  }

 private:
  std::string path_;
  std::string privateFolder_;  // with a trailing separator; empty when unused
  std::optional<TRemovedOnSignal> folderRemoval_, indexRemoval_;
};

}  // namespace kvr
