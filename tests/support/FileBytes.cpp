/*
 * Reads and writes whole files through binary streams, so no line-end translation alters the
 * bytes; writing replaces any earlier content.
 */
#include "tests/support/FileBytes.h"

#include <fstream>
#include <iterator>

namespace kvr::test {

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace kvr::test
