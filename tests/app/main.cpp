// Runs every registered QTest class of the window's tests in one
// application, with Qt's Portuguese texts and the user's regional settings
// as the program sets them. The settings the window keeps (its dialogs'
// folders) go to a scratch folder, never to the user's own.
#include <QApplication>
#include <QTemporaryDir>

#include "app/Translations.h"

#include "platform/QtLocale.h"
#include "tests/app/TestWindow.h"

namespace kvr {

namespace {
std::vector<std::function<int(int, char**)>>& TestClasses() {
  static std::vector<std::function<int(int, char**)>> classes;
  return classes;
}
}  // namespace

int RegisterTestClass(std::function<int(int, char**)> run) {
  TestClasses().push_back(std::move(run));
  return static_cast<int>(TestClasses().size());
}

}  // namespace kvr

int main(int argc, char** argv) {
  QTemporaryDir settings;
  qputenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit());
  QApplication application(argc, argv);
  if (!kvr::InstallQtTranslations(application)) qWarning("Qt's pt_BR translations are not installed");
  kvr::SetFormatSettings(kvr::SystemFormatSettings());
  int failures = 0;
  for (const auto& run : kvr::TestClasses()) failures += run(argc, argv);
  return failures == 0 ? 0 : 1;
}
