#pragma once
// The input that reached the window while a run holds its thread. The run
// gives the window's thread back only at its record-progress reports; there
// the window takes what the user typed or clicked meanwhile and discards
// it, only noting whether Esc was pressed (the request to cancel). Other
// events (repaints, the log's own updates) are handled as they come.
#include <QObject>

namespace kvr {

class TPendingInput : public QObject {
 public:
  // Handles the events waiting now, dropping every input event (keys, the
  // mouse, the wheel, touch, context menus, a request to close a window);
  // true when one of them was a press of Esc.
  bool TakeEscape();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool escape_ = false;
};

}  // namespace kvr
