#pragma once
// The usage rule of the files one criticism run writes: every output names a
// file of its own, however the names are spelt (the same file reached by
// another path, a hard or symbolic link, counts as the same; a new file by
// its folder and name). What an output may replace is the output guard's
// (platform/OutputGuard.h).
#include <optional>
#include <string>
#include <vector>

namespace kvr::cli {

struct TNamedPath {
  std::string option;  // "--output", ...
  std::string path;    // empty: not given
};

// The usage error to report (a Portuguese text, Windows-1252), or none.
// Paths are the file system's names.
std::optional<std::string> OutputsConflict(const std::vector<TNamedPath>& outputs);

}  // namespace kvr::cli
