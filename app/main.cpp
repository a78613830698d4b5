// kvr: the window program. Sets the application title and the user's
// regional settings, shows the main window (the keyboard in its first edit
// box) and runs the message loop until the window is closed.
#include <QApplication>

#include "app/Inicio.h"
#include "app/Pictures.h"
#include "platform/QtLocale.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(kvr::kApplicationTitle);
  QApplication::setWindowIcon(kvr::ProgramIcon());
  kvr::SetFormatSettings(kvr::SystemFormatSettings());

  kvr::TfrmInicio frmInicio;
  frmInicio.show();
  frmInicio.activateWindow();  // a program just started takes the keyboard
  return QApplication::exec();
}
