#pragma once
// TLogArea: a read-only, scrolling view of many lines that keeps none of
// them: each paint asks its source for the lines on screen. Lines are
// never wrapped and the font is taken as fixed-pitch, so a position is a
// line and a column and the scroll ranges follow from the line count and
// the longest line.
//
// As a read-only text view does: the mouse and the cursor keys (with
// Shift) select, Ctrl+A selects everything, Ctrl+C copies the selection
// (only a copy asks for every selected line at once), Ctrl+F opens a find
// box at the bottom, where Enter (or F3 in the view) selects the next line
// holding its text, ignoring case, and Esc closes it; the context menu
// offers the same.
// Invariant: cursor_ and anchor_ lie inside the source's lines (a column
// may lie past a line's end; it counts as the end).
#include <QAbstractScrollArea>
#include <QString>
#include <cstddef>

class QLineEdit;
class QMenu;
class QPainter;

namespace kvr {

class TLogLines;

struct TLogPos {
  std::size_t line = 0;
  qsizetype column = 0;
  friend bool operator==(const TLogPos&, const TLogPos&) = default;
  friend auto operator<=>(const TLogPos&, const TLogPos&) = default;
};

class TLogArea : public QAbstractScrollArea {
  Q_OBJECT

 public:
  // The source outlives the area.
  TLogArea(TLogLines& source, QWidget* parent = nullptr);

  // Tells the area that the source's lines changed: the scroll ranges are
  // set anew and the lines on screen repainted at the next paint.
  void LinesChanged();
  // Puts the cursor at the end of the last line, selecting nothing, and
  // scrolls there.
  void MoveToEnd();

  TLogPos Cursor() const { return cursor_; }
  // The selected text, lines joined by '\n'; empty without a selection.
  QString SelectedText();
  void Select(TLogPos anchor, TLogPos cursor);
  void SelectAll();
  void Copy();
  // Selects the next occurrence of text after the selection (or the
  // cursor), going on from the first line past the last; false, changing
  // nothing, when no line holds it.
  bool FindNext(const QString& text);
  QLineEdit& FindBox() { return *findBox_; }
  // The context menu's actions; the caller owns the menu.
  QMenu* CreateContextMenu();

 signals:
  // A double click on a line (which also selects the word there).
  void LineDoubleClicked(std::size_t line);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;  // Esc in the find box

 private:
  void SetScrollRanges();
  void OpenFindBox();
  void MoveCursor(TLogPos to, bool select);
  void EnsureVisible(TLogPos pos);
  TLogPos Clipped(TLogPos pos);
  TLogPos PosAt(QPoint point);
  int VisibleLines() const;
  qreal ColumnX(qsizetype column) const;
  void PaintLine(QPainter& painter, std::size_t line, const QString& text, int y);

  TLogLines& source_;
  TLogPos cursor_, anchor_;
  QLineEdit* findBox_;
};

}  // namespace kvr
