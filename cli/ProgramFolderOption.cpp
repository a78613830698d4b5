/*
 * Finds the program folder, from the option or from the executable's own place.
 */
#include "cli/ProgramFolderOption.h"

#include <unistd.h>

#include "platform/ProgramFolders.h"

namespace kvr::cli {

std::string ExecutableFolder() {
  char buffer[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return "./";
  // readlink adds no terminating zero, so the length comes from n.
  const std::string path(buffer, static_cast<size_t>(n));
  // Keeps the last slash: /opt/kvr/kvr-cli gives /opt/kvr/.
  return path.substr(0, path.rfind('/') + 1);
}

std::string WithTrailingSeparator(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

std::string ProgramFolderOf(const std::string& programDirOption) {
  return programDirOption.empty() ? CatalogueFolder(ExecutableFolder())
                                  : WithTrailingSeparator(programDirOption);
}

}  // namespace kvr::cli
