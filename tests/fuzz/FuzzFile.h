#pragma once
// The engine opens tables by path, so each fuzz input is written to a file
// of this process's own in a private temporary folder first.
#include <cstddef>
#include <cstdint>
#include <string>

namespace kvr::fuzz {

// A private folder of this process (created on first use, removed at exit).
const std::string& FuzzFolder();
// Writes the bytes to FuzzFolder() + name, replacing the file; returns the path.
std::string WriteFuzzFile(const std::string& name, const uint8_t* data, size_t size);

}  // namespace kvr::fuzz
