/*
 * Lets mkdtemp choose and create a unique folder, whose path the destructor later removes.
 */
#include "tests/support/TempDir.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/Exception.h"

namespace kvr::test {

TTempDir::TTempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/kvr-XXXXXX";
  // mkdtemp replaces the X's in place, so it needs a writable copy.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (mkdtemp(name.data()) == nullptr) throw Exception("cannot create a folder in " + pattern);
  dir_ = name.data();
}

TTempDir::~TTempDir() {
  // Passing an error code keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

}  // namespace kvr::test
