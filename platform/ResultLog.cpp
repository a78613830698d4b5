#include "platform/ResultLog.h"

namespace kvr {

void TResultLog::Clear() {
  lines_.clear();
  if (listener_) listener_(Change::Cleared, 0);
}

void TResultLog::Add(std::string line) {
  lines_.push_back(std::move(line));
  if (listener_) listener_(Change::Added, lines_.size() - 1);
}

void TResultLog::Replace(std::size_t index, std::string line) {
  if (index >= lines_.size()) return;
  lines_[index] = std::move(line);
  if (listener_) listener_(Change::Replaced, index);
}

std::string TResultLog::ExportText() const {
  std::string out;
  for (const auto& line : lines_) {
    out += line;
    out += "\r\n";
  }
  return out;
}

}  // namespace kvr
