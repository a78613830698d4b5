#pragma once
// Small files read or written whole: the batch's manifest and the copies of
// the catalogue it gives each run. Paths are the file system's names; every
// failure raises kvr::Exception `Não foi possível ler|gravar "<path>": <motivo>`,
// the reason in Portuguese.
#include <cstddef>
#include <string>

namespace kvr::cli {

// The bytes of a regular file of at most `maxSize` bytes; anything else (a
// folder, a FIFO, a device: never waited on) is refused.
std::string ReadWholeFile(const std::string& path, size_t maxSize);

// Creates the file (it must not exist; mode 0600) holding the bytes; the
// file is a working copy, not flushed to disk.
void WriteNewFile(const std::string& path, const std::string& bytes);

}  // namespace kvr::cli
