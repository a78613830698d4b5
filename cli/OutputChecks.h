#pragma once
// The usage rule of the files one criticism run writes: every output names a
// file of its own, and none names one of the run's inputs (however the name
// is spelt: the same file reached by another path, a hard or symbolic link,
// counts as the same).
#include <optional>
#include <string>
#include <vector>

namespace kvr::cli {

struct TNamedPath {
  std::string option;  // "--output", ...
  std::string path;    // empty: not given
};

// The usage error to report, or none. Paths are the file system's names.
std::optional<std::string> OutputsConflict(const std::vector<TNamedPath>& outputs,
                                           const std::vector<std::string>& inputs);

}  // namespace kvr::cli
