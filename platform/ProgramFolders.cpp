#include "platform/ProgramFolders.h"

#include <sys/stat.h>

#include <cstdlib>

namespace kvr {

namespace {

constexpr const char* kCatalogueFiles[] = {kTabelasFile, kAnexosFile, kDadosQdlFile};

std::string WithSeparator(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool HoldsCatalogue(const std::string& folder) {
  for (const char* name : kCatalogueFiles)
    if (IsRegularFile(folder + name)) return true;
  return false;
}

}  // namespace

std::string UserDataFolder() {
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  if (dataHome && dataHome[0] == '/') return WithSeparator(dataHome) + "kvr/";
  const char* home = std::getenv("HOME");
  if (home && home[0] != '\0') return WithSeparator(home) + ".local/share/kvr/";
  return "";
}

std::string InstalledDataFolder(const std::string& executableFolder) {
  return WithSeparator(executableFolder) + KVR_INSTALLED_DATA_FROM_BIN "/";
}

std::vector<std::string> CatalogueCandidates(const std::string& executableFolder) {
  std::vector<std::string> candidates{WithSeparator(executableFolder)};
  if (std::string user = UserDataFolder(); !user.empty()) candidates.push_back(user);
  candidates.push_back(InstalledDataFolder(executableFolder));
  return candidates;
}

std::string CatalogueFolder(const std::string& executableFolder) {
  const std::vector<std::string> candidates = CatalogueCandidates(executableFolder);
  for (const std::string& folder : candidates)
    if (HoldsCatalogue(folder)) return folder;
  return candidates.front();
}

std::string MakePrivateFolder() {
  const char* bases[] = {std::getenv("XDG_RUNTIME_DIR"), std::getenv("TMPDIR"), "/tmp"};
  for (const char* base : bases) {
    if (!base || base[0] != '/') continue;
    std::string folder = std::string(base) + "/kvr-XXXXXX";
    if (::mkdtemp(folder.data())) return folder + "/";
  }
  return "";
}

}  // namespace kvr
