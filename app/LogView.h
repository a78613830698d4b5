#pragma once
// Shows a result log in the window's read-only memo, decoding its
// Windows-1252 lines.
//
// Lines added to the log are gathered and put into the memo in one piece
// (Qt's plain-text edit recounts its lines at every insertion, so a line at
// a time makes a long log quadratic): when the event loop next runs, when
// Show() is called, and while a run holds the window's thread, whenever
// kShowEveryMs have passed since the memo was last brought up to date. A
// replaced line that is already shown is replaced in the memo at once.
// The view takes each line as the log tells of it (a log that streams
// keeps no final line), so the memo is the only whole copy it makes.
// Invariant: the memo's first shown_ blocks hold the log's first shown_
// lines; pending_ holds the lines shown_ .. shown_ + pending_.size() - 1.
#include <QElapsedTimer>
#include <QStringList>
#include <cstddef>

#include "platform/ResultLog.h"

class QPlainTextEdit;

namespace kvr {

class TLogView {
 public:
  static constexpr qint64 kShowEveryMs = 50;

  // Listens to the log until destroyed; both outlive the view.
  TLogView(TResultLog& log, QPlainTextEdit& memo);
  ~TLogView();
  TLogView(const TLogView&) = delete;
  TLogView& operator=(const TLogView&) = delete;

  // Puts every pending line into the memo, scrolls to the last line and
  // repaints the memo at once.
  void Show();

 private:
  void OnChange(TResultLog::Change change, std::size_t index);
  void ShowLater();

  TResultLog& log_;
  QPlainTextEdit& memo_;
  std::size_t shown_ = 0;
  QStringList pending_;
  bool showPosted_ = false;
  QElapsedTimer sinceShown_;
};

}  // namespace kvr
