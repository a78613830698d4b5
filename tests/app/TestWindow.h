#pragma once
// The fixture of the window's tests: the window with its modal seams
// answered by the test, and the registry of the QTest classes that the one
// test executable runs.
#include <QCheckBox>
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
    QString title, text, informativeText, detailedText;
    QMessageBox::StandardButtons buttons;
    bool parentless;
    Qt::WindowModality modality;
    QString checkBox;  // the check box's text, empty without one
  };

  std::deque<std::optional<QString>> answers;  // per dialog opening: a name, or cancel
  std::deque<QString> fileTypes;  // per dialog opening while not empty: the file type chosen
  std::deque<bool> checks;        // per box with a check box while not empty: checked or not
  std::deque<QMessageBox::StandardButton> replies;  // per yes-or-no box: Yes or No (No when empty)
  // Called at each record-progress report before the window takes it.
  std::function<void(TPhase)> beforeRecordProgress;
  QStringList dialogStartNames;                // the name each opening starts from
  std::vector<TBox> boxes;
  std::vector<QUrl> opened;
  bool openSucceeds = true;
  int unexpectedDialogs = 0;
  std::string programFolder;  // the executable's folder when empty
  QString executableFolder;   // the real one when empty

  template <typename T>
  T* Control(const char* name) {
    return findChild<T*>(name);
  }

  void ShowRecordProgress(TPhase phase, uint64_t done, uint64_t total) override {
    if (beforeRecordProgress) beforeRecordProgress(phase);
    TfrmInicio::ShowRecordProgress(phase, done, total);
  }

  std::string ProgramFolder() override {
    return programFolder.empty() ? TfrmInicio::ProgramFolder() : programFolder;
  }

 protected:
  std::optional<QString> ExecuteDialog(QFileDialog& dialog, const QString& startName) override {
    dialogStartNames << startName;
    if (!fileTypes.empty()) {
      dialog.selectNameFilter(fileTypes.front());
      fileTypes.pop_front();
    }
    if (answers.empty()) {
      ++unexpectedDialogs;
      return std::nullopt;
    }
    const auto answer = answers.front();
    answers.pop_front();
    return answer;
  }
  QMessageBox::StandardButton ExecuteMessageBox(QMessageBox& box) override {
    boxes.push_back({box.icon(), box.windowTitle(), box.text(), box.informativeText(), box.detailedText(),
                     box.standardButtons(), box.parentWidget() == nullptr, box.windowModality(),
                     box.checkBox() ? box.checkBox()->text() : QString()});
    if (box.checkBox() && !checks.empty()) {
      box.checkBox()->setChecked(checks.front());
      checks.pop_front();
    }
    if (!(box.standardButtons() & QMessageBox::Yes)) return QMessageBox::Ok;
    if (replies.empty()) return QMessageBox::No;
    const QMessageBox::StandardButton reply = replies.front();
    replies.pop_front();
    return reply;
  }
  bool OpenUrl(const QUrl& url) override {
    opened.push_back(url);
    return openSucceeds;
  }
  QString ExecutableFolder() const override {
    return executableFolder.isEmpty() ? TfrmInicio::ExecutableFolder() : executableFolder;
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
