/*
 * Draws a fixed-pitch, read-only view of a line source and handles its cursor, selection and find
 * box. Mouse and key input is turned into a line and column and handed to MoveCursor or Select,
 * which clip it to the source, scroll it into view and request a repaint. The selection is the
 * span between anchor_ and cursor_, in either order, and is empty when they are equal. The
 * vertical scroll bar counts lines and the horizontal one pixels. After the source changes,
 * LinesChanged or MoveToEnd has to be called to bring the scroll ranges up to date.
 */
#include "app/LogArea.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <utility>

#include "app/LogLines.h"

namespace kvr {

namespace {
// The blank around the lines, as Qt's plain-text edit leaves it.
constexpr int kMargin = 4;
// Lines asked of the source at a time while finding.
constexpr std::size_t kFindBatch = 4096;

// The underscore joins a word, so a double click on AB_12 takes all five characters, while a
// hyphen or a blank ends it.
bool IsWordCharacter(QChar c) { return c.isLetterOrNumber() || c == '_'; }
}  // namespace

TLogArea::TLogArea(TLogLines& source, QWidget* parent) : QAbstractScrollArea(parent), source_(source) {
  viewport()->setCursor(Qt::IBeamCursor);
  setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  findBox_ = new QLineEdit(this);
  findBox_->setObjectName("findBox");
  findBox_->setPlaceholderText("Localizar");
  findBox_->setFocusPolicy(Qt::ClickFocus);  // not in the window's tab order
  findBox_->hide();
  // Key presses go to the box while it has the focus; the filter lets the area see Esc first.
  findBox_->installEventFilter(this);
  connect(findBox_, &QLineEdit::returnPressed, this, [this] { FindNext(findBox_->text()); });
}

void TLogArea::LinesChanged() {
  cursor_ = Clipped(cursor_);
  anchor_ = Clipped(anchor_);
  SetScrollRanges();
  viewport()->update();
}

void TLogArea::MoveToEnd() {
  // The ranges come first: a scroll bar cuts a value to its range, so under the old range newly
  // added lines could not be scrolled to.
  SetScrollRanges();
  const std::size_t count = source_.Count();
  // The largest column stands for the end of the line; Clipped cuts it to the line's length.
  const TLogPos end{count ? count - 1 : 0, std::numeric_limits<qsizetype>::max()};
  MoveCursor(end, false);
}

// --- selection, copy and find ---------------------------------------------

void TLogArea::Select(TLogPos anchor, TLogPos cursor) {
  anchor_ = Clipped(anchor);
  cursor_ = Clipped(cursor);
  EnsureVisible(cursor_);
  viewport()->update();
}

void TLogArea::SelectAll() {
  const std::size_t count = source_.Count();
  Select({}, {count ? count - 1 : 0, std::numeric_limits<qsizetype>::max()});
}

QString TLogArea::SelectedText() {
  const auto [start, end] = std::minmax(anchor_, cursor_);
  if (start == end) return {};
  QStringList lines = source_.Lines(start.line, end.line - start.line + 1);
  if (lines.isEmpty()) return {};
  // The end is cut before the start, since on a one-line selection removing the start would shift
  // the end column: columns 2 to 5 of abcdefg give abcde, then cde.
  lines.back().truncate(end.column);
  lines.front().remove(0, start.column);
  return lines.join('\n');
}

void TLogArea::Copy() {
  const QString text = SelectedText();
  if (!text.isEmpty()) QGuiApplication::clipboard()->setText(text);
}

bool TLogArea::FindNext(const QString& text) {
  const std::size_t count = source_.Count();
  if (text.isEmpty() || count == 0) return false;
  // Starting at the later end makes a repeated search step past the match it has just selected.
  TLogPos at = std::max(anchor_, cursor_);
  // Every line once from the selection's end on, and its own line again
  // from its start, where an earlier occurrence may wait.
  for (std::size_t seen = 0; seen <= count;) {
    for (const QString& line : source_.Lines(at.line, kFindBatch)) {
      const qsizetype found = line.indexOf(text, at.column, Qt::CaseInsensitive);
      if (found >= 0) {
        Select({at.line, found}, {at.line, found + text.size()});
        return true;
      }
      at = {at.line + 1, 0};
      if (++seen > count) break;
    }
    if (at.line >= count) at.line = 0;
  }
  QApplication::beep();
  return false;
}

void TLogArea::OpenFindBox() {
  const QString selected = SelectedText();
  // A selection that spans lines is not taken as the search text, since FindNext looks within
  // single lines and could not match it.
  if (!selected.isEmpty() && !selected.contains('\n')) findBox_->setText(selected);
  findBox_->show();
  findBox_->raise();
  findBox_->selectAll();
  findBox_->setFocus();
}

bool TLogArea::eventFilter(QObject* watched, QEvent* event) {
  if (watched == findBox_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    findBox_->hide();
    setFocus();
    return true;
  }
  return QAbstractScrollArea::eventFilter(watched, event);
}

QMenu* TLogArea::CreateContextMenu() {
  auto* menu = new QMenu(this);
  QAction* copy = menu->addAction("&Copiar", this, &TLogArea::Copy);
  copy->setShortcut(QKeySequence::Copy);
  copy->setEnabled(anchor_ != cursor_);
  menu->addSeparator();
  menu->addAction("Selecionar tudo", this, &TLogArea::SelectAll)->setShortcut(QKeySequence::SelectAll);
  menu->addAction("&Localizar...", this, &TLogArea::OpenFindBox)->setShortcut(QKeySequence::Find);
  return menu;
}

// --- positions ----------------------------------------------------------------

TLogPos TLogArea::Clipped(TLogPos pos) {
  const std::size_t count = source_.Count();
  if (count == 0) return {};
  pos.line = std::min(pos.line, count - 1);
  const QStringList line = source_.Lines(pos.line, 1);
  pos.column = std::clamp<qsizetype>(pos.column, 0, line.isEmpty() ? 0 : line.front().size());
  return pos;
}

int TLogArea::VisibleLines() const {
  // Only whole lines count: a height of 204 with 20-pixel lines gives 10. The minimum of 1 keeps
  // the page keys moving in a very low viewport.
  return std::max(1, (viewport()->height() - kMargin) / fontMetrics().height());
}

qreal TLogArea::ColumnX(qsizetype column) const {
  // The character width stays fractional until it is multiplied; rounding it first would let the
  // cursor drift away from the text on long lines.
  return kMargin - horizontalScrollBar()->value() + qreal(column) * QFontMetricsF(font()).horizontalAdvance('M');
}

TLogPos TLogArea::PosAt(QPoint point) {
  const qreal width = QFontMetricsF(font()).horizontalAdvance('M');
  const int row = (point.y() - kMargin) / fontMetrics().height();
  // Above the first row the line before the top one is taken, so dragging there makes
  // EnsureVisible scroll up by one on each move. The sum is signed because it can reach -1 at the
  // top of the log.
  const qint64 line = qint64(verticalScrollBar()->value()) + (point.y() < kMargin ? -1 : row);
  const qreal x = point.x() - kMargin + horizontalScrollBar()->value();
  // The added half picks the nearer gap between characters: with a width of 8, x = 11 gives column
  // 1 and x = 13 gives column 2.
  return Clipped({std::size_t(std::max<qint64>(0, line)), qsizetype(std::max<qreal>(0, x / width + 0.5))});
}

void TLogArea::EnsureVisible(TLogPos pos) {
  QScrollBar* v = verticalScrollBar();
  if (qint64(pos.line) < v->value()) v->setValue(int(pos.line));
  if (qint64(pos.line) >= v->value() + VisibleLines()) v->setValue(int(pos.line) - VisibleLines() + 1);
  QScrollBar* h = horizontalScrollBar();
  // ColumnX gives a place in the viewport; adding the scroll value and taking off the margin turns
  // it into one that can be compared with the scroll value.
  const int x = int(ColumnX(pos.column)) + h->value() - kMargin;
  const int shown = viewport()->width() - 2 * kMargin;
  if (x < h->value()) h->setValue(x);
  if (x > h->value() + shown) h->setValue(x - shown);
}

void TLogArea::MoveCursor(TLogPos to, bool select) {
  cursor_ = Clipped(to);
  // Without select the anchor follows and the selection collapses; with it the anchor stays, so
  // the span changes from where it began.
  if (!select) anchor_ = cursor_;
  EnsureVisible(cursor_);
  viewport()->update();
}

void TLogArea::SetScrollRanges() {
  const int visible = VisibleLines();
  const qint64 count = qint64(source_.Count());
  // The value is the first line on screen, so 100 lines with 20 visible give 0 to 80 and the last
  // page ends on the last line.
  verticalScrollBar()->setRange(0, int(std::max<qint64>(0, count - visible)));
  verticalScrollBar()->setPageStep(visible);
  const qreal width = QFontMetricsF(font()).horizontalAdvance('M');
  const int text = int(qreal(source_.Widest()) * width) + 2 * kMargin;
  horizontalScrollBar()->setRange(0, std::max(0, text - viewport()->width()));
  horizontalScrollBar()->setPageStep(viewport()->width());
  horizontalScrollBar()->setSingleStep(std::max(1, int(width)));
}

// --- events ---------------------------------------------------------------------

void TLogArea::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  painter.setFont(font());
  const std::size_t first = std::size_t(verticalScrollBar()->value());
  // One line more than fits whole, to fill the partial row at the bottom.
  const QStringList lines = source_.Lines(first, std::size_t(VisibleLines()) + 1);
  for (qsizetype i = 0; i < lines.size(); ++i)
    PaintLine(painter, first + std::size_t(i), lines[i], kMargin + int(i) * fontMetrics().height());
  if (hasFocus() && cursor_.line >= first && cursor_.line - first < std::size_t(lines.size())) {
    const int y = kMargin + int(cursor_.line - first) * fontMetrics().height();
    const qreal x = ColumnX(cursor_.column);
    painter.setPen(palette().color(QPalette::Text));
    painter.drawLine(QPointF(x, y), QPointF(x, y + fontMetrics().height() - 1));
  }
}

void TLogArea::PaintLine(QPainter& painter, std::size_t line, const QString& text, int y) {
  const int baseline = y + fontMetrics().ascent();
  painter.setPen(palette().color(QPalette::Text));
  painter.drawText(QPointF(ColumnX(0), baseline), text);
  const auto [start, end] = std::minmax(anchor_, cursor_);
  if (start == end || line < start.line || line > end.line) return;
  const qsizetype from = line == start.line ? start.column : 0;
  // A line whose break is selected shows one selected blank after it.
  const qsizetype to = line == end.line ? end.column : text.size() + 1;
  const QRectF band(QPointF(ColumnX(from), y), QPointF(ColumnX(to), y + fontMetrics().height()));
  painter.fillRect(band, palette().color(QPalette::Highlight));
  painter.setPen(palette().color(QPalette::HighlightedText));
  // The selected part is drawn again over the full line. mid stops at the end of the text, so the
  // extra blank for a selected break adds no character.
  painter.drawText(QPointF(ColumnX(from), baseline), text.mid(from, to - from));
}

void TLogArea::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  SetScrollRanges();
  // The box is a child of the area, not of the viewport, so it is placed by the viewport's
  // geometry. QRect's bottom is the last row inside it, hence the + 1 below.
  const QRect area = viewport()->geometry();
  const int height = findBox_->sizeHint().height();
  findBox_->setGeometry(area.left(), area.bottom() + 1 - height, std::min(area.width(), 240), height);
}

void TLogArea::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy)) return Copy();
  if (event->matches(QKeySequence::SelectAll)) return SelectAll();
  if (event->matches(QKeySequence::Find)) return OpenFindBox();
  if (event->matches(QKeySequence::FindNext)) {
    FindNext(findBox_->text());
    return;
  }
  const bool select = event->modifiers() & Qt::ShiftModifier;
  const bool far = event->modifiers() & Qt::ControlModifier;
  const std::size_t page = std::size_t(VisibleLines());
  // The switch may leave this past the last line or a line's end, and MoveCursor clips it: Down on
  // the last line stays there, and a move to a shorter line cuts the column.
  TLogPos to = cursor_;
  switch (event->key()) {
    case Qt::Key_Left:
      if (to.column > 0) {
        --to.column;
      } else if (to.line > 0) {
        to = {to.line - 1, std::numeric_limits<qsizetype>::max()};
      }
      break;
    case Qt::Key_Right: {
      const QStringList line = source_.Lines(to.line, 1);
      if (!line.isEmpty() && to.column < line.front().size()) {
        ++to.column;
      } else if (to.line + 1 < source_.Count()) {
        to = {to.line + 1, 0};
      }
      break;
    }
    case Qt::Key_Up: to.line = to.line > 0 ? to.line - 1 : 0; break;
    case Qt::Key_Down: ++to.line; break;
    case Qt::Key_PageUp: to.line = to.line > page ? to.line - page : 0; break;
    case Qt::Key_PageDown: to.line += page; break;
    case Qt::Key_Home: to = {far ? 0 : to.line, 0}; break;
    case Qt::Key_End:
      to = {far ? std::numeric_limits<std::size_t>::max() : to.line, std::numeric_limits<qsizetype>::max()};
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return;  // the log takes Enter itself, as a text view does
    default:
      return QAbstractScrollArea::keyPressEvent(event);
  }
  MoveCursor(to, select);
}

void TLogArea::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
  MoveCursor(PosAt(event->position().toPoint()), event->modifiers() & Qt::ShiftModifier);
}

void TLogArea::mouseMoveEvent(QMouseEvent* event) {
  if (event->buttons() & Qt::LeftButton) MoveCursor(PosAt(event->position().toPoint()), true);
}

void TLogArea::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const TLogPos at = PosAt(event->position().toPoint());
  const QStringList lines = source_.Lines(at.line, 1);
  if (lines.isEmpty()) return;
  const QString& line = lines.front();
  // Both ends grow outward from the clicked gap. With no word character on either side the
  // selection is empty, yet the signal is still emitted.
  qsizetype from = at.column, to = at.column;
  while (from > 0 && IsWordCharacter(line[from - 1])) --from;
  while (to < line.size() && IsWordCharacter(line[to])) ++to;
  Select({at.line, from}, {at.line, to});
  emit LineDoubleClicked(at.line);
}

void TLogArea::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = CreateContextMenu();
  // popup returns at once, so the menu must outlive this method and deletes itself on closing.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}

void TLogArea::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  // The cursor is drawn only while the area has the focus, so gaining or losing it needs a
  // repaint.
  viewport()->update();
}

void TLogArea::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  viewport()->update();
}

}  // namespace kvr
