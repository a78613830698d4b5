#pragma once
// What `kvr-cli criticar --progress` shows on standard error. On a terminal
// of its own (standard error is a terminal, and the log does not go to that
// same terminal) one line redrawn in place: the phase and the share of its
// records done, "riscos: 45%", then "sinistros: ...", "apólices: ..."; the
// line is cleared before any other text goes to standard error and when the
// run ends. Anywhere else (a pipe, a file, or a terminal the log is written
// to) the progress positions of the window's bar, one line "progress N
// PHASE" each: 25 riscos, 50 sinistros, 75 apólices, 90 encerramento, 0 fim.
#include <cstdint>
#include <string>

#include "platform/Host.h"

namespace kvr::cli {

class TProgressDisplay {
 public:
  enum class TMode { Off, Positions, Line };
  // The mode for --progress (wanted) when the log goes to standard output
  // (logToStdout) or to a file.
  static TMode ModeFor(bool wanted, bool logToStdout);

  explicit TProgressDisplay(TMode mode) : mode_(mode) {}
  void Position(int position);
  void Records(THost::TPhase phase, uint64_t done, uint64_t total);
  // Takes the line away (the next update draws it again).
  void Clear();

 private:
  void Draw(const std::string& line);

  TMode mode_;
  std::string shown_;  // the line on the terminal (Windows-1252), empty when none
};

}  // namespace kvr::cli
