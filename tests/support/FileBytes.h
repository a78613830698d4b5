#pragma once
// The whole content of a file as bytes, for tests that compare what a run
// wrote or left untouched. A file that cannot be read gives "". And a file
// made of given bytes.
#include <string>

namespace kvr::test {

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);

}  // namespace kvr::test
