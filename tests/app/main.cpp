// Runs every registered QTest class of the window's tests in one
// application, with the user's regional settings as the program sets them.
#include <QApplication>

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
  QApplication application(argc, argv);
  kvr::SetFormatSettings(kvr::SystemFormatSettings());
  int failures = 0;
  for (const auto& run : kvr::TestClasses()) failures += run(argc, argv);
  return failures == 0 ? 0 : 1;
}
