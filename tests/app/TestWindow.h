#pragma once
// The fixture of the window's tests: the window with its modal seams
// answered by the test, and the registry of the QTest classes that the one
// test executable runs.
#include <QFileDialog>
#include <QMessageBox>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/Inicio.h"

namespace kvr {

// The window with its modal seams answered by the test. Unless told to
// keep them, the folders the dialogs remember are forgotten first, so each
// window starts as on a first run.
class TTestWindow : public TfrmInicio {
 public:
  explicit TTestWindow(bool keepRememberedFolders = false) {
    if (!keepRememberedFolders) QSettings("kvr", "kvr").clear();
  }

  struct TBox {
    QMessageBox::Icon icon;
    QString title, text, detailedText;
    QMessageBox::StandardButtons buttons;
    bool parentless;
    Qt::WindowModality modality;
  };

  std::deque<std::optional<QString>> answers;  // per dialog opening: a name, or cancel
  QStringList dialogStartNames;                // the name each opening starts from
  std::vector<TBox> boxes;
  std::vector<QUrl> opened;
  bool openSucceeds = true;
  int unexpectedDialogs = 0;
  std::string programFolder;  // the executable's folder when empty

  template <typename T>
  T* Control(const char* name) {
    return findChild<T*>(name);
  }

  std::string ProgramFolder() override {
    return programFolder.empty() ? TfrmInicio::ProgramFolder() : programFolder;
  }

 protected:
  std::optional<QString> ExecuteDialog(QFileDialog&, const QString& startName) override {
    dialogStartNames << startName;
    if (answers.empty()) {
      ++unexpectedDialogs;
      return std::nullopt;
    }
    const auto answer = answers.front();
    answers.pop_front();
    return answer;
  }
  void ExecuteMessageBox(QMessageBox& box) override {
    boxes.push_back({box.icon(), box.windowTitle(), box.text(), box.detailedText(),
                     box.standardButtons(), box.parentWidget() == nullptr, box.windowModality()});
  }
  bool OpenUrl(const QUrl& url) override {
    opened.push_back(url);
    return openSucceeds;
  }
};

// Each test class registers a function that runs it with QTest::qExec.
int RegisterTestClass(std::function<int(int, char**)> run);

#define KVR_QTEST_REGISTER(Class)                                                         \
  namespace {                                                                           \
  [[maybe_unused]] const int registered##Class = ::kvr::RegisterTestClass([](int argc, char** argv) {    \
    ::kvr::Class test;                                                                  \
    return QTest::qExec(&test, argc, argv);                                             \
  });                                                                                   \
  }

}  // namespace kvr
