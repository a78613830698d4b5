/*
 * Turns the compiled-in XPM arrays into icons, building a new one at each call; the button
 * pictures are cut in two by one shared splitter, while the program's icon is used whole.
 */
#include "app/Pictures.h"

#include <QPixmap>

#include "app/images/close.xpm"
#include "app/images/globe.xpm"
#include "app/images/kvr.xpm"
#include "app/images/question.xpm"
#include "app/images/tick_green.xpm"
#include "app/images/tick_red.xpm"

namespace kvr {

namespace {

// Splits a strip into its normal (left half) and disabled (right half) image.
QIcon FromStrip(const char* const* xpm) {
  // QPixmap needs the application object, so ask for a picture only once that exists.
  const QPixmap strip(xpm);
  // A 32-pixel strip gives 16: columns 0 to 15 are normal, 16 to 31 disabled.
  const int half = strip.width() / 2;
  QIcon icon;
  icon.addPixmap(strip.copy(0, 0, half, strip.height()), QIcon::Normal);
  icon.addPixmap(strip.copy(half, 0, half, strip.height()), QIcon::Disabled);
  return icon;
}

}  // namespace

QIcon RedTickPicture() { return FromStrip(tick_red_xpm); }
QIcon GreenTickPicture() { return FromStrip(tick_green_xpm); }
QIcon GlobePicture() { return FromStrip(globe_xpm); }
QIcon QuestionPicture() { return FromStrip(question_xpm); }
QIcon ClosePicture() { return FromStrip(close_xpm); }
QIcon ProgramIcon() { return QIcon(QPixmap(kvr_xpm)); }

}  // namespace kvr
