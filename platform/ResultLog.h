#pragma once
// The result log: the ordered lines of the window's memo, single-byte
// Windows-1252 texts. Cleared by each run, appended to, with replacement by
// index. A listener (the window) is told of every change so it can repaint
// while the run goes on.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace kvr {

class TResultLog {
 public:
  enum class Change { Cleared, Added, Replaced };
  using Listener = std::function<void(Change, std::size_t index)>;

  void Clear();
  void Add(std::string line);
  void Replace(std::size_t index, std::string line);  // no-op past the end
  std::size_t Count() const { return lines_.size(); }
  const std::string& operator[](std::size_t i) const { return lines_[i]; }
  const std::vector<std::string>& Lines() const { return lines_; }
  void SetListener(Listener listener) { listener_ = std::move(listener); }

  // The export form: every line followed by CR LF (the last one included).
  std::string ExportText() const;

 private:
  std::vector<std::string> lines_;
  Listener listener_;
};

}  // namespace kvr
