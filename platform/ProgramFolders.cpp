/*
 * Finds the program's folders from the environment and the file system, and makes private ones.
 * CatalogueFolder walks CatalogueCandidates and stops at the first folder with a regular catalogue
 * file. MakePrivateFolder goes down a list of bases and clears leftovers from each base it tries
 * before making its own folder there. The folders returned, when not empty, end in "/", so file
 * names are simply appended.
 */
#include "platform/ProgramFolders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/HeldFile.h"

namespace kvr {

namespace {

constexpr const char* kCatalogueFiles[] = {kTabelasFile, kAnexosFile, kDadosQdlFile};

std::string WithSeparator(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

bool IsRegularFile(const std::string& path) {
  struct stat st;
  // stat follows links, so a symbolic link to a regular file counts as a catalogue file.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool HoldsCatalogue(const std::string& folder) {
  for (const char* name : kCatalogueFiles)
    if (IsRegularFile(folder + name)) return true;
  return false;
}

constexpr const char* kPrivateFolderPrefix = "kvr-index-";

// Whether the folder holds nothing but a regular file apolice.ntx.
bool HoldsOnlyTheIndex(int folderFd) {
  // closedir closes the descriptor given to fdopendir; the duplicate keeps folderFd open for
  // fstatat here and for the caller's unlinkat.
  const int listed = ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);  // the listing closes its own
  DIR* dir = listed >= 0 ? ::fdopendir(listed) : nullptr;
  if (!dir) {
    if (listed >= 0) ::close(listed);
    return false;
  }
  int others = 0;
  bool index = false;
  while (const dirent* entry = ::readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    struct stat st;
    // A link or folder bearing the index's name counts among the others, and so keeps the folder
    // from being removed.
    if (std::strcmp(entry->d_name, kPolicyIndexFile) == 0 &&
        ::fstatat(folderFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
      index = true;
    else
      ++others;
  }
  ::closedir(dir);
  return index && others == 0;
}

// Removes the folder `name` of `base` when it is a leftover: the user's own,
// holding nothing but an apolice.ntx that no process holds. A folder just
// made (still empty) or one whose index a live run holds stays.
void RemoveIfLeftover(int baseFd, const char* name) {
  // O_NOFOLLOW and O_DIRECTORY make the open fail on a symbolic link or a plain file, which is
  // then left alone.
  const int fd = ::openat(baseFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st;
  // The order matters: the index is unlinked only after the owner, the contents and the holder
  // have been checked, and the folder goes only once the index is gone. AT_REMOVEDIR removes empty
  // folders only, so a file that appeared meanwhile keeps its folder.
  if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && HoldsOnlyTheIndex(fd) &&
      !HeldByAProcess(kPolicyIndexFile, fd) && ::unlinkat(fd, kPolicyIndexFile, 0) == 0)
    ::unlinkat(baseFd, name, AT_REMOVEDIR);
  ::close(fd);
}

// The private folders that runs killed before their end left in base.
void RemoveLeftoverPrivateFolders(const char* base) {
  DIR* dir = ::opendir(base);
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir))
    if (std::strncmp(entry->d_name, kPrivateFolderPrefix, std::strlen(kPrivateFolderPrefix)) == 0)
      RemoveIfLeftover(::dirfd(dir), entry->d_name);
  ::closedir(dir);
}

}  // namespace

std::string UserDataFolder() {
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is passed over and HOME is tried instead.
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
  // The executable's folder, which CatalogueCandidates puts first.
  return candidates.front();
}

std::string MakePrivateFolder() {
  const char* bases[] = {std::getenv("XDG_RUNTIME_DIR"), std::getenv("TMPDIR"), "/tmp"};
  for (const char* base : bases) {
    if (!base || base[0] != '/') continue;
    RemoveLeftoverPrivateFolders(base);
    std::string folder = std::string(base) + "/" + kPrivateFolderPrefix + "XXXXXX";
    // mkdtemp replaces the six X in place, so folder then holds the real name, such as
    // "/tmp/kvr-index-Ab3xYz". When it fails, the next base is tried.
    if (::mkdtemp(folder.data())) return folder + "/";
  }
  return "";
}

}  // namespace kvr
