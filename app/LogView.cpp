#include "app/LogView.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>

#include "platform/Cp1252.h"

namespace kvr {

namespace {
// A line break inside a line would split it into two blocks of the memo and
// break the line-per-block correspondence; it is shown as a blank.
QString ShownLine(const std::string& line) {
  QString text = QString::fromStdString(Cp1252ToUtf8(line));
  text.replace('\n', ' ').replace('\r', ' ');
  return text;
}
}  // namespace

TLogView::TLogView(TResultLog& log, QPlainTextEdit& memo) : log_(log), memo_(memo) {
  sinceShown_.start();
  log_.SetListener([this](TResultLog::Change change, std::size_t index) { OnChange(change, index); });
}

TLogView::~TLogView() { log_.SetListener(nullptr); }

void TLogView::OnChange(TResultLog::Change change, std::size_t index) {
  switch (change) {
    case TResultLog::Change::Cleared:
      memo_.clear();
      shown_ = 0;
      pending_.clear();
      break;
    case TResultLog::Change::Added:
      pending_ << ShownLine(log_[index]);  // until the next Show()
      break;
    case TResultLog::Change::Replaced:
      if (index < shown_) {
        QTextCursor line(memo_.document()->findBlockByNumber(static_cast<int>(index)));
        line.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        line.insertText(ShownLine(log_[index]));
      } else {
        pending_[static_cast<qsizetype>(index - shown_)] = ShownLine(log_[index]);
      }
      break;
  }
  if (sinceShown_.elapsed() >= kShowEveryMs) {
    Show();
  } else {
    ShowLater();
  }
}

void TLogView::ShowLater() {
  if (showPosted_) return;
  showPosted_ = true;
  QMetaObject::invokeMethod(
      &memo_, [this] { Show(); }, Qt::QueuedConnection);
}

void TLogView::Show() {
  showPosted_ = false;
  sinceShown_.restart();
  if (!pending_.isEmpty()) {
    // An empty memo's one empty block takes the first line.
    const QString text = (shown_ > 0 ? "\n" : "") + pending_.join('\n');
    QTextCursor end(memo_.document());
    end.movePosition(QTextCursor::End);
    end.insertText(text);
    shown_ += static_cast<std::size_t>(pending_.size());
    pending_.clear();
    memo_.moveCursor(QTextCursor::End);
  }
  memo_.viewport()->repaint();
}

}  // namespace kvr
