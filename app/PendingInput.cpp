/*
 * Runs the waiting events under an application-wide filter installed for that call alone, so input
 * is swallowed before it reaches a widget and Esc is noted.
 */
#include "app/PendingInput.h"

#include <QCoreApplication>
#include <QEvent>
#include <QInputEvent>
#include <QKeyEvent>

namespace kvr {

bool TPendingInput::TakeEscape() {
  escape_ = false;
  QCoreApplication* application = QCoreApplication::instance();
  application->installEventFilter(this);
  QCoreApplication::processEvents();
  application->removeEventFilter(this);
  return escape_;
}

bool TPendingInput::eventFilter(QObject*, QEvent* event) {
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
    escape_ = true;
  // Close and Shortcut events do not derive from QInputEvent, so the cast misses them.
  return dynamic_cast<QInputEvent*>(event) || event->type() == QEvent::Close ||
         event->type() == QEvent::Shortcut || event->type() == QEvent::ShortcutOverride;
}

}  // namespace kvr
