/*
 * Copies a file's raw stream buffer into a string, so whitespace bytes survive too.
 */
#include "tests/support/FileBytes.h"

#include <fstream>
#include <iterator>

namespace kvr::test {

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace kvr::test
