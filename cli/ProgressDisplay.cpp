#include "cli/ProgressDisplay.h"

#include <sys/stat.h>
#include <unistd.h>

#include <iostream>

#include "platform/Cp1252.h"

namespace kvr::cli {

namespace {

bool SameTerminal(int a, int b) {
  struct stat first, second;
  return ::isatty(a) && ::isatty(b) && ::fstat(a, &first) == 0 && ::fstat(b, &second) == 0 &&
         first.st_rdev == second.st_rdev;
}

const char* PhaseName(THost::TPhase phase) {
  switch (phase) {
    case THost::TPhase::Risks: return "riscos";
    case THost::TPhase::Claims: return "sinistros";
    case THost::TPhase::Policies: return "ap\xf3lices";
  }
  return "";
}

// The phase a position of the window's bar starts.
const char* PhaseAtPosition(int position) {
  switch (position) {
    case 25: return "riscos";
    case 50: return "sinistros";
    case 75: return "ap\xf3lices";
    case 90: return "encerramento";
    case 0: return "fim";
  }
  return "";
}

}  // namespace

TProgressDisplay::TMode TProgressDisplay::ModeFor(bool wanted, bool logToStdout) {
  if (!wanted) return TMode::Off;
  const bool ownTerminal = ::isatty(STDERR_FILENO) && !(logToStdout && SameTerminal(STDOUT_FILENO, STDERR_FILENO));
  return ownTerminal ? TMode::Line : TMode::Positions;
}

void TProgressDisplay::Position(int position) {
  if (mode_ == TMode::Positions)
    std::cerr << "progress " << position << " " << Cp1252ToUtf8(PhaseAtPosition(position)) << "\n";
  if (mode_ == TMode::Line && position == 0) Clear();  // the run's last position
}

void TProgressDisplay::Records(THost::TPhase phase, uint64_t done, uint64_t total) {
  if (mode_ != TMode::Line) return;
  const uint64_t percent = total == 0 ? 100 : done * 100 / total;
  const std::string line = std::string(PhaseName(phase)) + ": " + std::to_string(percent) + "%";
  if (line == shown_) return;
  Draw(line);
}

void TProgressDisplay::Clear() {
  if (!shown_.empty()) Draw("");
}

// Back to the line's start, the new text, blanks over what is left of the
// old one and back again: no terminal control sequences needed. (Texts are
// Windows-1252, a character a byte, so lengths are columns.)
void TProgressDisplay::Draw(const std::string& line) {
  const size_t left = shown_.size() > line.size() ? shown_.size() - line.size() : 0;
  std::cerr << "\r" << Cp1252ToUtf8(line) << std::string(left, ' ');
  if (left > 0) std::cerr << "\r" << Cp1252ToUtf8(line);
  std::cerr << std::flush;
  shown_ = line;
}

}  // namespace kvr::cli
