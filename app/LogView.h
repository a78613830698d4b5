#pragma once
// Shows a result log in the window's log area, decoding its Windows-1252
// lines. The view keeps no line: the lines the log has passed on are read
// back from the spool, the ones it still holds (which a later step may
// replace) from the log itself, so memory grows with the log only by the
// spool's index of line starts.
//
// The area is brought up to date (its scroll ranges set, the cursor put
// at the end when lines were added, the screen repainted) when the event
// loop next runs, when Show() is called, and while a run holds the
// window's thread, whenever kShowEveryMs have passed since the last time.
// A line break inside a line is shown as a blank.
#include <QElapsedTimer>
#include <cstddef>

#include "app/LogLines.h"
#include "platform/ResultLog.h"

namespace kvr {

class TLogArea;
class TLogSpool;

class TLogView : public TLogLines {
 public:
  static constexpr qint64 kShowEveryMs = 50;

  // Listens to the log until destroyed; the log, its spool and the area
  // outlive the view. The area must take its lines from this view.
  TLogView(TResultLog& log, TLogSpool& spool);
  ~TLogView() override;
  TLogView(const TLogView&) = delete;
  TLogView& operator=(const TLogView&) = delete;

  void ShowIn(TLogArea& area) { area_ = &area; }
  // Brings the area up to date and repaints it at once; new lines put the
  // cursor after the last one.
  void Show();

  // TLogLines: the log's lines as shown.
  std::size_t Count() override { return log_.Count(); }
  std::size_t Widest() override;
  QStringList Lines(std::size_t first, std::size_t count) override;

 private:
  void OnChange(TResultLog::Change change, std::size_t index);
  void ShowLater();

  TResultLog& log_;
  TLogSpool& spool_;
  TLogArea* area_ = nullptr;
  std::size_t shown_ = 0;  // the line count when last shown
  std::size_t widestHeld_ = 0;  // of the lines the log held since cleared
  bool showPosted_ = false;
  QElapsedTimer sinceShown_;
};

}  // namespace kvr
