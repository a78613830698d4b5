// kvr: the window program. Sets the application title, Qt's Portuguese
// texts and the user's regional settings, shows the main window (the
// keyboard in its first edit box) and runs the message loop until the window
// is closed. `kvr --version` prints the version and starts no window. A
// hang-up, interrupt or termination during a run removes the run's
// temporary index as it does for kvr-cli.
#include <QApplication>
#include <cstdio>
#include <cstring>

#include "app/Inicio.h"
#include "app/Pictures.h"
#include "app/Translations.h"
#include "platform/QtLocale.h"
#include "platform/RemovedOnSignal.h"

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("kvr %s\n", KVR_VERSION);
    return 0;
  }
  kvr::RemoveOnEndingSignals();
  QApplication application(argc, argv);
  kvr::InstallQtTranslations(application);
  QApplication::setApplicationName(kvr::kApplicationTitle);
  QApplication::setWindowIcon(kvr::ProgramIcon());
  kvr::SetFormatSettings(kvr::SystemFormatSettings());

  kvr::TfrmInicio frmInicio;
  frmInicio.show();
  frmInicio.activateWindow();  // a program just started takes the keyboard
  return QApplication::exec();
}
