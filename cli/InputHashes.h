#pragma once
// SHA-256 of the run's input files, for the JSON report's record of what
// was judged (--hashes). Each file is read once, from its first byte to its
// end, on a thread of its own that runs beside the criticism; Take() waits
// for it. A file that cannot be read has no hash, nor one whose hash could
// not be made for any other reason (a lack of memory): the thread raises
// nothing.
#include <functional>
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
  using THash = std::function<std::optional<std::string>(const std::string& path)>;
  // hash makes each file's hash (a test's stand-in for Sha256OfFile).
  explicit TInputHashes(std::vector<std::string> paths, THash hash = Sha256OfFile);
  ~TInputHashes();
  TInputHashes(const TInputHashes&) = delete;
  TInputHashes& operator=(const TInputHashes&) = delete;
  // Path -> hash (null when unreadable); waits for the thread.
  const std::map<std::string, std::optional<std::string>>& Take();

 private:
  THash hash_;
  // Every path is in it before the thread starts; the thread only moves
  // each hash into its place.
  std::map<std::string, std::optional<std::string>> hashes_;
  std::thread worker_;
};

}  // namespace kvr::cli
