#pragma once
// Whether a live process holds a file: every kvr stream that opens a file
// without sharing it takes an flock on it (table/dbf/ProxyStream.h), as a
// run does on its policy index, and the lock goes with the process however
// it ends. So a file that no process holds is one no live run is using: a
// leftover of a run that was killed.
#include <fcntl.h>

#include <string>

namespace kvr {

// Whether some process holds an flock on the regular file `name` (relative
// to the folder descriptor, or the working folder). False when there is no
// such file, it is of another kind or cannot be opened to ask; a symbolic
// link is not followed.
bool HeldByAProcess(const std::string& name, int folderFd = AT_FDCWD);

}  // namespace kvr
