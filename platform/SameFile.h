#pragma once
// Whether two paths (the file system's names) name one file: the same
// device and inode, whatever links or spellings lead there. False when
// either cannot be looked at.
#include <string>

namespace kvr {

bool IsSameFile(const std::string& a, const std::string& b);

}  // namespace kvr
