#pragma once
// Unit Inicio: TfrmInicio, the program's one window. The user names the risks
// file and the claims file (typing, or with the two pickers), starts the
// criticism run, reads its result log in edLog, exports it, opens the help
// file and quits.
//
// The window is the run's host: the log lines go to edLog, the progress
// positions to ProgressBar (both repainted at once, since the run holds the
// window's thread from start to end and no other input is processed
// meanwhile), each modal message of the run is a simple message box and an
// error that ends a command is shown in the application's error box.
//
// Controls are laid out at fixed client-area positions as designed for a
// 651 x 483 client area; btnOk, btnAjuda, btnExporta and btnFechar keep their
// distance to the right edge and edLog keeps its distance to all four edges.
// Every control carries its name as objectName.
//
// The modal dialogs and boxes and the desktop opener pass through three
// virtual functions, so a test can answer them without showing anything.
#include <QMessageBox>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ErrorContext.h"
#include "platform/Host.h"
#include "platform/ResultLog.h"

class QFileDialog;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QToolButton;
class QUrl;

namespace kvr {

class TCriticismRun;
class TDialogStart;
class TLogView;

class TfrmInicio : public QWidget, public THost {
  Q_OBJECT

 public:
  explicit TfrmInicio(QWidget* parent = nullptr);
  ~TfrmInicio() override;

  // THost: what the criticism run asks of the window.
  TResultLog& Log() override { return log_; }
  void SetProgress(int position) override;
  // The simple message box: the application title as caption, the text, one
  // OK button, application-modal and centred on the screen.
  void ShowMessage(const std::string& text) override;
  std::string ProgramFolder() override;
  TDateTime Now() override;

  // The commands, as the controls' clicks call them.
  void SpeedButton4Click();  // picks the risks file
  void SpeedButton3Click();  // picks the claims file
  void btnOkClick();         // the criticism run on the two boxes' texts
  void btnExportaClick();    // saves the log as a text file and opens it
  void btnAjudaClick();      // opens KVRComp.chm in the program folder
  // Opens a file with the desktop's associated program; a failure is shown
  // in the simple message box.
  void OpenWithShell(const QString& fileName);
  void GuardExport(const QString& fileName);  // raises when the name may not be written

 protected:
  // Runs a file dialog modally, starting from the given name: the name the
  // user confirmed, or nothing when the user cancelled.
  virtual std::optional<QString> ExecuteDialog(QFileDialog& dialog, const QString& startName);
  // Runs a prepared message box modally.
  virtual void ExecuteMessageBox(QMessageBox& box);
  // Hands a file to the desktop (QDesktopServices::openUrl).
  virtual bool OpenUrl(const QUrl& url);

  void resizeEvent(QResizeEvent* event) override;

 private:
  struct TAnchored;

  void CreateControls();
  void CreateFileBoxes();
  void CreateProgressBar();
  void CreateCommandButtons();
  void CreateLog();
  void CreateDialogs();
  void SetTabOrder();
  void ConnectCommands();
  // Shows a file dialog starting where `start` says; the chosen name, or
  // nothing when the user cancelled.
  std::optional<QString> ChooseFile(QFileDialog& dialog, TDialogStart& start);
  void PickFile(QLineEdit* box);
  // Opens the file on the desktop; the shell's failure message, or nothing.
  std::optional<std::string> HandToDesktop(const QString& fileName);
  // The error box, with the full-stop rule; where the error arose, when
  // known, is the box's detailed text.
  void ShowError(const std::string& message, const TErrorContext& context = {});
  void ShowBox(QMessageBox::Icon icon, const std::string& text, const std::string& details = "");
  template <typename Command>
  void Guarded(Command&& command);

  TResultLog log_;
  std::unique_ptr<TLogView> logView_;  // edLog showing log_
  std::unique_ptr<TCriticismRun> run_;
  std::vector<TAnchored> anchored_;
  std::unique_ptr<TDialogStart> openfileStart_;  // both pickers share it
  std::unique_ptr<TDialogStart> saveDialogStart_;

  QLabel* Label3;
  QLineEdit* edArqRisco;
  QToolButton* SpeedButton4;
  QLabel* Label4;
  QLineEdit* edArqSinistro;
  QToolButton* SpeedButton3;
  QProgressBar* ProgressBar;
  QPushButton* btnOk;
  QPushButton* btnAjuda;
  QPushButton* btnExporta;
  QPushButton* btnFechar;
  QPlainTextEdit* edLog;
  QFileDialog* Openfile;
  QFileDialog* SaveDialog1;
};

}  // namespace kvr
