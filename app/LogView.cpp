/*
 * Turns changes of the log into repaints and hands the area decoded lines. OnChange notes widths,
 * then shows at once or posts a single queued Show, depending on the time since the last one.
 * Lines joins spool and log at the first line the log still holds, so a caller sees one unbroken
 * list.
 */
#include "app/LogView.h"

#include <QMetaObject>
#include <algorithm>

#include "app/LogArea.h"
#include "app/LogSpool.h"
#include "platform/Cp1252.h"

namespace kvr {

namespace {
QString ShownLine(const std::string& line) {
  QString text = QString::fromStdString(Cp1252ToUtf8(line));
  text.replace('\n', ' ').replace('\r', ' ');
  return text;
}
}  // namespace

TLogView::TLogView(TResultLog& log, TLogSpool& spool) : log_(log), spool_(spool) {
  sinceShown_.start();
  log_.SetListener([this](TResultLog::Change change, std::size_t index) { OnChange(change, index); });
}

TLogView::~TLogView() { log_.SetListener(nullptr); }

std::size_t TLogView::Widest() { return std::max(spool_.Widest(), widestHeld_); }

QStringList TLogView::Lines(std::size_t first, std::size_t count) {
  // Capping count first keeps a huge one from wrapping the sum; with 10 lines, first 8 and count 5
  // end at 10.
  const std::size_t end = std::min(log_.Count(), first + std::min(count, log_.Count()));
  QStringList lines;
  if (first >= end) return lines;
  lines.reserve(qsizetype(end - first));
  const std::size_t held = std::clamp(log_.First(), first, end);  // the first line the log holds
  if (first < held)
    for (const std::string& line : spool_.Read(first, held - first)) lines << ShownLine(line);
  for (std::size_t i = held; i < end; ++i) lines << ShownLine(log_[i]);
  return lines;
}

void TLogView::OnChange(TResultLog::Change change, std::size_t index) {
  switch (change) {
    case TResultLog::Change::Cleared:
      // With shown_ at 0, a log refilled to its former count still reads as new lines in Show.
      shown_ = 0;
      widestHeld_ = 0;
      if (area_) area_->MoveToEnd();
      break;
    case TResultLog::Change::Added:
    case TResultLog::Change::Replaced:
      widestHeld_ = std::max(widestHeld_, log_[index].size());
      break;
  }
  if (sinceShown_.elapsed() >= kShowEveryMs) {
    Show();
  } else {
    ShowLater();
  }
}

void TLogView::ShowLater() {
  // A burst of changes thus posts one call; Show clears the flag.
  if (showPosted_ || !area_) return;
  showPosted_ = true;
  QMetaObject::invokeMethod(
      area_, [this] { Show(); }, Qt::QueuedConnection);
}

void TLogView::Show() {
  showPosted_ = false;
  sinceShown_.restart();
  if (!area_) return;
  if (log_.Count() != shown_) {
    shown_ = log_.Count();
    area_->MoveToEnd();
  } else {
    area_->LinesChanged();
  }
  area_->viewport()->repaint();
}

}  // namespace kvr
