#pragma once
// The result log: the ordered lines of the window's memo, single-byte
// Windows-1252 texts. Cleared by each run, appended to, with replacement by
// index. A listener (the window) is told of every change so it can repaint
// while the run goes on.
//
// Streaming: with a sink, the log keeps only the lines a later step may
// still change. Each line is passed to the sink, in order, as soon as it is
// final, and then forgotten; so memory does not grow with the log. A line
// is final unless it lies at or after the hold mark (HoldFrom): the lines
// from the mark on are kept, and may be replaced, until Settle() passes
// them on. Without a sink every line is kept, as the memo shows it.
// Invariant: the kept lines are lines First() .. Count() - 1.
#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kvr {

// The exported report's line ending: every line of the export is followed
// by CR LF, the last one included.
inline constexpr std::string_view kExportLineEnd = "\r\n";
// Appends the line and its ending, as the export writes it.
inline void AppendExportLine(std::string& out, std::string_view line) {
  out += line;
  out += kExportLineEnd;
}

class TResultLog {
 public:
  enum class Change { Cleared, Added, Replaced };
  // Told after the change; the line at index is still kept when told.
  using Listener = std::function<void(Change, std::size_t index)>;
  using Sink = std::function<void(const std::string& line)>;
  using Restart = std::function<void()>;

  void Clear();  // also lifts the hold mark
  void Add(std::string line);
  // No-op past the end, and for a line already passed to the sink.
  void Replace(std::size_t index, std::string line);
  std::size_t Count() const { return first_ + lines_.size(); }
  // The first line still kept: 0 without a sink.
  std::size_t First() const { return first_; }
  // A kept line: First() <= i < Count().
  const std::string& operator[](std::size_t i) const { return lines_[i - first_]; }
  // Every line, as a list; only without a sink (else the kept ones).
  std::vector<std::string> Lines() const { return {lines_.begin(), lines_.end()}; }
  void SetListener(Listener listener) { listener_ = std::move(listener); }

  // From now on final lines go to the sink (lines kept so far that are
  // final go at once), and restart is told when the log is cleared (the
  // lines passed on so far are no longer the log's); nullptr keeps every
  // line again from now on.
  void SetSink(Sink sink, Restart restart = nullptr);
  // Lines from index on may still be replaced: they are kept until Settle.
  void HoldFrom(std::size_t index);
  // Lifts the hold mark: every kept line is final.
  void Settle();

  // The export form: every line followed by kExportLineEnd.
  std::string ExportText() const;

 private:
  void PassFinalLines();

  std::deque<std::string> lines_;  // lines first_ .. Count() - 1
  std::size_t first_ = 0;
  std::size_t holdFrom_ = SIZE_MAX;
  Listener listener_;
  Sink sink_;
  Restart restart_;
};

}  // namespace kvr
