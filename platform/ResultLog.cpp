/*
 * Keeps log lines in a deque and hands the final ones to the sink. first_ counts the lines handed
 * over, so line numbers stay stable while the front is dropped. Add, SetSink, HoldFrom and Settle
 * all end in PassFinalLines.
 */
#include "platform/ResultLog.h"

#include <cstdint>

namespace kvr {

void TResultLog::Clear() {
  lines_.clear();
  first_ = 0;
  holdFrom_ = SIZE_MAX;
  if (restart_) restart_();
  if (listener_) listener_(Change::Cleared, 0);
}

void TResultLog::Add(std::string line) {
  lines_.push_back(std::move(line));
  // Told before PassFinalLines, which may drop this very line.
  if (listener_) listener_(Change::Added, Count() - 1);
  PassFinalLines();
}

void TResultLog::Replace(std::size_t index, std::string line) {
  if (index < first_ || index >= Count()) return;
  lines_[index - first_] = std::move(line);
  if (listener_) listener_(Change::Replaced, index);
}

void TResultLog::SetSink(Sink sink, Restart restart) {
  sink_ = std::move(sink);
  restart_ = std::move(restart);
  PassFinalLines();
}

void TResultLog::HoldFrom(std::size_t index) {
  holdFrom_ = index;
  PassFinalLines();
}

void TResultLog::Settle() {
  holdFrom_ = SIZE_MAX;
  PassFinalLines();
}

// A line is dropped only after the sink took it, so a sink that raises
// leaves it kept.
void TResultLog::PassFinalLines() {
  if (!sink_) return;
  while (!lines_.empty() && first_ < holdFrom_) {
    sink_(lines_.front());
    lines_.pop_front();
    ++first_;
  }
}

std::string TResultLog::ExportText() const {
  std::string out;
  for (const auto& line : lines_) AppendExportLine(out, line);
  return out;
}

}  // namespace kvr
