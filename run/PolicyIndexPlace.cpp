#include "run/PolicyIndexPlace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/Exception.h"
#include "platform/HeldFile.h"
#include "platform/SameFile.h"
#include "run/ProgramFiles.h"

namespace kvr {

namespace {

bool IsPermissionFailure(int error) { return error == EACCES || error == EPERM || error == EROFS; }

// Whether creating the index at `path` would fail for want of permission
// or on a read-only file system. The system is asked without creating or
// opening anything (faccessat with the effective ids, as the open would use).
bool MayNotCreate(const std::string& folder, const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return false;  // the build's own refusal stands
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 && IsPermissionFailure(errno);
  }
  if (errno != ENOENT) return IsPermissionFailure(errno);
  const std::string searched = folder.empty() ? "." : folder;
  return ::faccessat(AT_FDCWD, searched.c_str(), W_OK | X_OK, AT_EACCESS) != 0 && IsPermissionFailure(errno);
}

// The catalogue is read and closed before the claims stage, so no exclusive
// open refuses an apolice.ntx that is one of its files (a hard link), as it
// refuses the data files and DadosQdl.DBF: the index would be written over
// the catalogue. It is refused as an index that cannot be created.
void RefuseCatalogueFile(const std::string& programFolder, const std::string& path) {
  for (const char* name : {kTabelasFile, kAnexosFile}) {
    if (!IsSameFile(path, programFolder + name)) continue;
    TErrorContext context = TErrorContext::OfFile(path);
    context.os = TOsFailure{TOsReason::CatalogueFileOfRun, 0, true};
    throw Exception("TNTXIndex.CreateIndex: Create error \"apolice\"", std::move(context));
  }
}

}  // namespace

TPolicyIndexPlace::TPolicyIndexPlace(const std::string& programFolder,
                                     const std::function<std::string()>& makePrivateFolder)
    : path_(programFolder + kPolicyIndexFile) {
  RefuseCatalogueFile(programFolder, path_);
  // An index that a live process holds is another run's: this one builds
  // its own beside it, so several runs of one program folder may be under
  // way at once.
  if (makePrivateFolder && (MayNotCreate(programFolder, path_) || HeldByAProcess(path_)))
    privateFolder_ = makePrivateFolder();
  // Without a private folder the build fails in the program folder as it
  // would have.
  if (!privateFolder_.empty()) {
    path_ = privateFolder_ + kPolicyIndexFile;
    folderRemoval_.emplace(privateFolder_);
  }
  struct stat st;
  if (::lstat(path_.c_str(), &st) != 0 && errno == ENOENT) indexRemoval_.emplace(path_);
}

TPolicyIndexPlace::~TPolicyIndexPlace() {
  if (privateFolder_.empty()) return;
  ::unlink((privateFolder_ + kPolicyIndexFile).c_str());
  ::rmdir(privateFolder_.c_str());
}

}  // namespace kvr
