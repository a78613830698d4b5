#pragma once
// Whether two paths (the file system's names) name one file: the same
// device and inode, whatever links or spellings lead there. False when
// either cannot be looked at. And the identity a file had when it was made,
// so that a name is removed only while it still leads to that file.
#include <cstdint>
#include <optional>
#include <string>

namespace kvr {

bool IsSameFile(const std::string& a, const std::string& b);

struct TFileIdentity {
  uint64_t device = 0, inode = 0;
  bool operator==(const TFileIdentity&) const = default;
};

// The identity of an open descriptor's file; nullopt when it cannot be
// looked at.
std::optional<TFileIdentity> IdentityOf(int fd);

// Removes the name path while it leads to the file of that identity (not
// through a symbolic link); a name that another program has given to a
// file of its own meanwhile stays. True when removed.
bool RemoveIfStill(const std::string& path, const TFileIdentity& identity);

}  // namespace kvr
