#pragma once
// SHA-256 of the run's input files, for the JSON report's record of what
// was judged (--hashes). Each file is read once, from its first byte to its
// end, on a thread of its own that runs beside the criticism; Take() waits
// for it. A file that cannot be read has no hash.
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kvr::cli {

// The lower-case hex SHA-256 of the file's bytes; none when it cannot be
// opened or read.
std::optional<std::string> Sha256OfFile(const std::string& path);

class TInputHashes {
 public:
  explicit TInputHashes(std::vector<std::string> paths);
  ~TInputHashes();
  TInputHashes(const TInputHashes&) = delete;
  TInputHashes& operator=(const TInputHashes&) = delete;
  // Path -> hash (null when unreadable); waits for the thread.
  const std::map<std::string, std::optional<std::string>>& Take();

 private:
  std::vector<std::string> paths_;
  std::map<std::string, std::optional<std::string>> hashes_;
  std::thread worker_;
};

}  // namespace kvr::cli
