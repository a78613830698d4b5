/*
 * Decides whether a path may be written and turns a refusal into an exception. OutputRefusal looks
 * at the file system and returns a reason, GuardOutput throws it, and GuardOutputs repeats this
 * for each output with the others as rivals. Inputs are compared through IsSameFile, outputs among
 * themselves through a TFileIdentity, which also covers files that do not exist yet.
 */
#include "platform/OutputGuard.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Cp1252.h"
#include "platform/Exception.h"
#include "platform/SameFile.h"

namespace kvr {

namespace {

// What names one file: an existing file by its device and inode; a file yet
// to be made by its folder's device and inode and its name in that folder; a
// file whose folder is missing (it cannot be made) by its path alone.
struct TFileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  std::string name;
  // The name stays empty for an existing file, so a folder itself never equals a file still to be
  // made in it.
  bool operator==(const TFileIdentity&) const = default;
};

TFileIdentity IdentityOf(const struct stat& st, std::string name = {}) {
  return {st.st_dev, st.st_ino, std::move(name)};
}

TFileIdentity IdentityOfMissing(const std::string& path) {
  const size_t slash = path.rfind('/');
  // The slash is kept so that "/a.ntx" gives the folder "/" and not an empty one; "out/a.ntx"
  // gives "out/" and "a.ntx".
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  struct stat st;
  // A path ending in a slash has no name part, so it too is identified by its whole text.
  if (name.empty() || ::stat(folder.c_str(), &st) != 0) return {0, 0, path};
  return IdentityOf(st, name);
}

// The identity of an output path, the path itself (lstat: a link is not
// followed).
TFileIdentity OutputIdentity(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 ? IdentityOf(st) : IdentityOfMissing(path);
}

bool NamesInput(const std::string& output, const std::vector<std::string>& inputs) {
  for (const std::string& input : inputs)
    if (!input.empty() && IsSameFile(output, input)) return true;
  return false;
}

bool NamesAnotherOutput(const std::string& output, const std::vector<std::string>& others) {
  const TFileIdentity identity = OutputIdentity(output);
  for (const std::string& other : others)
    if (!other.empty() && OutputIdentity(other) == identity) return true;
  return false;
}

}  // namespace

std::string OutputRefusal(const std::string& output, const std::vector<std::string>& inputs,
                          const std::vector<std::string>& otherOutputs) {
  struct stat st;
  if (::lstat(output.c_str(), &st) == 0) {
    // lstat sees the link itself, so a symbolic link to an input stops here, before the inputs are
    // compared.
    if (!S_ISREG(st.st_mode)) return "n\xe3o \xe9 um arquivo comum";
    if (NamesInput(output, inputs)) return "\xe9 um dos arquivos de entrada";
    // AT_EACCESS asks for the effective user, where plain access would ask for the real one.
    if (::faccessat(AT_FDCWD, output.c_str(), W_OK, AT_EACCESS) != 0) return "o usu\xe1rio n\xe3o pode grav\xe1-lo";
  }
  // Outside the block above, since two missing outputs can clash as well. The literal is split
  // because the d and a would otherwise be read as further digits of the \xed escape.
  if (NamesAnotherOutput(output, otherOutputs)) return "outra sa\xed" "da indica o mesmo arquivo";
  return {};
}

std::string CannotWriteText(const std::string& shownPath, const std::string& reason) {
  return "N\xe3o foi poss\xedvel gravar \"" + shownPath + "\": " + reason;
}

Exception CannotWriteError(const std::string& shownPath, const std::string& reason) {
  return Exception(CannotWriteText(shownPath, reason), TErrorContext::OfCause(TErrorCause::OutputFailed));
}

void GuardOutput(const std::string& output, const std::vector<std::string>& inputs,
                 const std::vector<std::string>& otherOutputs) {
  if (output.empty()) return;
  const std::string reason = OutputRefusal(output, inputs, otherOutputs);
  if (!reason.empty()) throw CannotWriteError(TextOfOsPath(output), reason);
}

void GuardOutputs(const std::vector<std::string>& outputs, const std::vector<std::string>& inputs,
                  const std::vector<std::string>& writtenByRun) {
  for (size_t i = 0; i < outputs.size(); ++i) {
    std::vector<std::string> others = writtenByRun;
    for (size_t k = 0; k < outputs.size(); ++k)
      if (k != i) others.push_back(outputs[k]);
    GuardOutput(outputs[i], inputs, others);
  }
}

}  // namespace kvr
