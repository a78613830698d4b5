#pragma once
// The files a criticism run reads and writes besides the two data files: the
// rule catalogue and the reference totals in the program folder, and the
// temporary policy index it builds there. The front ends guard the outputs
// they write against all of them (platform/OutputGuard.h).
// The files' names are the program folder's (platform/ProgramFolders.h).
#include <string>
#include <vector>

#include "platform/ProgramFolders.h"

namespace kvr {

struct TRunFiles {
  std::vector<std::string> read;     // data files (blank boxes left out), catalogue, reference
  std::vector<std::string> written;  // the temporary policy index
};

// The files of a run on the two boxes with this program folder (with its
// trailing separator), as the run opens them.
TRunFiles FilesOfRun(const std::string& programFolder, const std::string& arqRisco,
                     const std::string& arqSinistro);

}  // namespace kvr
