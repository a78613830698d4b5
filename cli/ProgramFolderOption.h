#pragma once
// The program folder of the commands that run the criticism (criticar,
// lote): the folder `--program-dir` names, or without it the catalogue
// folder found from the executable's own (platform/ProgramFolders.h). Ends
// in a separator.
#include <string>

namespace kvr::cli {

std::string ProgramFolderOf(const std::string& programDirOption);

// The folder of the running executable ("./" when it cannot be known).
std::string ExecutableFolder();

// The folder with a trailing separator.
std::string WithTrailingSeparator(std::string folder);

}  // namespace kvr::cli
