#pragma once
// The temporary files the program writes beside an output, or keeps for the
// length of a session, made so that no kill leaves one behind for good.
//
// A file is made unnamed where the file system allows it (O_TMPFILE): it
// vanishes with its last descriptor, however the process ends, and gets a
// name only when it is whole (NameTemporaryFile, just before it is renamed
// over its target). Where the file system cannot make unnamed files, the
// file is made under a name of the program's own: the target's name, then
// kTemporarySuffix and six letters or digits; when that would be longer than
// the file system allows, the suffix alone (with its leading full stop), so a
// target of any length the file system accepts has a temporary file too.
//
// Every such file carries an exclusive flock for as long as the process that
// made it holds it open, so a name left by a process that died (kill -9
// between the naming and the rename, or a file made named) is recognised:
// RemoveLeftoverTemporaryFiles removes, in one folder, the regular files of
// that pattern that no live process holds. Paths are the file system's
// names. The functions report failures with -1 or false and errno set.
#include <sys/types.h>

#include <string>

namespace kvr {

inline constexpr const char* kTemporarySuffix = ".kvr-tmp-";

// The folder of a path, with a trailing separator ("./" for a bare name).
std::string FolderOf(const std::string& path);

// A new file in the folder of target, read and write, with the given mode
// (the umask is not applied), locked. Unnamed when possible; otherwise named
// (the name in name). name is left empty for an unnamed file.
int CreateTemporaryFile(const std::string& target, mode_t mode, std::string& name);

// A new named file beside target under the program's pattern, with the
// mode, locked: for writers that open the file again by its name.
int CreateNamedTemporaryFile(const std::string& target, mode_t mode, std::string& name);

// Gives the unnamed file fd a name of the program's pattern beside target.
bool NameTemporaryFile(int fd, const std::string& target, std::string& name);

// A file in folder ("" is the current folder) that has no name at all, for
// data a process keeps only while it runs (a spool, a scratch file):
// unnamed where possible, otherwise made named and unlinked at once.
int CreateAnonymousFile(const std::string& folder);

// The system's folder for temporary files: $TMPDIR when it names a folder,
// else /tmp.
std::string SystemTemporaryFolder();

// Removes the files that processes which have ended left in folder.
void RemoveLeftoverTemporaryFiles(const std::string& folder);

}  // namespace kvr
