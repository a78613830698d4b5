#pragma once
// Unit Inicio: TfrmInicio, the program's one window. The user names the risks
// file and the claims file (typing, or with the two pickers), starts the
// criticism run, reads its result log in edLog (a view over the log's
// spool), exports it, opens the help file and quits.
//
// The window is the run's host: the log lines go to edLog, the progress
// positions to ProgressBar (both repainted at once, since the run holds the
// window's thread from start to end), each modal message of the run is a
// simple message box and an error that ends a command is shown in the
// application's error box. The input the user gives meanwhile is taken at
// each record-progress report and dropped, save that Esc offers to cancel
// the run (PendingInput.h).
//
// Controls are laid out at fixed client-area positions as designed for a
// 651 x 483 client area; btnOk, btnAjuda, btnExporta and btnFechar keep their
// distance to the right edge and edLog keeps its distance to all four edges.
// Every control carries its name as objectName.
//
// The findings of the last run (every failed check, criticism and claim
// without policy, record by record) are kept in a temporary file while the
// window lives, never in memory, in the JSON Lines form that keeps every
// value; the export dialog's second and third file types save them as CSV
// and as a workbook. The file is deleted at the next run and when the
// window goes.
//
// The modal dialogs and boxes, the desktop opener and the executable's
// folder pass through virtual functions, so a test can answer them without
// showing anything.
#include <QMessageBox>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ErrorContext.h"
#include "platform/Host.h"
#include "app/LogSpool.h"
#include "platform/ResultLog.h"
#include "run/RunReport.h"

class QFileDialog;
class QLabel;
class QFile;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;
class QUrl;

namespace kvr {

class TCriticismRun;
class TDialogStart;
class TFindingSink;
class TFindingsWriter;
class TLineFindingsModel;
class TLogArea;
class TPendingInput;
class TLogView;

class TfrmInicio : public QWidget, public THost {
  Q_OBJECT

 public:
  explicit TfrmInicio(QWidget* parent = nullptr);
  ~TfrmInicio() override;

  // THost: what the criticism run asks of the window.
  TResultLog& Log() override { return log_; }
  void SetProgress(int position) override;
  // At each report the input that came meanwhile is taken and dropped; an
  // Esc among it asks "Cancelar o processamento?", and yes stops the run.
  void ShowRecordProgress(TPhase phase, uint64_t done, uint64_t total) override;
  // The simple message box: the application title as caption, the text, one
  // OK button, application-modal and centred on the screen.
  void ShowMessage(const std::string& text) override;
  // The same box with the check box "Não mostrar mais nesta execução";
  // once checked, the rest of the run's invalid dates show no box.
  void ShowDateMessage(const std::string& text) override;
  std::string ProgramFolder() override;
  TDateTime Now() override;

  // The commands, as the controls' clicks call them.
  void SpeedButton4Click();  // picks the risks file
  void SpeedButton3Click();  // picks the claims file
  void btnOkClick();         // the criticism run on the two boxes' texts
  // Saves the log as a text file and opens it, or, with the dialog's
  // second or third file type, the last run's findings as CSV or workbook.
  void btnExportaClick();
  // Opens KVRComp.chm, else the user guide (HelpFile.h); a failure is
  // shown as OpenWithShell shows it, with where the guide lies.
  void btnAjudaClick();
  // Opens a file with the desktop's associated program; a failure is shown
  // in the simple message box.
  void OpenWithShell(const QString& fileName);
  // Opens the window "Ocorrências" with the last run's findings of a rule
  // line, a criticism line or a claim without policy of the log.
  void ShowLineFindings(std::size_t logLine);
  // Saves the rows of "Ocorrências" in a findings form (CSV, JSON Lines or
  // the workbook, by the name's suffix, else by the file type chosen) under
  // a name the user chooses.
  void SaveLineFindings(TLineFindingsModel& rows);
  void GuardExport(const QString& fileName);  // raises when the name may not be written

 protected:
  // Runs a file dialog modally, starting from the given name: the name the
  // user confirmed, or nothing when the user cancelled.
  virtual std::optional<QString> ExecuteDialog(QFileDialog& dialog, const QString& startName);
  // Runs a prepared message box modally: the button that closed it.
  virtual QMessageBox::StandardButton ExecuteMessageBox(QMessageBox& box);
  // Hands a file to the desktop (QDesktopServices::openUrl).
  virtual bool OpenUrl(const QUrl& url);
  // The folder of the running executable, where the program's own files lie.
  virtual QString ExecutableFolder() const;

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
  // known, is the box's informative text, shown under the message without
  // opening anything, and the hints follow it.
  void ShowError(const std::string& message, const TErrorContext& context = {},
                 const std::vector<std::string>& hints = {});
  // The box; with a check box text, whether the user checked it.
  bool ShowBox(QMessageBox::Icon icon, const std::string& text, const std::string& informative = "",
               const char* checkBox = nullptr);
  void RunWithFindings();
  // After a run stopped at the user's request: the log says so and the
  // window is ready for the next run.
  void EndCancelledRun();
  void FlushFindings();
  // The last run's findings are all in findingsFile_ (or there was no run).
  bool FindingsKept() const;
  void ExportLog(const QString& chosen);
  void ExportFindings(const QString& chosen, bool workbook);
  // Hands each finding of an export, in order, to the sink.
  using TFindingsFeed = std::function<void(TFindingSink& sink)>;
  // Makes the export whole in a spool file (make writes it into the open
  // file fd), then writes it safely under name.
  void WriteSpooledExport(const QString& name, const std::function<void(int fd)>& make);
  // Writes the export of the findings the feed gives into the open file fd,
  // as CSV or as the workbook of the last run.
  void MakeFindingsExport(int fd, const QString& name, bool workbook, const TFindingsFeed& findings);
  void ExportPage(const QString& chosen);
  template <typename Command>
  void Guarded(Command&& command, const std::vector<std::string>* hints = nullptr);

  TResultLog log_;
  TLogSpool spool_{log_};              // the export's copy of log_
  std::unique_ptr<TLogView> logView_;  // edLog showing log_
  std::unique_ptr<TCriticismRun> run_;
  std::vector<TAnchored> anchored_;
  std::unique_ptr<TDialogStart> openfileStart_;  // both pickers share it
  std::unique_ptr<TDialogStart> saveDialogStart_;
  std::unique_ptr<QFile> findingsFile_;  // the last run's findings
  std::unique_ptr<TFindingsWriter> findingsWriter_;
  bool findingsLost_ = false;  // the last run had no findings file
  // The last run's report, its values counted as in every window run, and
  // the error that ended it: for the workbook and the report page.
  TRunReport report_;
  std::optional<TRunError> runError_;
  bool dateMessagesSilenced_ = false;  // for the rest of the run
  std::unique_ptr<TPendingInput> pendingInput_;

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
  TLogArea* edLog;
  QFileDialog* Openfile;
  QFileDialog* SaveDialog1;
};

}  // namespace kvr
